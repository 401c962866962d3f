#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/FileManager.h"

SmallDisk::SmallDisk(const std::string& parent, int kilobytes) : path_(parent + "/small-disk") {
  if (::mkdir(path_.c_str(), 0777) != 0) {
    reason_ = "cannot make " + path_ + ": " + std::strerror(errno);
    return;
  }
  std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_) reason_ = "cannot mount a small tmpfs (needs root): " + std::string(std::strerror(errno));
}

SmallDisk::~SmallDisk() {
  if (mounted_ && ::umount2(path_.c_str(), MNT_DETACH) != 0)
    ADD_FAILURE() << "cannot unmount " << path_ << ": " << std::strerror(errno);
  ::rmdir(path_.c_str());
}

FSRef SmallDisk::ref() const {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(path_.c_str(), &ref, nullptr), noErr) << path_;
  return ref;
}

std::vector<std::string> SmallDisk::entries() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
    names.push_back(std::filesystem::relative(entry.path(), path_).string());
  std::sort(names.begin(), names.end());
  return names;
}
