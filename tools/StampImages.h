// The grey stamp images the renderer samples as height maps: one terrain
// image and four crater images, made at build time.
//
// Every byte depends only on integer arithmetic and on exactly rounded double
// operations (+, -, *, /, sqrt, floor), so the images are the same bit for bit
// on every machine and compiler that follows IEEE double arithmetic without
// contraction (-ffp-contract=off). The terrain spans 0..255 and wraps at its
// edges; each crater sits on a plain of level kCraterPlainLevel, and its
// outermost ring of pixels is exactly that level so a stamp blends into
// whatever surrounds it.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kTerrainStampSide = 512;
constexpr int kCraterStampSide = 384;
constexpr int kCraterStampCount = 4;
constexpr uint8_t kCraterPlainLevel = 128;

// 512 x 512 bytes, row-major, top row first: a terrain height image.
std::vector<uint8_t> MakeTerrainStamp();
// 384 x 384 bytes: crater height image number index (0..3): 0 a simple bowl,
// 1 with a central peak, 2 with a terraced wall, 3 flat-floored.
std::vector<uint8_t> MakeCraterStamp(int index);
