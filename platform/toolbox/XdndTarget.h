// The desktop's drag-and-drop protocol (XDND, version 5) for files dragged
// from other programs onto the toolkit's windows on an X display.
//
// The windows are marked XdndAware. Their connection to the display is
// SDL's, which would answer the protocol itself and read the dropped list
// with its own parser; so the protocol's messages (and a SelectionNotify
// naming no target, which SDL would take for its own drop) are taken out of
// that connection as they arrive, before SDL sees them, and handled here
// over a connection of our own. The dropped list is asked for at the first
// move over a window, read as text/uri-list (at most 1 MiB; the local files
// it names, PathsOfUriList), and every move and the drop become toolkit
// input (the drag enters, moves, leaves, drops); the toolkit's answer to
// each goes back to the source as XdndStatus or XdndFinished. A move the
// toolkit does not answer is refused.
//
// Every byte of another program's messages is hostile: an X error that a
// request on its behalf causes (a window that is gone, an atom that does not
// exist) is caught around that request, reported, and the drag dropped;
// the program goes on. Every wait for the source is bounded.
#pragma once

#include <memory>

#include "platform/toolbox/InputBackend.h"

struct _XDisplay;

class XdndTarget {
 public:
  // Takes the protocol out of the windows' connection (SDL's); null when no
  // connection of our own can be opened.
  static std::unique_ptr<XdndTarget> Start(_XDisplay* windows);
  ~XdndTarget();
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;

  // Marks a window of the windows' connection as a drop target.
  void acceptDropsOn(unsigned long window);
  // The next step of a drag from another program as toolkit input (kinds
  // dragEntered, dragMoved, dragLeft, dragDropped); false when there is none
  // now.
  bool next(RawInput* input);
  // The toolkit's answer to the step last taken: whether the place under
  // the mouse takes the drop.
  void answer(bool takes);

  struct State;

 private:
  explicit XdndTarget(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
