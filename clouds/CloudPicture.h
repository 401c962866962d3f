// A downloaded satellite picture into the real-cloud map: a one-channel
// 8-bit pyramid (Globals' cloud slot; 0 no cloud, 255 full cloud) at the
// picture's size with all its levels, and the Earth disk's rectangle in
// pixels and as fractions of the picture, in Storage.
//
// The file's name decides the paths: ".gif" (any case) reads a GIF with
// libgd through the palette's green component, with optional repainting of
// overlay palette indices inside the disk and a search for the dark disk;
// ".jpg"/".jpeg" reads a JPEG through its luminance (77 R + 150 G + 28 B)
// >> 8; a name with both runs the GIF path and then the JPEG path, whose
// result stands. Both map a grey level g through the source's window: (g / 255 -
// black) / (white - black), so the white level becomes full cloud.
// Pictures larger than kMaximumCloudPixels (GIF pictures:
// kMaximumGifCloudPixels), files larger than kMaximumCloudPictureBytes, and
// pictures that promise more pixels than their bytes can code or end before
// their end (CloudGif.h, CloudJpeg.h) are refused. A failure before the old
// map is discarded leaves it; once discarded, realCloudsLoaded stays 0.
#pragma once

#include <cstdint>

#include "clouds/CloudDescriptor.h"
#include "core/Globals.h"
#include "core/Storage.h"
#include "platform/files/FileTypes.h"

constexpr int16 kCloudPictureUnreadable = 25;   // GIF not decoded, or no pyramid
constexpr int16 kCloudJpegUnreadable = 99;      // JPEG not decoded, or no pyramid
constexpr int16 kCloudPictureNotAPicture = -1;  // a name with neither extension
constexpr int64_t kMaximumCloudPictureBytes = int64_t(64) << 20;
// The sources' pictures are about 480 x 470 (GIF) and 3700 x 3700 (JPEG).
constexpr int64_t kMaximumCloudPixels = int64_t(4096) * 4096;
constexpr int64_t kMaximumGifCloudPixels = int64_t(2048) * 2048;

int16 MassageClouds(int32 source, const FSRef* file, const CloudDescriptor* d, Globals* globals);
int16 MassageGIFClouds(int32 source, const FSRef* file, const CloudDescriptor* d, Globals* globals);
int16 MassageJPEGClouds(int32 source, const FSRef* file, const CloudDescriptor* d, Globals* globals);

// The same conversions from picture bytes held in memory.
int16 MassageGIFBytes(int32 source, const uint8* bytes, int32 length, const CloudDescriptor* d, Globals* globals);
int16 MassageJPEGBytes(int32 source, const uint8* bytes, int32 length, const CloudDescriptor* d, Globals* globals);

// Sets the disk rectangle in pixels from level 0 of the cloud map: the
// first and last columns and rows with more than 4 samples below threshold.
void FindDarkDisk(Globals* globals, int32 threshold);

// The disk as fractions of the picture, from the pixel rectangle.
void ComputeCloudDiskFractions(Storage* s);
