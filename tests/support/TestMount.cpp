#include "tests/support/TestMount.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/FileManager.h"

TestMount::TestMount(std::string path) : path_(std::move(path)) {
  folderMade_ = ::mkdir(path_.c_str(), 0777) == 0;
  if (!folderMade_) reason_ = "cannot make " + path_ + ": " + std::strerror(errno);
}

TestMount::~TestMount() {
  if (mounted_ && ::umount2(path_.c_str(), MNT_DETACH) != 0)
    ADD_FAILURE() << "cannot unmount " << path_ << ": " << std::strerror(errno);
  if (folderMade_) ::rmdir(path_.c_str());
}

void TestMount::setMounted(bool mounted, const std::string& whyNot) {
  mounted_ = mounted;
  if (!mounted) reason_ = whyNot;
}

FSRef TestMount::ref() const {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(path_.c_str(), &ref, nullptr), noErr) << path_;
  return ref;
}

std::vector<std::string> TestMount::entries() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
    names.push_back(std::filesystem::relative(entry.path(), path_).string());
  std::sort(names.begin(), names.end());
  return names;
}
