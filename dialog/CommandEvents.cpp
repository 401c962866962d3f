/*
 * Turns commands into and out of four-character IDs: parses the numeric ones into items, and wraps
 * an ID in a synthetic command-process event sent to the window's own event target.
 */
#include "dialog/CommandEvents.h"

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"

namespace {

constexpr OSStatus kNoControlToSendFrom = 935;

OSStatus sendCommand(WindowRef window, UInt32 commandID, ControlRef control) {
  EventRef event = nullptr;
  if (OSStatus status = CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &event))
    return status;
  HICommandExtended command{};
  // With a null control, as for the refresh, the attributes stay 0, so the event does not claim a
  // source control.
  command.attributes = control ? kHICommandFromControl : 0;
  command.commandID = commandID;
  command.source.control = control;
  OSStatus status = SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
  if (status == noErr) status = SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
  return status;
}

}  // namespace

// Spaces are skipped wherever they stand: "  17" gives 1, then 1 * 10 + 7 = 17. 'FRsh' fails at
// its F. Four digits reach at most 9999, which fits int16. On false, item is left unwritten.
bool ExtractANumberFromTheCommand(UInt32 command, int16* item) {
  int32 number = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((command >> shift) & 0xFF);
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number == 0) return false;
  *item = int16(number);
  return true;
}

OSStatus SendControlHasBeenClickedEvent(ControlRef control) {
  if (!control) return kNoControlToSendFrom;
  UInt32 commandID = 0;
  if (OSStatus status = GetControlCommandID(control, &commandID)) return status;
  return sendCommand(GetControlOwner(control), commandID, control);
}

void SendPleaseRedoPreviewEvent(WindowRef window) {
  if (window) sendCommand(window, kCommandRefresh, nullptr);
}
