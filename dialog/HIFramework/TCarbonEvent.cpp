/*
 * Wraps a toolkit event so that parameters can be read and written by C++ type. The typed
 * overloads pick a parameter type constant and a size, then go through the two raw accessors,
 * which hand the call to the toolkit. Each accessor returns the toolkit's status unchanged, so the
 * caller decides whether a missing parameter matters.
 */
#include "dialog/HIFramework/TCarbonEvent.h"

// The reference taken here is balanced by the release in the destructor; copying is deleted, so
// one wrapper releases once.
TCarbonEvent::TCarbonEvent(EventRef event) : fEvent(RetainEvent(event)) {}
TCarbonEvent::~TCarbonEvent() { ReleaseEvent(fEvent); }

OSStatus TCarbonEvent::GetParameter(EventParamName name, EventParamType type, size_t size, void* data) {
  // The two null arguments decline the actual type and actual size, so a caller learns about a
  // mismatch through the status alone.
  return GetEventParameter(fEvent, name, type, nullptr, size, nullptr, data);
}

OSStatus TCarbonEvent::SetParameter(EventParamName name, EventParamType type, size_t size, const void* data) {
  return SetEventParameter(fEvent, name, type, size, data);
}

OSStatus TCarbonEvent::SetParameter(EventParamName name, Boolean value) {
  return SetParameter(name, typeBoolean, sizeof value, &value);
}
// Without this overload a bool argument would be ambiguous, since it converts equally well to
// Boolean and to UInt32.
OSStatus TCarbonEvent::SetParameter(EventParamName name, bool value) {
  Boolean platformValue = value;
  return SetParameter(name, platformValue);
}
OSStatus TCarbonEvent::SetParameter(EventParamName name, const Rect& value) {
  return SetParameter(name, typeQDRectangle, sizeof value, &value);
}
OSStatus TCarbonEvent::SetParameter(EventParamName name, const HISize& value) {
  return SetParameter(name, typeHISize, sizeof value, &value);
}
OSStatus TCarbonEvent::SetParameter(EventParamName name, UInt32 value) {
  return SetParameter(name, typeUInt32, sizeof value, &value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, Boolean* value) {
  return GetParameter(name, typeBoolean, sizeof *value, value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, Point* value) {
  return GetParameter(name, typeQDPoint, sizeof *value, value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, HIPoint* value) {
  return GetParameter(name, typeHIPoint, sizeof *value, value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, HIRect* value) {
  return GetParameter(name, typeHIRect, sizeof *value, value);
}
// Copies out the handle, not the region's contents.
OSStatus TCarbonEvent::GetParameter(EventParamName name, RgnHandle* value) {
  return GetParameter(name, typeQDRgnHandle, sizeof *value, value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, DragRef* value) {
  return GetParameter(name, typeDragRef, sizeof *value, value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, UInt32* value) {
  return GetParameter(name, typeUInt32, sizeof *value, value);
}
OSStatus TCarbonEvent::GetParameter(EventParamName name, HICommandExtended* value) {
  return GetParameter(name, typeHICommand, sizeof *value, value);
}
