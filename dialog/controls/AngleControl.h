// AngleControl: a dial for a direction in the view's plane, a ball control
// that draws a dial face with a pointer and turns every press into a unit
// vector with no depth and its angle in degrees (0 down, 90 right, 180 up,
// -90 left; a press on the centre points up). Data, the dialog's functions,
// focus, the space key, the command and the refused drops are the ball's.
#pragma once

#include "dialog/controls/BallControl.h"

class AngleControl : public BallControl {
 public:
  using BallControl::BallControl;
  static constexpr TObjectConstructProc Construct = ConstructControl<AngleControl>;

  OSStatus Initialize(TCarbonEvent& event) override;
  ControlKind GetKind() override;
  void Draw(RgnHandle limit, CGContextRef context) override;
  OSStatus Track(TCarbonEvent& event, ControlPartCode* outPart) override;

  static void CopeWithTrackedPoint(HIViewRef view, Point point);
};

// Registers "com.mordavine.anglecontrol" on the base view class.
OSStatus HIAngleControlRegisterType(HIObjectClassRef* outClass);
