// The object and view framework over the toolkit, with a spy view: object
// events make, initialise and destroy the object; every view event reaches
// its operation with the framework's defaults; the kind data, focus and the
// space key, the command a control sends, and the redraw bits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog/HIFramework/ControlFamily.h"
#include "dialog/HIFramework/TView.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/ToolboxTestSupport.h"

namespace {

// What the spy views report. It is global because the toolkit makes the views through a plain
// construct function, which leaves the test no way to hand them a log of its own.
struct SpyLog {
  std::vector<std::string> calls;
  // Constructors minus destructors, so 0 after the window closes means that no view was left
  // behind.
  int live = 0;
  double initialX = 0;
};
SpyLog spyLog;

// Records the operations it overrides and otherwise keeps TView's defaults;
// focus and keys follow the control family.
class SpyView : public TView {
 public:
  // The first argument names the bits to set and the second those to clear, so these three are
  // added and the others keep their state.
  explicit SpyView(HIViewRef view) : TView(view) {
    ++spyLog.live;
    ChangeAutoInvalidateFlags(kAutoInvalidateOnActivate | kAutoInvalidateOnHilite | kAutoInvalidateOnEnable, 0);
  }
  ~SpyView() override {
    --spyLog.live;
    spyLog.calls.push_back("destructor");
  }
  // The object made here passes to the framework, which destroys it along with its view; the test
  // never deletes it.
  static OSStatus Construct(HIObjectRef object, TObject** out) {
    *out = new SpyView(object);
    return noErr;
  }

  OSStatus Initialize(TCarbonEvent& event) override {
    double xyz[3] = {};
    // The log is set only if the event carries the parameter, so initialX stays 0 when the value
    // from the nib does not arrive.
    if (event.GetParameter(FourCC("sXYZ"), FourCC("XYZt"), sizeof xyz, xyz) == noErr) spyLog.initialX = xyz[0];
    spyLog.calls.push_back("Initialize");
    ActivateInterface(FourCC("drag"));
    ActivateInterface(FourCC("focu"));
    return noErr;
  }
  // Runs while the object is still whole. The log shows it between Initialize and the destructor.
  OSStatus qemdestruct() override {
    spyLog.calls.push_back("qemdestruct");
    return noErr;
  }
  ControlKind GetKind() override { return ControlKind{FourCC("Spy "), FourCC("Spy ")}; }
  // Adds focus support to the defaults; dropping the inherited bits would take other behaviours
  // away.
  UInt32 GetBehaviors() override { return TView::GetBehaviors() | kControlSupportsFocus; }
  // Wherever the point lies, the answer is the one part of the control family, so a hit in the
  // tests does not depend on the view's size.
  ControlPartCode HitTest(const HIPoint&) override { return kControlFamilyPart; }
  // The hit is logged before the command goes out. The space-key test relies on both: it finds the
  // part in the log and the command at the window.
  OSStatus ControlHit(ControlPartCode part, UInt32) override {
    spyLog.calls.push_back("ControlHit " + std::to_string(part));
    SendColorChangedCommandEvent(*this);
    return noErr;
  }
  void ValueChanged() override { spyLog.calls.push_back("ValueChanged"); }
  // The family function keeps the focused part in focusPart through the pointer, which is how it
  // can tell a new focus from one the view already has.
  OSStatus SetFocusPart(ControlPartCode requested, Boolean everything, ControlPartCode* out) override {
    return FamilySetFocusPart(*this, &focusPart, requested, everything, out);
  }
  OSStatus TextInput(TCarbonEvent& event) override { return FamilyTextInput(*this, event); }

  ControlPartCode focusPart = 0;
};

// A view that keeps every default of TView.
class PlainView : public TView {
 public:
  using TView::TView;
  static OSStatus Construct(HIObjectRef object, TObject** out) {
    *out = new PlainView(object);
    return noErr;
  }
  ControlKind GetKind() override { return ControlKind{FourCC("Plan"), FourCC("Plan")}; }
};

// Registers a view class, opens the test window with it and takes the class away again. A test
// calls OpenWith once and then Close, because a class with living objects cannot be unregistered.
class Framework : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    // The log outlives the tests, so it is emptied here, before a view of the new test can write
    // to it.
    spyLog = SpyLog{};
  }
  void TearDown() override {
    // Still null if the test registered nothing. The class goes before the base class tears down,
    // and the count afterwards shows that no registration is left.
    if (classRef_) {
      EXPECT_EQ(HIObjectUnregisterClass(classRef_), noErr);
    }
    ToolboxTest::TearDown();
    EXPECT_EQ(ToolboxLiveCounts().classes, 0);
  }
  WindowRef OpenWith(TObjectConstructProc construct) {
    // Registration comes before the window opens, because the view is made during the opening and
    // its class has to be known by then.
    EXPECT_EQ(TObject::RegisterSubclass(CFSTR("com.example.spy"), CFSTR("com.apple.hiview"), construct, &classRef_),
              noErr);
    window_ = OpenTestWindow();
    // Item 11 is the view the tests work on. Its class is the one just registered, whatever the
    // construct function builds.
    view_ = Item(window_, 11);
    return window_;
  }
  void Close() { DisposeWindow(window_); }

  HIObjectClassRef classRef_ = nullptr;
  WindowRef window_ = nullptr;
  ControlRef view_ = nullptr;
};

TEST_F(Framework, ObjectEventsMakeInitialiseAndDestroyTheObject) {
  OpenWith(SpyView::Construct);
  EXPECT_EQ(spyLog.live, 1);
  EXPECT_EQ(spyLog.calls, std::vector<std::string>{"Initialize"});
  EXPECT_EQ(spyLog.initialX, 0.5) << "the nib's initial parameter reaches Initialize";
  // Refused while the view lives, and the class stays registered, so TearDown can still unregister
  // it after Close.
  EXPECT_EQ(HIObjectUnregisterClass(classRef_), hiObjectClassHasInstancesErr);
  Close();
  EXPECT_EQ(spyLog.live, 0);
  EXPECT_EQ(spyLog.calls, (std::vector<std::string>{"Initialize", "qemdestruct", "destructor"}));
}

TEST_F(Framework, AFailedConstructLeavesAPlainView) {
  // A lambda without captures turns into the plain function pointer that the registration takes.
  // It leaves the out pointer alone and only reports the error.
  OpenWith([](HIObjectRef, TObject**) -> OSStatus { return memFullErr; });
  size_t size = 0;
  // The window opened in spite of the failure and the view is there, but no object stands behind
  // it to answer for its kind.
  EXPECT_EQ(GetControlDataSize(view_, 0, kControlKindTag, &size), errDataNotSupported);
  Close();
}

TEST_F(Framework, TheKindIsEightBytesAndReadOnly) {
  OpenWith(SpyView::Construct);
  size_t size = 0;
  EXPECT_EQ(GetControlDataSize(view_, 0, kControlKindTag, &size), noErr);
  EXPECT_EQ(size, 8u);
  uint32_t small = 0;
  // Four bytes are offered for a value of eight. The call fails instead of handing out the first
  // half.
  EXPECT_EQ(GetControlData(view_, 0, kControlKindTag, sizeof small, &small, &size), errDataSizeMismatch);
  auto* view = static_cast<TView*>(HIObjectDynamicCast(view_, CFSTR("com.example.spy")));
  size = 0;
  // Calls the operation directly, without the toolkit in between. Size was reset to 0 before, so
  // the 8 must come from this call, although it fails.
  EXPECT_EQ(view->GetData(kControlKindTag, 0, sizeof small, &size, &small), errDataSizeMismatch);
  EXPECT_EQ(size, 8u) << "the operation reports the tag's size";
  ControlKind kind{};
  EXPECT_EQ(GetControlData(view_, 0, kControlKindTag, sizeof kind, &kind, &size), noErr);
  EXPECT_EQ(kind.signature, FourCC("Spy "));
  EXPECT_EQ(SetControlData(view_, 0, kControlKindTag, sizeof kind, &kind), errDataNotSupported);
  Close();
}

// Hands one event straight to a view's HandleEvent, so that the answer is
// the framework's alone; fill sets its parameters beforehand.
OSStatus handDirectly(TView* view, EventClass eventClass, EventKind kind, EventRef* keep = nullptr,
                      const std::function<void(EventRef)>& fill = {}) {
  EventRef event = nullptr;
  CreateEvent(nullptr, eventClass, kind, 0, 0, &event);
  if (fill) fill(event);
  OSStatus status;
  {
    // The inner block ends the wrapper's life before the event is released or handed to the
    // caller.
    TCarbonEvent wrapped(event);
    // The null call reference stands for no next handler, so nothing else can answer in place of
    // the view.
    status = view->HandleEvent(nullptr, wrapped);
  }
  // With keep set, the event passes to the caller, who has to release it; readBack does that.
  if (keep) *keep = event;
  else ReleaseEvent(event);
  return status;
}

template <typename T>
T readBack(EventRef event, EventParamName name, EventParamType type, T fallback) {
  // The value stays at the fallback if the event has no such parameter. Callers choose a fallback
  // the view would not write, such as 99, to tell a written 0 from nothing written.
  T value = fallback;
  GetEventParameter(event, name, type, nullptr, sizeof value, nullptr, &value);
  // The event is gone after this, so a kept event can be read back only once.
  ReleaseEvent(event);
  return value;
}

TEST_F(Framework, EveryViewEventReachesItsOperationWithTheDefaults) {
  OpenWith(PlainView::Construct);
  auto* view = static_cast<TView*>(HIObjectDynamicCast(view_, CFSTR("com.example.spy")));
  ASSERT_NE(view, nullptr);
  HICommandExtended command{};
  // Gives the event a zeroed command record. The first two cases differ only in this: without the
  // record the answer is a read failure, with it the default operation's own.
  auto withCommand = [&](EventRef e) { SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof command, &command); };
  struct Case {
    EventClass eventClass;
    EventKind kind;
    bool withCommand;
    OSStatus expected;  // the default operation's answer, or the event's
  } cases[] = {
      {kEventClassCommand, kEventCommandProcess, false, eventParameterNotFoundErr},  // no record: read failure
      {kEventClassCommand, kEventCommandProcess, true, eventNotHandledErr},
      {kEventClassCommand, kEventCommandUpdateStatus, true, eventNotHandledErr},
      {kEventClassCommand, 7, true, noErr},
      {kEventClassControl, kEventControlHit, false, eventNotHandledErr},
      {kEventClassControl, kEventControlHitTest, false, noErr},
      {kEventClassControl, kEventControlDraw, false, noErr},
      {kEventClassControl, kEventControlSetFocusPart, false, eventParameterNotFoundErr},
      {kEventClassControl, kEventControlActivate, false, noErr},
      {kEventClassControl, kEventControlDeactivate, false, noErr},
      {kEventClassControl, kEventControlDragReceive, false, dragNotAcceptedErr},
      {kEventClassControl, kEventControlTrack, false, eventNotHandledErr},
      {kEventClassControl, kEventControlGetPartRegion, false, eventNotHandledErr},
      {kEventClassControl, kEventControlGetData, false, eventNotHandledErr},
      {kEventClassControl, kEventControlSetData, false, eventNotHandledErr},
      {kEventClassControl, kEventControlGetSizeConstraints, false, eventNotHandledErr},
      {kEventClassControl, kEventControlValueFieldChanged, false, noErr},
      {kEventClassControl, kEventControlBoundsChanged, false, noErr},
      {kEventClassControl, kEventControlVisibilityChanged, false, noErr},
      {kEventClassControl, kEventControlTitleChanged, false, noErr},
      {kEventClassControl, kEventControlOwningWindowChanged, false, noErr},
      {kEventClassControl, kEventControlHiliteChanged, false, noErr},
      {kEventClassControl, kEventControlEnabledStateChanged, false, noErr},
      {kEventClassControl, kEventControlInitialize, false, noErr},
      {kEventClassControl, kEventControlGetOptimalBounds, false, eventNotHandledErr},
      {kEventClassControl, 12, false, eventNotHandledErr},
      {kEventClassScrollable, kEventScrollableGetInfo, false, eventNotHandledErr},
      {kEventClassScrollable, kEventScrollableScrollTo, false, eventParameterNotFoundErr},  // no origin
      {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, false, eventNotHandledErr},
  };
  // These events are not kept, so handDirectly releases them and only the status counts. The name
  // of the class and kind in the message finds the row.
  for (const Case& c : cases)
    EXPECT_EQ(handDirectly(view, c.eventClass, c.kind, nullptr, c.withCommand ? std::function<void(EventRef)>(withCommand) : nullptr), c.expected)
        << "class " << c.eventClass << " kind " << c.kind;

  // What the defaults write back.
  EventRef event = nullptr;
  handDirectly(view, kEventClassControl, kEventControlInitialize, &event);
  EXPECT_EQ(readBack<UInt32>(event, FourCC("cftr"), typeUInt32, 0), 0x20040u);
  // The default hit test succeeds and still writes a part, namely 0 for no part; the fallback 99
  // would show if it wrote none.
  handDirectly(view, kEventClassControl, kEventControlHitTest, &event);
  EXPECT_EQ(readBack<ControlPartCode>(event, kEventParamControlPart, typeControlPartCode, 99), 0);
  // The fallback 7 is no truth value, so reading 0 proves that the default really wrote its
  // refusal of the drop.
  for (EventKind drag : {kEventControlDragEnter, kEventControlDragWithin, kEventControlDragLeave}) {
    handDirectly(view, kEventClassControl, drag, &event);
    EXPECT_EQ(readBack<Boolean>(event, kEventParamControlWouldAcceptDrop, typeBoolean, 7), 0) << drag;
  }
  handDirectly(view, kEventClassControl, kEventControlTrack, &event);
  EXPECT_EQ(readBack<ControlPartCode>(event, kEventParamControlPart, typeControlPartCode, 99), 99)
      << "a track that fails writes no part";
  Close();
}

TEST_F(Framework, FocusAndTheSpaceKeyFollowTheFamily) {
  WindowRef window = OpenWith(SpyView::Construct);
  CommandRecorder recorder;
  recorder.installOn(window);
  // The requests -1 and -2 are the toolbox's next and previous part. With only one part, 10, a
  // step leads from 0 to 10 and from 10 back to 0, but without everything set a step from 0 finds
  // nothing. Part 10 asked for by number is granted either way, and an unknown part such as 3
  // gives 0.
  struct Case {
    ControlPartCode current, requested;
    Boolean everything;
    ControlPartCode expected;
  } cases[] = {{10, -1, true, 0}, {0, -1, true, 10}, {0, -1, false, 0}, {0, -2, true, 10},
               {0, 10, false, 10}, {10, 10, false, 10}, {10, 0, true, 0}, {10, 3, true, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(FamilyRequestedFocus(c.current, c.requested, c.everything), c.expected)
        << c.current << " asked " << c.requested;
  ASSERT_EQ(SetKeyboardFocus(window, view_, kControlFamilyPart), noErr);
  // The first focus change may have marked the view for redraw. Clearing the mark lets the check
  // below see only what the second, unchanged request does.
  HIViewSetNeedsDisplay(view_, false);
  ASSERT_EQ(SetKeyboardFocus(window, view_, kControlFamilyPart), noErr);
  EXPECT_FALSE(HIViewGetNeedsDisplay(view_)) << "focus already on part 10: no redraw";
  // The keys are laid out before the loop runs. The space reaches the focused view as text input
  // and becomes a hit, whose command the window's recorder notes; return then brings the ok
  // command after it.
  UseScript("key space\nkey return");
  ShowWindow(window);
  RunAppModalLoopForWindow(window);
  EXPECT_EQ(recorder.commands, (std::vector<UInt32>{NumericCommandOfItem(11), FourCC("ok  ")}));
  // Entry 0 is Initialize, so the hit is the first thing logged after it: focus alone adds no
  // entry.
  EXPECT_EQ(spyLog.calls[1], "ControlHit 10");
  Close();
}

// Global because the handler below is a plain function and is installed without data of its own.
HICommandExtended lastCommand;
OSStatus keepCommand(EventHandlerCallRef, EventRef event, void*) {
  lastCommand = HICommandExtended{};
  // Fills the record with 0xAB, so that zeros found afterwards must have come with the event and
  // not from an untouched variable.
  std::memset(&lastCommand, 0xAB, sizeof lastCommand);
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof lastCommand, nullptr, &lastCommand);
  return noErr;
}

TEST_F(Framework, TheCommandOfAControlCarriesOnlyItsCommandID) {
  WindowRef window = OpenWith(SpyView::Construct);
  EventTypeSpec process{kEventClassCommand, kEventCommandProcess};
  // The handler sits on the window, not on the view, so the command must travel from the control
  // to its window to be seen.
  InstallEventHandler(GetWindowEventTarget(window), keepCommand, 1, &process, nullptr, nullptr);
  auto* spy = static_cast<SpyView*>(HIObjectDynamicCast(view_, CFSTR("com.example.spy")));
  SendColorChangedCommandEvent(*spy);
  EXPECT_EQ(lastCommand.commandID, NumericCommandOfItem(11));
  EXPECT_EQ(lastCommand.attributes, 0u);
  EXPECT_EQ(lastCommand.source.control, nullptr) << "the rest of the record is zero, not stack bytes";
  Close();
}

TEST_F(Framework, RedrawBitsDecideWhichChangesRedraw) {
  OpenWith(SpyView::Construct);
  auto* spy = static_cast<SpyView*>(HIObjectDynamicCast(view_, CFSTR("com.example.spy")));
  // The changes mostly switch back and forth, because each runs twice, with its bit clear and then
  // set, and must really change something both times. The title is the exception: the same text is
  // set again, and with the bit set that still asks for a redraw.
  struct Case {
    std::function<void()> change;
    UInt32 bit;
  } cases[] = {
      {[&] { SetControl32BitValue(view_, GetControl32BitValue(view_) ? 0 : 1); }, kAutoInvalidateOnValueChange},
      {[&] { HiliteControl(view_, GetControlHilite(view_) ? 0 : 10); }, kAutoInvalidateOnHilite},
      {[&] { IsControlActive(view_) ? DeactivateControl(view_) : ActivateControl(view_); }, kAutoInvalidateOnActivate},
      {[&] { IsControlEnabled(view_) ? DisableControl(view_) : EnableControl(view_); }, kAutoInvalidateOnEnable},
      {[&] { SetControlTitleWithCFString(view_, CFSTR("t")); }, kAutoInvalidateOnTitleChange},
  };
  for (Case& c : cases)
    for (bool set : {false, true}) {
      // One bit is either set or cleared and the others stay as they are, so the outcome can be
      // put down to this bit.
      spy->ChangeAutoInvalidateFlags(set ? c.bit : 0, set ? 0 : c.bit);
      // Clears the mark left by the previous round; otherwise a round with its bit clear would
      // seem to redraw.
      HIViewSetNeedsDisplay(view_, false);
      c.change();
      EXPECT_EQ(spy->GetAutoInvalidateFlags() & c.bit, set ? c.bit : 0u);
      EXPECT_EQ(HIViewGetNeedsDisplay(view_), set) << "bit " << c.bit << (set ? " set" : " clear");
    }
  Close();
}

}  // namespace
