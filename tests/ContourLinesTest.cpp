// Contour lines: segment lengths spread over the four nearest pixels, and
// on a linear ramp the accumulated length equals the analytic length.
#include <gtest/gtest.h>

#include <cmath>

#include "render/ContourLines.h"
#include "render/LineBuffer.h"
#include "tests/support/RenderInstance.h"

namespace {

float accumulated(Globals* g, int32 bufferColumn, int32 slot) { return ColumnOfPixel(g, bufferColumn - 1)->contour[slot]; }

void clear(Globals* g) {
  for (int32 x = -1; x <= g->areaWidth; ++x) ColumnOfPixel(g, x)->contour[0] = ColumnOfPixel(g, x)->contour[1] = 0;
}

}  // namespace

TEST(ContourLines, HorizontalCrossingSpreadsAQuarterEach) {
  RenderInstance r(8, 8);
  clear(&r.globals);
  // Top corners above, bottom below, crossing the middle: case 3, length 1.
  mystery_dot(1.0f, 1.0f, 0.0f, 0.0f, 0.5f, LineBufferColumnsOf(&r.globals), 3, 1, 0);
  EXPECT_FLOAT_EQ(accumulated(&r.globals, 3, 1), 0.25f);
  EXPECT_FLOAT_EQ(accumulated(&r.globals, 4, 1), 0.25f);
  EXPECT_FLOAT_EQ(accumulated(&r.globals, 3, 0), 0.25f);
  EXPECT_FLOAT_EQ(accumulated(&r.globals, 4, 0), 0.25f);
  // A cell lying exactly on the level draws nothing.
  clear(&r.globals);
  mystery_dot(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, LineBufferColumnsOf(&r.globals), 3, 1, 0);
  EXPECT_EQ(accumulated(&r.globals, 3, 1) + accumulated(&r.globals, 4, 1), 0.0f);
}

TEST(ContourLines, SaddlesDrawTwoSegments) {
  RenderInstance r(8, 8);
  clear(&r.globals);
  mystery_dot(0.0f, 1.0f, 1.0f, 0.0f, 0.5f, LineBufferColumnsOf(&r.globals), 2, 1, 0);  // b and c high: case 6
  float total = 0;
  for (int32 column = 2; column <= 3; ++column) total += accumulated(&r.globals, column, 0) + accumulated(&r.globals, column, 1);
  EXPECT_NEAR(total, 2.0f * std::sqrt(0.5f), 1e-5f) << "two corner cuts of length sqrt(0.5)";
}

// Heights h = 0.37 x + 0.21 y over a grid: the contour at level L is a
// straight line whose length inside the grid is known; every cell crossing
// adds its piece.
TEST(ContourLines, RampLengthEqualsTheAnalyticLength) {
  const int32 width = 40, height = 30;
  RenderInstance r(width, height);
  auto h = [](float x, float y) { return 0.37f * x + 0.21f * y; };
  const float level = 5.013f;
  double total = 0;
  for (int32 row = 1; row < height; ++row) {
    clear(&r.globals);
    for (int32 x = 1; x < width; ++x)
      mystery_dot(h(float(x - 1), float(row - 1)), h(float(x), float(row - 1)), h(float(x - 1), float(row)),
                  h(float(x), float(row)), level, LineBufferColumnsOf(&r.globals), x, 1, 0);
    for (int32 column = 0; column <= width + 1; ++column)
      total += accumulated(&r.globals, column, 0) + accumulated(&r.globals, column, 1);
  }
  // The line 0.37 x + 0.21 y = L from y = 0 (x = L / 0.37) to x = 0 (y = L / 0.21), within the grid.
  double x0 = level / 0.37, y0 = level / 0.21;
  ASSERT_LT(x0, width - 1);
  ASSERT_LT(y0, height - 1);
  EXPECT_NEAR(total, std::hypot(x0, y0), 1e-3);
}
