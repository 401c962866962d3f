// Reading a whole input file named on the command line, bounded by what its
// format can hold and by what memory can hold (host/InputMemory.h), and
// ended by Ctrl-C, SIGTERM or SIGHUP.
//
// The path may name a plain file, a pipe (process substitution, `<(...)`),
// a FIFO, a terminal or a device: the open never waits, and every wait for
// bytes is a bounded poll that also watches the interrupt flag
// (host/Interrupt.h), so a writer that never comes or never ends cannot
// hold the program. The bound is asked of the format after every piece with
// the bytes read so far, so a header can tighten it; more bytes than the
// bound, or a head that is not the format's, refuse the file at once and
// nothing more is read; a plain file larger than memory can hold is
// refused before its first byte. Nothing is printed; messages name the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class InputFault {
  kNone,
  kUnreadable,   // the file could not be opened or read
  kRefused,      // more bytes than the format or memory can hold, or not the format
  kInterrupted,  // Ctrl-C, SIGTERM or SIGHUP came while the file was read
};

// The most bytes a file of the format may hold, given its first bytes (all
// that was read so far); 0 when those bytes cannot begin such a file.
using InputBound = std::function<size_t(std::string_view head)>;

// Reads the whole file at path into *bytes, or answers the fault with a
// message naming the file and `kind` ("settings file", ...).
InputFault ReadBoundedInput(const std::string& path, const char* kind, const InputBound& bound, std::string* bytes,
                            std::string* error);

// A bound that does not depend on the head.
InputBound FixedInputBound(size_t most);
