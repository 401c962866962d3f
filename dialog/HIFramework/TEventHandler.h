// TEventHandler: the one toolkit event handler of a program object.
//
// The handler is installed on the object's event target the first time
// GetEventHandler is called, with no event types (the object adds them), and
// removed by the destructor. Every installed handler shares one callback,
// EventHandler, which wraps the event and calls the object's HandleEvent.
#pragma once

#include "dialog/HIFramework/TCarbonEvent.h"

class TEventHandler {
 public:
  TEventHandler() = default;
  virtual ~TEventHandler();
  TEventHandler(const TEventHandler&) = delete;
  TEventHandler& operator=(const TEventHandler&) = delete;

  virtual OSStatus HandleEvent(EventHandlerCallRef callRef, TCarbonEvent& event) = 0;
  virtual EventTargetRef GetEventTarget() = 0;

  // Installs the handler on first call; later calls answer the same one.
  EventHandlerRef GetEventHandler();
  static OSStatus EventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

 private:
  static EventHandlerUPP sHandlerProc;
  EventHandlerRef fHandler = nullptr;
};
