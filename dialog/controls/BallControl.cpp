/*
 * Shows a direction as a line and marker over an icon and turns mouse presses into a new
 * direction. The value is held twice, as a vector and as an angle in radians, and SetData is the
 * way in for both, through SetDirection or SetAngle. The tracking procedures are static and get
 * only a view reference, so they too store their result through control data and then ask for a
 * redraw. Drawing and hit testing share the sphere square, and the scale derived from the bounds
 * sizes everything drawn on it.
 */
#include "dialog/controls/BallControl.h"

#include <algorithm>
#include <cmath>

#include "core/Rects.h"
#include "dialog/controls/ControlIcons.h"
#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Windows.h"

namespace {

constexpr float kCircleRadius = 57;         // of the direction's circle, in units of the scale
constexpr float kLineStart = 19;            // where the ball's line starts, same units
constexpr float kMarkerSide = 9.035294117647059f;
constexpr float kLineWidth = 1.5058823529411764f;
constexpr float kMarkerLift = 0.035f;       // the marker sits this far above the tip
constexpr double kDegreesPerRadian = 57.29577791868204;
constexpr double kRadiansPerDegree = 0.017453292516666667;
constexpr double kStarStep = 0.3926990816875;  // 16 points around the circle
constexpr OSType kVariantCreator = FourCC("Mrdv");
constexpr OSType kVariantTag = FourCC("Vari");

// A rectangle of view coordinates as the flipped (y-up) drawing space sees it.
CGRect flipped(const CGRect& rect, float height) {
  // In a view 100 high, a rectangle at y 10 with height 20 lands at y 70.
  return CGRect{{rect.origin.x, height - rect.origin.y - rect.size.height}, rect.size};
}

// The rectangle must already be in flipped coordinates, since the context is turned over here to
// plot the icon upright. Saving and restoring the state keeps the flip from reaching later
// drawing.
void plotFlipped(CGContextRef context, IconRef icon, const CGRect& rect, float height, bool active) {
  CGContextSaveGState(context);
  CGContextTranslateCTM(context, 0, height);
  CGContextScaleCTM(context, 1, -1);
  RGBColor black{0, 0, 0};
  PlotIconRefInContext(context, &rect, kAlignAbsoluteCenter, active ? kTransformNone : kTransformDisabled, &black, 0,
                       icon);
  CGContextRestoreGState(context);
}

}  // namespace

BallControl::BallControl(HIViewRef control) : TFamilyView(control) {}

OSStatus BallControl::Initialize(TCarbonEvent& event) {
  TFamilyView::Initialize(event);
  // This default points up the screen and serves when the event brings no sXYZ parameter.
  triplex initial{0, -1, 0};
  event.GetParameter(FourCC("sXYZ"), FourCC("XYZt"), sizeof initial, &initial);
  SetControlData(GetViewRef(), kControlNoPart, kBallXYZTag, sizeof initial, &initial);
  Invalidate();
  fVariant = 0;
  ActivateFamilyInterfaces();
  return noErr;
}

ControlKind BallControl::GetKind() { return ControlKind{FourCC("Ball"), FourCC("Ball")}; }

void BallControl::SetDirection(const triplex& direction) {
  fDirection = direction;
  fAngleRadians = direction.x != 0 && direction.y != 0 ? float(std::atan2(direction.x, direction.y)) : 0.0f;
}

// Sine goes to x and cosine to y because the angle starts at the downward axis: 0 gives (0, 1, 0)
// and a quarter turn gives (1, 0, 0).
void BallControl::SetAngle(float radians) {
  fAngleRadians = radians;
  fDirection = triplex{std::sin(double(radians)), std::cos(double(radians)), 0};
}

OSStatus BallControl::GetData(OSType tag, ControlPartCode part, size_t size, size_t* outSize, void* data) {
  if (tag == kBallXYZTag) return FamilyGetFixedData(&fDirection, sizeof fDirection, size, outSize, data);
  if (tag == kBallRadiansTag) return FamilyGetFixedData(&fAngleRadians, sizeof fAngleRadians, size, outSize, data);
  if (tag == kBallDegreesTag) {
    // Only radians are stored; degrees are worked out at each request.
    auto degrees = float(fAngleRadians * kDegreesPerRadian);
    return FamilyGetFixedData(&degrees, sizeof degrees, size, outSize, data);
  }
  return TView::GetData(tag, part, size, outSize, data);
}

OSStatus BallControl::SetData(OSType tag, ControlPartCode, size_t size, const void* data) {
  if (tag == kBallXYZTag) {
    // The data lands in a local copy first, so the member changes only through SetDirection, which
    // updates the angle with it. A null pointer or a wrong size leaves the old value in place.
    triplex direction = fDirection;
    OSStatus status = FamilySetFixedData(*this, &direction, sizeof direction, size, data);
    if (data && status != errDataSizeMismatch) SetDirection(direction);
    return status;
  }
  if (tag == kBallDegreesTag || tag == kBallRadiansTag) {
    // Both tags share this path, and only the degrees tag converts before storing: 180 becomes
    // about 3.1416.
    float angle = fAngleRadians;
    OSStatus status = FamilySetFixedData(*this, &angle, sizeof angle, size, data);
    if (data && status != errDataSizeMismatch)
      SetAngle(tag == kBallDegreesTag ? float(angle * kRadiansPerDegree) : angle);
    return status;
  }
  return eventNotHandledErr;
}

HIPoint BallControl::GetBallCenter(const HIRect& r) {
  // In a square of 128 units this is the point (63, 60.5), a little left of and above the middle
  // at (64, 64).
  return HIPoint{r.origin.x + r.size.width * 0.4921875f, r.origin.y + r.size.height * 0.47265625f};
}

// The shorter dimension less 5 pixels is the side, so bounds of 133 by 150 give side 128 and scale
// 1. Tracking divides by this scale, so both dimensions must exceed 5 pixels.
void BallControl::GetBallScaleFactor(const HIRect& bounds, float* outSide, float* outScale) {
  *outSide = std::min(bounds.size.width, bounds.size.height) - 5;
  *outScale = *outSide * 0.0078125f;
}

HIRect BallControl::SphereSquare(const HIRect& bounds) {
  float side = 0, scale = 0;
  GetBallScaleFactor(bounds, &side, &scale);
  HIRect square{{0, 0}, {side, side}};
  CenterAonB_HIRect(&square, &bounds);
  return square;
}

// The test covers the whole square, so a press in a corner outside the round ball counts as well.
// Right and bottom edges are excluded.
ControlPartCode BallControl::HitTest(const HIPoint& where) {
  HIRect square = SphereSquare(Bounds());
  bool inside = where.x >= square.origin.x && where.y >= square.origin.y &&
                where.x < square.origin.x + square.size.width && where.y < square.origin.y + square.size.height;
  return inside ? kControlFamilyPart : kControlNoPart;
}

// The ball has no inner well: its well part is the whole control.
Rect BallControl::WellRect() { return WholeBounds(); }

void BallControl::Draw(RgnHandle limit, CGContextRef context) {
  // The property is read again at each draw, so a change of variant shows at the next redraw; when
  // the property is absent, the last variant stays in force.
  SInt32 variant = fVariant;
  if (GetControlProperty(GetViewRef(), kVariantCreator, kVariantTag, sizeof variant, nullptr, &variant) == noErr)
    fVariant = variant;
  if (fVariant == 0) DrawCore(limit, context, "bigball", FourCC("BBal"), 0);
  if (fVariant == 1) DrawCore(limit, context, "angle", FourCC("Angl"), 1);
}

void BallControl::PlotFaceIcon(CGContextRef context, const char* iconName, OSType iconType) {
  HIRect bounds = Bounds();
  // Without an icon the face is left out and the rest of the drawing goes on. The reference
  // obtained here must be released after plotting.
  if (IconRef icon = ControlBundleIcon(iconName, iconType)) {
    plotFlipped(context, icon, flipped(SphereSquare(bounds), bounds.size.height), bounds.size.height, IsActive());
    ReleaseIconRef(icon);
  }
}

void BallControl::StrokeDirection(CGContextRef context, HIPoint from, HIPoint to, float width) {
  bool active = IsActive();
  if (active) CGContextSetRGBStrokeColor(context, 0.0627451f, 0.3372549f, 0.6705883f, 1.0f);
  else CGContextSetRGBStrokeColor(context, 0.2882353f, 0.2882353f, 0.2882353f, 0.5f);
  CGContextSetLineWidth(context, width);
  CGContextBeginPath(context);
  CGContextMoveToPoint(context, from.x, from.y);
  CGContextAddLineToPoint(context, to.x, to.y);
  CGContextStrokePath(context);
}

void BallControl::DrawCore(RgnHandle, CGContextRef context, const char* iconName, OSType iconType, SInt32 variant) {
  CGContextSaveGState(context);
  bool active = IsActive();
  HIRect bounds = Bounds();
  float side = 0, s = 0;
  GetBallScaleFactor(bounds, &side, &s);
  PlotFaceIcon(context, iconName, iconType);
  HIPoint c = GetBallCenter(SphereSquare(bounds));
  if (variant == 1) {
    CGContextBeginPath(context);
    // The 16 points alternate between 0.95 and 0.25 of the circle's radius, which makes a star
    // with eight rays. Point 0 lies straight down, where the angle is zero.
    for (int i = 0; i < 16; ++i) {
      double a = i * kStarStep, f = i % 2 == 0 ? 0.95 : 0.25;
      auto x = CGFloat(c.x + kCircleRadius * s * f * std::sin(a)), y = CGFloat(c.y + kCircleRadius * s * f * std::cos(a));
      if (i == 0) CGContextMoveToPoint(context, x, y);
      else CGContextAddLineToPoint(context, x, y);
    }
    CGContextClosePath(context);
    CGContextSetGrayFillColor(context, 0.8f, active ? 1.0f : 0.5f);
    CGContextFillPath(context);
  }
  // z is not drawn: a direction and its mirror through the view's plane
  // look alike.
  auto x = float(fDirection.x), y = float(fDirection.y);
  // At scale 1 the direction (0, -1, 0) puts the tip 57 pixels above the centre. The length is not
  // limited here, so a stored vector longer than 1 in the plane reaches past the circle.
  HIPoint tip{c.x + kCircleRadius * s * x, c.y + kCircleRadius * s * y};
  // On the ball the line begins a third of the way out (19 of 57 units); on the star it begins at
  // the centre.
  HIPoint start = variant == 0 ? HIPoint{c.x + kLineStart * s * x, c.y + kLineStart * s * y} : c;
  StrokeDirection(context, start, tip, s * kLineWidth);
  if (IconRef marker = ControlBundleIcon("smallball", FourCC("sBal"))) {
    float m = s * kMarkerSide;
    CGRect above{{0, 0}, {m, m}};
    CenterAonPoint_HIRect(&above, HIPoint{tip.x, tip.y - kMarkerLift * s});
    // The marker is placed in view coordinates, then flipped, and only then cut to whole pixels,
    // so the rounding applies to the position it is plotted at.
    CGRect square = flipped(above, bounds.size.height);
    square.origin = CGPoint{std::trunc(square.origin.x), std::trunc(square.origin.y)};
    plotFlipped(context, marker, square, bounds.size.height, active);
    ReleaseIconRef(marker);
  }
  CGContextRestoreGState(context);
}

// The tracking centre is taken in the whole bounds (not the sphere square)
// with their horizontal origin as 0.
void BallControl::TrackedUnits(HIViewRef view, Point point, float* outX, float* outY) {
  HIRect bounds{};
  HIViewGetBounds(view, &bounds);
  bounds.origin.x = 0;
  float side = 0, s = 0;
  GetBallScaleFactor(bounds, &side, &s);
  // Dividing by radius and scale reverses the drawing's mapping: in bounds of 133 by 133 the scale
  // is 1 and the centre's x about 65.5, so a press at 94 gives about 0.5.
  HIPoint c = GetBallCenter(bounds);
  *outX = ((point.h - c.x) / kCircleRadius) / s;
  *outY = ((point.v - c.y) / kCircleRadius) / s;
}

void BallControl::CopeWithTrackedPoint(HIViewRef view, Point point) {
  float x = 0, y = 0;
  TrackedUnits(view, point, &x, &y);
  float r = std::sqrt(x * x + y * y);
  // A press beyond the rim is pulled back along its own line: (3, 4) has length 5 and becomes
  // (0.6, 0.8).
  if (r > 1) {
    x /= r;
    y /= r;
  }
  // The depth completes a unit vector, so (0.6, 0) gets z 0.8. On the rim, rounding can push the
  // difference just below zero, and the maximum keeps the square root from giving NaN.
  float z = std::sqrt(std::max(0.0f, 1 - x * x - y * y));
  triplex direction{x, y, z};
  SetControlData(view, kControlNoPart, kBallXYZTag, sizeof direction, &direction);
  HIViewSetNeedsDisplay(view, true);
}

// Runs the whole press in one call and returns only after the mouse button is released. The
// handler comes in as a parameter, so a subclass can reuse the loop with its own conversion from
// point to value.
OSStatus BallControl::TrackPress(TCarbonEvent& event, ControlPartCode* outPart, TrackedPointProc cope) {
  Rect content{};
  GetWindowBounds(GetOwner(), kWindowContentRgn, &content);
  HIPoint where{};
  event.GetParameter(kEventParamMouseLocation, &where);
  if (HitTest(where) == kControlNoPart) {
    *outPart = kControlNoPart;
    return noErr;
  }
  // The first point is handled before the loop, so a click without a drag already sets the value.
  // Point takes the vertical coordinate first.
  cope(GetViewRef(), Point{WholePixel(where.y), WholePixel(where.x)});
  for (MouseTrackingResult result = 0; result != kMouseTrackingMouseUp;) {
    Point global{};
    TrackMouseLocation(kTrackMouseGlobal, &global, &result);
    // The release is let through along with the drags, so the final value comes from where the
    // button went up; other results change nothing.
    if (result != kMouseTrackingMouseDragged && result != kMouseTrackingMouseUp) continue;
    // Tracking reports global coordinates, so the content area's corner, read once before the
    // loop, is subtracted before the conversion into the view.
    HIPoint local{CGFloat(global.h - content.left), CGFloat(global.v - content.top)};
    HIViewConvertPoint(&local, nullptr, GetViewRef());
    cope(GetViewRef(), Point{WholePixel(local.y), WholePixel(local.x)});
  }
  *outPart = kControlFamilyPart;
  return noErr;
}

OSStatus BallControl::Track(TCarbonEvent& event, ControlPartCode* outPart) {
  return TrackPress(event, outPart, CopeWithTrackedPoint);
}

OSErr HIBallControlGetXYZ(ControlRef control, triplex* outDirection) {
  return OSErr(GetControlData(control, kControlNoPart, kBallXYZTag, sizeof *outDirection, outDirection, nullptr));
}

OSErr HIBallControlSetXYZ(ControlRef control, triplex direction) {
  // The value travels through SetData, which brings the angle in step, and the redraw is requested
  // whatever the status.
  auto status = OSErr(SetControlData(control, kControlNoPart, kBallXYZTag, sizeof direction, &direction));
  HIViewSetNeedsDisplay(control, true);
  return status;
}

OSErr HIBallControlGetDegrees(ControlRef control, float* outDegrees) {
  return OSErr(GetControlData(control, kControlNoPart, kBallDegreesTag, sizeof *outDegrees, outDegrees, nullptr));
}

// Setting an angle also replaces the stored direction with a unit vector in the view's plane, so
// any earlier depth is lost.
OSErr HIBallControlSetDegrees(ControlRef control, float degrees) {
  auto status = OSErr(SetControlData(control, kControlNoPart, kBallDegreesTag, sizeof degrees, &degrees));
  HIViewSetNeedsDisplay(control, true);
  return status;
}

OSStatus HIBallControlRegisterType(HIObjectClassRef* outClass) {
  return TObject::RegisterSubclass(CFSTR("com.mordavine.ballcontrol"), CFSTR("com.apple.hiview"),
                                   BallControl::Construct, outClass);
}
