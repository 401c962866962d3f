// DragButton: a rounded bevel button with an icon that either clicks or,
// pressed inside its inner rectangle and moved, starts a drag of a file
// made on the spot (the layered-PSD button of the dialog).
//
// A click sends the button's command; a drag sends none. A press in the
// 5-pixel border is always a plain click. The icon is whatever IconRef the
// dialog keeps in the control property ('Mrdv', 'BUTT'); the button
// releases it when it is destroyed. The colour kept under 'colr' is stored
// and answered but never drawn. Drops are refused. What the drag carries
// is the drag procedure's business: the dialog installs it.
#pragma once

#include "dialog/HIFramework/ControlFamily.h"

constexpr OSType kDragButtonColorTag = kControlColorTag;

// Runs a whole drag from the press of a track event and the button.
using DragButtonDragProc = OSStatus (*)(EventRef pressEvent, ControlRef button);
// Which procedure the buttons' drags run; none (null) at first, when a drag
// only ends the press.
void SetDragButtonDragProc(DragButtonDragProc proc);

class DragButton : public TColorHoldingView {
 public:
  explicit DragButton(HIViewRef control);
  static constexpr TObjectConstructProc Construct = ConstructControl<DragButton>;

  ControlKind GetKind() override;
  void Draw(RgnHandle limit, CGContextRef context) override;
  OSStatus Track(TCarbonEvent& event, ControlPartCode* outPart) override;
  bool DragEnter(DragRef drag) override;
};

// Registers "com.mordavine.dragbutton" on the base view class.
OSStatus HIDragButtonRegisterType(HIObjectClassRef* outClass);
