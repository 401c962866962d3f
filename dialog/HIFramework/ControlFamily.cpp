#include "dialog/HIFramework/ControlFamily.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Windows.h"

ControlPartCode FamilyRequestedFocus(ControlPartCode current, ControlPartCode requested, Boolean focusEverything) {
  if (requested == kControlFocusNextPart || requested == kControlFocusPrevPart)
    return current != kControlFocusNoPart ? kControlFocusNoPart
           : focusEverything             ? kControlFamilyPart
                                         : kControlFocusNoPart;
  return requested == kControlFamilyPart ? kControlFamilyPart : kControlFocusNoPart;
}

OSStatus FamilySetFocusPart(TView& view, ControlPartCode* focusPart, ControlPartCode requested,
                            Boolean focusEverything, ControlPartCode* outPart) {
  ControlPartCode next = FamilyRequestedFocus(*focusPart, requested, focusEverything);
  if (next != *focusPart) {
    *focusPart = next;
    if (OSStatus status = view.Invalidate(); status != noErr) return status;
  }
  *outPart = *focusPart;
  return noErr;
}

OSStatus FamilyTextInput(TView& view, TCarbonEvent& event) {
  if (event.GetKind() != kEventTextInputUnicodeForKeyEvent) return eventNotHandledErr;
  UInt16 character = 0;
  if (event.GetParameter(kEventParamTextInputSendText, typeUnicodeText, sizeof character, &character) != noErr ||
      character != kSpaceCharCode)
    return eventNotHandledErr;
  HIViewSimulateClick(view.GetViewRef(), kControlFamilyPart, 0, nullptr);
  return noErr;
}

void SendColorChangedCommandEvent(TView& view) {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &event) != noErr)
    return;
  HICommandExtended command{};
  if (GetControlCommandID(view.GetViewRef(), &command.commandID) == noErr &&
      SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command) == noErr)
    SendEventToEventTarget(event, GetWindowEventTarget(view.GetOwner()));
  ReleaseEvent(event);
}

OSStatus FamilyReleaseButtonIcon(TView& view) {
  ControlButtonContentInfo content{};
  if (GetControlProperty(view.GetViewRef(), FourCC("Mrdv"), FourCC("BUTT"), sizeof content, nullptr, &content) ==
          noErr &&
      content.contentType == kControlContentIconRef && content.u.iconRef)
    ReleaseIconRef(content.u.iconRef);
  return noErr;
}
