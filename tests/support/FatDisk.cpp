#include "tests/support/FatDisk.h"

#include <sys/statfs.h>

#include <cstdlib>
#include <cstring>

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

FatDisk::FatDisk(const std::string& parent) : TestMount(parent + "/fat") {
  if (!folderMade()) return;
  std::string image = parent + "/fat.img";
  std::string make = "truncate -s " + std::to_string(kImageMegabytes) + "M " + ShellQuote(image) + " && mkfs.fat " +
                     ShellQuote(image) + " >/dev/null 2>&1";
  if (!RunCommand(make)) {
    setMounted(false, "mkfs.fat cannot make a FAT image (tools/install-deps --tests installs dosfstools)");
    return;
  }
  // fusefat returns once the volume is mounted, leaving its server in the
  // background (its output goes to a file: a pipe would stay open with it);
  // rw+ lets it write.
  std::string log = parent + "/fusefat.txt";
  bool ran = RunCommand("fusefat -o rw+ " + ShellQuote(image) + " " + ShellQuote(path()) + " >" + ShellQuote(log) +
                        " 2>&1")
                 .has_value();
  setMounted(ran && isFuseMount(path()),
             "fusefat cannot mount a FAT image (tools/install-deps --tests installs fusefat; it needs /dev/fuse): " +
                 FileText(log));
}
