// Inside the toolkit: the record behind a WindowRef and the window list.
// Not for code outside platform/toolbox.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ViewObjects.h"

struct GrafPort;
struct _cairo_surface;

struct OpaqueWindowPtr {
  OpaqueEventTargetRef target;
  std::string nibName;
  std::string title;  // UTF-8
  std::string resourcesFolder;  // the nib's bundle resources: icons by number
  WindowClass windowClass;
  WindowAttributes attributes;
  HIRect bounds;  // content, global coordinates
  HISize minSize, maxSize;  // SetWindowResizeLimits; 0 sides: no limit
  ControlRef root;
  bool visible, modified, disposed;
  ControlRef defaultButton, cancelButton, focus;
  WindowRef sheetParent;  // while shown as a sheet
  int modalState;         // Begin/EndAppModalStateForWindow nesting
  bool closedOnQuit;      // closed once after a quit request (EventLoop)
  WindowRef closeAfter;   // closed by the desktop while this modal window held it (EventLoop)
  EventLoopTimerRef resizeSettling;  // ends a resize by the desktop once it rests
  GrafPort* port;
  _cairo_surface* canvas;
  bool needsDraw;
  ControlRef openMenu;  // a pop-up button whose menu is open
  int menuHighlight;    // its highlighted row, -1 none
  bool dragHilite;      // a drag over the window would be taken by it (HiliteWindowFrameForDrag)
};

// A new window of a class and content size at a global position; hidden.
// The caller has made sure the drawing library is open (DrawingLibraryOpened).
WindowRef NewToolboxWindow(const std::string& nibName, WindowClass windowClass, const HIRect& bounds);
// Windows front to back, disposed ones excluded.
const std::vector<WindowRef>& WindowList();
int LiveWindowCount();
// The visible window at a global point, front first, or null.
WindowRef WindowAtGlobalPoint(HIPoint point);
// The desktop resized the window's content: its views follow their
// bindings, and the resize is over (kEventWindowResizeCompleted) once no
// further resize came for a moment.
void ResizeWindowFromDesktop(WindowRef window, HISize size);
// Marks the window for drawing (a view changed).
void InvalidateWindow(WindowRef window);
