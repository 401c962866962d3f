// The file chooser's list of a folder's items: one row per item with a
// folder or document icon and its name, the selected row highlighted, a
// focus ring while the list takes the keys, and a scroll bar along its
// right side whose thumb shows which part of the list the rows show (its
// length the share shown). It scrolls by rows, by pages and by the thumb
// dragged, and keeps the selection in view. Entries sort folders first,
// then by name with letter case aside. Type-ahead selects the first item
// whose name begins with what was typed within the last second (letter case
// aside). The list only shows and selects: what opening an item means is
// the chooser's (FileChooser.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/cf/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"

struct ChooserEntry {
  std::string name;
  bool folder;
};

struct ChooserList {
  std::vector<ChooserEntry> entries;
  size_t first = 0;   // the entry the top row shows
  long selected = -1; // -1: none
  bool focused = false;
  std::string typed;  // type-ahead so far
  EventTime typedAt = -1;
};

// The list's view class, registered while a chooser window is up; the
// view shows the list attached to it.
extern const CFStringRef kChooserListClass;
HIObjectClassRef RegisterChooserListClass();
void AttachChooserList(ControlRef view, ChooserList* list);

// The order of the entries: folders first, then by name, letter case aside
// (names equal but for case by their bytes).
bool ChooserEntryBefore(const ChooserEntry& a, const ChooserEntry& b);

// Shows new entries from the top, nothing selected.
void ShowEntries(ControlRef view, ChooserList* list, std::vector<ChooserEntry> entries);
// Selects an entry (-1: none), scrolling it into view.
void SelectEntry(ControlRef view, ChooserList* list, long index);
// Moves the rows shown by a number of rows (positive: toward the end).
void ScrollRows(ControlRef view, ChooserList* list, long rows);
// The rows a page holds: as many as the view shows.
long PageRows(ControlRef view);
// The entry under a point of the view's own coordinates, or -1 (also on
// the scroll bar).
long EntryAtPoint(ControlRef view, const ChooserList& list, HIPoint local);

// What a point of the view's own coordinates falls on in the scroll bar.
enum class ScrollBarPart { none, pageUp, thumb, pageDown };
ScrollBarPart ScrollBarPartAt(ControlRef view, const ChooserList& list, HIPoint local);
// The thumb's top, in the view's own coordinates.
CGFloat ThumbTop(ControlRef view, const ChooserList& list);
// Scrolls so that the thumb's top lies as near a point as it can.
void ScrollThumbTo(ControlRef view, ChooserList* list, CGFloat top);
// Adds typed text to the type-ahead and answers the entry it selects, or -1.
long TypeAhead(ChooserList* list, const std::string& text, EventTime now);
