// Moving request rectangles between a document and interleaved row data.
//
// GatherRequest copies a rectangle of a document into a buffer laid out as
// the plug-in interface delivers it: rows of (right - left) pixels, each
// pixel holding planes lo..hi in order. The rectangle is in the
// coordinates of the document sampled at rate (16.16 fixed point; 1.0 means
// full size, 3.0 every third pixel): request pixel (x, y) reads document
// pixel (x * rate, y * rate), rounded down.
// Pixels outside the document repeat its edge when padding is -1, take the
// padding value (0..255, scaled to the depth) when it is one, and are zero
// otherwise. ScatterOutput writes such a buffer back at full size; pixels
// outside the document are dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "host/HostImage.h"
#include "platform/psapi/PIFilter.h"

// Fills *buffer and gives its row bytes; an empty rectangle or plane range
// gives an empty buffer and 0.
int32 GatherRequest(const HostImage& image, const Rect& rect, int16 lo, int16 hi, Fixed rate, int16 padding,
                    std::vector<uint8_t>* buffer);

void ScatterOutput(HostImage* image, const Rect& rect, int16 lo, int16 hi, const std::vector<uint8_t>& buffer);

// Planes lo..hi clipped to the document; count 0 when none remain.
int PlaneCount(const HostImage& image, int16 lo, int16 hi);
