// The numeric codes of the toolkit's events: classes, kinds, parameter
// names and parameter types.
//
// Classes and parameter names are four-character codes; kinds are small
// numbers within their class. The values are the platform's own, so code
// written against the platform's event numbers works unchanged.
#pragma once

#include "platform/mactypes/MacTypes.h"

// Event classes.
constexpr UInt32 kEventClassMouse = FourCC("mous");
constexpr UInt32 kEventClassKeyboard = FourCC("keyb");
constexpr UInt32 kEventClassTextInput = FourCC("text");
constexpr UInt32 kEventClassApplication = FourCC("appl");
// A code has meaning only in its role: 'wind' is the window class here, and also the value of
// kEventParamWindowRef and typeWindowRef. Compare a class only with classes, a name with names and
// a type with types.
constexpr UInt32 kEventClassWindow = FourCC("wind");
constexpr UInt32 kEventClassControl = FourCC("cntl");
constexpr UInt32 kEventClassCommand = FourCC("cmds");
constexpr UInt32 kEventClassHIObject = FourCC("hiob");
constexpr UInt32 kEventClassScrollable = FourCC("scrl");
constexpr UInt32 kEventClassAccessibility = FourCC("acce");

// Object events.
constexpr UInt32 kEventHIObjectConstruct = 1;
// A kind says nothing without its class: 2 is this kind, but also kEventCommandUpdateStatus and
// kEventMouseUp. A handler that serves more than one class must look at the class first.
constexpr UInt32 kEventHIObjectInitialize = 2;
constexpr UInt32 kEventHIObjectDestruct = 3;
constexpr UInt32 kEventHIObjectPrintDebugInfo = 5;

// Command events.
constexpr UInt32 kEventCommandProcess = 1;

// Commands of the standard OK and Cancel buttons.
constexpr UInt32 kHICommandOK = FourCC("ok  ");
// The two commands are values that a command carries, not event kinds, so they are four-character
// codes. The spaces that fill up 'ok  ' belong to its value.
constexpr UInt32 kHICommandCancel = FourCC("not!");
// An event kind again: it goes with kEventCommandProcess in the command class, not with the two
// commands above it.
constexpr UInt32 kEventCommandUpdateStatus = 2;

// Control events.
constexpr UInt32 kEventControlHit = 1;
constexpr UInt32 kEventControlHitTest = 3;
// The list is not in numeric order (13 stands between 3 and 4) and has gaps. Look through all of
// it before adding a kind: two kinds of one class with the same number could not be told apart,
// and a switch naming both would not compile.
constexpr UInt32 kEventControlClick = 13;
constexpr UInt32 kEventControlDraw = 4;
constexpr UInt32 kEventControlSetFocusPart = 7;
constexpr UInt32 kEventControlActivate = 9;
constexpr UInt32 kEventControlDeactivate = 10;
constexpr UInt32 kEventControlDragEnter = 18;
constexpr UInt32 kEventControlDragWithin = 19;
constexpr UInt32 kEventControlDragLeave = 20;
constexpr UInt32 kEventControlDragReceive = 21;
constexpr UInt32 kEventControlTrackingAreaEntered = 23;
constexpr UInt32 kEventControlTrackingAreaExited = 24;
constexpr UInt32 kEventControlTrack = 51;
constexpr UInt32 kEventControlGetPartRegion = 101;
constexpr UInt32 kEventControlSetData = 103;
constexpr UInt32 kEventControlGetData = 104;
constexpr UInt32 kEventControlGetSizeConstraints = 105;
constexpr UInt32 kEventControlValueFieldChanged = 151;
constexpr UInt32 kEventControlBoundsChanged = 154;
constexpr UInt32 kEventControlVisibilityChanged = 157;
constexpr UInt32 kEventControlTitleChanged = 158;
constexpr UInt32 kEventControlOwningWindowChanged = 159;
constexpr UInt32 kEventControlHiliteChanged = 160;
constexpr UInt32 kEventControlEnabledStateChanged = 161;
constexpr UInt32 kEventControlInitialize = 1000;
constexpr UInt32 kEventControlGetOptimalBounds = 1003;

// Mouse, text-input, window and scrolling events.
constexpr UInt32 kEventMouseDown = 1;
constexpr UInt32 kEventMouseUp = 2;
constexpr UInt32 kEventMouseMoved = 5;
constexpr UInt32 kEventMouseDragged = 6;
// This block runs through four classes, so numbers recur inside it: 2 is kEventMouseUp as well as
// this kind, and 1 is both kEventMouseDown and kEventScrollableGetInfo.
constexpr UInt32 kEventTextInputUnicodeForKeyEvent = 2;
constexpr UInt32 kEventWindowBoundsChanged = 27;
constexpr UInt32 kEventWindowResizeCompleted = 29;
constexpr UInt32 kEventScrollableGetInfo = 1;
constexpr UInt32 kEventScrollableScrollTo = 10;

// Accessibility events.
constexpr UInt32 kEventAccessibleGetChildAtPoint = 1;
constexpr UInt32 kEventAccessibleGetFocusedChild = 2;
constexpr UInt32 kEventAccessibleGetAllAttributeNames = 21;
constexpr UInt32 kEventAccessibleGetNamedAttribute = 22;
constexpr UInt32 kEventAccessibleSetNamedAttribute = 23;
constexpr UInt32 kEventAccessibleIsNamedAttributeSettable = 24;
constexpr UInt32 kEventAccessibleGetAllParameterizedAttributeNames = 25;
constexpr UInt32 kEventAccessibleGetAllActionNames = 41;
constexpr UInt32 kEventAccessiblePerformNamedAction = 42;
constexpr UInt32 kEventAccessibleGetNamedActionDescription = 44;

// Parameter names.
constexpr OSType kEventParamDirectObject = FourCC("----");
constexpr OSType kEventParamHIObjectInstance = FourCC("hioi");
// Some names are spelled like the type of their value: 'cprt' is also typeControlPartCode, and
// 'rgnh', 'cntx', 'drag' and 'wind' double in the same way. Most are not, as 'mloc' shows. Name
// and type are both plain OSType numbers, so the compiler does not notice when the two are swapped
// in a call.
constexpr OSType kEventParamControlPart = FourCC("cprt");
constexpr OSType kEventParamKeyModifiers = FourCC("kmod");
constexpr OSType kEventParamMouseLocation = FourCC("mloc");
constexpr OSType kEventParamRgnHandle = FourCC("rgnh");
constexpr OSType kEventParamCGContextRef = FourCC("cntx");
constexpr OSType kEventParamControlFocusEverything = FourCC("cfev");
constexpr OSType kEventParamDragRef = FourCC("drag");
constexpr OSType kEventParamControlWouldAcceptDrop = FourCC("cldg");
constexpr OSType kEventParamControlRegion = FourCC("crgn");
constexpr OSType kEventParamControlDataTag = FourCC("cdtg");
constexpr OSType kEventParamControlDataBuffer = FourCC("cdbf");
constexpr OSType kEventParamControlDataBufferSize = FourCC("cdbs");
constexpr OSType kEventParamMinimumSize = FourCC("mnsz");
constexpr OSType kEventParamMaximumSize = FourCC("mxsz");
constexpr OSType kEventParamAttributes = FourCC("attr");
constexpr OSType kEventParamOriginalBounds = FourCC("orct");
constexpr OSType kEventParamCurrentBounds = FourCC("crct");
constexpr OSType kEventParamPreviousBounds = FourCC("prct");
constexpr OSType kEventParamControlOriginalOwningWindow = FourCC("coow");
// Codes can differ in a single character, as 'coow' and 'ccow' do here, or 'cdbf' and 'cdbs'
// above. A mistyped code still compiles and just names another parameter, so use the constants and
// not the literals.
constexpr OSType kEventParamControlCurrentOwningWindow = FourCC("ccow");
constexpr OSType kEventParamControlPreviousPart = FourCC("copc");
constexpr OSType kEventParamControlCurrentPart = FourCC("cnpc");
constexpr OSType kEventParamControlFeatures = FourCC("cftr");
constexpr OSType kEventParamControlOptimalBounds = FourCC("cobn");
constexpr OSType kEventParamControlOptimalBaselineOffset = FourCC("cobo");
constexpr OSType kEventParamImageSize = FourCC("imsz");
constexpr OSType kEventParamViewSize = FourCC("vwsz");
constexpr OSType kEventParamLineSize = FourCC("lnsz");
constexpr OSType kEventParamOrigin = FourCC("orgn");
constexpr OSType kEventParamTextInputSendText = FourCC("tstx");
constexpr OSType kEventParamWindowRef = FourCC("wind");
constexpr OSType kEventParamAccessibleObject = FourCC("aobj");
constexpr OSType kEventParamAccessibleChild = FourCC("achl");
constexpr OSType kEventParamAccessibleAttributeNames = FourCC("atns");
constexpr OSType kEventParamAccessibleAttributeName = FourCC("atnm");
constexpr OSType kEventParamAccessibleAttributeSettable = FourCC("atst");
constexpr OSType kEventParamAccessibleActionNames = FourCC("acns");
constexpr OSType kEventParamAccessibleActionName = FourCC("acnm");
constexpr OSType kEventParamAccessibleActionDescription = FourCC("acds");

// Parameter types.
constexpr OSType typeWildCard = FourCC("****");
constexpr OSType typeHIObjectRef = FourCC("hiob");
constexpr OSType typeVoidPtr = FourCC("void");
constexpr OSType typeHICommand = FourCC("hcmd");
constexpr OSType typeControlPartCode = FourCC("cprt");
// The spelling of a type code need not follow its constant: the unsigned 32-bit integer is 'magn'
// and the signed 16-bit one 'shor'. Search for the constant rather than for a likely spelling.
constexpr OSType typeUInt32 = FourCC("magn");
constexpr OSType typeQDRectangle = FourCC("qdrt");
constexpr OSType typeHISize = FourCC("hisz");
// Upper and lower case count in a code, as in 'QDpt'. This type is the Point of two 16-bit whole
// numbers with v before h, while typeHIPoint is the HIPoint of two CGFloats with x before y, so
// the bytes of one cannot be read as the other.
constexpr OSType typeQDPoint = FourCC("QDpt");
constexpr OSType typeHIPoint = FourCC("hipt");
constexpr OSType typeHIRect = FourCC("hirc");
constexpr OSType typeQDRgnHandle = FourCC("rgnh");
constexpr OSType typeDragRef = FourCC("drag");
constexpr OSType typeCGContextRef = FourCC("cntx");
constexpr OSType typeEnumeration = FourCC("enum");
// The space at the end is the fourth character of the code and part of its value.
constexpr OSType typePtr = FourCC("ptr ");
constexpr OSType typeLongInteger = FourCC("long");
constexpr OSType typeSInt16 = FourCC("shor");
constexpr OSType typeWindowRef = FourCC("wind");
constexpr OSType typeControlRef = FourCC("ctrl");
constexpr OSType typeUnicodeText = FourCC("utxt");
constexpr OSType typeCFTypeRef = FourCC("cfty");
constexpr OSType typeCFMutableArrayRef = FourCC("cfma");
constexpr OSType typeCFStringRef = FourCC("cfst");
constexpr OSType typeCFMutableStringRef = FourCC("cfms");

// Keyboard modifier bits of 'kmod'.
constexpr UInt32 cmdKey = 1u << 8;
// Each modifier is one bit, so they are combined with | and tested with &: command and shift
// together are 256 + 512 = 768. A test with == fails as soon as another modifier is held too.
constexpr UInt32 shiftKey = 1u << 9;
// Bit 10 is passed over, so the values go from 512 to 2048. On the platform that bit is caps lock;
// mask it out before comparing a whole set of modifiers.
constexpr UInt32 optionKey = 1u << 11;
constexpr UInt32 controlKey = 1u << 12;

// Characters the keyboard sends for keys without a printed character.
constexpr UInt16 kHomeCharCode = 1;
// Enter is not Return, which is 13; code that takes either key has to test for both.
constexpr UInt16 kEnterCharCode = 3;
constexpr UInt16 kEndCharCode = 4;
constexpr UInt16 kBackspaceCharCode = 8;
constexpr UInt16 kTabCharCode = 9;
constexpr UInt16 kPageUpCharCode = 11;
constexpr UInt16 kPageDownCharCode = 12;
constexpr UInt16 kReturnCharCode = 13;
constexpr UInt16 kEscapeCharCode = 27;
// The arrows lie just below the space, so a test for characters from 32 up leaves them out. It
// still lets kDeleteCharCode through at 127, which needs a test of its own.
constexpr UInt16 kLeftArrowCharCode = 28;
constexpr UInt16 kRightArrowCharCode = 29;
constexpr UInt16 kUpArrowCharCode = 30;
constexpr UInt16 kDownArrowCharCode = 31;
constexpr UInt16 kSpaceCharCode = 32;
constexpr UInt16 kDeleteCharCode = 127;
