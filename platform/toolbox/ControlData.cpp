// Control data: the tags of the standard views, and the data events through
// which views of registered classes answer their own tags.
#include <cstring>

#include "platform/memory/Wipe.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

bool holdsText(ControlRef view) { return view->kind == ViewKind::editText || view->kind == ViewKind::staticText; }
// The static text tags have the same codes as the edit text ones, so one test serves both kinds.
// The password tag counts only on a password field; elsewhere it ends as errDataNotSupported.
bool isTextTag(ControlRef view, OSType tag) {
  return tag == kControlEditTextTextTag || tag == kControlEditTextCFStringTag ||
         (tag == kControlEditTextPasswordTag && view->password);
}
bool holdsContent(ControlRef view) {
  return view->kind == ViewKind::pushButton || view->kind == ViewKind::bevelButton;
}

// Sends a get- or set-data event; the buffer is handed over as a pointer.
OSStatus dataEvent(ControlRef view, EventKind kind, ControlPartCode part, OSType tag, size_t* size, void* buffer) {
  EventRef event = MakeEvent(kEventClassControl, kind);
  SetParam(event, kEventParamControlPart, typeControlPartCode, part);
  SetParam(event, kEventParamControlDataTag, typeEnumeration, tag);
  SetParam(event, kEventParamControlDataBuffer, typePtr, buffer);
  SetParam(event, kEventParamControlDataBufferSize, typeLongInteger, long(*size));
  OSStatus status = SendEventToEventTarget(event, &view->target);
  // The size parameter doubles as the answer: a handler may replace it with the real size, and
  // otherwise the size passed in comes back. It must be read before the event is released.
  long actual = long(*size);
  GetParam(event, kEventParamControlDataBufferSize, typeLongInteger, &actual);
  *size = size_t(actual);
  ReleaseEvent(event);
  // A view that leaves the event unhandled does not know the tag, so callers get the same error as
  // for an unknown tag of a standard view.
  return status == eventNotHandledErr ? errDataNotSupported : status;
}

// Copies a fixed-size value out; the buffer must have its size.
template <typename T>
OSStatus getFixed(const T& value, size_t bufferSize, void* buffer, size_t* outActualSize) {
  // The size is reported before any check, so a null buffer works as a size query and a mismatched
  // caller still learns the size needed.
  if (outActualSize) *outActualSize = sizeof(T);
  if (!buffer) return noErr;
  if (bufferSize != sizeof(T)) return errDataSizeMismatch;
  std::memcpy(buffer, &value, sizeof(T));
  return noErr;
}

template <typename T>
OSStatus setFixed(T* value, size_t size, const void* data) {
  // On a mismatch the target keeps its old value, which lets callers pass a view's own field
  // directly.
  if (size != sizeof(T) || !data) return errDataSizeMismatch;
  std::memcpy(value, data, sizeof(T));
  return noErr;
}

// Copies text out under 'text' (bytes) or 'cfst' (a new string).
OSStatus copyText(const std::string& text, OSType tag, size_t bufferSize, void* buffer, size_t* outActualSize) {
  if (tag == kControlEditTextCFStringTag) {
    CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingMacRoman);
    OSStatus status = getFixed(string, bufferSize, buffer, outActualSize);
    // The caller owns the new string only if its reference was really copied out. After a size
    // query or a mismatch nobody else holds it, so it is released here.
    if (status != noErr || !buffer) CFRelease(string);
    return status;
  }
  if (outActualSize) *outActualSize = text.size();
  // A short buffer gets the start of the text and no error, and no terminator is added. A text of
  // 40 bytes read into 31 copies 31 and reports 40, so a caller can detect the cut.
  if (buffer) std::memcpy(buffer, text.data(), std::min(bufferSize, text.size()));
  return noErr;
}

// A password field answers its clear text only under 'pass', bullets (Mac
// Roman 0xA5) under the other tags.
OSStatus getText(ControlRef view, OSType tag, size_t bufferSize, void* buffer, size_t* outActualSize) {
  if (!view->password || tag == kControlEditTextPasswordTag)
    return copyText(view->text, tag, bufferSize, buffer, outActualSize);
  // One bullet stands for each byte, so the size reported is the same as for the clear text.
  return copyText(std::string(view->text.size(), '\xA5'), tag, bufferSize, buffer, outActualSize);
}

void setTextBytes(ControlRef view, const char* bytes, size_t size) {
  // Wiped before the assignment, which could otherwise free the old storage or leave the tail of a
  // longer password in it.
  if (view->password) WipeString(&view->text);
  view->text.assign(bytes, size);
}

OSStatus setText(ControlRef view, OSType tag, size_t size, const void* data) {
  if (tag == kControlEditTextCFStringTag) {
    CFStringRef string = nullptr;
    if (OSStatus status = setFixed(&string, size, data); status != noErr) return status;
    // Room for 255 characters and the terminator. A string that is longer, or that Mac Roman
    // cannot express, fails with paramErr and the view keeps its text.
    char macRoman[256];
    bool converted = CFStringGetCString(string, macRoman, sizeof macRoman, kCFStringEncodingMacRoman);
    if (converted) setTextBytes(view, macRoman, std::strlen(macRoman));
    // Done on success and failure alike, because the buffer may hold a password in the clear.
    WipeBytes(macRoman, sizeof macRoman);
    if (!converted) return paramErr;
  } else {
    // Null data is accepted with size 0, which empties the text.
    if (size > 0 && !data) return paramErr;
    setTextBytes(view, static_cast<const char*>(data), size);
  }
  view->selectAllText = false;
  HIViewSetNeedsDisplay(view, true);
  return noErr;
}

OSStatus setContent(ControlRef view, size_t size, const void* data) {
  ControlButtonContentInfo content{};
  if (OSStatus status = setFixed(&content, size, data); status != noErr) return status;
  // The new icon is acquired before the old content is released, so that setting the icon the
  // button already holds cannot drop its last reference in between.
  if (content.contentType == kControlContentIconRef && content.u.iconRef) AcquireIconRef(content.u.iconRef);
  ReleaseViewContent(view);
  view->content = content;
  HIViewSetNeedsDisplay(view, true);
  return noErr;
}

}  // namespace

// Standard views are answered straight from their fields and ignore part; only views of kind
// custom are asked through an event. A standard view given a tag that is not its own gets
// errDataNotSupported.
OSStatus GetControlData(ControlRef control, ControlPartCode part, OSType tag, size_t bufferSize, void* buffer,
                        size_t* outActualSize) {
  if (!ViewIsLive(control)) return paramErr;
  if (holdsText(control) && isTextTag(control, tag))
    return getText(control, tag, bufferSize, buffer, outActualSize);
  if (holdsContent(control) && tag == kControlBevelButtonContentTag)
    return getFixed(control->content, bufferSize, buffer, outActualSize);
  if (control->kind == ViewKind::iconControl && tag == kControlIconResourceIDTag)
    return getFixed(control->iconID, bufferSize, buffer, outActualSize);
  if (control->kind != ViewKind::custom) return errDataNotSupported;
  size_t size = bufferSize;
  OSStatus status = dataEvent(control, kEventControlGetData, part, tag, &size, buffer);
  if (outActualSize) *outActualSize = size;
  return status;
}

OSStatus SetControlData(ControlRef control, ControlPartCode part, OSType tag, size_t size, const void* data) {
  if (!ViewIsLive(control)) return paramErr;
  if (holdsText(control) && isTextTag(control, tag))
    return setText(control, tag, size, data);
  if (holdsContent(control) && tag == kControlBevelButtonContentTag) return setContent(control, size, data);
  if (control->kind == ViewKind::iconControl && tag == kControlIconResourceIDTag) {
    OSStatus status = setFixed(&control->iconID, size, data);
    if (status == noErr) HIViewSetNeedsDisplay(control, true);
    return status;
  }
  if (control->kind != ViewKind::custom) return errDataNotSupported;
  // The event carries a plain pointer for both directions, hence the cast; a handler of the set
  // event must treat the bytes as read-only.
  return dataEvent(control, kEventControlSetData, part, tag, &size, const_cast<void*>(data));
}

OSStatus GetControlDataSize(ControlRef control, ControlPartCode part, OSType tag, size_t* outSize) {
  if (!outSize) return paramErr;
  // With no buffer, a standard view only reports its size. A custom view receives the get event
  // with a null buffer and size 0, and its handler must cope with that.
  return GetControlData(control, part, tag, 0, nullptr, outSize);
}

// part goes in and comes out, so it must not be null. It is read back whatever the status, and
// keeps its value if no handler changes it.
OSStatus SendControlEvent(ControlRef view, EventKind kind, ControlPartCode* part, UInt32 modifiers) {
  EventRef event = MakeEvent(kEventClassControl, kind);
  SetParam(event, kEventParamControlPart, typeControlPartCode, *part);
  SetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
  OSStatus status = SendEventToEventTarget(event, &view->target);
  GetParam(event, kEventParamControlPart, typeControlPartCode, part);
  ReleaseEvent(event);
  return status;
}

OSStatus SendViewCommand(ControlRef view, UInt32 modifiers) {
  // Command 0 means the view has none, which counts as success and sends nothing.
  if (view->command == 0) return noErr;
  HICommandExtended command{};
  command.attributes = kHICommandFromControl;
  command.commandID = view->command;
  command.source.control = view;
  EventRef event = MakeEvent(kEventClassCommand, kEventCommandProcess);
  SetParam(event, kEventParamDirectObject, typeHICommand, command);
  SetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
  OSStatus status = SendEventToEventTarget(event, &view->target);
  ReleaseEvent(event);
  return status;
}

ControlPartCode ViewHitTest(ControlRef view, HIPoint point) {
  EventRef event = MakeEvent(kEventClassControl, kEventControlHitTest);
  SetParam(event, kEventParamMouseLocation, typeHIPoint, point);
  ControlPartCode part = kControlNoPart;
  // The part counts only when a handler took the event; with any other status the answer stays
  // kControlNoPart.
  if (SendEventToEventTarget(event, &view->target) == noErr)
    GetParam(event, kEventParamControlPart, typeControlPartCode, &part);
  ReleaseEvent(event);
  return part;
}
