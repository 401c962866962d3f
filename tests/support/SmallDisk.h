// A small file system of its own (tmpfs) mounted for one test, so that
// writers meet a really full disk: ENOSPC from the kernel, after part of
// the data went in. Mounting needs root (or CAP_SYS_ADMIN); without it
// mounted() is false and reason() says why, for the test to skip.
#pragma once

#include <string>
#include <vector>

#include "platform/files/FileTypes.h"

class SmallDisk {
 public:
  // Mounts kilobytes KiB of tmpfs on a new folder under parent.
  SmallDisk(const std::string& parent, int kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }
  FSRef ref() const;
  // Every entry on the disk, hidden ones and sidecars included, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};
