/*
 * Draws the chooser's list view and does its arithmetic for rows, selection, scroll bar and
 * type-ahead. The state is a ChooserList kept by the caller, which AttachChooserList ties to the
 * view through a property; listEvent answers draw events by fetching it and painting. Functions
 * that scroll or select change the list and mark the view for redrawing. Drawing, hit tests and
 * thumb dragging share scrollBarOf, so the bar is hit where it is drawn. Mouse and key events are
 * not handled here: the caller turns them into these calls.
 */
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
// The scroll bar along the right side, inside the list's frame; its thumb
// is never shorter than kShortestThumb, so that a long list's stays easy to
// grab.
constexpr CGFloat kScrollBarWidth = 15, kShortestThumb = 24;
constexpr EventTime kTypeAheadPause = 1.0;
constexpr OSType kListCreator = FourCC("Kcho"), kListProperty = FourCC("list");

// Null when no list is attached to the view; drawList then paints just the background and the
// frame.
ChooserList* listOf(ControlRef view) {
  ChooserList* list = nullptr;
  GetControlProperty(view, kListCreator, kListProperty, sizeof list, nullptr, &list);
  return list;
}

HIRect boundsOf(ControlRef view) {
  HIRect bounds{};
  HIViewGetBounds(view, &bounds);
  return bounds;
}

// Counts whole rows: a height of 250 holds 12 rows of 20, and the 10 left over stay blank. The
// minimum of 1 keeps paging and scrolling working in a view lower than one row.
long visibleRows(ControlRef view) { return std::max(1L, long(boundsOf(view).size.height / kRowHeight)); }

// The last entry the top row may show.
size_t lastFirst(ControlRef view, const ChooserList& list) {
  // Subtracted as signed numbers: 5 entries in 12 rows give -7 and so 0, where size_t would wrap
  // round to a huge row.
  return size_t(std::max(0L, long(list.entries.size()) - visibleRows(view)));
}

// The scroll bar's track (inside the list's frame) and its thumb: as long
// against the track as the rows shown against the entries, placed as the
// top row against the last one it may show.
struct ScrollBar {
  CGFloat left, top, height;       // the track
  CGFloat thumbTop, thumbLength;
};

// For a view 200 by 250 with 30 entries, 12 rows and first at 9, the track starts at 184 and is
// 248 high. The thumb is 248 * 12 / 30 = 99.2 long, the last top row is 18, and so the thumb's top
// is 1 + 148.8 * 9 / 18 = 75.4.
ScrollBar scrollBarOf(ControlRef view, const ChooserList& list) {
  HIRect bounds = boundsOf(view);
  ScrollBar bar{bounds.size.width - 1 - kScrollBarWidth, 1, std::max<CGFloat>(0, bounds.size.height - 2), 1, 0};
  size_t count = list.entries.size(), rows = size_t(visibleRows(view)), last = lastFirst(view, list);
  bar.thumbLength = bar.height;
  // The lower bound is itself capped at the track's height, because std::clamp is undefined when
  // its lower bound exceeds the upper one, as it would in a very low view.
  if (count > rows) bar.thumbLength = std::clamp(bar.height * CGFloat(rows) / CGFloat(count), std::min(kShortestThumb, bar.height), bar.height);
  // first can lie past last when the view has grown since the last scroll; the min keeps the thumb
  // inside the track.
  if (last > 0) bar.thumbTop = bar.top + (bar.height - bar.thumbLength) * CGFloat(std::min(list.first, last)) / CGFloat(last);
  return bar;
}

void drawScrollBar(CGContextRef context, const ScrollBar& bar) {
  CGContextSetGrayFillColor(context, 0.93f, 1);
  CGContextFillRect(context, CGRect{{bar.left, bar.top}, {kScrollBarWidth, bar.height}});
  CGContextSetGrayStrokeColor(context, 0.75f, 1);
  CGContextBeginPath(context);
  // A stroke is centred on its path, so the half offset makes a line one unit wide cover one
  // column instead of blurring over two.
  CGContextMoveToPoint(context, bar.left + 0.5f, bar.top);
  CGContextAddLineToPoint(context, bar.left + 0.5f, bar.top + bar.height);
  CGContextStrokePath(context);
  CGContextSetGrayFillColor(context, 0.6f, 1);
  // This only lays the path on the cairo drawing; CGContextFillPath fills it. The shape is inset
  // by 3 at the sides and 1 at the ends, so the thumb can be grabbed slightly outside what is
  // painted.
  theme::RoundedRect(CGContextCairo(context), bar.left + 3, bar.thumbTop + 1, kScrollBarWidth - 6,
                     std::max<CGFloat>(0, bar.thumbLength - 2), 4);
  CGContextFillPath(context);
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
  // Filling uses up the path, so the outline is laid again for the stroke; the fold joins it as a
  // second, open piece.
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
        // Starts inside the frame and ends at the bar's left edge: 1 + (width - 17) = width - 16.
        CGContextFillRect(context, CGRect{{1, top}, {bounds.size.width - 2 - kScrollBarWidth, kRowHeight}});
      }
      const ChooserEntry& entry = list->entries[index];
      if (entry.folder) folderIcon(context, kIconLeft, top + 2);
      else documentIcon(context, kIconLeft, top + 2);
      theme::Text(CGContextCairo(context), entry.name, kTextLeft, top + 14, kTextSize, false, true);
    }
    // Over the rows' right end: a long name ends under the bar.
    drawScrollBar(context, scrollBarOf(view, *list));
  }
  CGContextSetGrayStrokeColor(context, 0.55f, 1);
  CGContextStrokeRectWithWidth(context, CGRect{{0.5f, 0.5f}, {bounds.size.width - 1, bounds.size.height - 1}}, 1);
  if (list && list->focused) theme::FocusRing(CGContextCairo(context), 2, 2, bounds.size.width - 4, bounds.size.height - 4, 2);
}

// Construction is answered first, through KeepViewAsItsInstance; drawing relies on the user data
// being the view itself. An event without a drawing context is passed on.
OSStatus listEvent(EventHandlerCallRef, EventRef event, void* view) {
  if (KeepViewAsItsInstance(event)) return noErr;
  CGContextRef context = DrawEventContext(event);
  if (!context) return eventNotHandledErr;
  drawList(static_cast<ControlRef>(view), context);
  return noErr;
}

void redraw(ControlRef view) { HIViewSetNeedsDisplay(view, true); }

// Folds only the ASCII letters, whatever the locale; other bytes, such as those of accented
// letters in UTF-8, stay as they are and compare exactly.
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
  // The count 2 has to match the entries of the events table above.
  HIObjectRegisterSubclass(kChooserListClass, CFSTR("com.apple.hiview"), 0, listEvent, 2, events, nullptr, &made);
  return made;
}

void AttachChooserList(ControlRef view, ChooserList* list) {
  // The property holds the pointer, not a copy, so the list must stay at its address for as long
  // as the view may draw.
  SetControlProperty(view, kListCreator, kListProperty, sizeof list, &list);
  redraw(view);
}

void ShowEntries(ControlRef view, ChooserList* list, std::vector<ChooserEntry> entries) {
  list->entries = std::move(entries);
  list->first = 0;
  list->selected = -1;
  // Letters typed for the previous entries must not join those typed for the new ones.
  list->typed.clear();
  redraw(view);
}

void SelectEntry(ControlRef view, ChooserList* list, long index) {
  long count = long(list->entries.size());
  // An index past the end selects the last entry; an empty list or a negative index selects none.
  list->selected = count == 0 || index < 0 ? -1 : std::min(index, count - 1);
  if (list->selected >= 0) {
    long rows = visibleRows(view);
    // Scrolls no further than needed: an entry above the rows becomes the top row, one below them
    // the bottom row. With 12 rows from 0, selecting 15 sets first to 15 - 12 + 1 = 4, which shows
    // 4 to 15.
    if (size_t(list->selected) < list->first) list->first = size_t(list->selected);
    else if (list->selected >= long(list->first) + rows) list->first = size_t(list->selected - rows + 1);
  }
  redraw(view);
}

void ScrollRows(ControlRef view, ChooserList* list, long rows) {
  long last = long(lastFirst(view, *list));
  // Added as signed numbers, so going up 12 rows from row 3 gives -9 and stops at 0.
  list->first = size_t(std::clamp(long(list->first) + rows, 0L, last));
  redraw(view);
}

long PageRows(ControlRef view) { return visibleRows(view); }

long EntryAtPoint(ControlRef view, const ChooserList& list, HIPoint local) {
  HIRect bounds = boundsOf(view);
  // Negative coordinates are turned away before the conversion to size_t below, which could not
  // represent them.
  if (local.x < 0 || local.y < 0 || local.x >= scrollBarOf(view, list).left || local.y >= bounds.size.height)
    return -1;
  size_t index = list.first + size_t(local.y / kRowHeight);
  return index < list.entries.size() ? long(index) : -1;
}

ScrollBarPart ScrollBarPartAt(ControlRef view, const ChooserList& list, HIPoint local) {
  HIRect bounds = boundsOf(view);
  // With the thumb from 75.4 to 174.6, a y of 50 pages up, 100 takes the thumb and 200 pages down.
  ScrollBar bar = scrollBarOf(view, list);
  if (local.x < bar.left || local.x >= bounds.size.width || local.y < 0 || local.y >= bounds.size.height)
    return ScrollBarPart::none;
  if (local.y < bar.thumbTop) return ScrollBarPart::pageUp;
  return local.y < bar.thumbTop + bar.thumbLength ? ScrollBarPart::thumb : ScrollBarPart::pageDown;
}

CGFloat ThumbTop(ControlRef view, const ChooserList& list) { return scrollBarOf(view, list).thumbTop; }

void ScrollThumbTo(ControlRef view, ChooserList* list, CGFloat top) {
  ScrollBar bar = scrollBarOf(view, *list);
  CGFloat travel = bar.height - bar.thumbLength;
  size_t last = lastFirst(view, *list);
  // A thumb that fills its track has no travel to divide by, and a top that is not finite would
  // reach lround without a usable result.
  if (travel <= 0 || last == 0 || !std::isfinite(top)) return;
  CGFloat share = std::clamp((top - bar.top) / travel, CGFloat(0), CGFloat(1));
  // Reverses scrollBarOf: with a travel of 148.8, a top of 75.4 is a share of 0.5, which of 18 is
  // row 9.
  list->first = std::min(last, size_t(std::lround(share * CGFloat(last))));
  redraw(view);
}

bool ChooserEntryBefore(const ChooserEntry& a, const ChooserEntry& b) {
  if (a.folder != b.folder) return a.folder;
  std::string foldedA = folded(a.name), foldedB = folded(b.name);
  // The byte comparison gives names differing only in case a fixed order: "Readme" comes before
  // "readme". Identical entries answer false both ways, as sorting requires.
  return foldedA != foldedB ? foldedA < foldedB : a.name < b.name;
}

long TypeAhead(ChooserList* list, const std::string& text, EventTime now) {
  // The pause runs from the latest text, not the first: "r" and then "e" 0.4 s later search for
  // "re", while "e" after 1.5 s starts afresh.
  if (list->typedAt < 0 || now - list->typedAt > kTypeAheadPause) list->typed.clear();
  list->typed += folded(text);
  list->typedAt = now;
  // The first match in list order wins, and a name shorter than the typed text cannot match. The
  // selection is left alone: the caller passes the index to SelectEntry, where -1 would clear it.
  for (size_t i = 0; i < list->entries.size(); ++i)
    if (folded(list->entries[i].name).compare(0, list->typed.size(), list->typed) == 0) return long(i);
  return -1;
}
