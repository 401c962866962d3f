// Inside the toolkit: event targets, the dispatch chain, and the bookkeeping
// shared by its components. Not for code outside platform/toolbox.
//
// Every window and view embeds one event target. A target knows its owner
// and kind, its installed handlers (newest first) and how to extend a chain:
// view classes add their class handler after the instance's own handlers,
// and every target ends its part of the chain with its standard handler.
// Objects disposed during a dispatch are freed when the outermost dispatch
// returns (DeferWhileDispatching).
#pragma once

#include <functional>
#include <vector>

#include "platform/toolbox/CarbonEvents.h"

struct HandlerLink {
  EventHandlerUPP proc;
  void* userData;
  EventHandlerRef installed;  // null for class and standard handlers
};

struct OpaqueEventTargetRef {
  enum class Kind { application, window, view } kind;
  void* owner;  // the WindowRef or ControlRef, null for the application
  std::vector<EventHandlerRef> handlers;  // newest first
};

struct OpaqueEventHandlerRef {
  EventTargetRef target;
  EventHandlerUPP proc;
  void* userData;
  std::vector<EventTypeSpec> types;
  bool removed;
};

// Whether an installed handler or a type list takes this event.
bool EventTypeListed(const std::vector<EventTypeSpec>& types, EventRef event);

// Appends the chain of a target for an event: handlers, class handlers and
// the standard handler, then the targets the event goes on to.
void AppendTargetChain(EventTargetRef target, EventRef event, std::vector<HandlerLink>* chain);

// Runs a chain for an event (see CarbonEvents.h).
OSStatus RunHandlerChain(const std::vector<HandlerLink>& chain, EventRef event);

// Runs work now when no event is being dispatched, else when the outermost
// dispatch returns.
void DeferWhileDispatching(std::function<void()> work);
bool Dispatching();

// Marks a stretch of toolkit work (dispatch, timer, tracking) that objects
// must outlive.
class DispatchScope {
 public:
  DispatchScope();
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};

// Removes every handler of a target (the target's owner is going away).
void RemoveAllHandlers(EventTargetRef target);

// Live handler count, for the toolkit's counters.
int LiveEventHandlerCount();
int LiveEventCount();

// Small helpers over events used throughout the toolkit.
EventRef MakeEvent(EventClass eventClass, EventKind kind);
template <typename T>
void SetParam(EventRef event, EventParamName name, EventParamType type, const T& value) {
  SetEventParameter(event, name, type, sizeof(T), &value);
}
template <typename T>
bool GetParam(EventRef event, EventParamName name, EventParamType type, T* value) {
  return GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, value) == noErr;
}
