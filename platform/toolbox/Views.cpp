// The view tree: creation and disposal, lookup, identity, values, titles,
// properties and state of views.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/memory/Wipe.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

namespace {

// Holds the tree of views and the set of those alive. NewView enters a view in the set and
// DestroyViewTree takes it out; the public functions test a reference against it before use, so a
// null or disposed one gives an error or a neutral value. Changes of value, title, hilite and
// on-off state are stored first, then sent to the view as an event, after which views without a
// registered class are marked for redraw. The set is allocated once and never freed, so it remains
// usable while static objects are destroyed at exit.
std::set<ControlRef>& liveViews() {
  static auto* views = new std::set<ControlRef>;
  return *views;
}

// Does not test that the view is live; callers have done so.
void markChanged(ControlRef view) {
  view->needsDisplay = true;
  InvalidateWindow(view->window);
}

// Tells the view that a state of it changed, with optional parts.
void notify(ControlRef view, EventKind kind) {
  // The event carries no parameters, so handlers read the new state from the view; callers must
  // store it before calling.
  EventRef event = MakeEvent(kEventClassControl, kind);
  SendEventToEventTarget(event, &view->target);
  ReleaseEvent(event);
  // A view of a class decides itself whether a change redraws it.
  if (!view->objectClass) markChanged(view);
}

// The union's iconRef is read only when contentType says it holds one. Clearing the record
// afterwards means a second call cannot release the same icon twice.
void releaseContent(ControlRef view) {
  if (view->content.contentType == kControlContentIconRef && view->content.u.iconRef)
    ReleaseIconRef(view->content.u.iconRef);
  view->content = ControlButtonContentInfo{};
}

// Searches depth first, a view before its subviews, so among duplicate IDs the first in tree order
// wins. The root itself is never answered. New views have the ID {0, 0}, so a search for that
// finds the first view without an ID.
ControlRef findByID(ControlRef view, const ControlID& id) {
  if (view->id.signature == id.signature && view->id.id == id.id && view->kind != ViewKind::root) return view;
  for (ControlRef child : view->children)
    if (ControlRef found = findByID(child, id)) return found;
  return nullptr;
}

}  // namespace

// The braces zero every field not set below, so a new view has value and minimum 0, and with
// maximum 1 suits an on-off control. It becomes the parent's last child; with a null parent the
// caller must attach it. No event is sent.
ControlRef NewView(ViewKind kind, WindowRef window, ControlRef parent, const HIRect& frame) {
  auto* view = new OpaqueControlRef{};
  view->target = OpaqueEventTargetRef{OpaqueEventTargetRef::Kind::view, view, {}};
  view->kind = kind;
  view->window = window;
  view->parent = parent;
  view->frame = frame;
  view->maximum = 1;
  view->bindings = kViewBindLeft | kViewBindTop;
  view->active = view->enabled = view->visible = view->needsDisplay = true;
  if (parent) parent->children.push_back(view);
  liveViews().insert(view);
  return view;
}

void DestroyViewTree(ControlRef view) {
  // Subviews go first, while their parent still exists. The copy is needed because each child
  // erases itself from this list.
  for (ControlRef child : std::vector<ControlRef>(view->children)) DestroyViewTree(child);
  // Must come before the handlers are removed and the view leaves the live set, so that its class
  // can still work with it.
  if (view->objectClass) DestructViewObject(view);
  RemoveAllHandlers(&view->target);
  releaseContent(view);
  // Overwrites a password before the string's memory is given back.
  if (view->password) WipeString(&view->text);
  if (view->parent) std::erase(view->parent->children, view);
  liveViews().erase(view);
  delete view;
}

// Only looks up the address and never reads through it, so it can be asked about a view already
// deleted.
bool ViewIsLive(ControlRef view) { return view && liveViews().count(view) > 0; }
int LiveViewCount() { return int(liveViews().size()); }
bool IsValidControlHandle(ControlRef control) { return ViewIsLive(control); }

void ForEachView(ControlRef view, const std::function<void(ControlRef)>& visit) {
  visit(view);
  // The list is copied after the visit, so children that visit adds to this view are still
  // reached, while later changes to the list do not disturb the loop.
  for (ControlRef child : std::vector<ControlRef>(view->children)) ForEachView(child, visit);
}

// A view whose own flag is set is still not shown inside a hidden group; IsControlVisible reports
// the flag alone. A null view counts as shown.
bool ViewShown(ControlRef view) {
  for (; view; view = view->parent)
    if (!view->visible) return false;
  return true;
}

OSStatus GetRootControl(WindowRef window, ControlRef* outRoot) {
  if (!IsValidWindowPtr(window) || !outRoot) return errInvalidWindowRef;
  *outRoot = window->root;
  return window->root ? noErr : errNoRootControl;
}

// A window without a root gives paramErr, from the live test in HIViewFindByID.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
  if (!IsValidWindowPtr(window) || !id || !outControl) return paramErr;
  return HIViewFindByID(window->root, *id, outControl);
}

// When nothing matches, outView is set to null as well as the error returned.
OSStatus HIViewFindByID(HIViewRef startView, HIViewID id, HIViewRef* outView) {
  if (!ViewIsLive(startView) || !outView) return paramErr;
  *outView = findByID(startView, id);
  return *outView ? noErr : errUnknownControl;
}

WindowRef GetControlOwner(ControlRef control) { return ViewIsLive(control) ? control->window : nullptr; }
HIViewRef HIViewGetSuperview(HIViewRef view) { return ViewIsLive(view) ? view->parent : nullptr; }

OSStatus GetControlID(ControlRef control, ControlID* outID) {
  if (!ViewIsLive(control) || !outID) return paramErr;
  *outID = control->id;
  return noErr;
}

OSStatus SetControlID(ControlRef control, const ControlID* id) {
  if (!ViewIsLive(control) || !id) return paramErr;
  control->id = *id;
  return noErr;
}

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID) {
  if (!ViewIsLive(control) || !outCommandID) return paramErr;
  *outCommandID = control->command;
  return noErr;
}

OSStatus SetControlCommandID(ControlRef control, UInt32 commandID) {
  if (!ViewIsLive(control)) return paramErr;
  control->command = commandID;
  return noErr;
}

SInt32 GetControl32BitValue(ControlRef control) { return ViewIsLive(control) ? control->value : 0; }

void SetControl32BitValue(ControlRef control, SInt32 value) {
  if (!ViewIsLive(control)) return;
  // std::clamp needs its low bound not above its high one, which callers can break by setting
  // minimum and maximum one at a time. With minimum 10 and maximum 1 both bounds become 10, and so
  // does the value.
  value = std::clamp(value, control->minimum, std::max(control->minimum, control->maximum));
  // Compared after clamping: in a range of 0 to 1, setting 5 on a view already at 1 sends no
  // event.
  if (value == control->value) return;
  control->value = value;
  notify(control, kEventControlValueFieldChanged);
}

// Keeps the low 16 bits only, so 70000 reads as 4464; larger ranges need the 32-bit call.
SInt16 GetControlValue(ControlRef control) { return SInt16(GetControl32BitValue(control)); }
void SetControlValue(ControlRef control, SInt16 value) { SetControl32BitValue(control, value); }
SInt32 GetControl32BitMinimum(ControlRef control) { return ViewIsLive(control) ? control->minimum : 0; }
SInt32 GetControl32BitMaximum(ControlRef control) { return ViewIsLive(control) ? control->maximum : 0; }

void SetControl32BitMinimum(ControlRef control, SInt32 minimum) {
  if (!ViewIsLive(control)) return;
  control->minimum = minimum;
  // Setting the value to itself clamps it to the new range: a value of 3 becomes 5 when the
  // minimum rises to 5, and the view is told. If the value still fits, no event is sent.
  SetControl32BitValue(control, control->value);
  // Redraws views of a class too, because a changed range has no event of its own from which they
  // could decide.
  markChanged(control);
}

void SetControl32BitMaximum(ControlRef control, SInt32 maximum) {
  if (!ViewIsLive(control)) return;
  control->maximum = maximum;
  // Lowers a value now out of range, such as 50 to 20 when the maximum drops to 20.
  SetControl32BitValue(control, control->value);
  markChanged(control);
}

// Keeps its own UTF-8 copy, so the caller may release the string. The event is sent even when the
// title is the same.
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title) {
  if (!ViewIsLive(control) || !title) return paramErr;
  control->title = CFStringUTF8(title);
  notify(control, kEventControlTitleChanged);
  return noErr;
}

// The caller owns the new string and must release it.
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle) {
  if (!ViewIsLive(control) || !outTitle) return paramErr;
  *outTitle = CFStringCreateWithCString(nullptr, control->title.c_str(), kCFStringEncodingUTF8);
  return noErr;
}

void SetControlTitle(ControlRef control, const unsigned char* title) {
  if (!title) return;
  // A Pascal string: the first byte is the length, so the bytes 2, 'O', 'K' give "OK". The copy
  // adds the closing zero that the C string call needs.
  std::string macRoman(reinterpret_cast<const char*>(title + 1), title[0]);
  CFStringRef string = CFStringCreateWithCString(nullptr, macRoman.c_str(), kCFStringEncodingMacRoman);
  SetControlTitleWithCFString(control, string);
  // Can be released at once, as the control holds its own copy of the text.
  CFRelease(string);
}

OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, size_t bufferSize, size_t* outActualSize,
                            void* buffer) {
  if (!ViewIsLive(control)) return paramErr;
  auto found = control->properties.find({creator, tag});
  if (found == control->properties.end()) return controlPropertyNotFoundErr;
  // Written before the size test, so a caller can pass a null buffer to learn the size, and gets
  // errDataSizeMismatch with it.
  if (outActualSize) *outActualSize = found->second.size();
  // The size must match exactly: a 16-byte buffer for an 8-byte property fails and nothing is
  // copied.
  if (bufferSize != found->second.size() || !buffer) return errDataSizeMismatch;
  std::memcpy(buffer, found->second.data(), bufferSize);
  return noErr;
}

OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, size_t size, const void* data) {
  if (!ViewIsLive(control) || (size > 0 && !data)) return paramErr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Replaces an earlier value of whatever size. Size 0 stores an empty property, which still
  // counts as found. Only the bytes are copied, so anything they point to remains the caller's.
  control->properties[{creator, tag}] = std::vector<uint8_t>(bytes, bytes + size);
  return noErr;
}

OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag, size_t* outSize) {
  if (!ViewIsLive(control) || !outSize) return paramErr;
  auto found = control->properties.find({creator, tag});
  if (found == control->properties.end()) return controlPropertyNotFoundErr;
  *outSize = found->second.size();
  return noErr;
}

OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag) {
  if (!ViewIsLive(control)) return paramErr;
  return control->properties.erase({creator, tag}) ? noErr : controlPropertyNotFoundErr;
}

void HiliteControl(ControlRef control, ControlPartCode part) {
  if (!ViewIsLive(control) || control->hilite == part) return;
  ControlPartCode previous = control->hilite;
  control->hilite = part;
  // Built here and not through notify because this event carries the old and the new part.
  EventRef event = MakeEvent(kEventClassControl, kEventControlHiliteChanged);
  SetParam(event, kEventParamControlPreviousPart, typeControlPartCode, previous);
  SetParam(event, kEventParamControlCurrentPart, typeControlPartCode, part);
  SendEventToEventTarget(event, &control->target);
  ReleaseEvent(event);
  if (!control->objectClass) markChanged(control);
}

ControlPartCode GetControlHilite(ControlRef control) { return ViewIsLive(control) ? control->hilite : 0; }

namespace {

// Changes an on-off state of a view and tells the view when it changed.
OSStatus changeState(ControlRef control, bool OpaqueControlRef::*flag, bool value, EventKind kind) {
  if (!ViewIsLive(control)) return paramErr;
  // No event for a state already held, so noErr means the state is as asked, not that it changed.
  if (control->*flag == value) return noErr;
  control->*flag = value;
  notify(control, kind);
  return noErr;
}

}  // namespace

// Active and enabled are separate flags, and each of these calls changes only the given view, not
// its subviews.
OSStatus ActivateControl(ControlRef control) {
  return changeState(control, &OpaqueControlRef::active, true, kEventControlActivate);
}
OSStatus DeactivateControl(ControlRef control) {
  return changeState(control, &OpaqueControlRef::active, false, kEventControlDeactivate);
}
bool IsControlActive(ControlRef control) { return ViewIsLive(control) && control->active; }
OSStatus EnableControl(ControlRef control) {
  return changeState(control, &OpaqueControlRef::enabled, true, kEventControlEnabledStateChanged);
}
OSStatus DisableControl(ControlRef control) {
  return changeState(control, &OpaqueControlRef::enabled, false, kEventControlEnabledStateChanged);
}
bool IsControlEnabled(ControlRef control) { return ViewIsLive(control) && control->enabled; }
OSStatus SetControlVisibility(ControlRef control, bool visible, bool) {
  OSStatus status = changeState(control, &OpaqueControlRef::visible, visible, kEventControlVisibilityChanged);
  // A hidden view must not keep receiving keys. This comes after the change, so the view is
  // already marked hidden when it is told to give up the focus.
  if (status == noErr && !visible && control->window && control->window->focus == control)
    ClearKeyboardFocus(control->window);
  return status;
}
void ShowControl(ControlRef control) { SetControlVisibility(control, true, true); }
void HideControl(ControlRef control) { SetControlVisibility(control, false, true); }
bool IsControlVisible(ControlRef control) { return ViewIsLive(control) && control->visible; }

void SetControlAction(ControlRef control, ControlActionUPP action) {
  if (ViewIsLive(control)) control->action = action;
}
ControlActionUPP GetControlAction(ControlRef control) { return ViewIsLive(control) ? control->action : nullptr; }

OSStatus SetControlDragTrackingEnabled(ControlRef control, Boolean enabled) {
  if (!ViewIsLive(control)) return paramErr;
  control->dragTracking = enabled != 0;
  return noErr;
}
bool IsControlDragTrackingEnabled(ControlRef control) { return ViewIsLive(control) && control->dragTracking; }

// Leaves the view with empty, text-only content. The view must be live, as nothing here tests it.
void ReleaseViewContent(ControlRef view) { releaseContent(view); }
