// The ball and the angle dial driven as a user would: presses and drags
// from a headless script become directions, angles follow the data tags,
// and each press sends the command once.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/toolbox/Controls.h"
#include "tests/support/ControlsTestSupport.h"

namespace {

constexpr double kFloatTolerance = 1e-6;  // directions are computed in single precision

struct TrackCase {
  const char* name;
  const char* why;
  int x, y;            // press in the ball's own coordinates
  int dragX, dragY;    // where the press is dragged to (same as x, y: no drag)
  triplex expected;
  bool tracked;
};

// The ball of the test window is 256 x 256: tracking centre (126, 121),
// 57 x 251/128 = 111.77 pixels from the centre to the rim.
const TrackCase kBallCases[] = {
    {"Centre", "the centre points at the viewer", 126, 121, 126, 121, {0, 0, 1}, true},
    {"Rim", "112 pixels right is just beyond the rim: on the rim, z = 0", 238, 121, 238, 121, {1, 0, 0}, true},
    {"Below", "half the radius down", 126, 121 + 56, 126, 121 + 56,
     {0, 56 / (57 * 251 / 128.0), std::sqrt(1 - std::pow(56 / (57 * 251 / 128.0), 2))}, true},
    {"Outside", "outside the sphere square nothing is tracked", 1, 1, 1, 1, {-0.6, -0.6, 0.52915}, false},
    {"DraggedOut", "a drag beyond the sphere stays on the rim towards the pointer", 126, 121, 126 - 300, 121,
     {-1, 0, 0}, true},
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

class BallTracking : public ControlsTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(BallTracking, APressGivesTheDirection) {
  const TrackCase& c = GetParam();
  std::string script = "press " + At(1, c.x, c.y) + "\n";
  if (c.dragX != c.x || c.dragY != c.y) script += "move " + At(1, c.dragX, c.dragY) + "\n";
  Run(script + "release " + At(1, c.dragX, c.dragY) + "\n");
  triplex d{};
  ASSERT_EQ(HIBallControlGetXYZ(Control(1), &d), noErr);
  EXPECT_NEAR(d.x, c.expected.x, kFloatTolerance) << c.why;
  EXPECT_NEAR(d.y, c.expected.y, kFloatTolerance) << c.why;
  EXPECT_NEAR(d.z, c.expected.z, kFloatTolerance) << c.why;
  EXPECT_EQ(commands_.commands.size(), c.tracked ? 1u : 0u) << "one command per tracked press";
}

INSTANTIATE_TEST_SUITE_P(Ball, BallTracking, ::testing::ValuesIn(kBallCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AngleCase {
  const char* name;
  int x, y;
  float degrees;
  double dx, dy;
};

// Presses on the dial (same geometry as the ball) and what they point at.
const AngleCase kAngleCases[] = {
    {"Right", 200, 121, 90, 1, 0},       {"Up", 126, 50, 180, 0, -1},   {"Down", 126, 200, 0, 0, 1},
    {"Left", 40, 121, -90, -1, 0},      {"Centre", 126, 121, 180, 0, -1},
};

void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class AngleTracking : public ControlsTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AngleTracking, APressGivesAUnitVectorAndItsAngle) {
  const AngleCase& c = GetParam();
  Run("click " + At(2, c.x, c.y) + "\n");
  triplex d{};
  float degrees = 0;
  ASSERT_EQ(HIBallControlGetXYZ(Control(2), &d), noErr);
  ASSERT_EQ(HIBallControlGetDegrees(Control(2), &degrees), noErr);
  EXPECT_NEAR(degrees, c.degrees, 1e-4);
  EXPECT_NEAR(d.x, c.dx, kFloatTolerance);
  EXPECT_NEAR(d.y, c.dy, kFloatTolerance);
  EXPECT_EQ(d.z, 0) << "the dial has no depth, whatever the nib gave";
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   2")});
}

INSTANTIATE_TEST_SUITE_P(Angle, AngleTracking, ::testing::ValuesIn(kAngleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, AnglesAndDirectionsFollowEachOther) {
  ControlRef ball = Control(1);
  ASSERT_EQ(HIBallControlSetDegrees(ball, 90), noErr);
  triplex d{};
  HIBallControlGetXYZ(ball, &d);
  EXPECT_NEAR(d.x, 1, kFloatTolerance);
  EXPECT_NEAR(d.y, 0, kFloatTolerance);
  EXPECT_EQ(d.z, 0);
  float radians = 0, degrees = 0;
  GetControlData(ball, 0, kBallRadiansTag, sizeof radians, &radians, nullptr);
  EXPECT_NEAR(radians, M_PI / 2, 1e-6);
  HIBallControlGetDegrees(ball, &degrees);
  EXPECT_NEAR(degrees, 90, 1e-4);

  // Only a direction with both x and y non-zero gives an angle.
  HIBallControlSetXYZ(ball, triplex{1, 0, 0});
  HIBallControlGetDegrees(ball, &degrees);
  EXPECT_EQ(degrees, 0);
  HIBallControlSetXYZ(ball, triplex{0.6, 0.8, 0});
  GetControlData(ball, 0, kBallRadiansTag, sizeof radians, &radians, nullptr);
  EXPECT_NEAR(radians, 0.6435011, 1e-6);
  // Values from outside are stored as they are, even below the view plane.
  HIBallControlSetXYZ(ball, triplex{0.1, 0.2, -3});
  HIBallControlGetXYZ(ball, &d);
  EXPECT_EQ(d.z, -3);
  EXPECT_TRUE(commands_.commands.empty()) << "values set by the program send nothing";
}

TEST_F(ControlsTest, DataTagsHaveOneSizeEach) {
  struct Case {
    int item;
    OSType tag;
    size_t size;
  } cases[] = {{1, kBallXYZTag, 24}, {1, kBallDegreesTag, 4}, {1, kBallRadiansTag, 4}, {2, kBallXYZTag, 24},
               {3, kSwatchColorTag, 6}, {5, kDragButtonColorTag, 6}, {1, kControlKindTag, 8}, {3, kControlKindTag, 8}};
  for (const Case& c : cases) {
    size_t size = 0;
    EXPECT_EQ(GetControlDataSize(Control(c.item), 0, c.tag, &size), noErr);
    EXPECT_EQ(size, c.size);
    char wrong[64] = {};
    EXPECT_EQ(GetControlData(Control(c.item), 0, c.tag, c.size - 1, wrong, &size), errDataSizeMismatch);
    if (c.tag != kControlKindTag) {
      EXPECT_EQ(SetControlData(Control(c.item), 0, c.tag, c.size + 1, wrong), errDataSizeMismatch);
    }
  }
  size_t size = 0;
  EXPECT_EQ(GetControlDataSize(Control(1), 0, FourCC("what"), &size), errDataNotSupported);
  struct KindCase {
    int item;
    char kind[5];
  } kinds[] = {{1, "Ball"}, {2, "Angl"}, {3, "cSwh"}, {5, "DrBu"}};
  for (const KindCase& k : kinds) {
    ControlKind kind{};
    GetControlData(Control(k.item), 0, kControlKindTag, sizeof kind, &kind, nullptr);
    EXPECT_EQ(kind.signature, FourCC(k.kind));
    EXPECT_EQ(kind.kind, kind.signature);
  }
}

TEST_F(ControlsTest, ADragToTheFarthestPointEndsOnTheRim) {
  // The farthest point a script may name lies far outside the ball: the
  // drag ends on the rim towards it.
  Run("press " + At(1, 126, 121) + "\nmove 16384 16384\nrelease 16384 16384\n");
  triplex d{};
  HIBallControlGetXYZ(Control(1), &d);
  EXPECT_NEAR(d.x, std::sqrt(0.5), 1e-3);
  EXPECT_NEAR(d.y, std::sqrt(0.5), 1e-3);
  EXPECT_NEAR(d.z, 0, kFloatTolerance);
}

TEST_F(ControlsTest, ThePressThatMovesTheBallSendsOneCommandWhenItEnds) {
  Run("drag " + At(1, 126, 121) + " " + At(1, 180, 60) + "\n");
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   1")});
}

TEST_F(ControlsTest, TheSpaceKeyOnAFocusedBallSendsTheCommandAndKeepsTheDirection) {
  ASSERT_EQ(SetKeyboardFocus(Window(), Control(1), kControlFamilyPart), noErr);
  Run("key space\n");
  triplex d{};
  HIBallControlGetXYZ(Control(1), &d);
  EXPECT_EQ(d.x, -0.6);
  EXPECT_EQ(commands_.commands, std::vector<UInt32>{FourCC("   1")});
}

}  // namespace
