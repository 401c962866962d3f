// The kesmara program started as a process of its own, for tests that
// watch it, kill it or run two at once: its environment is the test's
// with the given NAME=VALUE settings in place of those of the same names,
// its output goes to a file. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The test's ASAN_OPTIONS with more options after them (colon-separated),
// for a program run that needs other sanitizer settings.
std::string AsanOptionsWith(const std::string& more);

// Starts the program with the arguments; its pid, or -1.
pid_t StartKesmara(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                   const std::string& outputFile);

// Starts the launcher (found on PATH), given the launcher's own arguments,
// the program's path and the arguments, as StartKesmara does; the
// launcher's pid, or -1.
pid_t StartKesmaraThrough(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& settings, const std::string& outputFile);

// The program's wait status once it ended, or -1 when it had not after
// mostSeconds (it is then killed).
int WaitForKesmara(pid_t pid, int mostSeconds);

// Kills the program and reaps it.
void KillKesmara(pid_t pid);

// A field of the process's status in /proc ("SigCgt", "Threads") as the
// file gives it; empty when the process or the field is not there.
std::string ProcessStatusField(pid_t pid, const std::string& name);

// Polls condition every 10 ms until it holds (true) or mostSeconds passed.
bool WaitUntil(const std::function<bool()>& condition, int mostSeconds);

// True while the process writes a new file in folder: it holds a
// descriptor there on an unnamed file (" (deleted)") or on a temporary of
// the program's (".Kesmara-", ".download-", "being saved").
bool WritesNewFileIn(pid_t pid, const std::string& folder);
