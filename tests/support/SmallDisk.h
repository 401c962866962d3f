// A small file system of its own (tmpfs) mounted for one test, so that
// writers meet a really full disk: ENOSPC from the kernel, after part of
// the data went in. Mounting needs root (or CAP_SYS_ADMIN); without it
// mounted() is false and reason() says why, for the test to skip.
#pragma once

#include <string>

#include "tests/support/TestMount.h"

class SmallDisk : public TestMount {
 public:
  // Mounts kilobytes KiB of tmpfs on a new folder under parent.
  SmallDisk(const std::string& parent, int kilobytes);
};
