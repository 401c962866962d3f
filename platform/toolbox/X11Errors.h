// What becomes of the X errors of every connection of this process to the
// display (the windows' connection, which SDL2 opens, and the drag
// source's): none ends the program.
//
// Xlib's own handler ends the process at the first error, and any client
// can cause one: a message naming a window that has gone away, or an atom
// that never existed, which the program then asks about. Once a connection
// is open, KeepX11ErrorsFromEndingTheProgram() makes the handler the
// process's (Xlib has one handler for all connections); an error is noted
// on standard error in one line, at most one line a second (the count of
// those passed over meanwhile goes with the next), and the program goes on.
// An X11ErrorTrap records, instead of noting, the errors of the requests a
// piece of code makes on one connection while the trap lives, so the code
// can tell that a request of its own failed (on a lost display,
// X11ConnectionWatch.h, it waits for no answers). Traps nest; the innermost one
// that covers the request takes its error. Everything runs on the thread
// that uses the connections.
#pragma once

// Xlib's name of a connection, without Xlib's header and its macros.
typedef struct _XDisplay Display;

// Installs the handler (again, when a library put back Xlib's own); false
// when Xlib cannot be loaded.
bool KeepX11ErrorsFromEndingTheProgram();

class X11ErrorTrap {
 public:
  // Traps the errors of the requests made on the connection from now on.
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Whether a request made since the trap was set (or since the last
  // clear) failed; waits for the server's answers to the requests so far.
  bool caught();
  // The error code of the last error caught (BadWindow, BadAtom, ...), 0 for none.
  int lastError() const { return lastError_; }
  void clear();

 private:
  friend struct X11ErrorTraps;
  Display* display_;
  unsigned long firstSerial_;
  int caught_ = 0, lastError_ = 0;
  X11ErrorTrap* outer_;
};
