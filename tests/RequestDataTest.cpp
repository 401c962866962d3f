// Request rectangles between a document and interleaved row data: rates,
// plane ranges, padding and write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/RequestData.h"

namespace {

// A 4 x 3 RGB 8-bit document whose samples encode their position:
// red = 10 * y + x, green = 100 + red, blue = 200 + x.
HostImage positionImage() {
  // The arguments are width, height, bits per sample, colour and alpha, so this document has
  // planes 0 to 2 and no alpha plane.
  HostImage image = BlankImage(4, 3, 8, true, false);
  for (int32 y = 0; y < 3; ++y)
    for (int32 x = 0; x < 4; ++x) {
      *image.sampleAddress(x, y, 0) = uint8_t(10 * y + x);
      *image.sampleAddress(x, y, 1) = uint8_t(110 + 10 * y + x);
      *image.sampleAddress(x, y, 2) = uint8_t(200 + x);
    }
  return image;
}

// 1.0 in 16.16 fixed point; a rate of 2.0 is kFull * 2 and 1.5 is kFull * 3 / 2.
constexpr Fixed kFull = 0x10000;

TEST(RequestData, FullRateCopiesThePlanesAskedFor) {
  HostImage image = positionImage();
  std::vector<uint8_t> buffer;
  // Rect lists top, left, bottom, right, with bottom and right excluded, so this asks for rows 1
  // to 2 and columns 1 to 2. The first pixel, (1, 1), gives green 110 + 10 + 1 = 121 and blue 201.
  int32 rowBytes = GatherRequest(image, Rect{1, 1, 3, 3}, 1, 2, kFull, -1, &buffer);
  EXPECT_EQ(rowBytes, 4);  // 2 pixels x planes 1..2
  EXPECT_EQ(buffer, (std::vector<uint8_t>{121, 201, 122, 202, 131, 201, 132, 202}));
}

TEST(RequestData, RateIsTheSamplingStep) {
  HostImage image = positionImage();
  std::vector<uint8_t> buffer;
  // Rate 2.0: request pixel (x, y) is document pixel (2x, 2y).
  int32 rowBytes = GatherRequest(image, Rect{0, 0, 2, 2}, 0, 0, kFull * 2, -1, &buffer);
  // Row bytes follow the width of the request, not the four document columns it spans.
  EXPECT_EQ(rowBytes, 2);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 2, 20, 22}));
  // Rate 3.0 (a proxy at zoom factor 3): columns 0 and 3 of row 0.
  GatherRequest(image, Rect{0, 0, 1, 2}, 0, 0, kFull * 3, -1, &buffer);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 3}));
  // Rate 1.5 rounds down: request columns 0, 1, 2 read 0, 1, 3.
  GatherRequest(image, Rect{0, 0, 1, 3}, 0, 0, kFull * 3 / 2, -1, &buffer);
  // Column 1 maps to 1.5 and reads 1, while column 2 maps to exactly 3.
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 1, 3}));
}

TEST(RequestData, OutsideTheDocumentRepeatsTheEdgeOrPads) {
  HostImage image = positionImage();
  std::vector<uint8_t> buffer;
  // Row -1 with columns 3 and 4: both positions clamp to (3, 0), whose red is 3.
  GatherRequest(image, Rect{-1, 3, 0, 5}, 0, 0, kFull, plugInWantsEdgeReplication, &buffer);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{3, 3})) << "top-right corner repeated";
  // Row 2 with columns 3 and 4: (3, 2) holds 23, and column 4 lies past the four-column document,
  // so it takes the padding value.
  GatherRequest(image, Rect{2, 3, 3, 5}, 0, 0, kFull, 77, &buffer);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{23, 77})) << "inside copied, outside padded";
}

TEST(RequestData, EmptyRequestsGiveNoData) {
  HostImage image = positionImage();
  // Starts out filled, so the checks below prove that an empty request clears old contents.
  std::vector<uint8_t> buffer{1, 2, 3};
  // Top equals bottom, so there are no rows even though the rect is four columns wide.
  EXPECT_EQ(GatherRequest(image, Rect{0, 0, 0, 4}, 0, 2, kFull, -1, &buffer), 0);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(GatherRequest(image, Rect{0, 0, 1, 1}, 2, 1, kFull, -1, &buffer), 0) << "no planes";
  EXPECT_TRUE(buffer.empty());
}

TEST(RequestData, ScatterWritesOnlyTheRequestedPlanesInsideTheDocument) {
  HostImage image = positionImage();
  std::vector<uint8_t> buffer = {1, 2, 3, 4};  // planes 2 only, a 2 x 2 block at (3, 2)..(4, 3)
  // The rect covers columns 3 to 4 and rows 2 to 3, but only (3, 2) is inside the 4 x 3 document.
  // The first byte lands there and the other three are dropped.
  ScatterOutput(&image, Rect{2, 3, 4, 5}, 2, 2, buffer);
  EXPECT_EQ(*image.sampleAddress(3, 2, 2), 1);
  EXPECT_EQ(*image.sampleAddress(3, 2, 0), 23) << "other planes untouched";
  EXPECT_EQ(*image.sampleAddress(2, 2, 2), 202) << "outside the rect untouched";
}

TEST(RequestData, SixteenAndThirtyTwoBitSamplesMoveWhole) {
  for (int depth : {16, 32}) {
    HostImage image = BlankImage(2, 1, depth, false, true);
    for (size_t i = 0; i < image.samples.size(); ++i) image.samples[i] = uint8_t(i + 1);
    std::vector<uint8_t> buffer;
    // This asks for the whole document and both planes, so the result equals image.samples byte
    // for byte: pixels in order, planes interleaved, no gap between rows.
    GatherRequest(image, Rect{0, 0, 1, 2}, 0, 1, kFull, -1, &buffer);
    EXPECT_EQ(buffer, image.samples) << depth;
  }
}

// A document of every shape whose bytes all differ, for comparing the
// gathered and scattered bytes with a sample-by-sample reading.
HostImage numberedImage(int depth, bool colour, bool alpha) {
  HostImage image = BlankImage(7, 5, depth, colour, alpha);
  // Because 7 is odd, a byte value comes back only after 256 bytes, so a sample read from a
  // neighbouring place shows up as a difference.
  for (size_t i = 0; i < image.samples.size(); ++i) image.samples[i] = uint8_t(i * 7 + 3);
  return image;
}

struct Shape {
  int depth;
  bool colour, alpha;
};
constexpr Shape kShapes[] = {{8, true, false}, {8, true, true}, {8, false, true}, {16, true, true}, {32, false, false}};
// In order: the whole 7 x 5 document, an inner part, the last row alone, and one rect over the
// top-left and one over the bottom-right corner. None is empty, which the division by the row
// count below relies on.
constexpr Rect kRects[] = {{0, 0, 5, 7}, {1, 2, 4, 6}, {4, 0, 5, 7}, {-1, -2, 2, 3}, {3, 5, 6, 9}};

TEST(RequestData, EveryRequestGathersAndScattersTheSamplesOneByOneWould) {
  for (const Shape& shape : kShapes) {
    HostImage image = numberedImage(shape.depth, shape.colour, shape.alpha);
    int sampleBytes = image.sampleBytes();
    for (const Rect& rect : kRects)
      for (int16 lo = 0; lo < image.planes(); ++lo)
        for (int16 hi = lo; hi < image.planes(); ++hi) {
          std::vector<uint8_t> buffer;
          int32 rowBytes = GatherRequest(image, rect, lo, hi, kFull, plugInWantsEdgeReplication, &buffer);
          std::vector<uint8_t> expected;
          for (int32 y = rect.top; y < rect.bottom; ++y)
            for (int32 x = rect.left; x < rect.right; ++x)
              for (int p = lo; p <= hi; ++p) {
                // Clamping both coordinates is the plain statement of edge replication, the
                // padding mode passed to GatherRequest above.
                const uint8_t* sample = image.sampleAddress(std::clamp(x, 0, image.width - 1),
                                                            std::clamp(y, 0, image.height - 1), p);
                expected.insert(expected.end(), sample, sample + sampleBytes);
              }
          std::string where = std::to_string(shape.depth) + " bits, planes " + std::to_string(lo) + ".." +
                              std::to_string(hi) + ", rect at " + std::to_string(rect.left) + "," +
                              std::to_string(rect.top);
          // Stops at the first mismatch, since the write-back below reuses this buffer.
          ASSERT_EQ(buffer, expected) << where;
          EXPECT_EQ(size_t(rowBytes), expected.size() / size_t(rect.bottom - rect.top)) << where;

          // Written back changed, only the requested planes inside the document change.
          HostImage written = image;
          // XOR with a nonzero constant changes every byte, so a sample that was not written back
          // cannot pass for one that was.
          for (uint8_t& byte : buffer) byte = uint8_t(byte ^ 0xA5);
          ScatterOutput(&written, rect, lo, hi, buffer);
          for (int32 y = 0; y < image.height; ++y)
            for (int32 x = 0; x < image.width; ++x)
              for (int p = 0; p < image.planes(); ++p) {
                // Samples outside the document never reach this check; the loops visit only real
                // pixels.
                bool requested = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && p >= lo &&
                                 p <= hi;
                for (int b = 0; b < sampleBytes; ++b) {
                  uint8_t before = image.sampleAddress(x, y, p)[b];
                  ASSERT_EQ(written.sampleAddress(x, y, p)[b], requested ? uint8_t(before ^ 0xA5) : before)
                      << where << " at " << x << "," << y << " plane " << p;
                }
              }
        }
  }
}

}  // namespace
