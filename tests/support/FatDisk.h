// A small FAT file system of its own, in an image file mounted through FUSE
// (fusefat) for one test, so that writers meet what such a volume lacks:
// no unnamed files (O_TMPFILE), no permission bits (chmod fails with
// ENOSYS), no rename that refuses a taken name (EINVAL) and no hard links
// (EPERM). Making and mounting it needs mkfs.fat, fusefat and /dev/fuse
// (root); without them mounted() is false and reason() says why.
#pragma once

#include <string>
#include <vector>

#include "platform/files/FileTypes.h"

class FatDisk {
 public:
  // Makes the image and mounts it on a new folder under parent.
  explicit FatDisk(const std::string& parent);
  ~FatDisk();
  FatDisk(const FatDisk&) = delete;
  FatDisk& operator=(const FatDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }
  FSRef ref() const;
  // The names on the disk's top folder, hidden ones and sidecars included, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string image_;
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

// Under CI=true every test must run: a test that cannot have its disk fails.
bool SkipsAreFailures();

// Ends the test when the disk is not mounted: a skip that says why, or a
// failure where skips are failures.
#define REQUIRE_FAT_DISK(disk)                                                 \
  do {                                                                         \
    if (!(disk).mounted()) {                                                   \
      if (SkipsAreFailures()) FAIL() << "no FAT disk: " << (disk).reason();    \
      GTEST_SKIP() << "no FAT disk: " << (disk).reason();                      \
    }                                                                          \
  } while (false)
