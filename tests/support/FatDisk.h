// A small FAT file system of its own, in an image file mounted through FUSE
// (fusefat) for one test, so that writers meet what such a volume lacks:
// no unnamed files (O_TMPFILE), no permission bits (chmod fails with
// ENOSYS), no rename that refuses a taken name (EINVAL), no hard links
// (EPERM) and no setting of a file's length (EPERM). Making and mounting it
// needs mkfs.fat, fusefat and /dev/fuse (root); without them mounted() is
// false and reason() says why.
#pragma once

#include <string>

#include "tests/support/TestMount.h"

class FatDisk : public TestMount {
 public:
  // Makes the image and mounts it on a new folder under parent.
  explicit FatDisk(const std::string& parent);
};

// Under CI=true every test must run: a test that cannot have its disk fails.
bool SkipsAreFailures();

// Ends the test when the disk is not mounted: a skip that says why, or a
// failure where skips are failures.
#define REQUIRE_FAT_DISK(disk)                                              \
  do {                                                                      \
    if (!(disk).mounted()) {                                                \
      if (SkipsAreFailures()) FAIL() << "no FAT disk: " << (disk).reason(); \
      GTEST_SKIP() << "no FAT disk: " << (disk).reason();                   \
    }                                                                       \
  } while (false)
