/*
 * Builds one bash script from fixed helper functions and the caller's setup, command and actions,
 * writes it into the test's folder and runs it under dbus-run-session. The program's exit status
 * becomes the script's, and from there the test's result. The other functions serve such a run:
 * they find points to click, name a missing tool and write a configuration for the bus.
 */
#include "tests/support/BusSession.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/DesktopSession.h"
#include "tests/support/Python.h"

WindowSpot MainWindowItemCentre(int item) {
  auto centres = MainWindowItemCentres({item});
  auto found = centres.find(item);
  // An item without a centre gives 0 0, the window's top left corner, and no error.
  return found == centres.end() ? WindowSpot{} : WindowSpot{found->second.x, found->second.y};
}

std::string DesktopSessionToolsMissing() {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) return missing;
  for (const char* program : {"dbus-run-session", "import"})
    if (!RunCommand(std::string("command -v ") + program + " >/dev/null")) return program;
  return "";
}

bool WriteBusConfig(const std::string& path, const std::string& serviceFolder) {
  std::ofstream config(path);
  config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:tmpdir=/tmp</listen>\n"
            "  <auth>EXTERNAL</auth>\n";
  if (!serviceFolder.empty()) config << "  <servicedir>" << serviceFolder << "</servicedir>\n";
  config << "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n";
  // Flushing here makes a path that cannot be opened or a failed write show in the result.
  return bool(config.flush());
}

::testing::AssertionResult RunBusSession(const XvfbServer& server, const std::string& dir,
                                             const std::string& setup, const std::string& command,
                                             const std::string& actions, const std::string& busConfig) {
  // Setup and actions are pasted in as they are, so each must end with a newline or its last line
  // runs into the text that follows. The helpers read $wid when called, and it is set only after
  // the command has started, so setup lines cannot rely on it. The 60 second limit starts once the
  // actions are done.
  std::string script =
      "export DISPLAY=" + server.display() + "\n" + "dir=" + ShellQuote(dir) + "\n" +
      SessionWindowFunctions() +
      "wait_for() { for i in $(seq 300); do [ -e \"$1\" ] && return 0; sleep 0.1; done; give_up \"no $1\"; }\n"
      "wait_starts() {\n"
      "  for i in $(seq 300); do [ \"$(head -c ${#2} \"$1\" 2>/dev/null)\" = \"$2\" ] && return 0; sleep 0.1; done\n"
      "  give_up \"$1 does not begin with $2\"\n"
      "}\n"
      "wait_window() {\n"
      "  local until=$(( $(date +%s) + 120 ))\n"
      "  while [ \"$(date +%s)\" -lt $until ]; do\n"
      "    other=$(xdotool search --onlyvisible --name \"$1\" 2>/dev/null | grep -vx \"$wid\" | head -n 1)\n"
      "    [ -n \"$other\" ] && return 0; sleep 0.1\n"
      "  done\n"
      "  give_up \"no window $1 in 120 s\"\n"
      "}\n"
      "wait_alone() {\n"
      "  for i in $(seq 300); do\n"
      "    [ -z \"$(xdotool search --onlyvisible --name . | grep -vx \"$wid\")\" ] && return 0; sleep 0.1\n"
      "  done\n"
      "  give_up 'another window stays up'\n"
      "}\n"
      "at() { xdotool mousemove --window $wid \"$1\" \"$2\"; }\n"
      "shot() { import -window \"$1\" \"png:$2\"; }\n" +
      setup +
      // The display libraries keep a few blocks for the life of a process,
      // which a sanitizer build's leak check at the program's end would count.
      "ASAN_OPTIONS=detect_leaks=0 KESMARA_PREFS_DIR=" + ShellQuote(dir + "/prefs") + " " +
      command + " & pid=$!\n" +
      "wid=$(window_named '^Kesmara$') || exit 90\n" +
      actions +
      "( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 & watchdog=$!\n"
      "wait $pid; status=$?\n"
      "kill $watchdog 2>/dev/null\n"
      "exit $status\n";
  // The temporary stream closes at the end of this statement, so bash finds the whole script on
  // disk.
  std::ofstream(dir + "/session.sh") << script;
  std::string log = dir + "/session.log";
  std::string config = busConfig.empty() ? "" : "--config-file=" + ShellQuote(busConfig) + " ";
  // Success means exit status 0 from the whole chain: a helper that gives up, a missing main
  // window (90) or a program killed by the watchdog (137) all end in the failure below.
  if (RunCommand("dbus-run-session " + config + "-- bash " + ShellQuote(dir + "/session.sh") + " >" + ShellQuote(log) + " 2>&1"))
    return ::testing::AssertionSuccess();
  std::ifstream said(log);
  std::string output((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  return ::testing::AssertionFailure() << "the session failed:\n" << script << "\nIt said:\n" << output;
}
