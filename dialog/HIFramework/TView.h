// TView: the program's class behind one custom view.
//
// The constructor adds the view events to the object's handler, and
// HandleEvent turns each of them into a virtual operation with the defaults
// below, reading the event's parameters for it and writing its answers back.
// autoInvalidateFlags say which state changes redraw the view after their
// operation ran: bit 0 activation, 1 highlight, 2 enabled state, 3 value,
// 4 title. Interfaces 'drag', 'focu' and 'scro' add the drag, keyboard-focus
// and scrolling events.
#pragma once

#include "dialog/HIFramework/TObject.h"
#include "platform/quickdraw/QDPorts.h"

// The values are single bits, so several can be combined in one call to ChangeAutoInvalidateFlags;
// RedrawOn tests one of them per state change.
constexpr UInt32 kAutoInvalidateOnActivate = 1u << 0;
constexpr UInt32 kAutoInvalidateOnHilite = 1u << 1;
constexpr UInt32 kAutoInvalidateOnEnable = 1u << 2;
constexpr UInt32 kAutoInvalidateOnValueChange = 1u << 3;
constexpr UInt32 kAutoInvalidateOnTitleChange = 1u << 4;

// TView::GetData answers this tag with the result of GetKind.
constexpr OSType kControlKindTag = FourCC("kind");

class TView : public TObject {
 public:
  // Needs a live control, because the event handler is installed on its target during
  // construction.
  explicit TView(HIViewRef control);
  ~TView() override;

  OSStatus HandleEvent(EventHandlerCallRef callRef, TCarbonEvent& event) override;
  OSStatus Initialize(TCarbonEvent& event) override;
  OSStatus ActivateInterface(UInt32 interfaceCode) override;
  void PrintDebugInfoSelf() override;

  // The one operation here without a default, so every concrete view must supply it. The value is
  // copied byte for byte to callers asking for kControlKindTag.
  virtual ControlKind GetKind() = 0;                                                             // 20
  virtual UInt32 GetBehaviors();                                                                 // 21
  virtual void ActiveStateChanged();                                                             // 22
  // Called after the change, with no redraw requested by TView; an override that needs one calls
  // Invalidate.
  virtual void BoundsChanged(UInt32 attributes, const HIRect& previous, const HIRect& current);  // 23
  virtual void EnabledStateChanged();                                                            // 24
  virtual void HiliteChanged(ControlPartCode previous, ControlPartCode current);                 // 25
  virtual void OwningWindowChanged(WindowRef previous, WindowRef current);                       // 26
  virtual void VisibilityChanged();                                                              // 27
  virtual void TitleChanged();                                                                   // 28
  virtual void ValueChanged();                                                                   // 29
  virtual OSStatus ControlHit(ControlPartCode part, UInt32 modifiers);                           // 30
  // The context belongs to the event, so an override should not keep it beyond the call.
  virtual void Draw(RgnHandle limit, CGContextRef context);                                      // 31
  // Set outSize before returning noErr, even when data is null: the event handler reports that
  // value to the caller, and it is 0 if left alone.
  virtual OSStatus GetData(OSType tag, ControlPartCode part, size_t size, size_t* outSize, void* data);  // 32
  virtual OSStatus GetRegion(ControlPartCode part, RgnHandle region);                            // 33
  virtual ControlPartCode HitTest(const HIPoint& where);                                         // 34
  virtual OSStatus SetData(OSType tag, ControlPartCode part, size_t size, const void* data);     // 35
  // Store in outPart the part that now has the focus; left alone it means no part.
  virtual OSStatus SetFocusPart(ControlPartCode requested, Boolean focusEverything, ControlPartCode* outPart);  // 36
  // Receives events after the 'focu' interface has been activated.
  virtual OSStatus TextInput(TCarbonEvent& event);                                               // 37
  virtual OSStatus Track(TCarbonEvent& event, ControlPartCode* outPart);                         // 38
  virtual OSStatus GetSizeConstraints(HISize* outMinimum, HISize* outMaximum);                   // 39
  // The size is cut to whole 16-bit units before it reaches the toolkit, so round up first if a
  // fraction matters: 22.9 arrives as 22.
  virtual OSStatus GetOptimalSizeSelf(HISize* outSize, float* outBaseline);                      // 40
  // The drag operations are reached after 'drag' has been activated. True from this one or
  // DragWithin tells the toolkit that the view would accept the drop.
  virtual bool DragEnter(DragRef drag);                                                          // 41
  virtual bool DragWithin(DragRef drag);                                                         // 42
  virtual bool DragLeave(DragRef drag);                                                          // 43
  virtual OSStatus DragReceive(DragRef drag);                                                    // 44
  // Fill all four outputs before returning noErr, since each is then written to the event and an
  // untouched one reports zero.
  virtual OSStatus ScrollableGetInfo(HISize* imageSize, HISize* viewSize, HISize* lineSize, HIPoint* origin);  // 45
  virtual OSStatus ScrollableScrollTo(const HIPoint& origin);                                    // 46
  // A separate operation from TObject's version, which takes the call reference as well. Command
  // events of a view come to this form, so overriding the other has no effect on them.
  virtual OSStatus ProcessCommand(const HICommandExtended& command);                             // 47
  virtual OSStatus UpdateCommandStatus(const HICommandExtended& command);                        // 48

  // Bits named in neither argument keep their value; a bit named in both ends up cleared.
  void ChangeAutoInvalidateFlags(UInt32 set, UInt32 clear);
  UInt32 GetAutoInvalidateFlags() const { return fAutoInvalidateFlags; }
  bool IsActive();
  OSStatus Invalidate();
  void Hilite(ControlPartCode part);
  WindowRef GetOwner();
  HIRect Bounds();
  HIViewRef GetViewRef() const { return fObjectRef; }

 private:
  using TObject::ProcessCommand;
  using TObject::UpdateCommandStatus;
  OSStatus HandleCommandEvent(TCarbonEvent& event);
  OSStatus HandleControlEvent(TCarbonEvent& event);
  OSStatus HandleStateEvent(TCarbonEvent& event);
  OSStatus HandleDataEvent(TCarbonEvent& event);
  OSStatus HandleDragEvent(TCarbonEvent& event);
  OSStatus HandleLayoutEvent(TCarbonEvent& event);
  OSStatus HandleScrollEvent(TCarbonEvent& event);
  // Invalidates the view if the given bit is set in fAutoInvalidateFlags.
  void RedrawOn(UInt32 bit);

  // Starts at 0, so no state change redraws the view until a subclass or its user sets bits.
  UInt32 fAutoInvalidateFlags = 0;
};
