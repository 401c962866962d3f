// Inside the toolkit: the record behind a view (ControlRef) and the
// operations the toolkit's components share on views. Not for code outside
// platform/toolbox.
//
// Views form a tree per window under the root view. A view's frame is in its
// parent's coordinates, its bounds in its own (origin 0, 0). Standard views
// keep their state here; a view of a registered class also holds the
// class and the instance data its construct event answered.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/ToolboxObjects.h"

enum class ViewKind {
  root,
  userPane,
  pushButton,
  bevelButton,
  checkBox,
  radioButton,
  radioGroup,
  slider,
  editText,
  staticText,
  popupButton,
  groupBox,
  iconControl,
  progressBar,
  custom,  // a view of a registered class, or a plain base view
};

struct OpaqueControlRef {
  OpaqueEventTargetRef target;
  ViewKind kind;
  WindowRef window;
  ControlRef parent;
  std::vector<ControlRef> children;
  ControlID id;
  UInt32 command;
  HIRect frame;  // in the parent's coordinates
  SInt32 value, minimum, maximum;
  std::string title;  // UTF-8
  std::string text;   // edit and static texts: Mac Roman
  std::vector<std::string> menuItems;  // pop-up buttons, UTF-8
  ControlButtonContentInfo content;
  SInt16 iconID;
  std::map<std::pair<OSType, OSType>, std::vector<uint8_t>> properties;
  ControlActionUPP action;
  ControlPartCode hilite;
  bool active, enabled, visible, needsDisplay, dragTracking;
  bool selectAllText;  // an edit text focused by Tab: typing replaces its text
  bool password;       // an edit text that shows its text as bullets
  UInt8 bindings;      // the parent's sides the view keeps its distance to (kViewBind...)
  bool centredText;    // a static text centred in its frame
  HIObjectClassRef objectClass;  // null for standard and plain base views
  void* instanceData;
  UInt32 features;
  std::string className;  // what the nib asked for, also when not registered
};

// Sides of its parent a view is bound to: when the parent's size changes the
// view keeps its distance to each bound side, so a view bound to both sides
// of a pair grows with the parent, one bound to the right or bottom side
// alone moves with it, and one bound to neither stays. New views are bound
// to the left and top.
constexpr UInt8 kViewBindLeft = 1, kViewBindTop = 2, kViewBindRight = 4, kViewBindBottom = 8;

ControlRef NewView(ViewKind kind, WindowRef window, ControlRef parent, const HIRect& frame);
// Moves and sizes the subviews of a view whose size changed from previous,
// by their bindings, and theirs in turn.
void LayOutSubviews(ControlRef view, HISize previous);
// Sends the destruct events and frees the view and its subviews.
void DestroyViewTree(ControlRef view);
bool ViewIsLive(ControlRef view);
int LiveViewCount();

// The view's top-left corner in its window's content coordinates.
HIPoint ViewOriginInWindow(ControlRef view);
// Whether the view and every view around it are visible.
bool ViewShown(ControlRef view);
// Calls visit for the view and every view below it, parents first.
void ForEachView(ControlRef view, const std::function<void(ControlRef)>& visit);

// Releases what a button shows (its IconRef reference).
void ReleaseViewContent(ControlRef view);
// Sends a control event with part and modifiers to the view; answers the
// status and the part the handlers left in 'cprt'.
OSStatus SendControlEvent(ControlRef view, EventKind kind, ControlPartCode* part, UInt32 modifiers);
// Sends the view's command (when it has one) as a process-command event.
OSStatus SendViewCommand(ControlRef view, UInt32 modifiers);
// Answers the part of the view under a point in the view's coordinates.
ControlPartCode ViewHitTest(ControlRef view, HIPoint point);
// Where row `row` of an open pop-up menu lies, in window coordinates.
HIRect PopupMenuRowInWindow(ControlRef view, int row);
// Standard handling of the view's kind for a control event; eventNotHandledErr
// when the kind does nothing with it.
OSStatus StandardViewEvent(EventHandlerCallRef, EventRef event, void* view);
