// TObject: the program's side of one toolkit object (a view of one of the
// program's classes).
//
// A class registers on a base class with a construct procedure; the object
// events of each instance then make the TObject (construct), initialise it
// after the base class (Initialize) and delete it (destruct, after
// qemdestruct, which releases what the object keeps in control properties
// while its view still exists). The toolkit object owns its TObject; nothing
// else deletes it. Events reaching the object's handler become calls of the
// virtual operations below, in this slot order; "not handled" answers are
// eventNotHandledErr, which lets the toolkit's own handling run.
#pragma once

#include "dialog/HIFramework/TEventHandler.h"
#include "platform/cf/CFString.h"

class TObject;
// Makes the object of a new instance; answers noErr and the object.
using TObjectConstructProc = OSStatus (*)(HIObjectRef object, TObject** outObject);

class TObject : public TEventHandler {
 public:
  explicit TObject(HIObjectRef object);
  ~TObject() override;

  OSStatus HandleEvent(EventHandlerCallRef callRef, TCarbonEvent& event) override;   // 2
  EventTargetRef GetEventTarget() override;                                           // 3
  virtual OSStatus Initialize(TCarbonEvent& event);                                   // 4
  virtual OSStatus ActivateInterface(UInt32 interfaceCode);                           // 5
  virtual OSStatus CopyAccessibleChildAtPoint(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64, HIPoint,
                                              CFTypeRef*);                            // 6
  virtual OSStatus CopyAccessibleFocusedChild(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                              CFTypeRef*);                            // 7
  virtual OSStatus GetAccessibleAttributeNames(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                               CFMutableArrayRef);                    // 8
  virtual OSStatus GetAccessibleParameterizedAttributeNames(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                            CFMutableArrayRef);       // 9
  virtual OSStatus GetAccessibleNamedAttribute(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                               CFStringRef);                          // 10
  virtual OSStatus SetAccessibleNamedAttribute(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                               CFStringRef);                          // 11
  virtual OSStatus IsAccessibleNamedAttributeSettable(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                      CFStringRef, Boolean*);         // 12
  virtual OSStatus GetAccessibleActionNames(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                            CFMutableArrayRef);                       // 13
  virtual OSStatus CopyAccessibleNamedActionDescription(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                        CFStringRef, CFStringRef*);   // 14
  virtual OSStatus PerformAccessibleNamedAction(EventHandlerCallRef, EventRef, AXUIElementRef, UInt64,
                                                CFStringRef);                         // 15
  virtual void PrintDebugInfoSelf();                                                  // 16
  virtual OSStatus qemdestruct();                                                     // 17
  virtual OSStatus UpdateCommandStatus(EventHandlerCallRef, HICommandExtended&);      // 18
  virtual OSStatus ProcessCommand(EventHandlerCallRef, HICommandExtended&);           // 19

  HIObjectRef GetObjectRef() const { return fObjectRef; }

  // Registers a class on a base class; the caller keeps the class reference
  // to unregister it (HIObjectUnregisterClass).
  static OSStatus RegisterSubclass(CFStringRef classID, CFStringRef baseClassID, TObjectConstructProc construct,
                                   HIObjectClassRef* outClassRef);
  static OSStatus ObjectEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

 protected:
  HIObjectRef fObjectRef;
};
