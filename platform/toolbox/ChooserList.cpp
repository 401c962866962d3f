#include "platform/toolbox/ChooserList.h"

#include <algorithm>
#include <cmath>

#include "platform/toolbox/CGContext.h"
#include "platform/toolbox/CairoLibrary.h"
#include "platform/toolbox/CarbonEvents.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Theme.h"
#include "platform/toolbox/ToolboxObjects.h"

const CFStringRef kChooserListClass = CFSTR("com.kesmara.chooserlist");

namespace {

constexpr CGFloat kRowHeight = 20, kIconLeft = 6, kTextLeft = 28, kTextSize = 12;
constexpr EventTime kTypeAheadPause = 1.0;
constexpr OSType kListCreator = FourCC("Kcho"), kListProperty = FourCC("list");

ChooserList* listOf(ControlRef view) {
  ChooserList* list = nullptr;
  GetControlProperty(view, kListCreator, kListProperty, sizeof list, nullptr, &list);
  return list;
}

long visibleRows(ControlRef view) {
  HIRect bounds{};
  HIViewGetBounds(view, &bounds);
  return std::max(1L, long(bounds.size.height / kRowHeight));
}

// A folder: a tab and a body in manila.
void folderIcon(CGContextRef context, CGFloat x, CGFloat y) {
  CGContextSetRGBFillColor(context, 0.86f, 0.68f, 0.3f, 1);
  CGContextFillRect(context, CGRect{{x, y + 2}, {7, 3}});
  CGContextSetRGBFillColor(context, 0.95f, 0.78f, 0.38f, 1);
  CGContextFillRect(context, CGRect{{x, y + 4}, {16, 11}});
  CGContextSetRGBStrokeColor(context, 0.6f, 0.45f, 0.15f, 1);
  CGContextStrokeRectWithWidth(context, CGRect{{x + 0.5f, y + 4.5f}, {15, 10}}, 1);
}

void pageOutline(CGContextRef context, CGFloat x, CGFloat y) {
  CGContextBeginPath(context);
  CGContextMoveToPoint(context, x + 2.5f, y + 0.5f);
  CGContextAddLineToPoint(context, x + 10.5f, y + 0.5f);
  CGContextAddLineToPoint(context, x + 14.5f, y + 4.5f);
  CGContextAddLineToPoint(context, x + 14.5f, y + 15.5f);
  CGContextAddLineToPoint(context, x + 2.5f, y + 15.5f);
  CGContextClosePath(context);
}

// A document: a white page with its corner folded.
void documentIcon(CGContextRef context, CGFloat x, CGFloat y) {
  pageOutline(context, x, y);
  CGContextSetGrayFillColor(context, 1, 1);
  CGContextFillPath(context);
  pageOutline(context, x, y);
  CGContextMoveToPoint(context, x + 10.5f, y + 0.5f);
  CGContextAddLineToPoint(context, x + 10.5f, y + 4.5f);
  CGContextAddLineToPoint(context, x + 14.5f, y + 4.5f);
  CGContextSetGrayStrokeColor(context, 0.45f, 1);
  CGContextStrokePath(context);
}

void drawList(ControlRef view, CGContextRef context) {
  HIRect bounds{};
  HIViewGetBounds(view, &bounds);
  CGContextSetGrayFillColor(context, 1, 1);
  CGContextFillRect(context, bounds);
  ChooserList* list = listOf(view);
  if (list) {
    for (long row = 0; row < visibleRows(view) && list->first + size_t(row) < list->entries.size(); ++row) {
      size_t index = list->first + size_t(row);
      CGFloat top = CGFloat(row) * kRowHeight;
      if (long(index) == list->selected) {
        CGContextSetRGBFillColor(context, 0.25f, 0.52f, 0.95f, list->focused ? 0.45f : 0.2f);
        CGContextFillRect(context, CGRect{{1, top}, {bounds.size.width - 2, kRowHeight}});
      }
      const ChooserEntry& entry = list->entries[index];
      if (entry.folder) folderIcon(context, kIconLeft, top + 2);
      else documentIcon(context, kIconLeft, top + 2);
      theme::Text(CGContextCairo(context), entry.name, kTextLeft, top + 14, kTextSize, false, true);
    }
  }
  CGContextSetGrayStrokeColor(context, 0.55f, 1);
  CGContextStrokeRectWithWidth(context, CGRect{{0.5f, 0.5f}, {bounds.size.width - 1, bounds.size.height - 1}}, 1);
  if (list && list->focused) theme::FocusRing(CGContextCairo(context), 2, 2, bounds.size.width - 4, bounds.size.height - 4, 2);
}

OSStatus listEvent(EventHandlerCallRef, EventRef event, void* view) {
  if (KeepViewAsItsInstance(event)) return noErr;
  CGContextRef context = DrawEventContext(event);
  if (!context) return eventNotHandledErr;
  drawList(static_cast<ControlRef>(view), context);
  return noErr;
}

void redraw(ControlRef view) { HIViewSetNeedsDisplay(view, true); }

std::string folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

HIObjectClassRef RegisterChooserListClass() {
  static const EventTypeSpec events[] = {{kEventClassHIObject, kEventHIObjectConstruct},
                                         {kEventClassControl, kEventControlDraw}};
  HIObjectClassRef made = nullptr;
  HIObjectRegisterSubclass(kChooserListClass, CFSTR("com.apple.hiview"), 0, listEvent, 2, events, nullptr, &made);
  return made;
}

void AttachChooserList(ControlRef view, ChooserList* list) {
  SetControlProperty(view, kListCreator, kListProperty, sizeof list, &list);
  redraw(view);
}

void ShowEntries(ControlRef view, ChooserList* list, std::vector<ChooserEntry> entries) {
  list->entries = std::move(entries);
  list->first = 0;
  list->selected = -1;
  list->typed.clear();
  redraw(view);
}

void SelectEntry(ControlRef view, ChooserList* list, long index) {
  long count = long(list->entries.size());
  list->selected = count == 0 || index < 0 ? -1 : std::min(index, count - 1);
  if (list->selected >= 0) {
    long rows = visibleRows(view);
    if (size_t(list->selected) < list->first) list->first = size_t(list->selected);
    else if (list->selected >= long(list->first) + rows) list->first = size_t(list->selected - rows + 1);
  }
  redraw(view);
}

void ScrollRows(ControlRef view, ChooserList* list, long rows) {
  long last = std::max(0L, long(list->entries.size()) - visibleRows(view));
  list->first = size_t(std::clamp(long(list->first) + rows, 0L, last));
  redraw(view);
}

long EntryAtPoint(ControlRef view, const ChooserList& list, HIPoint local) {
  HIRect bounds{};
  HIViewGetBounds(view, &bounds);
  if (local.x < 0 || local.y < 0 || local.x >= bounds.size.width || local.y >= bounds.size.height) return -1;
  size_t index = list.first + size_t(local.y / kRowHeight);
  return index < list.entries.size() ? long(index) : -1;
}

long TypeAhead(ChooserList* list, const std::string& text, EventTime now) {
  if (list->typedAt < 0 || now - list->typedAt > kTypeAheadPause) list->typed.clear();
  list->typed += folded(text);
  list->typedAt = now;
  for (size_t i = 0; i < list->entries.size(); ++i)
    if (folded(list->entries[i].name).compare(0, list->typed.size(), list->typed) == 0) return long(i);
  return -1;
}
