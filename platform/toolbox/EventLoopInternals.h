// Inside the toolkit: the input queue and loop steps the event loop shares
// with input dispatch and the back ends. Not for code outside
// platform/toolbox.
#pragma once

#include <memory>

#include "platform/toolbox/InputBackend.h"

// The back end in use; made from the environment on first use (Toolbox.h).
InputBackend& CurrentBackend();
void ReplaceBackend(std::unique_ptr<InputBackend> backend);
bool BackendChosen();

// Takes the next input: held-back input first (unless mouse input only is
// wanted), then the back end, firing timers while it waits. False when the
// input ended or, with a deadline (>= 0), when the deadline passed.
bool TakeInput(EventTime deadline, bool mouseOnly, RawInput* input);
// Takes input that is there now, without waiting (see InputBackend::poll).
bool PollInput(RawInput* input);
// Puts input back at the front of the queue.
void PutBackInput(const RawInput& input);
// Whether the input has ended with nothing left to take.
bool InputEnded();
// Takes a press of the key from the input held back while mouse input only
// was taken (a drag, which ends on Escape); on a screen what has arrived
// is held back first and looked at too. A script is not read ahead.
bool TakeHeldKeyPress(UInt16 key);

// Clears a quit request (toolkit teardown).
void ForgetQuitRequest();

// The mouse as the input taken so far left it.
HIPoint CurrentGlobalMouse();
bool CurrentButtonDown();

// Fires every due timer once; draws and shows the windows that changed.
void RunDueTimers();
void RefreshScreen();
int LiveTimerCount();
// Removes every timer (toolkit teardown).
void RemoveAllTimers();
