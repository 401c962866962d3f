// Rectangle helpers, against cases worked out by hand.
#include <gtest/gtest.h>

#include "core/Rects.h"

namespace {

bool sameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

::testing::AssertionResult rectIs(const Rect& actual, int16 top, int16 left, int16 bottom, int16 right) {
  // The fields go in the order top, left, bottom, right, the order in which the expected values
  // are given throughout.
  if (sameRect(actual, Rect{top, left, bottom, right})) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.top << ", " << actual.left << ", " << actual.bottom
                                       << ", " << actual.right << "), want (" << top << ", " << left << ", "
                                       << bottom << ", " << right << ")";
}

TEST(Rects, SetTakesLeftTopRightBottomAndIgnoresNull) {
  Rect r{};
  // The arguments start with left while the fields start with top, so 1, 2, 3, 4 is stored as top
  // 2, left 1, bottom 4, right 3.
  EXPECT_EQ(QemSetRect(&r, 1, 2, 3, 4), &r);
  EXPECT_TRUE(rectIs(r, 2, 1, 4, 3));
  EXPECT_EQ(QemSetRect(nullptr, 1, 2, 3, 4), nullptr);
}

TEST(Rects, CopiesGoTheWayTheirNamesSay) {
  Rect a{1, 2, 3, 4}, b{5, 6, 7, 8};
  // The destination is the first argument here but the second in CopyRectA2B below.
  copyRectBtoA(&a, &b);
  EXPECT_TRUE(rectIs(a, 5, 6, 7, 8));
  Rect c{9, 9, 9, 9};
  CopyRectA2B(&b, &c);
  EXPECT_TRUE(rectIs(c, 5, 6, 7, 8));
}

TEST(Rects, OffsetAndInsetMoveSidesAndAreNullSafe) {
  Rect r{10, 20, 30, 40};
  // The horizontal distance comes first: left and right gain 5, top and bottom lose 3.
  QemOffsetRect(&r, 5, -3);
  EXPECT_TRUE(rectIs(r, 7, 25, 27, 45));
  // The inset draws both sides of an axis inwards, so left 25 becomes 27 and right 45 becomes 43.
  EXPECT_EQ(QemInsetRect(&r, 2, 1), &r);
  EXPECT_TRUE(rectIs(r, 8, 27, 26, 43));
  QemOffsetRect(nullptr, 1, 1);
  EXPECT_EQ(QemInsetRect(nullptr, 1, 1), nullptr);
}

TEST(Rects, ClipIsSideBySideAndLeavesEmptyResultsAlone) {
  Rect a{0, 0, 10, 10};
  Rect b{5, -5, 20, 8};
  // The result takes the larger top and left and the smaller bottom and right.
  ClipAAgainstB(&a, &b);
  EXPECT_TRUE(rectIs(a, 5, 0, 10, 8));
  Rect disjoint{0, 0, 5, 5};
  Rect far{10, 10, 20, 20};
  ClipAAgainstB(&disjoint, &far);
  // Top 10 now lies below bottom 5. Callers must test for an empty result before using the sides
  // as a size.
  EXPECT_TRUE(rectIs(disjoint, 10, 10, 5, 5));  // not normalised
  EXPECT_TRUE(PIEmptyRect(&disjoint));
}

TEST(Rects, CenterUsesTruncatingHalves) {
  Rect a{0, 0, 5, 5};  // 5 wide: left = 10/2 - 5/2 = 3
  Rect b{0, 0, 10, 10};
  // Each half is truncated before the subtraction, which leaves a gap of 3 before the rectangle
  // and 2 after it.
  CenterAonB(&a, &b);
  EXPECT_TRUE(rectIs(a, 3, 3, 8, 8));
  Rect c{0, 0, 2, 4};
  Rect d{-7, -7, 0, 0};  // centre (-7)/2 = -3 truncates toward zero
  // Half the height is 1 and half the width 2, so top is -3 - 1 = -4 and left is -3 - 2 = -5.
  CenterAonB(&c, &d);
  EXPECT_TRUE(rectIs(c, -4, -5, -2, -1));
}

// Float rectangles keep their size; halves are not truncated.
TEST(Rects, FloatRectsCentreOnAPointOrOnAnother) {
  // In the second case b's centre is -20 + 4.5 = -15.5 across, and taking off half of a's width,
  // 2.5, gives -18. The old origin of a plays no part.
  struct Case {
    HIRect a;
    HIPoint point;       // for the point form
    HIRect b;            // for the two-rectangle form
    HIPoint onPoint, onB;  // a's origin after each
  } cases[] = {
      {{{7, 7}, {10, 6}}, {0, 0}, {{0, 0}, {100, 50}}, {-5, -3}, {45, 22}},
      {{{0, 0}, {5, 3}}, {10.5f, -2}, {{-20, 4}, {9, 8}}, {8, -3.5f}, {-18, 6.5f}},
      // An odd-sized a on an odd-sized b: the half pixels stay.
      {{{1, 1}, {3, 3}}, {0.25f, 0.75f}, {{0, 0}, {10, 10}}, {-1.25f, -0.75f}, {3.5f, 3.5f}},
  };
  for (const Case& c : cases) {
    HIRect onPoint = c.a, onB = c.a;
    EXPECT_EQ(CenterAonPoint_HIRect(&onPoint, c.point), &onPoint);
    EXPECT_FLOAT_EQ(onPoint.origin.x, c.onPoint.x);
    EXPECT_FLOAT_EQ(onPoint.origin.y, c.onPoint.y);
    // This form returns b, the point form returns a. That is why a null a still yields a pointer
    // below.
    EXPECT_EQ(CenterAonB_HIRect(&onB, &c.b), &c.b);
    EXPECT_FLOAT_EQ(onB.origin.x, c.onB.x);
    EXPECT_FLOAT_EQ(onB.origin.y, c.onB.y);
    EXPECT_FLOAT_EQ(onB.size.width, c.a.size.width);
    EXPECT_FLOAT_EQ(onB.size.height, c.a.size.height);
  }
  HIRect b{{1, 2}, {3, 4}};
  EXPECT_EQ(CenterAonB_HIRect(nullptr, &b), &b);
  EXPECT_EQ(CenterAonPoint_HIRect(nullptr, HIPoint{1, 1}), nullptr);
}

TEST(Rects, ScaleTruncatesAndTakesZeroDenominatorAsOne) {
  Rect r{3, 5, 7, 9};
  // The product is formed before the division: 7 * 2 / 3 is 14 / 3 = 4, whereas dividing 2 by 3
  // first would give 0.
  scaleRect(&r, 2, 3);
  EXPECT_TRUE(rectIs(r, 2, 3, 4, 6));
  Rect s{1, 2, 3, 4};
  scaleRect(&s, 3, 0);
  EXPECT_TRUE(rectIs(s, 3, 6, 9, 12));
  Rect n{-5, -5, 5, 5};
  // Truncation goes toward zero on both sides, so -5 becomes -2 and not -3, and a width of 10
  // shrinks to 4, not 5.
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

// With the far edges counted, a 10 x 10 rectangle accepts 11 positions each way, and two
// rectangles that share an edge both contain its points.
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
