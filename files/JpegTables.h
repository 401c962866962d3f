// The plug-in's own JPEG quantisation tables and luma sampling, one set per
// quality decile d = quality / 10 (0..10).
//
// Tables are in natural row-major order, as jpeg_add_quant_table takes
// them, and are added with scale factor 100 so their values are used as
// they stand. Slot 0 (qtable0) serves luminance, slot 1 (qtable1)
// chrominance. Every table is symmetric about its diagonal. Chrominance is
// never subsampled; luminance takes the sampling pair hvsample0[d].
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int kJpegDeciles = 11;

extern const int32 qtable0[kJpegDeciles][64];
extern const int32 qtable1[kJpegDeciles][64];
// (horizontal, vertical) luminance sampling factors: 2 x 2 for deciles 0..4, 1 x 1 above.
extern const int32 hvsample0[kJpegDeciles][2];
