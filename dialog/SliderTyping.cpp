/*
 * Links each slider with its number box and puts off the preview until typing pauses. A slider's
 * action writes to the box; a typed key moves the slider and restarts a timer whose callback asks
 * the window for a refresh. The reply's typingPending flag marks a typed value not yet taken over,
 * and it outlasts the timer's firing because the callback receives only the window.
 * TakePendingTyping clears it, so one burst of typing is claimed once.
 */
#include "dialog/SliderTyping.h"

#include <cmath>

#include "core/Globals.h"
#include "dialog/CommandEvents.h"
#include "core/SliderSettings.h"
#include "dialog/ControlAssociations.h"
#include "dialog/ItemStash.h"
#include "dialog/SettingsTransfer.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "windows/DialogItems.h"

namespace {

constexpr int16 kLastDialogItem = 199;

// Fills the associations as it tests them; a pair without an edit box answers false, as there is
// nowhere to show its value.
bool pairWithEditBox(int16 item, ControlAssociations* associations) {
  NiceGetAssociations(item, associations);
  return associations->itemType == kItemTypeSliderPair && associations->textItem > 0;
}

// The Globals of the main dialog, carried by its preview item.
Globals* globalsOfDialog(WindowRef window) {
  // Stays null when nothing can be fetched, so the caller tests the result.
  Globals* globals = nullptr;
  FetchGlobalsFromControl(GetTarvelItem(window, kItemPreview), &globals);
  return globals;
}

}  // namespace

void TarvelSliderAction(ControlRef control, ControlPartCode) {
  ControlID id{};
  if (!control || GetControlID(control, &id) != noErr) return;
  ControlAssociations associations{};
  if (GetStrictItemType(id.id) != kItemTypeSliderPair || !pairWithEditBox(int16(id.id), &associations)) return;
  set_intbox_tarvel(GetControlOwner(control), associations.textItem, GetControl32BitValue(control));
}

void SetTarvelSliderReadoutUPPs(ControlActionUPP action, WindowRef window) {
  for (int16 item = 0; item <= kLastDialogItem; ++item) {
    ControlAssociations associations{};
    if (GetStrictItemType(item) != kItemTypeSliderPair || !pairWithEditBox(item, &associations)) continue;
    if (ControlRef slider = GetTarvelItem(window, item)) SetControlAction(slider, action);
  }
}

void MaybeCopeWithSlidersEditField(QemZReply* reply, UInt32 commandID) {
  int16 item = 0;
  if (!reply || !ExtractANumberFromTheCommand(commandID, &item)) return;
  ControlAssociations associations{};
  NiceGetAssociations(item, &associations);
  if (associations.itemType != kItemTypeSliderPair || associations.pairRole != kPairRoleEditText ||
      associations.textItem == -1)
    return;
  // With a range of 0..100, typing 250 puts the slider at 100 while the box still reads 250.
  double v = HeldToRange(get_floatbox_tarvel(reply->window, item), associations.minValue, associations.maxValue);
  // Running the action here would write the slider's 100 back over the typed 250.
  SetControlValue_tarvel_skippingActionProc(reply->window, associations.sliderItem, float(v));
  // Each key starts the full delay anew, so only a pause lets the timer fire. Without a timer the
  // flag is not set here.
  if (reply->typingTimer && SetEventLoopTimerNextFireTime(reply->typingTimer, kTypingDelaySeconds) == noErr)
    reply->typingPending = 1;
}

void myTypingTimerAction_Tarvel(EventLoopTimerRef timer, void* userData) {
  auto* window = static_cast<WindowRef>(userData);
  if (!window) return;
  Globals* globals = globalsOfDialog(window);
  if (globals && globals->progressWindow) {
    // An export is running: wait until it is over.
    SetEventLoopTimerNextFireTime(timer, kTypingDelaySeconds);
    return;
  }
  // Parked before the command is sent, so one pause in typing sends one refresh.
  SetEventLoopTimerNextFireTime(timer, kEventDurationForever);
  SendPleaseRedoPreviewEvent(window);
}

OSStatus InstallTypingTimer(QemZReply* reply) {
  static EventLoopTimerUPP const timerUPP = NewEventLoopTimerUPP(myTypingTimerAction_Tarvel);
  reply->typingPending = 0;
  // The first delay and the interval are both forever, so the timer fires only when a key sets its
  // next time. The callback gets reply->window as it is now, so the window must be set beforehand.
  return InstallEventLoopTimer(GetMainEventLoop(), kEventDurationForever, kEventDurationForever, timerUPP,
                               reply->window, &reply->typingTimer);
}

void RemoveTypingTimer(QemZReply* reply) {
  if (reply->typingTimer) RemoveEventLoopTimer(reply->typingTimer);
  // Cleared so that a second removal, or a key typed later, finds no timer to use.
  reply->typingTimer = nullptr;
  reply->typingPending = 0;
}

bool TakePendingTyping(QemZReply* reply) {
  if (!reply->typingPending) return false;
  reply->typingPending = 0;
  // Parking stops a timer still counting down from sending a second refresh for a change the
  // caller is about to take.
  if (reply->typingTimer) SetEventLoopTimerNextFireTime(reply->typingTimer, kEventDurationForever);
  return true;
}

void CatchUpWithTyping(QemZReply* reply) {
  if (TakePendingTyping(reply)) Controls2Settings(reply->window, reply->globals);
}
