// ColorSwatch: the colour well of the dialog, a small bevel button whose
// inner well shows one colour of the settings.
//
// A click opens the colour picker; a press in the well that moves drags the
// colour out as flavour 'colr' (6 bytes, an RGBColor); a drag carrying a
// 'colr' of exactly 6 bytes can be dropped on any swatch, which takes it.
// Changes made by the user (picker, drop) send the swatch's command; a
// colour set by the program only redraws. The answer about the drag last
// asked about is kept for all swatches, and forgotten when that drag
// leaves a swatch or is dropped, so that a later drag given the same
// (reused) reference is read afresh. Every drag a swatch starts is
// disposed of when it ends.
#pragma once

#include "dialog/HIFramework/ControlFamily.h"
#include "platform/toolbox/Drag.h"

constexpr OSType kSwatchColorTag = kControlColorTag;
constexpr FlavorType kColorFlavor = FourCC("colr");
constexpr DragItemRef kColorDragItem = 1;

class ColorSwatch : public TColorHoldingView {
 public:
  explicit ColorSwatch(HIViewRef control);
  static constexpr TObjectConstructProc Construct = ConstructControl<ColorSwatch>;

  ControlKind GetKind() override;
  void Draw(RgnHandle limit, CGContextRef context) override;
  OSStatus Track(TCarbonEvent& event, ControlPartCode* outPart) override;
  OSStatus ControlHit(ControlPartCode part, UInt32 modifiers) override;
  OSStatus qemdestruct() override;
  bool DragEnter(DragRef drag) override;
  bool DragLeave(DragRef drag) override;
  OSStatus DragReceive(DragRef drag) override;

  // Drags the colour out from the press of a track event.
  void PerformColorDrag(EventRef event);
};

// Whether the drag carries a usable colour, and which (only a true answer
// writes outColor). Asking again about the same drag answers from memory.
Boolean GetColorFromDrag(DragRef drag, RGBColor* outColor);
// Forgets the drag last asked about.
void ForgetColorDrag();

OSErr HIColorSwatchGetColor(ControlRef control, RGBColor* outColor);
// Sets the colour and redraws; sends no command.
OSErr HIColorSwatchSetColor(ControlRef control, RGBColor color);
// Registers "com.mordavine.colorswatch" on the base view class.
OSStatus HIColorSwatchRegisterType(HIObjectClassRef* outClass);
