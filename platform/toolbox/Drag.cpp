/*
 * Keeps drags as records of items and flavours in memory, and walks them over the toolkit's
 * windows and views until they are dropped. The data calls find a live drag, then its item and
 * flavour, and copy bytes in or out. TrackDrag asks nextDragStep for each move, turns the position
 * into a DragPlace with placeAt, and has leave and then enter tell the old and new places, before
 * drop or DropOnDesktop ends it. Drags from another program go the same way one call at a time,
 * with the last place kept in the record between calls. The drag records and the two handler lists
 * are the file-wide state behind all this.
 */
#include "platform/toolbox/Drag.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/toolbox/CairoLibrary.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventCodes.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventLoopInternals.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

// One form of an item's data. AddDragItemFlavor keeps the type unique within an item, so a type is
// enough to find it.
struct Flavor {
  FlavorType type;
  FlavorFlags flags;
  std::vector<uint8_t> data;
};

// The reference is the key the sender chose; the place in the drag's vector is the separate index,
// counted from 1, that GetDragItemReferenceNumber takes.
struct DragItem {
  DragItemRef ref;
  std::vector<Flavor> flavors;
};

// What the mouse is over during a drag: a window, and a view of it that
// tracks drags (with whether that view would take the drop).
struct DragPlace {
  WindowRef window = nullptr;
  ControlRef view = nullptr;
  // Holds the answer to the enter event for as long as the drag stays on the same view.
  bool viewAccepts = false;
  // Only MoveDragFromDesktop fills this in; a tracked drag leaves it false.
  bool windowRefuses = false;  // its tracking handlers showed the not-allowed cursor on entering
};

struct OpaqueDragRef {
  // False marks a record that NewDrag may hand out again.
  bool live;
  std::vector<DragItem> items;
  DragImagePixels image;
  HIPoint mouse;
  DragSendDataUPP sendProc;
  void* sendRefCon;
  AEDesc dropLocation;
  DragPlace place;  // a drag from another program: where it last moved to
};

namespace {

// The largest flavour a drag holds; more is refused as out of memory.
constexpr Size kLargestFlavor = 64 << 20;
// The largest icon picture a drag carries.
constexpr int kLargestDragImageSide = 256;

// Drag records are never freed: a disposed one is handed out again by the
// next NewDrag, so its reference comes back.
std::vector<std::unique_ptr<OpaqueDragRef>>& dragRecords() {
  // The list is allocated once and not deleted, so it outlasts static destructors. Each record
  // sits behind its own pointer because a DragRef is the record's address, which must not change
  // when the vector grows.
  static auto* records = new std::vector<std::unique_ptr<OpaqueDragRef>>;
  return *records;
}

// Compares the reference with the known records before reading through it, so null or a stray
// pointer answers null without being dereferenced. A reference kept past its disposal passes again
// once NewDrag has reused the record.
OpaqueDragRef* liveDrag(DragRef drag) {
  for (const auto& record : dragRecords())
    if (record.get() == drag) return drag->live ? drag : nullptr;
  return nullptr;
}

// The pointer points into the drag's vector and is good only until an item is added.
DragItem* itemOf(DragRef drag, DragItemRef ref) {
  auto found = std::find_if(drag->items.begin(), drag->items.end(), [&](const DragItem& i) { return i.ref == ref; });
  return found == drag->items.end() ? nullptr : &*found;
}

// Takes a null item, so that the result of itemOf can be passed straight in.
Flavor* flavorOf(DragItem* item, FlavorType type) {
  if (!item) return nullptr;
  auto found = std::find_if(item->flavors.begin(), item->flavors.end(), [&](const Flavor& f) { return f.type == type; });
  return found == item->flavors.end() ? nullptr : &*found;
}

// Looks a flavour up, answering the error that says what is missing.
OSErr findFlavor(DragRef drag, DragItemRef ref, FlavorType type, Flavor** outFlavor) {
  // Checked from the outside in: the error names the outermost thing missing. The output is
  // written only once the drag and item are found, and is null when just the flavour is missing.
  if (!liveDrag(drag)) return badDragRefErr;
  DragItem* item = itemOf(drag, ref);
  if (!item) return badDragItemErr;
  *outFlavor = flavorOf(item, type);
  return *outFlavor ? noErr : badDragFlavorErr;
}

// The procedure is held as an untyped pointer so that both lists can share this code; tellWindow
// and drop cast it back to the type that belongs to their list.
struct WindowHandler {
  WindowRef window;
  void* proc;
  void* refCon;
};
std::vector<WindowHandler> trackingHandlers, receiveHandlers;

OSErr installHandler(std::vector<WindowHandler>* list, void* proc, WindowRef window, void* refCon) {
  if (!proc || !IsValidWindowPtr(window)) return paramErr;
  // Procedure and window together identify a handler. The same pair with another refCon is still a
  // duplicate, while one procedure may serve several windows.
  for (const WindowHandler& h : *list)
    if (h.proc == proc && h.window == window) return duplicateHandlerErr;
  list->push_back(WindowHandler{window, proc, refCon});
  return noErr;
}

OSErr removeHandler(std::vector<WindowHandler>* list, void* proc, WindowRef window) {
  auto found = std::find_if(list->begin(), list->end(),
                            [&](const WindowHandler& h) { return h.proc == proc && h.window == window; });
  if (found == list->end()) return handlerNotFoundErr;
  list->erase(found);
  return noErr;
}

}  // namespace

Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* outRecord) {
  if (!event || !outRecord) return false;
  bool mouse = GetEventClass(event) == kEventClassMouse;
  bool track = GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlTrack;
  if (!mouse && !track) return false;
  // The position is the mouse's present one, not one read from the event. The time becomes ticks
  // at 60 a second, so 2.5 seconds gives 150, clamped to what 32 bits hold. Modifiers stay 0 when
  // the event carries none.
  HIPoint where = CurrentGlobalMouse();
  UInt32 modifiers = 0;
  GetParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  *outRecord = EventRecord{mouseDown, 0, UInt32(std::clamp(GetEventTime(event) * 60, 0.0, 4294967295.0)),
                           Point{WholePixel(where.y, true), WholePixel(where.x, true)}, UInt16(modifiers)};
  return true;
}

OSErr NewDrag(DragRef* outDrag) {
  if (!outDrag) return paramErr;
  auto& records = dragRecords();
  // Takes the first disposed record and adds a new one only when all are live. The whole record is
  // then overwritten, so nothing of the earlier drag shows through.
  auto free = std::find_if(records.begin(), records.end(), [](const auto& r) { return !r->live; });
  if (free == records.end()) free = records.insert(records.end(), std::make_unique<OpaqueDragRef>());
  **free = OpaqueDragRef{true, {}, {}, CurrentGlobalMouse(), nullptr, nullptr, AEDesc{}, DragPlace{}};
  *outDrag = free->get();
  return noErr;
}

// Assigning an empty record clears the live flag and frees the items and image, but keeps the
// record's address for reuse. Disposing twice answers badDragRefErr, unless the record was handed
// out in between.
OSErr DisposeDrag(DragRef drag) {
  if (!liveDrag(drag)) return badDragRefErr;
  *drag = OpaqueDragRef{};
  return noErr;
}

int LiveDragCount() {
  return int(std::count_if(dragRecords().begin(), dragRecords().end(), [](const auto& r) { return r->live; }));
}

OSErr AddDragItemFlavor(DragRef drag, DragItemRef ref, FlavorType type, const void* data, Size size,
                        FlavorFlags flags) {
  if (!liveDrag(drag)) return badDragRefErr;
  // Tested before the item is looked up, so refused data does not leave an empty item behind. The
  // limit is 67,108,864 bytes, and going over it answers paramErr.
  if (size < 0 || size > kLargestFlavor || (size > 0 && !data)) return paramErr;
  DragItem* item = itemOf(drag, ref);
  if (!item) item = &drag->items.emplace_back(DragItem{ref, {}});
  if (flavorOf(item, type)) return duplicateFlavorErr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Null data with size 0 makes a flavour without bytes, which SetDragItemFlavorData can fill
  // later.
  item->flavors.push_back(Flavor{type, flags, std::vector<uint8_t>(bytes, bytes + (data ? size : 0))});
  return noErr;
}

OSErr SetDragItemFlavorData(DragRef drag, DragItemRef ref, FlavorType type, const void* data, Size size,
                            UInt32 offset) {
  Flavor* flavor = nullptr;
  if (OSErr error = findFlavor(drag, ref, type, &flavor); error != noErr) return error;
  // Subtracting from the limit avoids an overflow in offset plus size: with size 100 the largest
  // offset is 67,108,764. A size over the limit makes the difference negative, so even offset 0 is
  // refused.
  if (size < 0 || (size > 0 && !data) || Size(offset) > kLargestFlavor - size) return paramErr;
  // The data grows but never shrinks. Writing 4 bytes at offset 10 of a 6-byte flavour makes it 14
  // bytes long, with bytes 6 to 9 zero.
  if (flavor->data.size() < offset + size_t(size)) flavor->data.resize(offset + size_t(size));
  if (size > 0) std::memcpy(flavor->data.data() + offset, data, size_t(size));
  return noErr;
}

OSErr SetDragSendProc(DragRef drag, DragSendDataUPP proc, void* refCon) {
  if (!liveDrag(drag)) return badDragRefErr;
  drag->sendProc = proc;
  drag->sendRefCon = refCon;
  return noErr;
}

OSErr CallDragSendProc(DragRef drag, DragItemRef item, FlavorType type) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!drag->sendProc) return cantGetFlavorErr;
  // Runs the procedure before returning and passes its error on unchanged.
  return drag->sendProc(type, drag->sendRefCon, item, drag);
}

OSErr GetDropLocation(DragRef drag, AEDesc* dropLocation) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!dropLocation) return paramErr;
  *dropLocation = drag->dropLocation;
  return noErr;
}

OSErr CountDragItems(DragRef drag, UInt16* outCount) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!outCount) return paramErr;
  *outCount = UInt16(drag->items.size());
  return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* outItem) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!outItem) return paramErr;
  // Refusing 0 here also keeps index - 1 below from wrapping round.
  if (index < 1 || index > drag->items.size()) return badDragItemErr;
  *outItem = drag->items[index - 1].ref;
  return noErr;
}

OSErr CountDragItemFlavors(DragRef drag, DragItemRef ref, UInt16* outCount) {
  if (!liveDrag(drag)) return badDragRefErr;
  DragItem* item = itemOf(drag, ref);
  if (!item) return badDragItemErr;
  if (!outCount) return paramErr;
  *outCount = UInt16(item->flavors.size());
  return noErr;
}

OSErr GetFlavorType(DragRef drag, DragItemRef ref, UInt16 index, FlavorType* outType) {
  if (!liveDrag(drag)) return badDragRefErr;
  DragItem* item = itemOf(drag, ref);
  if (!item) return badDragItemErr;
  if (!outType) return paramErr;
  if (index < 1 || index > item->flavors.size()) return badDragFlavorErr;
  *outType = item->flavors[index - 1].type;
  return noErr;
}

OSErr GetFlavorFlags(DragRef drag, DragItemRef ref, FlavorType type, FlavorFlags* outFlags) {
  Flavor* flavor = nullptr;
  if (OSErr error = findFlavor(drag, ref, type, &flavor); error != noErr) return error;
  if (!outFlags) return paramErr;
  *outFlags = flavor->flags;
  return noErr;
}

OSErr GetFlavorDataSize(DragRef drag, DragItemRef ref, FlavorType type, Size* outSize) {
  Flavor* flavor = nullptr;
  if (OSErr error = findFlavor(drag, ref, type, &flavor); error != noErr) return error;
  if (!outSize) return paramErr;
  *outSize = Size(flavor->data.size());
  return noErr;
}

OSErr GetFlavorData(DragRef drag, DragItemRef ref, FlavorType type, void* buffer, Size* ioSize, UInt32 offset) {
  Flavor* flavor = nullptr;
  if (OSErr error = findFlavor(drag, ref, type, &flavor); error != noErr) return error;
  if (!ioSize || *ioSize < 0 || (*ioSize > 0 && !buffer)) return paramErr;
  // An offset equal to the size is allowed and copies nothing, so a caller reading in pieces ends
  // with a count of 0; only an offset past the end is an error.
  if (offset > flavor->data.size()) return cantGetFlavorErr;
  // For a 10-byte flavour, offset 8 and room for 16 bytes, 2 bytes are copied and *ioSize becomes
  // 2.
  size_t count = std::min(size_t(*ioSize), flavor->data.size() - offset);
  if (count > 0) std::memcpy(buffer, flavor->data.data() + offset, count);
  *ioSize = Size(count);
  return noErr;
}

OSErr SetDragImage(DragRef drag, PixMapHandle image, RgnHandle, Point offset, DragImageFlags flags) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!image || !*image || !(*image)->baseAddr) return paramErr;
  const PixMap& map = **image;
  int width = map.bounds.right - map.bounds.left, height = map.bounds.bottom - map.bounds.top;
  // Rows must hold at least four bytes a pixel, since the copy below takes 32-bit pixels as they
  // are.
  if (width <= 0 || height <= 0 || map.rowBytes < width * 4) return paramErr;
  // Rows are copied one by one because the source may pad them: at width 10 and rowBytes 48, 40
  // bytes are copied and the source advances 48. The closing true marks the offset as global. The
  // region parameter is not used.
  DragImagePixels copy{std::vector<uint32_t>(size_t(width) * size_t(height)), width, height, offset, flags, true};
  for (int row = 0; row < height; ++row)
    std::memcpy(&copy.pixels[size_t(row) * size_t(width)], static_cast<const uint8_t*>(map.baseAddr) + size_t(row) * size_t(map.rowBytes),
                size_t(width) * 4);
  drag->image = std::move(copy);
  return noErr;
}

OSErr SetDragImageFromIcon(DragRef drag, IconRef icon, int side, Point offset, DragImageFlags flags) {
  if (!liveDrag(drag)) return badDragRefErr;
  cairo_surface_t* image = IconImage(icon);
  if (!image || side <= 0 || side > kLargestDragImageSide) return paramErr;
  cairo_surface_t* square = Cairo().image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = Cairo().create(square);
  double width = Cairo().image_surface_get_width(image), height = Cairo().image_surface_get_height(image);
  // Fits the icon into the square with its proportions kept. A 64 by 32 icon at side 128 gets
  // scale 2, is drawn 128 by 64 and is moved down 32 to sit in the middle. The 1.0 prevents a
  // division by zero.
  double scale = side / std::max({width, height, 1.0});
  // Translating before scaling keeps the margins in pixels of the square; the other way round they
  // would be scaled too.
  Cairo().translate(cr, (side - width * scale) / 2, (side - height * scale) / 2);
  Cairo().scale(cr, scale, scale);
  Cairo().set_source_surface(cr, image, 0, 0);
  Cairo().paint(cr);
  Cairo().destroy(cr);
  // Cairo asks for a flush before a surface's pixels are read directly.
  Cairo().surface_flush(square);
  // The last field is left at false: this offset counts from the mouse, unlike SetDragImage's.
  DragImagePixels copy{std::vector<uint32_t>(size_t(side) * size_t(side)), side, side, offset, flags};
  const auto* pixels = Cairo().image_surface_get_data(square);
  int stride = Cairo().image_surface_get_stride(square);
  for (int row = 0; row < side; ++row)
    std::memcpy(&copy.pixels[size_t(row) * size_t(side)], pixels + size_t(row) * size_t(stride), size_t(side) * 4);
  // The pixel pointer belongs to the surface, so the surface goes only after the rows are copied.
  // The icon's own image is not destroyed here.
  Cairo().surface_destroy(square);
  drag->image = std::move(copy);
  return noErr;
}

OSErr GetDragImagePixels(DragRef drag, DragImagePixels* outImage) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!outImage) return paramErr;
  *outImage = drag->image;
  return noErr;
}

OSErr GetDragMouse(DragRef drag, Point* outMouse, Point* outGlobalPinnedMouse) {
  if (!liveDrag(drag)) return badDragRefErr;
  Point mouse{WholePixel(drag->mouse.y, true), WholePixel(drag->mouse.x, true)};
  // Either pointer may be null when the caller wants just one of the points.
  if (outMouse) *outMouse = mouse;
  if (outGlobalPinnedMouse) *outGlobalPinnedMouse = mouse;
  return noErr;
}

OSErr HiliteWindowFrameForDrag(WindowRef window, Boolean hilited) {
  if (!IsValidWindowPtr(window)) return paramErr;
  // Asking for the present state again causes no redraw, which matters because MoveDragFromDesktop
  // asks on every move.
  if (window->dragHilite == bool(hilited)) return noErr;
  window->dragHilite = hilited;
  InvalidateWindow(window);
  return noErr;
}

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon) {
  return installHandler(&trackingHandlers, reinterpret_cast<void*>(handler), window, refCon);
}
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window) {
  return removeHandler(&trackingHandlers, reinterpret_cast<void*>(handler), window);
}
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon) {
  return installHandler(&receiveHandlers, reinterpret_cast<void*>(handler), window, refCon);
}
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window) {
  return removeHandler(&receiveHandlers, reinterpret_cast<void*>(handler), window);
}

// Handlers are matched by window address. Entries left behind would be called for a later window
// that happened to get the same address.
void ForgetWindowDragHandlers(WindowRef window) {
  std::erase_if(trackingHandlers, [&](const WindowHandler& h) { return h.window == window; });
  std::erase_if(receiveHandlers, [&](const WindowHandler& h) { return h.window == window; });
}

namespace {

ControlRef dragViewAt(ControlRef view, HIPoint point) {
  // The root takes window coordinates as they are; other views subtract their origin in the
  // parent. With a frame at (20, 10), the point (25, 30) becomes (5, 20) inside the view.
  HIPoint local = view->kind == ViewKind::root ? point : HIPoint{point.x - view->frame.origin.x, point.y - view->frame.origin.y};
  if (!view->visible || local.x < 0 || local.y < 0 || local.x >= view->frame.size.width ||
      local.y >= view->frame.size.height)
    return nullptr;
  // Later children are tried first, and a child's answer goes before the view's own. A child that
  // tracks no drags answers null, so the search goes on to the siblings beneath it and then to the
  // parent. An invisible view hides its children, but a disabled one does not.
  for (auto it = view->children.rbegin(); it != view->children.rend(); ++it)
    if (ControlRef found = dragViewAt(*it, local)) return found;
  return view->dragTracking && view->active && view->enabled ? view : nullptr;
}

void tellWindow(DragTrackingMessage message, WindowRef window, DragRef drag) {
  // Loops over a copy because a handler may install or remove handlers while it runs. The window
  // is tested again before each call, since an earlier handler may have closed it.
  for (const WindowHandler& h : std::vector<WindowHandler>(trackingHandlers))
    if (h.window == window && IsValidWindowPtr(window))
      reinterpret_cast<DragTrackingHandlerUPP>(h.proc)(message, window, h.refCon, drag);
}

// Sends a drag event to a view; answers whether it would take the drop
// (enter, within, leave) or the handlers' status (receive).
OSStatus tellView(ControlRef view, EventKind kind, DragRef drag, bool* accepts) {
  // Places keep plain pointers between steps, and a handler may have destroyed the view meanwhile.
  // In that case accepts is left as it was.
  if (!ViewIsLive(view)) return dragNotAcceptedErr;
  EventRef event = MakeEvent(kEventClassControl, kind);
  SetParam(event, kEventParamDragRef, typeDragRef, drag);
  OSStatus status = SendEventToEventTarget(event, &view->target);
  Boolean would = false;
  // A view that does not set the parameter counts as refusing. The answer has to be read before
  // the event is released.
  if (accepts) *accepts = GetParam(event, kEventParamControlWouldAcceptDrop, typeBoolean, &would) && would;
  ReleaseEvent(event);
  return status;
}

DragPlace placeAt(HIPoint global) {
  DragPlace place;
  place.window = WindowAtGlobalPoint(global);
  if (place.window && place.window->root)
    place.view = dragViewAt(place.window->root, HIPoint{global.x - place.window->bounds.origin.x,
                                                        global.y - place.window->bounds.origin.y});
  return place;
}

void leave(const DragPlace& from, const DragPlace& to, DragRef drag) {
  // The view hears of the leave before its window, the reverse of enter. Nothing is sent for a
  // view or window that stays the same; an empty DragPlace as the destination makes both leave.
  if (from.view && from.view != to.view) tellView(from.view, kEventControlDragLeave, drag, nullptr);
  if (from.window && from.window != to.window) tellWindow(kDragTrackingLeaveWindow, from.window, drag);
}

void enter(const DragPlace& from, DragPlace* to, DragRef drag) {
  if (to->window) tellWindow(from.window == to->window ? kDragTrackingInWindow : kDragTrackingEnterWindow, to->window, drag);
  if (!to->view) return;
  if (from.view == to->view) {
    // The answer to the enter event is carried over, and the answer to within is not used.
    to->viewAccepts = from.viewAccepts;
    bool within = false;
    tellView(to->view, kEventControlDragWithin, drag, &within);
  } else {
    tellView(to->view, kEventControlDragEnter, drag, &to->viewAccepts);
  }
}

// The drop: the view that said it would take it, else the window's receive
// handlers in the order installed, the first to answer noErr taking it.
OSErr drop(const DragPlace& place, DragRef drag) {
  // A view that accepted but then fails to receive ends the drop as cancelled; the window's
  // handlers are not tried after it.
  if (place.view && place.viewAccepts)
    return tellView(place.view, kEventControlDragReceive, drag, nullptr) == noErr ? noErr : userCanceledErr;
  for (const WindowHandler& h : std::vector<WindowHandler>(receiveHandlers))
    if (h.window == place.window && IsValidWindowPtr(place.window) &&
        reinterpret_cast<DragReceiveHandlerUPP>(h.proc)(place.window, h.refCon, drag) == noErr)
      return noErr;
  return userCanceledErr;
}

// The desktop's side of a tracked drag, ended however the tracking ends.
struct DesktopDragScope {
  explicit DesktopDragScope(DragRef drag) { DesktopDragBegins(drag); }
  // Runs after the return value is worked out, so in TrackDrag the drop, DropOnDesktop included,
  // is finished before the desktop's side ends.
  ~DesktopDragScope() { DesktopDragEnds(); }
  DesktopDragScope(const DesktopDragScope&) = delete;
  DesktopDragScope& operator=(const DesktopDragScope&) = delete;
};

// How long the drag waits at most for the display's connection before it
// looks at the pointer and the screen back end again.
constexpr EventTime kDesktopPointerPoll = 0.01;

enum class DragStep { moved, released, cancelled };

// The next step of a tracked drag: a move, the button's release, or the end
// of the drag as cancelled once a quit was asked for (SIGTERM, the
// desktop's quit, a lost display) or Escape was pressed, whatever the
// button does (the press is taken: it does not go on to the window). The desktop's
// own view of the pointer counts too: over other programs' windows the
// screen back end may not hear the release. While the pointer rests the
// desktop's side goes on hearing the program under it.
DragStep nextDragStep(HIPoint* where) {
  HIPoint desktop = *where;
  bool buttonDown = true;
  for (RawInput input;;) {
    // Looked at on every turn, before the button, so a quit or Escape wins over a release noticed
    // in the same turn.
    if (ToolboxQuitRequested() || TakeHeldKeyPress(kEscapeCharCode)) return DragStep::cancelled;
    bool polling = DesktopDragPointer(&desktop, &buttonDown);
    // The release goes before a move seen in the same look. The new position is not stored here;
    // TrackDrag reads the pointer again.
    if (polling && !buttonDown) return DragStep::released;
    if (polling && (desktop.x != where->x || desktop.y != where->y)) {
      *where = desktop;
      return DragStep::moved;
    }
    // A polling turn spends its pause here, at most 0.01 seconds, and TakeInput is then given the
    // present time.
    if (polling) DesktopDragRests(kDesktopPointerPoll);
    if (TakeInput(polling ? GetCurrentEventTime() : -1, true, &input)) {
      if (input.kind == RawInput::Kind::mouseUp) return DragStep::released;
      // Any other input taken during the drag is dropped, and the loop starts over.
      if (input.kind != RawInput::Kind::mouseMove) continue;
      *where = input.where;
      return DragStep::moved;
    }
    // Reached when no input came. While polling, the loop goes on unless input has ended;
    // otherwise the drag ends, as a release unless a quit was asked for.
    if (InputEnded() || !polling) return ToolboxQuitRequested() ? DragStep::cancelled : DragStep::released;
  }
}

}  // namespace

OSErr SetDropFolder(DragRef drag, const std::string& folder) {
  if (!liveDrag(drag)) return badDragRefErr;
  // Frees the folder set before, since this may run more than once for a drag. The alias data is
  // the path's bytes without a closing zero: "/tmp" gives 4 bytes.
  AEDisposeDesc(&drag->dropLocation);
  return AECreateDesc(typeAlias, folder.data(), long(folder.size()), &drag->dropLocation);
}

OSErr DropDragAt(DragRef drag, HIPoint global) {
  if (!liveDrag(drag)) return badDragRefErr;
  DispatchScope scope;
  drag->mouse = global;
  DragPlace place = placeAt(global);
  enter(DragPlace{}, &place, drag);
  // Leave does not alter the place, so drop still sees the answer enter stored in it. Outside
  // every window no handler matches, and the result is userCanceledErr.
  leave(place, DragPlace{}, drag);
  return drop(place, drag);
}

OSErr TrackDrag(DragRef drag, const EventRecord* startEvent, RgnHandle) {
  if (!liveDrag(drag)) return badDragRefErr;
  if (!startEvent) return paramErr;
  DispatchScope scope;
  drag->mouse = HIPoint{CGFloat(startEvent->where.h), CGFloat(startEvent->where.v)};
  DragPlace place = placeAt(drag->mouse);
  DesktopDragScope desktop(drag);
  DesktopDragMoved(place.window != nullptr);
  // Sent before the loop, so a button released without any move still finds a place that was asked
  // whether it accepts.
  enter(DragPlace{}, &place, drag);
  HIPoint where = drag->mouse;
  DragStep step;
  while ((step = nextDragStep(&where)) == DragStep::moved) {
    drag->mouse = where;
    DragPlace next = placeAt(drag->mouse);
    DesktopDragMoved(next.window != nullptr);
    leave(place, next, drag);
    enter(place, &next, drag);
    // Stored after enter has filled in whether the view accepts; leave and enter both need the
    // previous place until then.
    place = next;
  }
  // A cancelled drag drops nowhere; the place under it hears it leave.
  if (step == DragStep::cancelled) {
    leave(place, DragPlace{}, drag);
    return userCanceledErr;
  }
  // The drop goes where the mouse is now; a view hears leave first, so that
  // it drops its highlight, then receive.
  HIPoint released = CurrentGlobalMouse();
  // The toolkit's own position stands unless a drag is out on the desktop, in which case
  // DesktopDragPointer replaces it.
  bool buttonDown = false;
  DesktopDragPointer(&released, &buttonDown);
  DragPlace next = placeAt(released);
  // A release that came with a last move (the two within one look at the
  // pointer): the program under the mouse hears where the drop is before it
  // is asked to take it, as it would have heard the move.
  if (released.x != drag->mouse.x || released.y != drag->mouse.y) DesktopDragMoved(next.window != nullptr);
  drag->mouse = released;
  // When the release is still in the same view and window, the earlier answer is kept and no
  // further event is sent before the leave.
  if (next.view != place.view || next.window != place.window) {
    leave(place, next, drag);
    enter(place, &next, drag);
    place = next;
  }
  leave(place, DragPlace{}, drag);
  if (!place.window) return DropOnDesktop(drag);
  return drop(place, drag);
}

namespace {

// Where a drag from another program is: nowhere over a window behind a
// modal one, which takes nothing.
DragPlace desktopPlaceAt(HIPoint global) {
  DragPlace place = placeAt(global);
  // Any window other than the one ActiveNonFloatingWindow answers counts as nowhere.
  return place.window && place.window != ActiveNonFloatingWindow() ? DragPlace{} : place;
}

bool windowTakes(const DragPlace& place) {
  if (!place.window || place.windowRefuses) return false;
  return std::any_of(receiveHandlers.begin(), receiveHandlers.end(),
                     [&](const WindowHandler& h) { return h.window == place.window; });
}

}  // namespace

bool MoveDragFromDesktop(DragRef drag, HIPoint global) {
  if (!liveDrag(drag)) return false;
  DispatchScope scope;
  drag->mouse = global;
  DragPlace next = desktopPlaceAt(global);
  // Worked out before drag->place is replaced below.
  bool newWindow = next.window != drag->place.window;
  // A window's tracking handlers refuse a drag by the cursor they show.
  if (newWindow && next.window) SetThemeCursor(kThemeArrowCursor);
  // The cursor was set to the arrow just above so that a not-allowed cursor from before is not
  // read as this window's refusal. It is read after enter has run the handlers.
  leave(drag->place, next, drag);
  enter(drag->place, &next, drag);
  // The cursor is consulted only on entering a window; later moves inside it carry the first
  // answer along.
  next.windowRefuses = newWindow ? CurrentThemeCursor() == kThemeNotAllowedCursor : drag->place.windowRefuses;
  // The window shows it takes the drag where no view of its own does.
  bool viewTakes = next.view && next.viewAccepts, takes = viewTakes || windowTakes(next);
  if (newWindow && drag->place.window) HiliteWindowFrameForDrag(drag->place.window, false);
  // The frame shows only when the window's receive handlers would take the drop. Over an accepting
  // view the frame is off, though the result is still true.
  if (next.window) HiliteWindowFrameForDrag(next.window, takes && !viewTakes);
  drag->place = next;
  return takes;
}

void DragFromDesktopLeaves(DragRef drag) {
  if (!liveDrag(drag)) return;
  DispatchScope scope;
  if (drag->place.window) HiliteWindowFrameForDrag(drag->place.window, false);
  leave(drag->place, DragPlace{}, drag);
  // With the place emptied, a second leave tells nobody.
  drag->place = DragPlace{};
}

OSErr DropDragFromDesktop(DragRef drag) {
  if (!liveDrag(drag)) return badDragRefErr;
  DispatchScope scope;
  // Copied first because DragFromDesktopLeaves empties the place in the record, while drop needs
  // the window, the view and its answer.
  DragPlace place = drag->place;
  DragFromDesktopLeaves(drag);
  return place.window ? drop(place, drag) : userCanceledErr;
}
