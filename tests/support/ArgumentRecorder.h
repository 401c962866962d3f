// A program that stands in for another one in tests: each time it runs it
// appends every argument it was given to its log, one a line, then a line
// "--".
#pragma once

#include <string>

#include "tests/support/ScratchFolder.h"

// Writes "recorder.sh" into the folder and answers its path; the log is
// "recorder.sh.log" beside it.
std::string MakeArgumentRecorder(const ScratchFolder& folder);
