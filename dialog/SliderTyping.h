// Sliders kept in step with their number boxes in the main dialog.
//
// Dragging a slider writes its value into the pair's box at every step (the
// live action). Typing into a pair's box moves the slider to the typed
// number, held to the pair's range and truncated, without the live action,
// so the box keeps exactly what was typed; it also arms the typing timer,
// which 1.0 s after the last key sends the window the refresh command
// ('FRsh': controls into settings, preview). While an export's progress
// window is up the timer waits: a preview render must not start inside the
// export. Pressing OK within that second takes the typed value at once
// (CatchUpWithTyping).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "windows/QemZReply.h"

constexpr EventTimerInterval kTypingDelaySeconds = 1.0;

// The live action of every slider pair.
void TarvelSliderAction(ControlRef control, ControlPartCode part);
// Attaches the action to the slider of every pair with an edit box.
void SetTarvelSliderReadoutUPPs(ControlActionUPP action, WindowRef window);

// After a key typed into the edit box whose command ID is given.
void MaybeCopeWithSlidersEditField(QemZReply* reply, UInt32 commandID);
// The typing timer's callback; its user data is the main dialog window.
void myTypingTimerAction_Tarvel(EventLoopTimerRef timer, void* window);

// Installs the main dialog's typing timer, parked, into the reply.
OSStatus InstallTypingTimer(QemZReply* reply);
void RemoveTypingTimer(QemZReply* reply);
// When typing has armed the timer: parks it and answers true; the typed
// change is then the caller's to take into the settings.
bool TakePendingTyping(QemZReply* reply);
// When typing has armed the timer: parks it and moves the controls into the
// settings now.
void CatchUpWithTyping(QemZReply* reply);
