// The chain an event runs through from its target: the target's handlers,
// its class handlers and standard handling, then, for command, text-input,
// keyboard and mouse events, the enclosing views, the window and the
// application.
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/InputDispatch.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

// The end of each propagating chain. It has no owner, because only its installed handlers ever add
// links.
OpaqueEventTargetRef applicationTarget{OpaqueEventTargetRef::Kind::application, nullptr, {}};

bool propagates(EventRef event) {
  EventClass c = GetEventClass(event);
  return c == kEventClassCommand || c == kEventClassTextInput || c == kEventClassKeyboard || c == kEventClassMouse;
}

// Steps outwards: a view gives its parent, the outermost view its window, a window the
// application, and the application null, which ends the walk. A view in no window goes straight to
// the application.
EventTargetRef nextTarget(EventTargetRef target) {
  switch (target->kind) {
    case OpaqueEventTargetRef::Kind::view: {
      auto* view = static_cast<ControlRef>(target->owner);
      if (view->parent) return &view->parent->target;
      return view->window ? &view->window->target : &applicationTarget;
    }
    case OpaqueEventTargetRef::Kind::window:
      return &applicationTarget;
    case OpaqueEventTargetRef::Kind::application:
      break;
  }
  return nullptr;
}

// Adds one target's links in order: installed handlers whose types list the event, then a view's
// class links, then the standard handler. The standard link is added for every event, and its null
// third member marks that no installed handler stands behind it.
void appendOwnLinks(EventTargetRef target, EventRef event, std::vector<HandlerLink>* chain) {
  for (EventHandlerRef handler : target->handlers)
    if (EventTypeListed(handler->types, event)) chain->push_back(HandlerLink{handler->proc, handler->userData, handler});
  switch (target->kind) {
    case OpaqueEventTargetRef::Kind::view:
      AppendClassLinks(static_cast<ControlRef>(target->owner), event, chain);
      chain->push_back(HandlerLink{StandardViewEvent, target->owner, nullptr});
      break;
    case OpaqueEventTargetRef::Kind::window:
      chain->push_back(HandlerLink{StandardWindowEvent, target->owner, nullptr});
      break;
    case OpaqueEventTargetRef::Kind::application:
      break;
  }
}

}  // namespace

// A control event stops after the target's own links. A key event sent to a view inside one parent
// collects links from the view, the parent, the window and the application.
void AppendTargetChain(EventTargetRef target, EventRef event, std::vector<HandlerLink>* chain) {
  appendOwnLinks(target, event, chain);
  if (!propagates(event)) return;
  for (EventTargetRef next = nextTarget(target); next; next = nextTarget(next)) appendOwnLinks(next, event, chain);
}

EventTargetRef GetApplicationEventTarget() { return &applicationTarget; }

// Null for a window that is no longer valid, so callers must check before using the target.
EventTargetRef GetWindowEventTarget(WindowRef window) {
  return IsValidWindowPtr(window) ? &window->target : nullptr;
}

EventTargetRef GetControlEventTarget(ControlRef control) {
  return ViewIsLive(control) ? &control->target : nullptr;
}

EventTargetRef HIObjectGetEventTarget(HIObjectRef object) { return GetControlEventTarget(object); }
