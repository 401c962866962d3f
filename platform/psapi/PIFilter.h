// The filter plug-in interface as both the host and the plug-in see it.
//
// The records a host hands a filter on every call (FilterRecord with its
// request rectangles and row data), the callbacks it offers (advance state,
// display pixels, progress, abort), the buffer and handle suites and the
// scripting descriptor suites. Only the members this program uses are
// declared; the callbacks take no context argument, so a host finds its own
// state through whatever record it is currently serving.
//
// Row data is interleaved: each pixel holds the requested planes lo..hi in
// order, rows are rowBytes apart. 8-bit samples run 0..255, 16-bit samples
// 0..32768, 32-bit samples are floats 0..1.
#pragma once

#include "platform/mactypes/MacTypes.h"

// ---- Selectors and result codes -----------------------------------------

constexpr int16 filterSelectorAbout = 0;
constexpr int16 filterSelectorParameters = 1;
constexpr int16 filterSelectorPrepare = 2;
constexpr int16 filterSelectorStart = 3;
constexpr int16 filterSelectorContinue = 4;
constexpr int16 filterSelectorFinish = 5;

constexpr OSErr filterBadParameters = -30100;  // also: selector not handled
constexpr OSErr errMissingParameter = -1715;   // descriptor lacks a key asked for
constexpr OSErr errPlugInHostInsufficient = -30900;

// ---- Image modes, filter cases, paddings ---------------------------------

constexpr int16 plugInModeBitmap = 0;
constexpr int16 plugInModeGrayScale = 1;
constexpr int16 plugInModeIndexedColor = 2;
constexpr int16 plugInModeRGBColor = 3;
constexpr int16 plugInModeCMYKColor = 4;
constexpr int16 plugInModeHSLColor = 5;
constexpr int16 plugInModeHSBColor = 6;
constexpr int16 plugInModeMultichannel = 7;
constexpr int16 plugInModeDuotone = 8;
constexpr int16 plugInModeLabColor = 9;
constexpr int16 plugInModeGray16 = 10;
constexpr int16 plugInModeRGB48 = 11;
constexpr int16 plugInModeLab48 = 12;
constexpr int16 plugInModeCMYK64 = 13;
constexpr int16 plugInModeDeepMultichannel = 14;
constexpr int16 plugInModeDuotone16 = 15;
constexpr int16 plugInModeRGB96 = 16;
constexpr int16 plugInModeGray32 = 17;

constexpr int16 filterCaseFlatImageNoSelection = 1;
constexpr int16 filterCaseFlatImageWithSelection = 2;
constexpr int16 filterCaseFloatingSelection = 3;
constexpr int16 filterCaseEditTransparencyNoSelection = 4;
constexpr int16 filterCaseEditTransparencyWithSelection = 5;

constexpr int16 plugInWantsEdgeReplication = -1;
constexpr int16 plugInDoesNotWantPadding = -2;

constexpr int16 plugInDialogDontDisplay = 0;
constexpr int16 plugInDialogDisplay = 1;
constexpr int16 plugInDialogSilent = 2;

// ---- Pixel maps for display -----------------------------------------------

// Rectangle with 32-bit sides; bottom and right exclusive.
struct VRect {
  int32 top;
  int32 left;
  int32 bottom;
  int32 right;
};

// A block of pixels handed to displayPixels. Sample (row r, column c, plane p)
// lies at baseAddr + (r - bounds.top) * rowBytes + (c - bounds.left) * colBytes
// + p * planeBytes.
struct PSPixelMap {
  int32 version;
  VRect bounds;
  int32 imageMode;
  int32 rowBytes;
  int32 colBytes;
  int32 planeBytes;
  void* baseAddr;
  void* mat;    // colour-matting record, unused: null
  void* masks;  // mask list, unused: null
};

// ---- Callbacks --------------------------------------------------------------

using TestAbortProc = Boolean (*)();
using ProgressProc = void (*)(int32 done, int32 total);
using AdvanceStateProc = OSErr (*)();
using DisplayPixelsProc = OSErr (*)(const PSPixelMap* source, const VRect* srcRect, int32 dstRow,
                                    int32 dstCol, void* platformContext);

// ---- Buffer suite (version 2, five procedures) ------------------------------

struct PSBuffer;  // opaque host buffer
using BufferID = PSBuffer*;

struct BufferProcs {
  int16 bufferProcsVersion;
  int16 numBufferProcs;
  OSErr (*allocateProc)(int32 size, BufferID* bufferID);
  Ptr (*lockProc)(BufferID bufferID, Boolean moveHigh);
  void (*unlockProc)(BufferID bufferID);
  void (*freeProc)(BufferID bufferID);
  int32 (*spaceProc)();
};

constexpr int16 kCurrentBufferProcsVersion = 2;
constexpr int16 kCurrentBufferProcsCount = 5;

// ---- Handle suite (version 1, eight procedures) ---------------------------

struct HandleProcs {
  int16 handleProcsVersion;
  int16 numHandleProcs;
  Handle (*newProc)(int32 size);
  void (*disposeProc)(Handle h);
  int32 (*getSizeProc)(Handle h);
  OSErr (*setSizeProc)(Handle h, int32 newSize);
  Ptr (*lockProc)(Handle h, Boolean moveHigh);
  void (*unlockProc)(Handle h);
  void (*recoverSpaceProc)(int32 size);
  void (*disposeRegularHandleProc)(Handle h);
};

constexpr int16 kCurrentHandleProcsVersion = 1;
constexpr int16 kCurrentHandleProcsCount = 8;

// ---- Scripting descriptors ---------------------------------------------------

using DescriptorKeyID = uint32;
using DescType = uint32;
using DescriptorEnumID = uint32;
using DescriptorEnumTypeID = uint32;
using DescriptorKeyIDArray = const DescriptorKeyID*;  // ended by a 0 entry
struct PIOpaqueDescriptor;
using PIDescriptorHandle = PIOpaqueDescriptor**;
struct PIOpaqueReadDescriptor;
using PIReadDescriptor = PIOpaqueReadDescriptor*;
struct PIOpaqueWriteDescriptor;
using PIWriteDescriptor = PIOpaqueWriteDescriptor*;

constexpr DescType typeInteger = FourCC("long");
constexpr DescType typeFloat = FourCC("doub");
constexpr DescType typeEnumerated = FourCC("enum");

using UnusedDescriptorProc = void (*)();  // a slot of the suite this program never calls

struct ReadDescriptorProcs {
  int16 readDescriptorProcsVersion;
  int16 numReadDescriptorProcs;
  PIReadDescriptor (*openReadDescriptorProc)(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
  OSErr (*closeReadDescriptorProc)(PIReadDescriptor token);
  Boolean (*getKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32* flags);
  OSErr (*getIntegerProc)(PIReadDescriptor token, int32* value);
  OSErr (*getFloatProc)(PIReadDescriptor token, double* value);
  UnusedDescriptorProc getUnitFloatProc;
  OSErr (*getBooleanProc)(PIReadDescriptor token, Boolean* value);
  UnusedDescriptorProc getTextProc;
  UnusedDescriptorProc getAliasProc;
  OSErr (*getEnumeratedProc)(PIReadDescriptor token, DescriptorEnumID* value);
  UnusedDescriptorProc getClassProc;
  UnusedDescriptorProc getSimpleReferenceProc;
  UnusedDescriptorProc getObjectProc;
  UnusedDescriptorProc getCountProc;
  UnusedDescriptorProc getStringProc;
  UnusedDescriptorProc getPinnedIntegerProc;
  UnusedDescriptorProc getPinnedFloatProc;
  UnusedDescriptorProc getPinnedUnitFloatProc;
};

constexpr int16 kCurrentReadDescriptorProcsVersion = 0;
constexpr int16 kCurrentReadDescriptorProcsCount = 18;

struct WriteDescriptorProcs {
  int16 writeDescriptorProcsVersion;
  int16 numWriteDescriptorProcs;
  PIWriteDescriptor (*openWriteDescriptorProc)();
  OSErr (*closeWriteDescriptorProc)(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
  OSErr (*putIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32 value);
  OSErr (*putFloatProc)(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
  UnusedDescriptorProc putUnitFloatProc;
  OSErr (*putBooleanProc)(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
  UnusedDescriptorProc putTextProc;
  UnusedDescriptorProc putAliasProc;
  OSErr (*putEnumeratedProc)(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                             DescriptorEnumID value);
  UnusedDescriptorProc putClassProc;
  UnusedDescriptorProc putSimpleReferenceProc;
  UnusedDescriptorProc putObjectProc;
  UnusedDescriptorProc putCountProc;
  UnusedDescriptorProc putStringProc;
  UnusedDescriptorProc putScopedClassProc;
  UnusedDescriptorProc putScopedObjectProc;
};

constexpr int16 kCurrentWriteDescriptorProcsVersion = 0;
constexpr int16 kCurrentWriteDescriptorProcsCount = 16;

struct PIDescriptorParameters {
  int16 descriptorParametersVersion;
  int16 playInfo;    // plugInDialogDisplay (1): show the dialog
  int16 recordInfo;  // set to 0 by the plug-in after writing
  PIDescriptorHandle descriptor;
  WriteDescriptorProcs* writeDescriptorProcs;
  ReadDescriptorProcs* readDescriptorProcs;
};

constexpr int16 kCurrentDescriptorParametersVersion = 0;

// ---- Platform data ---------------------------------------------------------

// Names the surface displayPixels draws on.
struct PlatformData {
  void* canvas;
};

// ---- The filter record ------------------------------------------------------

struct FilterRecord {
  // Callbacks
  TestAbortProc abortProc;
  ProgressProc progressProc;
  AdvanceStateProc advanceState;
  DisplayPixelsProc displayPixels;

  // Settings record kept by the host between calls
  Handle parameters;

  // The document
  int16 imageMode;
  int32 depth;  // bits per sample: 8, 16 or 32
  int16 planes;
  Rect filterRect;
  int16 filterCase;
  int16 inLayerPlanes;
  int16 inTransparencyMask;
  int16 inNonLayerPlanes;
  int16 outLayerPlanes;
  int16 outTransparencyMask;
  int16 outNonLayerPlanes;
  OSType hostSig;
  char samplingSupport;  // non-zero: the host honours input rates below 1
  PlatformData* platformData;

  // Memory
  int32 maxSpace;
  int32 bufferSpace;
  BufferProcs* bufferProcs;
  HandleProcs* handleProcs;

  // Requests, set by the plug-in
  Rect inRect;
  int16 inLoPlane;
  int16 inHiPlane;
  Rect outRect;
  int16 outLoPlane;
  int16 outHiPlane;
  Rect maskRect;
  Fixed inputRate;
  Fixed maskRate;
  int16 inputPadding;
  int16 outputPadding;
  int16 maskPadding;

  // Row data, set by the host for the current requests
  void* inData;
  int32 inRowBytes;
  void* outData;
  int32 outRowBytes;
  Boolean haveMask;
  void* maskData;
  int32 maskRowBytes;

  // Scripting
  PIDescriptorParameters* descriptorParameters;

  // Colour management
  Handle iCCprofileData;
  int32 iCCprofileSize;
  int32 canUseICCProfiles;
};

// The plug-in entry: selector, the host's record, the plug-in's data slot
// (kept by the host between calls) and the 16-bit result.
using PluginEntryProc = void (*)(int16 selector, FilterRecord* filterRecord, intptr_t* data, int16* result);
