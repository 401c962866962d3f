// BallControl: the shaded ball on which the user sets a direction in space
// (the planet's axis, the light), and the functions the dialog moves its
// value with.
//
// The direction is a triplex in the view's frame: x to the right, y down
// the screen, z towards the viewer. A press in the sphere square and a drag
// set it over the front half of the sphere (unit vectors, z >= 0; a press
// beyond the rim keeps the direction on the rim); values set from outside
// are stored as they are. It is also read and set as an angle in the view's
// plane, from the downward y axis towards +x. The control sends its command
// once per press, when the press ends; values set by the program send
// nothing. Drops are refused. The drawing variant comes from the control
// property ('Mrdv', 'Vari'): 0 the ball, 1 the angle star, else nothing.
#pragma once

#include "dialog/HIFramework/ControlFamily.h"

struct triplex {
  double x, y, z;
};
static_assert(sizeof(triplex) == 24);

constexpr OSType kBallXYZTag = FourCC("cXYZ");      // triplex, 24 bytes
constexpr OSType kBallDegreesTag = FourCC("cDeg");  // float, 4 bytes
constexpr OSType kBallRadiansTag = FourCC("cRad");  // float, 4 bytes

class BallControl : public TFamilyView {
 public:
  explicit BallControl(HIViewRef control);
  static constexpr TObjectConstructProc Construct = ConstructControl<BallControl>;

  OSStatus Initialize(TCarbonEvent& event) override;
  ControlKind GetKind() override;
  void Draw(RgnHandle limit, CGContextRef context) override;
  OSStatus GetData(OSType tag, ControlPartCode part, size_t size, size_t* outSize, void* data) override;
  OSStatus SetData(OSType tag, ControlPartCode part, size_t size, const void* data) override;
  ControlPartCode HitTest(const HIPoint& where) override;
  OSStatus Track(TCarbonEvent& event, ControlPartCode* outPart) override;

  // The sphere centre within a square, and the square's side with the
  // drawing scale (side / 128) for a view's bounds.
  static HIPoint GetBallCenter(const HIRect& square);
  static void GetBallScaleFactor(const HIRect& bounds, float* outSide, float* outScale);
  // A whole-pixel press in the view's coordinates becomes the direction.
  static void CopeWithTrackedPoint(HIViewRef view, Point point);

 protected:
  // The sphere square of a view's bounds: the side of GetBallScaleFactor,
  // centred.
  static HIRect SphereSquare(const HIRect& bounds);
  // A press in units of the direction's circle from the tracking centre.
  static void TrackedUnits(HIViewRef view, Point point, float* outX, float* outY);
  // The press and every drag of it go to cope, in whole view pixels.
  using TrackedPointProc = void (*)(HIViewRef, Point);
  OSStatus TrackPress(TCarbonEvent& event, ControlPartCode* outPart, TrackedPointProc cope);
  // The sphere (or dial) icon plotted upright into the centred square.
  void PlotFaceIcon(CGContextRef context, const char* iconName, OSType iconType);
  // The line towards the direction in the control's colour and opacity.
  void StrokeDirection(CGContextRef context, HIPoint from, HIPoint to, float width);
  Rect WellRect() override;

 private:
  void DrawCore(RgnHandle limit, CGContextRef context, const char* iconName, OSType iconType, SInt32 variant);
  void SetDirection(const triplex& direction);
  void SetAngle(float radians);

  triplex fDirection{0, -1, 0};
  float fAngleRadians = 0;
  SInt32 fVariant = 0;
};

// The dialog's access to a ball (and an angle control); each answers the
// status of the control-data call.
OSErr HIBallControlGetXYZ(ControlRef control, triplex* outDirection);
// Sets the direction and redraws; sends no command.
OSErr HIBallControlSetXYZ(ControlRef control, triplex direction);
OSErr HIBallControlGetDegrees(ControlRef control, float* outDegrees);
OSErr HIBallControlSetDegrees(ControlRef control, float degrees);
// Registers "com.mordavine.ballcontrol" on the base view class.
OSStatus HIBallControlRegisterType(HIObjectClassRef* outClass);
