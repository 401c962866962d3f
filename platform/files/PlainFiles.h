// Opening a file that must be a plain file, without ever waiting on what
// the path names instead.
//
// The open does not block (a FIFO with no writer, a device, a terminal are
// refused, never waited on) and keeps the descriptor only when it names a
// plain file; blocking transfers come back once it does. The caller's flags
// add to it (O_NOFOLLOW, for instance); the descriptor closes on exec.
#pragma once

#include <sys/stat.h>

// What OpenPlainFile answers for anything but a plain file.
constexpr int kNotAPlainFile = -1;

// 0 with fd open (and info, when given, its status); else fd -1 and the
// open's errno value, or kNotAPlainFile (a FIFO or device the open refused
// counts so too).
int OpenPlainFile(const char* path, int flags, int* fd, struct stat* info = nullptr);
