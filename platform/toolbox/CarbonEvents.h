// Events and event handlers of the toolkit.
//
// An event is a class, a kind, a time and named, typed parameters; it is
// reference counted (CreateEvent gives one reference). Handlers are installed
// on event targets (the application, each window, each view) for a list of
// event types; the newest handler of a target runs first. Sending an event
// runs a chain: the handlers of the target, then the target's standard
// handler, and for command, text-input and mouse events the same for the
// enclosing views, the window and the application. A handler answering
// eventNotHandledErr passes the event on down the chain; any other answer
// ends it. CallNextEventHandler runs the rest of the chain at once, and the
// rest then never runs a second time for that event.
//
// Windows disposed and handlers removed while events are being dispatched
// stay valid until the outermost dispatch returns, so a handler may dispose
// of its own window.
#pragma once

#include <cstddef>

#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/ToolboxTypes.h"

OSStatus CreateEvent(void* allocator, EventClass eventClass, EventKind kind, EventTime when, UInt32 flags,
                     EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
EventClass GetEventClass(EventRef event);
EventKind GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);

// Copies at most bufferSize bytes of the parameter; outActualSize (optional)
// gets its full size. eventParameterNotFoundErr when the event has no such
// parameter, -1700 (coercion failed) when it has another type.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, size_t bufferSize, size_t* outActualSize, void* outData);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, size_t size,
                           const void* data);
// The command ID a command event carries; 0 when it carries no command.
UInt32 CommandIDOfEvent(EventRef event);

// Handlers. outRef may be null.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetControlEventTarget(ControlRef control);
EventTargetRef HIObjectGetEventTarget(HIObjectRef object);

// The event being dispatched now (the innermost), or null.
EventRef GetCurrentEvent();
// The current time of the event loop's clock, in seconds.
EventTime GetCurrentEventTime();

// The standard handling of every target is always installed; kept for code
// that asks for it.
OSStatus InstallStandardEventHandler(EventTargetRef target);
