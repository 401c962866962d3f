// Rectangle helpers, against cases worked out by hand.
#include <gtest/gtest.h>

#include "core/Rects.h"

namespace {

bool sameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

::testing::AssertionResult rectIs(const Rect& actual, int16 top, int16 left, int16 bottom, int16 right) {
  if (sameRect(actual, Rect{top, left, bottom, right})) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.top << ", " << actual.left << ", " << actual.bottom
                                       << ", " << actual.right << "), want (" << top << ", " << left << ", "
                                       << bottom << ", " << right << ")";
}

TEST(Rects, SetTakesLeftTopRightBottomAndIgnoresNull) {
  Rect r{};
  EXPECT_EQ(QemSetRect(&r, 1, 2, 3, 4), &r);
  EXPECT_TRUE(rectIs(r, 2, 1, 4, 3));
  EXPECT_EQ(QemSetRect(nullptr, 1, 2, 3, 4), nullptr);
}

TEST(Rects, CopiesGoTheWayTheirNamesSay) {
  Rect a{1, 2, 3, 4}, b{5, 6, 7, 8};
  copyRectBtoA(&a, &b);
  EXPECT_TRUE(rectIs(a, 5, 6, 7, 8));
  Rect c{9, 9, 9, 9};
  CopyRectA2B(&b, &c);
  EXPECT_TRUE(rectIs(c, 5, 6, 7, 8));
}

TEST(Rects, OffsetAndInsetMoveSidesAndAreNullSafe) {
  Rect r{10, 20, 30, 40};
  QemOffsetRect(&r, 5, -3);
  EXPECT_TRUE(rectIs(r, 7, 25, 27, 45));
  EXPECT_EQ(QemInsetRect(&r, 2, 1), &r);
  EXPECT_TRUE(rectIs(r, 8, 27, 26, 43));
  QemOffsetRect(nullptr, 1, 1);
  EXPECT_EQ(QemInsetRect(nullptr, 1, 1), nullptr);
}

TEST(Rects, ClipIsSideBySideAndLeavesEmptyResultsAlone) {
  Rect a{0, 0, 10, 10};
  Rect b{5, -5, 20, 8};
  ClipAAgainstB(&a, &b);
  EXPECT_TRUE(rectIs(a, 5, 0, 10, 8));
  Rect disjoint{0, 0, 5, 5};
  Rect far{10, 10, 20, 20};
  ClipAAgainstB(&disjoint, &far);
  EXPECT_TRUE(rectIs(disjoint, 10, 10, 5, 5));  // not normalised
  EXPECT_TRUE(PIEmptyRect(&disjoint));
}

TEST(Rects, CenterUsesTruncatingHalves) {
  Rect a{0, 0, 5, 5};  // 5 wide: left = 10/2 - 5/2 = 3
  Rect b{0, 0, 10, 10};
  CenterAonB(&a, &b);
  EXPECT_TRUE(rectIs(a, 3, 3, 8, 8));
  Rect c{0, 0, 2, 4};
  Rect d{-7, -7, 0, 0};  // centre (-7)/2 = -3 truncates toward zero
  CenterAonB(&c, &d);
  EXPECT_TRUE(rectIs(c, -4, -5, -2, -1));
}

TEST(Rects, ScaleTruncatesAndTakesZeroDenominatorAsOne) {
  Rect r{3, 5, 7, 9};
  scaleRect(&r, 2, 3);
  EXPECT_TRUE(rectIs(r, 2, 3, 4, 6));
  Rect s{1, 2, 3, 4};
  scaleRect(&s, 3, 0);
  EXPECT_TRUE(rectIs(s, 3, 6, 9, 12));
  Rect n{-5, -5, 5, 5};
  scaleRect(&n, 1, 2);
  EXPECT_TRUE(rectIs(n, -2, -2, 2, 2));
}

TEST(Rects, EmptyMeansNoArea) {
  struct Case {
    Rect rect;
    bool empty;
  } cases[] = {
      {{0, 0, 1, 1}, false},
      {{0, 0, 0, 1}, true},   // no rows
      {{0, 0, 1, 0}, true},   // no columns
      {{5, 5, 1, 9}, true},   // inverted
  };
  for (const Case& c : cases) EXPECT_EQ(PIEmptyRect(&c.rect), c.empty);
}

TEST(Rects, PointInRectIncludesRightAndBottomEdges) {
  Rect r{0, 0, 10, 10};
  struct Case {
    Point p;
    bool inside;
  } cases[] = {
      {{0, 0}, true},
      {{10, 10}, true},  // bottom-right corner counts
      {{10, 5}, true},
      {{11, 5}, false},
      {{5, -1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(QemPtInRect(c.p, &r), c.inside) << c.p.v << "," << c.p.h;
  EXPECT_FALSE(QemPtInRect(Point{0, 0}, nullptr));
}

}  // namespace
