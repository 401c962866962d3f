/*
 * Specialises the ball control into a flat dial: it reuses the ball's stored value, geometry and
 * tracking loop, but draws its own face and pointer. Track hands CopeWithTrackedPoint to the
 * inherited TrackPress, which calls it for the press and its drags, and the result returns to the
 * control through the ball's setters.
 */
#include "dialog/controls/AngleControl.h"

#include <cmath>

#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/Controls.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577952383886;
constexpr float kPointerWidth = 3.011764705882353f;

}  // namespace

// The ball's own initialisation is not run: the direction goes in through
// the dialog's setter, which keeps the angle in step.
OSStatus AngleControl::Initialize(TCarbonEvent& event) {
  TView::Initialize(event);
  triplex initial{0, -1, 0};
  event.GetParameter(FourCC("sXYZ"), FourCC("XYZt"), sizeof initial, &initial);
  HIBallControlSetXYZ(GetViewRef(), initial);
  ActivateFamilyInterfaces();
  return noErr;
}

ControlKind AngleControl::GetKind() { return ControlKind{FourCC("Angl"), FourCC("Angl")}; }

void AngleControl::Draw(RgnHandle, CGContextRef context) {
  CGContextSaveGState(context);
  PlotFaceIcon(context, "angle", FourCC("Angl"));
  HIRect bounds = Bounds();
  float side = 0, s = 0;
  GetBallScaleFactor(bounds, &side, &s);
  HIPoint c = GetBallCenter(SphereSquare(bounds));
  triplex direction{0, -1, 0};
  HIBallControlGetXYZ(GetViewRef(), &direction);
  auto x = float(direction.x), y = float(direction.y);
  // The pointer runs from the centre to the circle of radius 57 units, at twice the width of the
  // ball's line.
  StrokeDirection(context, c, HIPoint{c.x + 57 * s * x, c.y + 57 * s * y}, s * kPointerWidth);
  CGContextRestoreGState(context);
}

void AngleControl::CopeWithTrackedPoint(HIViewRef view, Point point) {
  float x = 0, y = 0;
  TrackedUnits(view, point, &x, &y);
  float r = std::sqrt(x * x + y * y);
  // A press exactly on the centre has no length to divide by, so a fixed upward direction stands
  // in for it.
  if (r == 0) {
    x = 0;
    y = -1;
  } else {
    x /= r;
    y /= r;
  }
  HIBallControlSetXYZ(view, triplex{x, y, 0});
  // The degrees go in last because setting them rebuilds the direction too, which leaves both
  // values matching. A press straight to the right gives atan2(1, 0), which is 90.
  HIBallControlSetDegrees(view, float(std::atan2(x, y) * kDegreesPerRadian));
}

OSStatus AngleControl::Track(TCarbonEvent& event, ControlPartCode* outPart) {
  return TrackPress(event, outPart, CopeWithTrackedPoint);
}

OSStatus HIAngleControlRegisterType(HIObjectClassRef* outClass) {
  return TObject::RegisterSubclass(CFSTR("com.mordavine.anglecontrol"), CFSTR("com.apple.hiview"),
                                   AngleControl::Construct, outClass);
}
