// What becomes of the program when the X display dies, or stops answering
// while the run is asked to end: the run ends as Cancel ends it, whatever
// the display does.
//
// Xlib ends the process (exit) at the first I/O error on a connection (the
// server killed, the link cut); exit handlers would then tear down the
// windows on the dead connection, and Xlib's exit would run again inside
// exit. Once a connection is watched, an I/O error on any connection of
// the process instead marks the display lost, says so once on standard
// error, and asks the toolkit to quit (Toolbox.h): the dialog ends as its
// Cancel ends it, and the run as a cancelled one, writing what that
// writes. Xlib's calls on a lost connection return at once; the back end
// makes none once X11DisplayLost() and leaves the connections to the end
// of the process (no X teardown on a lost connection).
//
// A quit asked for by a signal (SIGTERM, SIGHUP, Ctrl-C: X11QuitSignalled)
// ends the run even when the server stops answering (stopped, hung): a
// thread of the watch gives the main thread kX11QuitBound to come out of
// its wait on the display (a wait marked by an X11DisplayCall); one still
// inside that wait then has the watched connections cut, which Xlib takes
// as the display lost (above). A quit asked for otherwise waits for the
// display as before. Before any connection is made, a server that accepts
// connections and never answers their set-up is found out on a thread of
// its own (X11DisplayAnswersBeforeQuit), where any quit ends the wait.
#pragma once

#include <chrono>

typedef struct _XDisplay Display;

// How long the main thread may go on waiting on the display after a quit
// signal.
constexpr auto kX11QuitBound = std::chrono::seconds(2);

// Watches the connection until UnwatchX11Connection (before it is closed);
// false when Xlib cannot be loaded. The lost mark of an earlier display
// goes when the first connection of a new one is watched.
bool WatchX11Connection(Display* display);
void UnwatchX11Connection(Display* display);

// Whether the display $DISPLAY names answers the set-up of a connection
// before a quit is asked for (Toolbox.h), asked on a thread of its own:
// Xlib waits for that answer without a bound. True when it answers, also
// with a refusal, or when it cannot be asked (no Xlib, no thread); false
// once a quit came first, the thread then left to its wait for the rest of
// the process. Called before the first connection a program opens.
bool X11DisplayAnswersBeforeQuit();

// Whether a watched display was lost (or cut for not answering).
bool X11DisplayLost();

// A quit signal arrived; safe in a signal handler.
void X11QuitSignalled();

// Marks the main thread as inside a call that may wait on the display, for
// the object's life. Marks nest.
class X11DisplayCall {
 public:
  X11DisplayCall();
  ~X11DisplayCall();
  X11DisplayCall(const X11DisplayCall&) = delete;
  X11DisplayCall& operator=(const X11DisplayCall&) = delete;
};

// Marks work inside a display call that does not wait on the display (the
// files of a drag made while its target waits for them), for the object's
// life: the main thread is not taken as waiting there meanwhile, and the
// enclosing call's wait counts from the work's end.
class X11DisplayCallPause {
 public:
  X11DisplayCallPause();
  ~X11DisplayCallPause();
  X11DisplayCallPause(const X11DisplayCallPause&) = delete;
  X11DisplayCallPause& operator=(const X11DisplayCallPause&) = delete;

 private:
  int pausedDepth_;
};
