/*
 * Connects a toolkit event target to a C++ object: the object travels as the handler's user data,
 * and the shared callback casts it back and calls its virtual HandleEvent.
 */
#include "dialog/HIFramework/TEventHandler.h"

EventHandlerUPP TEventHandler::sHandlerProc = nullptr;

TEventHandler::~TEventHandler() {
  if (fHandler) RemoveEventHandler(fHandler);
}

EventHandlerRef TEventHandler::GetEventHandler() {
  // A null fHandler means nothing is installed yet, which is also why the destructor tests it.
  if (fHandler) return fHandler;
  if (!sHandlerProc) sHandlerProc = NewEventHandlerUPP(EventHandler);
  // GetEventTarget is virtual, so the first call must come once a class that implements it has
  // been constructed.
  InstallEventHandler(GetEventTarget(), sHandlerProc, 0, nullptr, this, &fHandler);
  return fHandler;
}

OSStatus TEventHandler::EventHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  TCarbonEvent wrapped(event);
  return static_cast<TEventHandler*>(userData)->HandleEvent(callRef, wrapped);
}
