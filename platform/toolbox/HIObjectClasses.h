// View classes: registration of a class ID on a base class, and the object
// events that make, initialise and destroy each instance.
//
// A class is registered with its handler, the events that handler takes and
// its construct data. Every view of the class gets the construct event
// (user data: the construct data; 'hioi' the new view, typeHIObjectRef) and
// keeps what the handler left in 'hioi' as typeVoidPtr as its instance data,
// the user data of all its later class events; then the initialise event
// with the nib's initial parameters; on disposal the destruct event. The
// class handler runs after the handlers installed on the instance and before
// the base view's standard handling. The only base class is
// "com.apple.hiview" (or another registered class, whose handler then runs
// after the subclass's). A class with live instances cannot be
// unregistered.
#pragma once

#include <vector>

#include "platform/cf/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"

using OptionBits = UInt32;

OSStatus HIObjectRegisterSubclass(CFStringRef classID, CFStringRef baseClassID, OptionBits options,
                                  EventHandlerUPP constructProc, UInt32 numEvents, const EventTypeSpec* eventList,
                                  void* constructData, HIObjectClassRef* outClassRef);
OSStatus HIObjectUnregisterClass(HIObjectClassRef classRef);
// The instance data of an object of that class (or a subclass), else null.
void* HIObjectDynamicCast(HIObjectRef object, CFStringRef classID);

// Inside the toolkit and for the nib loader.

// One parameter of an initialise event: name, type and bytes.
struct InitParameter {
  OSType name;
  OSType type;
  std::vector<uint8_t> bytes;
};

// Gives a new custom view its class (when one of that ID is registered) and
// runs its construct and initialise events; a view whose construct fails, or
// whose class is unknown, stays a plain base view. Answers the construct's
// status (noErr for an unknown class).
OSStatus ConstructViewObject(ControlRef view, const std::string& classID, const std::vector<InitParameter>& params);
// Sends the destruct event of a view's object.
void DestructViewObject(ControlRef view);
// Adds the class handlers that take this event to a view's chain.
void AppendClassLinks(ControlRef view, EventRef event, std::vector<struct HandlerLink>* chain);
int LiveClassCount();

// For the toolkit's own drawn views, whose instance data is the view itself:
// true, with the view kept as its instance, for the construct event; the
// draw event's context, or null for any other event.
bool KeepViewAsItsInstance(EventRef event);
CGContextRef DrawEventContext(EventRef event);
