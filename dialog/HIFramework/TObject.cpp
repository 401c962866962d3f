/*
 * Ties the life of a TObject to a toolkit object and routes command events to virtual operations.
 * Two callbacks are at work: ObjectEventHandler belongs to the registered class and receives
 * construct, initialize, destruct and debug events, while HandleEvent serves the handler installed
 * on the single object's target. Construction must come first, because it hands the toolkit the
 * TObject pointer that the later class events bring back as user data. The default operations
 * mostly answer eventNotHandledErr, so a subclass overrides just what it supports.
 */
#include "dialog/HIFramework/TObject.h"

#include "platform/toolbox/HIObjectClasses.h"

namespace {

constexpr EventTypeSpec kObjectEvents[] = {
    {kEventClassHIObject, kEventHIObjectConstruct},
    {kEventClassHIObject, kEventHIObjectInitialize},
    {kEventClassHIObject, kEventHIObjectDestruct},
    {kEventClassHIObject, kEventHIObjectPrintDebugInfo},
};

// These are added by ActivateInterface for 'cmds'; HandleEvent then tells the two kinds apart.
constexpr EventTypeSpec kCommandEvents[] = {
    {kEventClassCommand, kEventCommandUpdateStatus},
    {kEventClassCommand, kEventCommandProcess},
};

constexpr EventTypeSpec kAccessibilityEvents[] = {
    {kEventClassAccessibility, kEventAccessibleGetChildAtPoint},
    {kEventClassAccessibility, kEventAccessibleGetFocusedChild},
    {kEventClassAccessibility, kEventAccessibleGetAllAttributeNames},
    {kEventClassAccessibility, kEventAccessibleGetAllParameterizedAttributeNames},
    {kEventClassAccessibility, kEventAccessibleGetNamedAttribute},
    {kEventClassAccessibility, kEventAccessibleSetNamedAttribute},
    {kEventClassAccessibility, kEventAccessibleIsNamedAttributeSettable},
    {kEventClassAccessibility, kEventAccessibleGetAllActionNames},
    {kEventClassAccessibility, kEventAccessibleGetNamedActionDescription},
    {kEventClassAccessibility, kEventAccessiblePerformNamedAction},
};

// N is deduced from the array, so the count passed to the toolkit follows the table when entries
// are added or removed.
template <size_t N>
OSStatus addTypes(EventHandlerRef handler, const EventTypeSpec (&list)[N]) {
  return AddEventTypesToHandler(handler, UInt32(N), list);
}

// Here userData is still the construct procedure given to RegisterSubclass, because no TObject
// exists yet. If the instance could not be read, its error is returned before the procedure runs.
OSStatus construct(TCarbonEvent& event, HIObjectRef instance, OSStatus instanceStatus, void* userData) {
  if (instanceStatus != noErr) return instanceStatus;
  auto constructProc = reinterpret_cast<TObjectConstructProc>(userData);
  TObject* object = nullptr;
  OSStatus status = constructProc(instance, &object);
  // Replaces the instance parameter with the new TObject's pointer, which the toolkit passes as
  // user data to this instance's later class events. It is stored as a TObject*, the type
  // ObjectEventHandler casts back to. After a failed construct procedure the parameter is left as
  // it was.
  if (status == noErr) event.SetParameter(kEventParamHIObjectInstance, typeVoidPtr, sizeof object, &object);
  return status;
}

// The next handler runs first so that the base class is initialised before Initialize uses the
// object; if the base class fails, Initialize is skipped and that error is returned.
OSStatus initialise(EventHandlerCallRef callRef, TCarbonEvent& event, TObject* object) {
  OSStatus status = CallNextEventHandler(callRef, event.GetEventRef());
  return status != noErr ? status : object->Initialize(event);
}

// qemdestruct has to precede the delete, since it is a virtual call on the object. With a null
// instance it is skipped and the object is still deleted. The answer is eventNotHandledErr on
// every path, so the toolkit goes on with its own destruction.
OSStatus destruct(HIObjectRef instance, TObject* object) {
  if (instance) object->qemdestruct();
  if (!instance || instance == object->GetObjectRef()) delete object;
  return eventNotHandledErr;
}

}  // namespace

// fObjectRef must be set this early because GetEventTarget derives the target from it, and a
// subclass constructor may already install the handler, as TView's does.
TObject::TObject(HIObjectRef object) : fObjectRef(object) {}
TObject::~TObject() = default;

EventTargetRef TObject::GetEventTarget() { return HIObjectGetEventTarget(fObjectRef); }
OSStatus TObject::Initialize(TCarbonEvent&) { return noErr; }

// Each known code adds its event types to the object's handler, installing that handler first if
// necessary. Any other code gives paramErr, so an override should try its own codes and then call
// this one, as TView does.
OSStatus TObject::ActivateInterface(UInt32 interfaceCode) {
  if (interfaceCode == FourCC("acce")) return addTypes(GetEventHandler(), kAccessibilityEvents);
  if (interfaceCode == FourCC("cmds")) return addTypes(GetEventHandler(), kCommandEvents);
  return paramErr;
}

// This and the accessibility defaults after it leave their output arguments untouched.
OSStatus TObject::CopyAccessibleChildAtPoint(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, HIPoint,
                                             CFTypeRef*) {
  return eventNotHandledErr;
}
OSStatus TObject::CopyAccessibleFocusedChild(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, CFTypeRef*) {
  return eventNotHandledErr;
}
OSStatus TObject::GetAccessibleAttributeNames(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                              CFMutableArrayRef) {
  return eventNotHandledErr;
}
OSStatus TObject::GetAccessibleParameterizedAttributeNames(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                           CFMutableArrayRef) {
  return eventNotHandledErr;
}
OSStatus TObject::GetAccessibleNamedAttribute(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, CFStringRef) {
  return eventNotHandledErr;
}
OSStatus TObject::SetAccessibleNamedAttribute(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, CFStringRef) {
  return eventNotHandledErr;
}
OSStatus TObject::IsAccessibleNamedAttributeSettable(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                     CFStringRef, Boolean*) {
  return eventNotHandledErr;
}
OSStatus TObject::GetAccessibleActionNames(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, CFMutableArrayRef) {
  return eventNotHandledErr;
}
OSStatus TObject::CopyAccessibleNamedActionDescription(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                       CFStringRef, CFStringRef*) {
  return eventNotHandledErr;
}
OSStatus TObject::PerformAccessibleNamedAction(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, CFStringRef) {
  return eventNotHandledErr;
}
void TObject::PrintDebugInfoSelf() {}
// The result is ignored by destruct, so a failure here does not stop the deletion.
OSStatus TObject::qemdestruct() { return noErr; }
OSStatus TObject::UpdateCommandStatus(EventHandlerCallRef, HICommandExtended&) { return eventNotHandledErr; }
OSStatus TObject::ProcessCommand(EventHandlerCallRef, HICommandExtended&) { return eventNotHandledErr; }

// Command events reach the command operations; nothing activates the
// accessibility interface, so its events are left to the toolkit.
OSStatus TObject::HandleEvent(EventHandlerCallRef callRef, TCarbonEvent& event) {
  if (event.GetClass() != kEventClassCommand) return eventNotHandledErr;
  HICommandExtended command{};
  // Without the command record there is nothing to dispatch, so the read error is returned and
  // neither operation runs.
  if (OSStatus status = event.GetParameter(kEventParamDirectObject, &command); status != noErr) return status;
  if (event.GetKind() == kEventCommandProcess) return ProcessCommand(callRef, command);
  if (event.GetKind() == kEventCommandUpdateStatus) return UpdateCommandStatus(callRef, command);
  return eventNotHandledErr;
}

OSStatus TObject::RegisterSubclass(CFStringRef classID, CFStringRef baseClassID, TObjectConstructProc construct,
                                   HIObjectClassRef* outClassRef) {
  // The construct procedure is registered as the class's user data, which is how it reaches
  // construct for every new instance.
  return HIObjectRegisterSubclass(classID, baseClassID, 0, ObjectEventHandler, UInt32(std::size(kObjectEvents)),
                                  kObjectEvents, reinterpret_cast<void*>(construct), outClassRef);
}

OSStatus TObject::ObjectEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  TCarbonEvent wrapped(event);
  if (wrapped.GetClass() != kEventClassHIObject) return eventNotHandledErr;
  HIObjectRef instance = nullptr;
  // The status is kept for construct alone; the destruct and debug cases work from whether
  // instance is null.
  OSStatus instanceStatus = wrapped.GetParameter(kEventParamHIObjectInstance, typeHIObjectRef, sizeof instance, &instance);
  // This cast is meaningful for every kind except construct, where userData is a procedure; that
  // case therefore receives the raw userData and leaves object unused.
  auto* object = static_cast<TObject*>(userData);
  switch (wrapped.GetKind()) {
    case kEventHIObjectConstruct:
      return construct(wrapped, instance, instanceStatus, userData);
    case kEventHIObjectInitialize:
      return initialise(callRef, wrapped, object);
    case kEventHIObjectDestruct:
      return destruct(instance, object);
    case kEventHIObjectPrintDebugInfo:
      // An event for another instance prints nothing, while a missing instance is taken to mean
      // this object.
      if (!instance || instance == object->GetObjectRef()) object->PrintDebugInfoSelf();
      return eventNotHandledErr;
    default:
      return eventNotHandledErr;
  }
}
