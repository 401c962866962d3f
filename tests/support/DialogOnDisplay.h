// The kesmara program's dialog on a private display (XvfbServer.h), as the
// tests of quit signals and of displays that stop or die run it: its
// settings, the shell lines that wait for its window, and the memory-dot
// map a run other than this program's would have left, to tell whether the
// run wrote the map at its end as Cancel does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder;

// The settings of a run on the display, with the Preferences folder
// folder/prefs (made, holding the map MapWithDotTwoKept(99)) and the
// temporary items' folder folder/tmp (made, empty). The display libraries
// keep a few blocks for the life of the process, which the sanitizer
// build's leak check would count: it is off.
std::vector<std::string> DialogRunSettings(const std::string& display, const ScratchFolder& folder);

// Shell lines that wait until the dialog's main window shows on the display
// (60 s at most), its id then in $wid; exit 1 when it does not show. The
// search is made again until the window shows: one search alone fails with
// an X error when a window it looks at goes meanwhile.
std::string WaitForTheDialogLines(const std::string& display);

// Waits (20 s at most: a generous bound against a program that waits for
// ever) for the run of DialogRunSettings in folder to end, and checks that
// it ended as Cancel ends it: exit code 1, the map written
// (MapWithDotTwoKept(40)), no image folder/out.png, the private folder
// gone from folder/tmp, ended once (no second exit through the X library,
// no sanitizer report). What the run printed (it went to folder/messages.txt).
std::string ExpectTheRunEndsAsCancelWithTheMapWritten(pid_t pid, const ScratchFolder& folder);

// A memory-dot map as a run other than this program's would leave it: a
// version word the program never writes (99, it writes 40) and dot 2 kept.
// Written again by the program, the map says version 40 and keeps dot 2.
std::string MapWithDotTwoKept(int32_t version);
