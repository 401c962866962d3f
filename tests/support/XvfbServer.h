// A private X display for tests of the screen back end: Xvfb started on a
// free display number, waited for until it accepts clients, and stopped (and
// reaped) when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbServer {
 public:
  // Whether the programs the tests need (Xvfb, xdotool) are on PATH; else
  // names the missing one.
  static bool ToolsPresent(std::string* missing);

  // A screen of that size and depth ("WxHxD").
  explicit XvfbServer(const char* screen = "1280x1024x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N" once the server accepts connections; empty when none could start.
  const std::string& display() const { return display_; }
  // Sends the server a signal (SIGSTOP, SIGKILL), as a display that stops
  // answering or dies; false when no server runs.
  bool signal(int number);

 private:
  // Starts the server on display N; display() stays empty when N is taken
  // or the server fails.
  void start(int number, const char* screen);

  pid_t pid_ = -1;
  std::string display_;
};

// Whether a visible window whose title matches the pattern (an extended
// regular expression) shows on the display within that many seconds. The
// search is made again until then: one search alone fails with an X error
// when a window it looks at goes meanwhile.
bool WindowShowsWithin(const std::string& display, const std::string& titlePattern, int seconds);
