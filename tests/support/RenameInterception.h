// A step of the test's own run at the moment the code under test calls
// rename(2) to a chosen path, after every check it made before: what
// another program does in the window between a check that a name is free
// and the rename that takes it, staged without timing.
//
// This test program's own rename() stands in for the C library's: it runs
// the armed step once, the first time a rename goes to the path, then
// renames as the library does. Renames by other paths, and all renames
// while nothing is armed, only rename. One step at a time, one thread.
#pragma once

#include <functional>
#include <string>

// Arms step for the next rename to path; a step armed before and not run
// is dropped.
void BeforeRenameTo(const std::string& path, std::function<void()> step);

// Whether the armed step ran (and was used up).
bool RenameStepRan();
