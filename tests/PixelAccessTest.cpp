// Single-pixel access by sample kind: clamped reads, ignored writes, tile
// seams, packing, unit colours and the float-to-byte converters.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "core/Globals.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"

namespace {

// Holds one pyramid that tests may dispose and allocate again. TearDown disposes it once more,
// even after a test has already done so or never allocated it, so DisposePyramidData must accept a
// pyramid without tiles.
class PixelAccess : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE requires it. A test that calls this more than once disposes
  // the old pyramid first, since the same descriptor is initialised again here.
  void allocate(int32 width, int32 height, int32 kind) {
    InitPyramidProcs(&pyramid_, &globals_);
    ASSERT_TRUE(TryToAllocatePyramid_new(&pyramid_, width, height, kind, kPyrEdgeClamp));
  }
  void TearDown() override { DisposePyramidData(&pyramid_); }
  Globals globals_{};
  PyramidDescriptor pyramid_{};
};

// A grey level whose pixel (x, y) holds (x + 7 y) & 255.
void fillPattern(PyramidDescriptor* p, int32 level) {
  // Neighbouring columns differ by 1 and neighbouring rows by 7, so an address that is off by one
  // in either direction gives another value. Pixel (599, 19) holds 732 & 255 = 220.
  for (int32 y = 0; y < p->levelHeight[level]; ++y)
    for (int32 x = 0; x < p->levelWidth[level]; ++x) set_pyramid_sample_point1(x, y, p, level, (x + 7 * y) & 255);
}

TEST_F(PixelAccess, ReadsClampAndWritesOutsideAreIgnored) {
  allocate(600, 20, kPyrGray8bit);
  fillPattern(&pyramid_, 0);
  // Each read names the pixel it should land on after clamping, and the expected value is worked
  // out from that pixel with the formula of fillPattern. For example, (-5, 10) lands on (0, 10)
  // and gives 70.
  struct Read {
    int32 x, y, expectedX, expectedY;
  } reads[] = {
      {-5, 10, 0, 10},     // left of the level: column 0
      {700, 21, 599, 19},  // beyond the bottom-right corner
      {511, 3, 511, 3},    // last column of the first tile
      {512, 3, 512, 3},    // first column of the second tile
      {-100, -100, 0, 0},
  };
  for (const Read& r : reads)
    EXPECT_EQ(get_pyramid_sample_point1(r.x, r.y, &pyramid_, 0), (r.expectedX + 7 * r.expectedY) & 255)
        << r.x << "," << r.y;

  // One point just past each side. If writes clamped as reads do, 99 would land on an edge pixel,
  // so the whole level is compared with the pattern again afterwards.
  const std::pair<int32, int32> outside[] = {{-1, 0}, {600, 0}, {0, -1}, {0, 20}};
  for (auto [x, y] : outside) set_pyramid_sample_point1(x, y, &pyramid_, 0, 99);
  for (int32 y = 0; y < 20; ++y)
    for (int32 x = 0; x < 600; ++x)
      ASSERT_EQ(get_pyramid_sample_point1(x, y, &pyramid_, 0), (x + 7 * y) & 255) << x << "," << y;
}

TEST_F(PixelAccess, TileSeamAddressesTheRightTileAndElement) {
  // A width of 1030 needs three tiles of up to 512 columns, so the second tile is a full inner
  // one.
  allocate(1030, 4, kPyrGray8bit);
  set_pyramid_sample_point1(511, 2, &pyramid_, 0, 11);
  set_pyramid_sample_point1(512, 2, &pyramid_, 0, 12);
  // Reads the tile memory directly, so a wrong address that the reader and the writer share cannot
  // hide. Column 512 becomes column 0 of the second tile, and the element index is the column plus
  // the row times that tile's own width.
  const PyrTile& first = pyramid_.tileTable[0];
  const PyrTile& second = pyramid_.tileTable[1];
  EXPECT_EQ(static_cast<uint8*>(first.data)[511 + 2 * first.width], 11);
  EXPECT_EQ(static_cast<uint8*>(second.data)[0 + 2 * second.width], 12);
}

TEST_F(PixelAccess, Color32PacksLowBytesHighToLow) {
  allocate(3, 3, kPyrColor32bit);
  // 256 does not fit a byte and keeps only its low 8 bits, 0. The first channel is the top byte of
  // the word, so 0, 1, 2, 3 pack to 0x00010203.
  set_pyramid_sample_point4(1, 1, &pyramid_, 0, 256, 1, 2, 3);
  int32 word = 0, c1, c2, c3, c4;
  get_pyramid_sample_point4_raw(1, 1, &pyramid_, 0, &word);
  EXPECT_EQ(uint32(word), 0x00010203u);
  get_pyramid_sample_point4call(1, 1, &pyramid_, 0, &c1, &c2, &c3, &c4);
  EXPECT_EQ((std::array<int32, 4>{c1, c2, c3, c4}), (std::array<int32, 4>{0, 1, 2, 3}));
  // 0xFF and 0x80 have their top bit set and must come back as 255 and 128, not as negative
  // numbers. 0x101 is cut to 1.
  set_pyramid_sample_pointColor(2, 2, &pyramid_, 0, 0xFF, 0x80, 0x7F, 0x101);
  get_pyramid_sample_pointColorcall(2, 2, &pyramid_, 0, &c1, &c2, &c3, &c4);
  EXPECT_EQ((std::array<int32, 4>{c1, c2, c3, c4}), (std::array<int32, 4>{255, 128, 127, 1}));
}

// Every kind: values written come back through its readers.
TEST_F(PixelAccess, RoundTripsForEveryKind) {
  const float half = 0.5f, third = 1.0f / 3.0f;
  // Float channels travel as their raw bits in an int32, so the comparison is exact. The 16-bit
  // grey and colour kinds read back unsigned, 65535 staying 65535, while slopes keep their sign,
  // -1 staying -1.
  struct Case {
    int32 kind;
    std::array<int32, 4> written;  // long channel values (float kinds: raw bits)
    std::array<int32, 4> read;     // what the colour or grey reader gives
  } cases[] = {
      {kPyrGray8bit, {300, 0, 0, 0}, {44, 0, 0, 0}},  // low 8 bits
      {kPyrGray16bit, {32768, 0, 0, 0}, {32768, 0, 0, 0}},
      {kPyrGray16bitUnit, {65535, 0, 0, 0}, {65535, 0, 0, 0}},
      {kPyrGray32bitFloat, {std::bit_cast<int32>(third), 0, 0, 0}, {std::bit_cast<int32>(third), 0, 0, 0}},
      {kPyrColor32bit, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {kPyrColor64bit, {32768, 65535, 65536 + 7, 0}, {32768, 65535, 7, 0}},  // low 16 bits
      {kPyrColor128bit,
       {std::bit_cast<int32>(half), std::bit_cast<int32>(-half), 0, std::bit_cast<int32>(third)},
       {std::bit_cast<int32>(half), std::bit_cast<int32>(-half), 0, std::bit_cast<int32>(third)}},
      {kPyrSlopes48bit, {-32767, 32767, -1, 55}, {-32767, 32767, -1, -9}},  // fourth left as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Pixel 515 of a 520-wide level is column 3 of the second tile, so each kind is also tested
    // with its own pixel size past a tile seam.
    allocate(520, 2, c.kind);
    // The -9 marks channels that a reader does not write. The slopes kind stores three, so its
    // fourth entry must still be -9 after the read.
    std::array<int32, 4> got{-9, -9, -9, -9};
    if (pyramid_.channels == 1) {
      if (c.kind == kPyrGray8bit) {
        set_pyramid_sample_point1(515, 1, &pyramid_, 0, c.written[0]);
      } else {
        // One-channel kinds beyond 8 bits are written through the tile memory.
        uint8* a = PyrWritableAddress(&pyramid_, 515, 1, 0);
        // The remaining one-channel kinds take either 2 or 4 bytes. For the float kind the int32
        // store writes the float's bits unchanged.
        if (pyramid_.bytesPerPixel == 2) PyrStore<uint16>(a, 0, uint16(c.written[0]));
        else PyrStore<int32>(a, 0, c.written[0]);
      }
      got = {get_pyramid_sample_pointGray(515, 1, &pyramid_, 0), 0, 0, 0};
    } else {
      set_pyramid_sample_pointColor(515, 1, &pyramid_, 0, c.written[0], c.written[1], c.written[2], c.written[3]);
      get_pyramid_sample_pointColorcall(515, 1, &pyramid_, 0, &got[0], &got[1], &got[2], &got[3]);
    }
    EXPECT_EQ(got, c.read);
    // The descriptor is reused for the next kind, so its tiles must be released before allocate
    // sets it up again.
    DisposePyramidData(&pyramid_);
  }
}

TEST_F(PixelAccess, UnitColoursByKind) {
  float out[4];
  allocate(2, 2, kPyrGray8bit);
  set_pyramid_sample_point1(0, 0, &pyramid_, 0, 255);
  get_unitary_color(0, 0, &pyramid_, 0, out);
  EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}), (std::array<float, 4>{1, 1, 1, 1}));
  DisposePyramidData(&pyramid_);

  allocate(2, 2, kPyrColor64bit);
  // 64-bit colour has its unit at 32768 and not at 65535, so 16384 must read as exactly 0.5.
  set_pyramid_sample_point64bit(1, 1, &pyramid_, 0, 32768, 16384, 0, 32768);
  get_unitary_color(1, 1, &pyramid_, 0, out);
  EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}), (std::array<float, 4>{1, 0.5f, 0, 1}));
  DisposePyramidData(&pyramid_);

  allocate(2, 2, kPyrGray32bitFloat);
  // Float grey is passed through without clamping, so 2.5 stays 2.5 in the three colour channels,
  // while alpha is 1 and does not follow the grey value.
  PyrStore<float>(PyrWritableAddress(&pyramid_, 0, 1, 0), 0, 2.5f);
  get_unitary_color(0, 1, &pyramid_, 0, out);
  EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}), (std::array<float, 4>{2.5f, 2.5f, 2.5f, 1}));
}

// A colour read as a unit colour and written back reproduces the pixel.
TEST_F(PixelAccess, UnitColourRoundTripReproducesThePixel) {
  // Values next to the ends and the middle show a loss of one step in either conversion. 16385 /
  // 32768 is exact in a float, and the 128-bit case uses 0.1 and -2 because floats must be neither
  // rounded to steps nor clamped.
  struct Case {
    int32 kind;
    std::array<int32, 4> pixel;
  } cases[] = {
      {kPyrColor32bit, {0, 1, 128, 255}},
      {kPyrColor64bit, {0, 1, 16385, 32768}},
      {kPyrColor128bit, {std::bit_cast<int32>(0.1f), std::bit_cast<int32>(-2.0f), 0, std::bit_cast<int32>(1.0f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    allocate(2, 1, c.kind);
    set_pyramid_sample_pointColor(0, 0, &pyramid_, 0, c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3]);
    float unit[4];
    get_unitary_color(0, 0, &pyramid_, 0, unit);
    // Writes to the neighbouring pixel, so a write that did nothing could not pass by finding the
    // original value still in place.
    set_unitary_color(1, 0, &pyramid_, 0, unit);
    std::array<int32, 4> back{};
    get_pyramid_sample_pointColorcall(1, 0, &pyramid_, 0, &back[0], &back[1], &back[2], &back[3]);
    EXPECT_EQ(back, c.pixel);
    DisposePyramidData(&pyramid_);
  }
}

TEST_F(PixelAccess, WithoutTilesReadsAreZeroAndWritesDoNothing) {
  InitPyramidProcs(&pyramid_, &globals_);
  // The bounds and the kind are set by hand so that (1, 1) counts as inside the level, which
  // leaves the absent tiles as the reason for the zeros.
  pyramid_.levelMaxX[0] = pyramid_.levelMaxY[0] = 9;
  pyramid_.pyrkind = kPyrColor32bit;
  set_pyramid_sample_point4(1, 1, &pyramid_, 0, 1, 2, 3, 4);
  // Starting from 5 shows that the reader really stores zeros. The OR of the four is 0 only if
  // each of them is 0.
  int32 c1 = 5, c2 = 5, c3 = 5, c4 = 5;
  get_pyramid_sample_point4call(1, 1, &pyramid_, 0, &c1, &c2, &c3, &c4);
  EXPECT_EQ(c1 | c2 | c3 | c4, 0);
  EXPECT_EQ(get_pyramid_sample_point1(1, 1, &pyramid_, 0), 0);
}

TEST(FloatToByte, ConvertersTruncateAndClamp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Plain conversion scales by 255 and truncates: 0.999 gives 254.7 and so 254, and 0.25 gives 63.
  // The preview values fit a square root taken first: 0.25 becomes 0.5, then 127.5, then 127. NaN
  // must give 0, and infinities and 1e30 must be clamped before the cast, since converting a float
  // outside the integer's range is undefined in C++.
  struct Case {
    float v;
    int plain, preview;
  } cases[] = {
      {1.0f, 255, 255},   {0.999f, 254, 254}, {-0.1f, 0, 0},    {0.25f, 63, 127},
      {4.0f, 255, 255},   {0.0f, 0, 0},       {nan, 0, 0},      {inf, 255, 255},
      {-inf, 0, 0},       {1e30f, 255, 255},  {70000.0f, 255, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make8from32f(c.v), c.plain) << c.v;
    EXPECT_EQ(make8from32f_for_little_previews(c.v), c.preview) << c.v;
  }
}

}  // namespace
