// A file system mounted for one test on a new folder, as SmallDisk and
// FatDisk mount theirs: the folder is made first, the derived class mounts
// on it, and the mount is undone (lazily) and the folder removed when the
// object goes. When making or mounting failed, mounted() is false and
// reason() says why, for the test to skip.
#pragma once

#include <string>
#include <vector>

#include "platform/files/FileTypes.h"

class TestMount {
 public:
  ~TestMount();
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }
  FSRef ref() const;
  // Every entry on the disk, hidden ones and sidecars included, sorted.
  std::vector<std::string> entries() const;

 protected:
  // Makes the folder path; a failure is the reason.
  explicit TestMount(std::string path);
  bool folderMade() const { return folderMade_; }
  // Records whether the mount on the folder was made, and why not.
  void setMounted(bool mounted, const std::string& whyNot);

 private:
  std::string path_;
  std::string reason_;
  bool folderMade_ = false;
  bool mounted_ = false;
};
