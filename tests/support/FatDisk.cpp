#include "tests/support/FatDisk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/FileManager.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr int kImageMegabytes = 16;
constexpr long kFuseMagic = 0x65735546;  // statfs f_type of a FUSE mount

bool isFuseMount(const std::string& path) {
  struct statfs info;
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

}  // namespace

bool SkipsAreFailures() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

FatDisk::FatDisk(const std::string& parent) : image_(parent + "/fat.img"), path_(parent + "/fat") {
  if (::mkdir(path_.c_str(), 0755) != 0) {
    reason_ = "cannot make " + path_ + ": " + std::strerror(errno);
    return;
  }
  std::string make = "truncate -s " + std::to_string(kImageMegabytes) + "M " + ShellQuote(image_) +
                     " && mkfs.fat " + ShellQuote(image_) + " >/dev/null 2>&1";
  if (!RunCommand(make)) {
    reason_ = "mkfs.fat cannot make a FAT image (tools/install-deps --tests installs dosfstools)";
    return;
  }
  // fusefat returns once the volume is mounted, leaving its server in the
  // background (its output goes to a file: a pipe would stay open with it);
  // rw+ lets it write.
  std::string log = parent + "/fusefat.txt";
  auto mount = RunCommand("fusefat -o rw+ " + ShellQuote(image_) + " " + ShellQuote(path_) + " >" +
                          ShellQuote(log) + " 2>&1");
  mounted_ = mount.has_value() && isFuseMount(path_);
  if (!mounted_)
    reason_ = "fusefat cannot mount a FAT image (tools/install-deps --tests installs fusefat; it needs /dev/fuse): " +
              FileText(log);
}

FatDisk::~FatDisk() {
  if (mounted_ && ::umount2(path_.c_str(), MNT_DETACH) != 0)
    ADD_FAILURE() << "cannot unmount " << path_ << ": " << std::strerror(errno);
  ::rmdir(path_.c_str());
}

FSRef FatDisk::ref() const {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(path_.c_str(), &ref, nullptr), noErr) << path_;
  return ref;
}

std::vector<std::string> FatDisk::entries() const { return FolderEntries(path_); }
