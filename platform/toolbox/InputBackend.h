// Where the toolkit's input comes from and where its windows are shown.
//
// Two back ends stand behind one event queue: the headless one reads a
// script of user actions and keeps a virtual clock (HeadlessBackend.h), the
// screen one shows every visible window in a real window of the desktop and
// reads the real mouse, keyboard and clock (SdlBackend.h). Input is raw:
// presses, releases and moves of the mouse in global coordinates, keys
// without a printed character, typed text, turns of the mouse wheel, files
// dropped from the desktop or dragged over the windows by another program
// (which waits for the toolkit's answer: does the place take them?), and
// the desktop's resizing of a window.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

struct RawInput {
  enum class Kind {
    mouseDown, mouseUp, mouseMove, key, text, closeWindow, colorChosen, colorCancelled, fileChosen, fileCancelled,
    fileDropped, windowResized, scroll, dragEntered, dragMoved, dragLeft, dragDropped
  } kind = Kind::mouseDown;
  HIPoint where{};        // global; mouse events, file drops and drags
  UInt32 modifiers = 0;   // 'kmod' bits
  UInt16 key = 0;         // key events: Return, Escape, Tab, Backspace, arrows...
  std::string text;       // text events, UTF-8; fileChosen: the chosen path; fileDropped: the dropped file's path
  WindowRef window = nullptr; // closeWindow, windowResized
  RGBColor color{}; // colorChosen: a script's answer to the colour picker
  HISize size{};    // windowResized: the window's new content size
  int lines = 0;    // scroll: the mouse wheel's turn, in lines (positive: toward the top)
  std::vector<std::string> files{};  // dragEntered: the dragged files (absolute paths)
};

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // The clock of this back end, in seconds.
  virtual EventTime now() = 0;
  // Waits for input until the deadline on this back end's clock (forever
  // when negative). False when the deadline came first, or when the input
  // has ended (ended() then answers true).
  virtual bool wait(EventTime deadline, RawInput* input) = 0;
  virtual bool ended() const = 0;
  // The next input while the program polls without waiting (StillDown):
  // the screen answers only what has arrived; a script answers its next
  // action, the time passing that the script says.
  virtual bool poll(RawInput* input) = 0;
  // Window changes the screen shows.
  virtual void windowShown(WindowRef) {}
  virtual void windowHidden(WindowRef) {}
  virtual void windowDrawn(WindowRef) {}
  // The window came to the front of the toolkit's windows.
  virtual void windowRaised(WindowRef) {}
  virtual void cursorChanged(ThemeCursor) {}
  // The toolkit's answer to the last dragEntered, dragMoved or dragDropped:
  // whether the place under the mouse takes (took) the drop.
  virtual void dragAnswered(bool) {}
  // The folder of the desktop's file manager under the mouse when a drag
  // ended outside every window (absolute); empty when there is none.
  virtual std::string folderUnderMouse() { return ""; }
  // Whether windows must be drawn as soon as they change (a screen shows
  // them); headless windows are drawn only when a picture is asked for.
  virtual bool drawsContinuously() const { return false; }
};
