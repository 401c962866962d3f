/*
 * Keeps events and handlers and runs an event through a chain of handlers. SendEventToEventTarget
 * has AppendTargetChain lay out the chain, and RunHandlerChain walks it until a handler answers
 * something other than eventNotHandledErr. A handler can run the remaining links itself through
 * CallNextEventHandler, using the call reference it was given. dispatchDepth counts the open
 * DispatchScopes; while it is above zero, deferred work and removed handlers wait, and the end of
 * the outermost scope runs the one and then frees the other.
 */
#include "platform/toolbox/CarbonEvents.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/ToolboxObjects.h"

namespace {

constexpr OSStatus errAECoercionFail = -1700;

struct Parameter {
  EventParamType type;
  std::vector<uint8_t> bytes;
};

// Counts handlers until they are freed, so one removed during a dispatch still counts until that
// dispatch ends.
int liveHandlers = 0;
int liveEvents = 0;
// The dispatching state is plain globals without locking, so events must not be sent from two
// threads at once.
int dispatchDepth = 0;
std::vector<std::function<void()>> deferredWork;
std::vector<EventHandlerRef> removedHandlers;  // freed when dispatching ends
std::vector<EventRef> currentEvents;           // innermost last

void freeRemovedHandlers() {
  for (EventHandlerRef handler : removedHandlers) delete handler;
  liveHandlers -= int(removedHandlers.size());
  removedHandlers.clear();
}

}  // namespace

struct OpaqueEventRef {
  EventClass eventClass;
  EventKind kind;
  EventTime time;
  int references;
  std::map<EventParamName, Parameter> parameters;
};

// One step of a running chain: where the handler sits, and whether it has
// already run the rest through CallNextEventHandler.
struct OpaqueEventHandlerCallRef {
  // The call reference lives on the stack of runChainFrom and points at the chain being walked, so
  // a handler must not keep it after returning.
  const std::vector<HandlerLink>* chain;
  size_t index;
  bool restRun;
};

namespace {

OSStatus runChainFrom(const std::vector<HandlerLink>& chain, size_t from, EventRef event) {
  for (size_t i = from; i < chain.size(); ++i) {
    const HandlerLink& link = chain[i];
    // An earlier handler may have removed this one since the chain was built; the object can still
    // be read because freeing waits for the dispatch to end.
    if (link.installed && link.installed->removed) continue;
    OpaqueEventHandlerCallRef call{&chain, i, false};
    OSStatus result = link.proc(&call, event, link.userData);
    // A handler that ran the rest and then answers eventNotHandledErr must end the walk too. In a
    // chain of three, link 0 calling CallNextEventHandler has already run links 1 and 2, and going
    // on would run them twice.
    if (result != eventNotHandledErr || call.restRun) return result;
  }
  return eventNotHandledErr;
}

}  // namespace

DispatchScope::DispatchScope() { ++dispatchDepth; }

DispatchScope::~DispatchScope() {
  if (--dispatchDepth > 0) return;
  // Deferred work may dispatch again (destruct events); run it to the end.
  ++dispatchDepth;
  // With the depth held at one, a scope opened by a step neither enters this loop nor frees
  // handlers. Work deferred by a step lands in the emptied deferredWork, not in the batch being
  // iterated, and runs in the next round.
  while (!deferredWork.empty()) {
    auto work = std::move(deferredWork);
    deferredWork.clear();
    for (auto& step : work) step();
  }
  --dispatchDepth;
  freeRemovedHandlers();
}

bool Dispatching() { return dispatchDepth > 0; }

void DeferWhileDispatching(std::function<void()> work) {
  if (dispatchDepth > 0) deferredWork.push_back(std::move(work));
  else work();
}

int LiveEventHandlerCount() { return liveHandlers; }
int LiveEventCount() { return liveEvents; }

OSStatus CreateEvent(void*, EventClass eventClass, EventKind kind, EventTime when, UInt32, EventRef* outEvent) {
  if (!outEvent) return paramErr;
  ++liveEvents;
  *outEvent = new OpaqueEventRef{eventClass, kind, when > 0 ? when : GetCurrentEventTime(), 1, {}};
  return noErr;
}

EventRef MakeEvent(EventClass eventClass, EventKind kind) {
  EventRef event = nullptr;
  CreateEvent(nullptr, eventClass, kind, 0, 0, &event);
  return event;
}

EventRef RetainEvent(EventRef event) {
  if (event) ++event->references;
  return event;
}

void ReleaseEvent(EventRef event) {
  if (!event || --event->references > 0) return;
  --liveEvents;
  delete event;
}

EventClass GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
EventKind GetEventKind(EventRef event) { return event ? event->kind : 0; }
EventTime GetEventTime(EventRef event) { return event ? event->time : 0; }

// A null outData asks for type and size only. A buffer that is too small gets the leading bytes
// and still noErr, so a caller has to compare outActualSize with its buffer to notice a cut value.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, size_t bufferSize, size_t* outActualSize, void* outData) {
  if (!event) return paramErr;
  auto found = event->parameters.find(name);
  if (found == event->parameters.end()) return eventParameterNotFoundErr;
  const Parameter& parameter = found->second;
  if (desiredType != typeWildCard && desiredType != parameter.type) return errAECoercionFail;
  if (outActualType) *outActualType = parameter.type;
  if (outActualSize) *outActualSize = parameter.bytes.size();
  if (outData) std::memcpy(outData, parameter.bytes.data(), std::min(bufferSize, parameter.bytes.size()));
  return noErr;
}

UInt32 CommandIDOfEvent(EventRef event) {
  HICommandExtended command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command))
    return 0;
  return command.commandID;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, size_t size, const void* data) {
  if (!event || (size > 0 && !data)) return paramErr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Replaces an earlier parameter of the same name, type included, and copies the bytes, so the
  // caller's data need not outlive the call.
  event->parameters[name] = Parameter{type, std::vector<uint8_t>(bytes, bytes + size)};
  return noErr;
}

bool EventTypeListed(const std::vector<EventTypeSpec>& types, EventRef event) {
  return std::any_of(types.begin(), types.end(), [&](const EventTypeSpec& typeSpec) {
    return typeSpec.eventClass == event->eventClass && typeSpec.eventKind == event->kind;
  });
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  if (!target || !handler || (numTypes > 0 && !list)) return paramErr;
  ++liveHandlers;
  auto* installed = new OpaqueEventHandlerRef{target, handler, userData, {list, list + numTypes}, false};
  target->handlers.insert(target->handlers.begin(), installed);
  if (outRef) *outRef = installed;
  return noErr;
}

// Types already listed are added again without harm: EventTypeListed needs one match, and
// RemoveEventTypesFromHandler erases all copies.
OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list) {
  if (!handler || handler->removed || (numTypes > 0 && !list)) return paramErr;
  handler->types.insert(handler->types.end(), list, list + numTypes);
  return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list) {
  if (!handler || handler->removed || (numTypes > 0 && !list)) return paramErr;
  for (UInt32 i = 0; i < numTypes; ++i)
    std::erase_if(handler->types, [&](const EventTypeSpec& typeSpec) {
      return typeSpec.eventClass == list[i].eventClass && typeSpec.eventKind == list[i].eventKind;
    });
  return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  if (!handler || handler->removed) return paramErr;
  handler->removed = true;
  std::erase(handler->target->handlers, handler);
  // Outside a dispatch the handler is freed before this function returns, and the caller's
  // reference dangles from then on.
  removedHandlers.push_back(handler);
  if (!Dispatching()) freeRemovedHandlers();
  return noErr;
}

// Takes the front handler each time because RemoveEventHandler erases it from this very list,
// which would invalidate an iterator.
void RemoveAllHandlers(EventTargetRef target) {
  while (!target->handlers.empty()) RemoveEventHandler(target->handlers.front());
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
  if (!callRef || !event || callRef->restRun) return paramErr;
  // Set before the rest runs, so that a second call with the same reference gets paramErr.
  callRef->restRun = true;
  return runChainFrom(*callRef->chain, callRef->index + 1, event);
}

OSStatus RunHandlerChain(const std::vector<HandlerLink>& chain, EventRef event) {
  DispatchScope scope;
  // The extra reference keeps the event valid to the end of the chain even if a handler releases
  // the sender's.
  currentEvents.push_back(RetainEvent(event));
  OSStatus result = runChainFrom(chain, 0, event);
  currentEvents.pop_back();
  ReleaseEvent(event);
  return result;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (!event || !target) return paramErr;
  // The chain is complete before the first handler runs, so a handler installed on the way does
  // not see this event.
  std::vector<HandlerLink> chain;
  AppendTargetChain(target, event, &chain);
  return RunHandlerChain(chain, event);
}

EventRef GetCurrentEvent() { return currentEvents.empty() ? nullptr : currentEvents.back(); }

OSStatus InstallStandardEventHandler(EventTargetRef target) { return target ? noErr : paramErr; }
