// Views (controls) of the toolkit: lookup, identity, values, titles, data,
// properties, state, geometry, focus and clicks.
//
// Every window has a root view; the nib's controls sit below it. A control
// is found by its ControlID ({signature, number}) anywhere under the root.
// Values are 32-bit and always held within the control's minimum and
// maximum; the 16-bit forms truncate. Frames are in the parent's
// coordinates (GetControlBounds, HIViewGetFrame), bounds in the view's own
// (HIViewGetBounds, origin 0, 0). Properties are tagged bytes under a
// creator, copied in and out; a property that carries a pointer is stored
// with sizeof the pointer. Data tags of the standard controls: 'text' (Mac
// Roman bytes of an edit or static text), 'cfst' (a CFStringRef; a get makes
// a new string the caller releases), 'cont' (ControlButtonContentInfo of a
// push or bevel button; an IconRef set there is retained by the control),
// 'ires' (SInt16 icon number of an icon control). A password field (an edit
// text the nib marks "password") shows and answers its text under 'text'
// and 'cfst' as bullets; 'pass' gets and sets its clear Mac Roman text, and
// its text is wiped from memory when it changes or the field goes. Views of a registered
// class answer their data through their control events.
#pragma once

#include <cstddef>

#include "platform/cf/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"

// Part codes.
constexpr ControlPartCode kControlNoPart = 0;
constexpr ControlPartCode kControlButtonPart = 10;
constexpr ControlPartCode kControlCheckBoxPart = 11;
constexpr ControlPartCode kControlEditTextPart = 5;
constexpr ControlPartCode kControlTrackPart = 20;
constexpr ControlPartCode kControlIndicatorPart = 129;
constexpr ControlPartCode kControlEntireControl = 0;
constexpr ControlPartCode kControlStructureMetaPart = -1;
constexpr ControlPartCode kControlContentMetaPart = -2;
constexpr ControlPartCode kControlFocusNextPart = -1;
constexpr ControlPartCode kControlFocusPrevPart = -2;
constexpr ControlPartCode kControlFocusNoPart = 0;

// Data tags of the standard controls.
constexpr OSType kControlEditTextTextTag = FourCC("text");
constexpr OSType kControlStaticTextTextTag = FourCC("text");
constexpr OSType kControlEditTextCFStringTag = FourCC("cfst");
constexpr OSType kControlEditTextPasswordTag = FourCC("pass");
constexpr OSType kControlStaticTextCFStringTag = FourCC("cfst");
constexpr OSType kControlBevelButtonContentTag = FourCC("cont");
constexpr OSType kControlIconResourceIDTag = FourCC("ires");

// Feature bits a view answers to its initialise event.
constexpr UInt32 kControlSupportsFocus = 1u << 2;
constexpr UInt32 kControlSupportsDataAccess = 1u << 6;
constexpr UInt32 kControlGetsFocusOnClick = 1u << 8;
constexpr UInt32 kControlSupportsDragAndDrop = 1u << 12;
constexpr UInt32 kControlSupportsGetRegion = 1u << 17;

// Lookup.
OSStatus GetRootControl(WindowRef window, ControlRef* outRoot);
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);
OSStatus HIViewFindByID(HIViewRef startView, HIViewID id, HIViewRef* outView);
WindowRef GetControlOwner(ControlRef control);
HIViewRef HIViewGetSuperview(HIViewRef view);
bool IsValidControlHandle(ControlRef control);
// The deepest visible control of the window under a point in the window's
// content coordinates, and the part of it there; null (part 0) when the
// point lies on no control.
ControlRef FindControlUnderMouse(Point where, WindowRef window, ControlPartCode* outPart);

// Identity.
OSStatus GetControlID(ControlRef control, ControlID* outID);
OSStatus SetControlID(ControlRef control, const ControlID* id);
OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID);
OSStatus SetControlCommandID(ControlRef control, UInt32 commandID);

// Values, held within minimum and maximum.
SInt16 GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, SInt16 value);
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, SInt32 minimum);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);

// Titles.
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title);
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle);
// Length-prefixed Mac Roman title.
void SetControlTitle(ControlRef control, const unsigned char* title);

// Data.
OSStatus GetControlData(ControlRef control, ControlPartCode part, OSType tag, size_t bufferSize, void* buffer,
                        size_t* outActualSize);
OSStatus SetControlData(ControlRef control, ControlPartCode part, OSType tag, size_t size, const void* data);
OSStatus GetControlDataSize(ControlRef control, ControlPartCode part, OSType tag, size_t* outSize);

// Properties. A buffer of another size than the property's answers
// errDataSizeMismatch and copies nothing.
OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, size_t bufferSize, size_t* outActualSize,
                            void* buffer);
OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, size_t size, const void* data);
OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag, size_t* outSize);
OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag);

// State.
void HiliteControl(ControlRef control, ControlPartCode part);
ControlPartCode GetControlHilite(ControlRef control);
OSStatus ActivateControl(ControlRef control);
OSStatus DeactivateControl(ControlRef control);
bool IsControlActive(ControlRef control);
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
bool IsControlEnabled(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
OSStatus SetControlVisibility(ControlRef control, bool visible, bool draw);
bool IsControlVisible(ControlRef control);

// The live action: called with the part at every change the user makes.
void SetControlAction(ControlRef control, ControlActionUPP action);
ControlActionUPP GetControlAction(ControlRef control);

// Geometry.
Rect* GetControlBounds(ControlRef control, Rect* outBounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
OSStatus HIViewGetBounds(HIViewRef view, HIRect* outBounds);
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outFrame);
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame);
// Converts a point between two views' coordinates; null means the window's
// content.
OSStatus HIViewConvertPoint(HIPoint* point, HIViewRef source, HIViewRef destination);
using HICoordinateSpace = UInt32;
constexpr HICoordinateSpace kHICoordSpace72DPIGlobal = 1;
constexpr HICoordinateSpace kHICoordSpaceScreenPixel = 2;
constexpr HICoordinateSpace kHICoordSpaceWindow = 3;
constexpr HICoordinateSpace kHICoordSpaceView = 4;
void HIPointConvert(HIPoint* point, HICoordinateSpace sourceSpace, void* sourceObject,
                    HICoordinateSpace destinationSpace, void* destinationObject);

// Drawing requests.
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay);
bool HIViewGetNeedsDisplay(HIViewRef view);
void Draw1Control(ControlRef control);

// Keyboard focus of a window.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part);
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl);
OSStatus ClearKeyboardFocus(WindowRef window);

// Clicks the view's part as the user would, without the mouse: highlight,
// hit event, and the command of the view.
OSStatus HIViewSimulateClick(HIViewRef view, ControlPartCode part, UInt32 modifiers, ControlPartCode* outPart);

// Drag tracking switches, kept for the drag services.
OSStatus SetControlDragTrackingEnabled(ControlRef control, Boolean enabled);
bool IsControlDragTrackingEnabled(ControlRef control);
