/*
 * Keeps a process-wide table of view classes by ID and runs the object events that tie a view to
 * its class. Construction links and counts the view, sends construct and then initialise, and last
 * asks for its features; destruction sends destruct before it cuts the link. The order matters
 * because the handlers for an event are collected by walking from the view's class up through its
 * bases, so the link must stand while an event is sent.
 */
#include "platform/toolbox/HIObjectClasses.h"

#include <map>
#include <memory>
#include <string>

#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/ToolboxObjects.h"
#include "platform/toolbox/ViewObjects.h"

struct OpaqueHIObjectClassRef {
  std::string id;
  HIObjectClassRef base;  // null for the base view class
  EventHandlerUPP handler;
  std::vector<EventTypeSpec> events;
  void* constructData;
  // Live views of this class and of its subclasses: one view of a subclass adds one here and one
  // to the subclass.
  int instances;
};

namespace {

constexpr char kBaseViewClass[] = "com.apple.hiview";

// Allocated once and never freed, so the table stays usable while static objects are destroyed at
// exit.
std::map<std::string, HIObjectClassRef>& classes() {
  static auto* registered = new std::map<std::string, HIObjectClassRef>;
  return *registered;
}

HIObjectClassRef findClass(const std::string& id) {
  auto found = classes().find(id);
  return found == classes().end() ? nullptr : found->second;
}

bool objectEvent(EventRef event, EventKind kind) {
  return GetEventClass(event) == kEventClassHIObject && GetEventKind(event) == kind;
}

// Takes back the counts that ConstructViewObject added, so it must walk the same chain before the
// link is cleared. With the link null, a second call changes no count.
void forgetObject(ControlRef view) {
  for (HIObjectClassRef c = view->objectClass; c; c = c->base) --c->instances;
  view->objectClass = nullptr;
  view->instanceData = nullptr;
}

// A class need not list every object event: eventNotHandledErr comes back as noErr, and other
// failures pass through.
OSStatus sendObjectEvent(ControlRef view, EventKind kind, const std::vector<InitParameter>& params) {
  EventRef event = MakeEvent(kEventClassHIObject, kind);
  SetParam(event, kEventParamHIObjectInstance, typeHIObjectRef, view);
  for (const InitParameter& p : params) SetEventParameter(event, p.name, p.type, p.bytes.size(), p.bytes.data());
  OSStatus status = SendEventToEventTarget(event, &view->target);
  // The handler's answer is in the event itself, so it must be read before the release.
  if (kind == kEventHIObjectConstruct && status == noErr)
    GetParam(event, kEventParamHIObjectInstance, typeVoidPtr, &view->instanceData);
  ReleaseEvent(event);
  return status == eventNotHandledErr ? noErr : status;
}

// The features the view answers to its control initialise event.
UInt32 askFeatures(ControlRef view) {
  EventRef event = MakeEvent(kEventClassControl, kEventControlInitialize);
  UInt32 features = 0;
  if (SendEventToEventTarget(event, &view->target) == noErr)
    GetParam(event, kEventParamControlFeatures, typeUInt32, &features);
  ReleaseEvent(event);
  return features;
}

}  // namespace

OSStatus HIObjectRegisterSubclass(CFStringRef classID, CFStringRef baseClassID, OptionBits, EventHandlerUPP constructProc,
                                  UInt32 numEvents, const EventTypeSpec* eventList, void* constructData,
                                  HIObjectClassRef* outClassRef) {
  const std::string& id = CFStringUTF8(classID);
  const std::string& baseID = CFStringUTF8(baseClassID);
  if (id.empty() || !constructProc || (numEvents > 0 && !eventList)) return paramErr;
  if (findClass(id)) return hiObjectClassExistsErr;
  HIObjectClassRef base = findClass(baseID);
  // Only the base view class may go unregistered, which leaves base null; another base has to be
  // registered first.
  if (!base && baseID != kBaseViewClass) return hiObjectClassNotFoundErr;
  // The event list is copied, while constructData is kept as the bare pointer and handed to the
  // handler at each construct.
  auto* made = new OpaqueHIObjectClassRef{id, base, constructProc, {eventList, eventList + numEvents}, constructData, 0};
  classes()[id] = made;
  if (outClassRef) *outClassRef = made;
  return noErr;
}

OSStatus HIObjectUnregisterClass(HIObjectClassRef classRef) {
  if (!classRef || findClass(classRef->id) != classRef) return paramErr;
  if (classRef->instances > 0) return hiObjectClassHasInstancesErr;
  // Subclasses point straight at their base, so deleting it under them would leave their chains
  // dangling.
  for (auto& [id, other] : classes())
    if (other->base == classRef) return hiObjectClassHasInstancesErr;
  // Erase comes first because its key is the ID stored in the class that is deleted next.
  classes().erase(classRef->id);
  delete classRef;
  return noErr;
}

void* HIObjectDynamicCast(HIObjectRef object, CFStringRef classID) {
  if (!ViewIsLive(object)) return nullptr;
  // A view has one instance data pointer for its whole chain, so asking for its own class or a
  // registered base gives the same pointer.
  for (HIObjectClassRef c = object->objectClass; c; c = c->base)
    if (c->id == CFStringUTF8(classID)) return object->instanceData;
  return nullptr;
}

int LiveClassCount() { return int(classes().size()); }

OSStatus ConstructViewObject(ControlRef view, const std::string& classID, const std::vector<InitParameter>& params) {
  view->className = classID;
  HIObjectClassRef objectClass = findClass(classID);
  if (!objectClass) return noErr;
  view->objectClass = objectClass;
  // Counted before the construct event, so the class and its bases cannot be unregistered while
  // their handlers run.
  for (HIObjectClassRef c = objectClass; c; c = c->base) ++c->instances;
  OSStatus status = sendObjectEvent(view, kEventHIObjectConstruct, {});
  if (status != noErr) {
    // A failed construct gets no destruct event; only the link and the counts are undone.
    forgetObject(view);
    return status;
  }
  // A failed initialise is returned as well, but the view keeps its class and counts, which
  // DestructViewObject later takes back.
  status = sendObjectEvent(view, kEventHIObjectInitialize, params);
  view->features = askFeatures(view);
  return status;
}

void DestructViewObject(ControlRef view) {
  sendObjectEvent(view, kEventHIObjectDestruct, {});
  forgetObject(view);
}

void AppendClassLinks(ControlRef view, EventRef event, std::vector<HandlerLink>* chain) {
  // Links go in from the subclass to its bases, which is the order the chain holds them in.
  for (HIObjectClassRef c = view->objectClass; c; c = c->base) {
    if (!EventTypeListed(c->events, event)) continue;
    // Construct goes to each class with its construct data; every later
    // event with the instance data.
    void* userData = objectEvent(event, kEventHIObjectConstruct) ? c->constructData : view->instanceData;
    chain->push_back(HandlerLink{c->handler, userData, nullptr});
  }
}

// Reads the new view as typeHIObjectRef and writes it back as typeVoidPtr, the type under which
// sendObjectEvent looks for the instance data.
bool KeepViewAsItsInstance(EventRef event) {
  if (GetEventClass(event) != kEventClassHIObject || GetEventKind(event) != kEventHIObjectConstruct) return false;
  ControlRef instance = nullptr;
  GetParam(event, kEventParamHIObjectInstance, typeHIObjectRef, &instance);
  SetParam(event, kEventParamHIObjectInstance, typeVoidPtr, static_cast<void*>(instance));
  return true;
}

CGContextRef DrawEventContext(EventRef event) {
  if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw) return nullptr;
  CGContextRef context = nullptr;
  GetParam(event, kEventParamCGContextRef, typeCGContextRef, &context);
  return context;
}
