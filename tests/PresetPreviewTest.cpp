// The preset preview: the blank ramp, the conversion of host samples, the
// centred square taken from the host's output and the copies in and out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/PresetPreview.h"
#include "pyramids/PixelAccess.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/support/JpegTestSupport.h"

namespace {

// Returns red, green, blue and alpha in that order, so a test can compare a whole pixel in one
// expectation.
std::vector<int32> pixelOf(const PyramidDescriptor* p, int32 x, int32 y) {
  std::vector<int32> c(4);
  get_pyramid_sample_point4call(x, y, p, 0, &c[0], &c[1], &c[2], &c[3]);
  return c;
}

// Fixture whose host output is a plain buffer: setOutput shapes it and points the filter record at
// it, setSample fills it, and preview() is the pyramid that the functions under test read or
// write.
class PresetPreview : public ::testing::Test {
 protected:
  // Makes the host's output an area of width x height at (10, 20) with the given samples.
  void setOutput(int32 width, int32 height, int depth, int16 planes, int16 mode) {
    FilterRecord& r = instance_.hand.record;
    r.depth = depth;
    r.planes = planes;
    r.imageMode = mode;
    // Rows are packed without padding: 4 pixels of 3 planes at 16 bits take 4 * 3 * 2 = 24 bytes.
    r.outRowBytes = width * planes * (depth / 8);
    // Clears the samples of an earlier case and may move the buffer, so outData has to be taken
    // after this call.
    output_.assign(size_t(r.outRowBytes) * size_t(height), 0);
    r.outData = output_.data();
    // Rect lists top, left, bottom, right. The origin is not zero, while setSample counts x and y
    // from the start of the buffer.
    r.outRect = Rect{20, 10, int16(20 + height), int16(10 + width)};
  }
  // T must be as wide as the depth given to setOutput, which has to run first. With 24-byte rows
  // of three 16-bit planes, plane 1 of (2, 1) lies at 24 + (2 * 3 + 1) * 2 = 38.
  template <typename T>
  void setSample(int32 x, int32 y, int plane, T value) {
    FilterRecord& r = instance_.hand.record;
    std::memcpy(&output_[size_t(y) * size_t(r.outRowBytes) + (size_t(x) * size_t(r.planes) + size_t(plane)) * sizeof(T)],
                &value, sizeof(T));
  }
  PyramidDescriptor* preview() { return &instance_.g()->previewPyramid; }

  PreviewInstance instance_;
  // Owns the memory behind the record's outData, so it has to last as long as the record is in
  // use.
  std::vector<uint8_t> output_;
};

// The ramp falls by one a row whatever the column: 255 - y gives 255 at row 0, 195 at row 60 and
// 128 at row 127.
TEST_F(PresetPreview, BlankRampRunsFromWhiteToHalfGrey) {
  Build_blank_preview(instance_.g());
  EXPECT_EQ(pixelOf(preview(), 5, 0), (std::vector<int32>{255, 255, 255, 255}));
  EXPECT_EQ(pixelOf(preview(), 0, 127), (std::vector<int32>{128, 128, 128, 255}));
  EXPECT_EQ(pixelOf(preview(), 77, 60), (std::vector<int32>{195, 195, 195, 255}));
}

// At 16 bits both 32767 and 32768 come to 256 after (v + 1) >> 7 and must be limited to 255, while
// 16383 gives 16384 >> 7 = 128. For floats, sqrt(0.25) * 255 = 127.5 is cut to 127, and a negative
// value must end as 0.
TEST_F(PresetPreview, HostSamplesBecomeBytesByDepth) {
  struct Case {
    int depth;
    int16 planes;
    int16 mode;
    double value;
    int32 expected;
    const char* why;
  } cases[] = {
      {16, 3, plugInModeRGB48, 32768, 255, "16-bit full scale"},
      {16, 3, plugInModeRGB48, 32767, 255, "one below full scale"},
      {16, 3, plugInModeRGB48, 16383, 128, "(v + 1) >> 7"},
      {8, 3, plugInModeRGBColor, 77, 77, "8-bit unchanged"},
      {8, 1, plugInModeGrayScale, 90, 90, "one plane gives grey"},
      {16, 2, plugInModeGray16, 32768, 255, "grey with alpha: the first plane"},
      {32, 3, plugInModeRGB96, 0.25, 127, "float: the little-preview curve, trunc(sqrt(v) * 255)"},
      {32, 1, plugInModeGray32, -1.0, 0, "negative float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    setOutput(4, 3, c.depth, c.planes, c.mode);
    for (int plane = 0; plane < c.planes; ++plane) {
      if (c.depth == 8) setSample<uint8_t>(2, 1, plane, uint8_t(c.value));
      if (c.depth == 16) setSample<uint16_t>(2, 1, plane, uint16_t(c.value));
      if (c.depth == 32) setSample<float>(2, 1, plane, float(c.value));
    }
    PyramidDescriptor* p = preview();
    // Bottom and right are exclusive, and the copied part lands at the pyramid's own origin, hence
    // the read at (0, 0).
    Rect rect{1, 2, 2, 3};  // the single pixel (2, 1) of the buffer
    CopyPartOfOutrectIntoPyr(instance_.g(), &rect, p);
    EXPECT_EQ(pixelOf(p, 0, 0), (std::vector<int32>{c.expected, c.expected, c.expected, 255}));
  }
}

TEST_F(PresetPreview, ColourPlanesStayApartAndEmptyRectsCopyNothing) {
  setOutput(2, 2, 8, 3, plugInModeRGBColor);
  for (int plane = 0; plane < 3; ++plane) setSample<uint8_t>(1, 1, plane, uint8_t(10 + 100 * plane));
  Rect rect{0, 0, 2, 2};
  CopyPartOfOutrectIntoPyr(instance_.g(), &rect, preview());
  EXPECT_EQ(pixelOf(preview(), 1, 1), (std::vector<int32>{10, 110, 210, 255}));
  Build_blank_preview(instance_.g());
  // Top equals bottom, so the height is zero although the width is 2.
  Rect empty{1, 0, 1, 2};
  CopyPartOfOutrectIntoPyr(instance_.g(), &empty, preview());
  // 254 is the blank ramp's value for row 1; a copied pixel would have shown 10 here.
  EXPECT_EQ(pixelOf(preview(), 1, 1)[0], 254);
}

// The centred square is blue and the rest red, so any red in the preview
// would show a square taken from the wrong place.
TEST_F(PresetPreview, TakesTheLargestCentredSquareOfTheOutput) {
  // Half of the surplus is cut from each side of the longer dimension: (300 - 200) / 2 = 50 on the
  // left, (80 - 50) / 2 = 15 at the top. One square is reduced to the preview's size, the other
  // enlarged.
  struct Case {
    int32 width, height, left, top;
  } cases[] = {{300, 200, 50, 0}, {50, 80, 0, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    setOutput(c.width, c.height, 8, 3, plugInModeRGBColor);
    int32 side = std::min(c.width, c.height);
    for (int32 y = 0; y < c.height; ++y)
      for (int32 x = 0; x < c.width; ++x) {
        bool inside = x >= c.left && x < c.left + side && y >= c.top && y < c.top + side;
        // setOutput left all samples at zero, so setting one plane to 255 gives pure blue or pure
        // red.
        setSample<uint8_t>(x, y, inside ? 2 : 0, 255);
      }
    Build_preview(instance_.g());
    // The corners and edges would be the first to show red if the square were off centre; the
    // limits leave room for small resampling errors.
    for (int32 y : {0, 64, 127})
      for (int32 x : {0, 64, 127}) {
        std::vector<int32> c4 = pixelOf(preview(), x, y);
        EXPECT_LT(c4[0], 8) << x << "," << y;
        EXPECT_GT(c4[2], 245) << x << "," << y;
        EXPECT_EQ(c4[3], 255);
      }
  }
}

TEST_F(PresetPreview, WithoutAPreviewNothingHappens) {
  // Leaves the preview without a tile table, the state in which each call below must return
  // without allocating or painting.
  DisposePyramidData(preview());
  setOutput(8, 8, 8, 3, plugInModeRGBColor);
  Build_blank_preview(instance_.g());
  Build_preview(instance_.g());
  PyramidDescriptor other{};
  InitPyramidProcs(&other, instance_.g());
  ASSERT_TRUE(TryToAllocatePyramid_new(&other, 32, 32, kPyrColor32bit, kPyrEdgeClamp));
  CopyPyramidIntoPreview(instance_.g(), &other);
  CopyPreviewIntoPyramid(instance_.g(), &other);
  EXPECT_EQ(preview()->tileTable, nullptr);
  // A copied preview pixel would have brought an alpha of 255.
  EXPECT_EQ(pixelOf(&other, 3, 3)[3], 0) << "the other pyramid was not painted";
  DisposePyramidData(&other);
}

TEST_F(PresetPreview, CopiesScaleBothWays) {
  PyramidDescriptor small{};
  InitPyramidProcs(&small, instance_.g());
  ASSERT_TRUE(TryToAllocatePyramid_new(&small, 64, 64, kPyrColor32bit, kPyrEdgeClamp));
  Picture picture = TestPicture(64, 64);
  WriteRGB(&small, picture);
  CopyPyramidIntoPreview(instance_.g(), &small);
  // Going from 64 to 128 pixels a side, the last preview pixel corresponds to the last source
  // pixel, 63; scaling may shift values slightly, hence the tolerance.
  EXPECT_NEAR(pixelOf(preview(), 127, 127)[0], picture.at(63, 63, 0), 6);
  EXPECT_NEAR(pixelOf(preview(), 0, 0)[2], picture.at(0, 0, 2), 6);
  // Replaces the picture just copied in, so the way back is checked against known ramp values.
  Build_blank_preview(instance_.g());
  CopyPreviewIntoPyramid(instance_.g(), &small);
  EXPECT_NEAR(pixelOf(&small, 10, 0)[0], 255, 3);
  // Row 63 of the small pyramid covers ramp rows 126 and 127, whose values are 129 and 128.
  EXPECT_NEAR(pixelOf(&small, 10, 63)[0], 129, 3);
  DisposePyramidData(&small);
}

}  // namespace
