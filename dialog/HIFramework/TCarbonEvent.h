// TCarbonEvent: one toolkit event wrapped for typed parameter access.
//
// The wrapper retains the event for its own lifetime and never outlives the
// handler call that made it. Every typed accessor is the raw form with a
// fixed parameter type and the value's own size (sizeof, so that records
// holding pointers keep this machine's pointer width).
#pragma once

#include <cstddef>

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/CarbonEvents.h"

class TCarbonEvent {
 public:
  explicit TCarbonEvent(EventRef event);
  virtual ~TCarbonEvent();
  TCarbonEvent(const TCarbonEvent&) = delete;
  TCarbonEvent& operator=(const TCarbonEvent&) = delete;

  EventRef GetEventRef() const { return fEvent; }
  EventClass GetClass() const { return GetEventClass(fEvent); }
  EventKind GetKind() const { return GetEventKind(fEvent); }

  OSStatus GetParameter(EventParamName name, EventParamType type, size_t size, void* data);
  OSStatus SetParameter(EventParamName name, EventParamType type, size_t size, const void* data);

  OSStatus SetParameter(EventParamName name, Boolean value);
  OSStatus SetParameter(EventParamName name, bool value);
  OSStatus SetParameter(EventParamName name, const Rect& value);
  OSStatus SetParameter(EventParamName name, const HISize& value);
  OSStatus SetParameter(EventParamName name, UInt32 value);
  OSStatus GetParameter(EventParamName name, Boolean* value);
  OSStatus GetParameter(EventParamName name, Point* value);
  OSStatus GetParameter(EventParamName name, HIPoint* value);
  OSStatus GetParameter(EventParamName name, HIRect* value);
  OSStatus GetParameter(EventParamName name, RgnHandle* value);
  OSStatus GetParameter(EventParamName name, DragRef* value);
  OSStatus GetParameter(EventParamName name, UInt32* value);
  OSStatus GetParameter(EventParamName name, HICommandExtended* value);

 private:
  EventRef fEvent;
};
