#include "tests/support/SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

SmallDisk::SmallDisk(const std::string& parent, int kilobytes) : TestMount(parent + "/small-disk") {
  if (!folderMade()) return;
  std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
  bool mounted = ::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  setMounted(mounted, "cannot mount a small tmpfs (needs root): " + std::string(std::strerror(errno)));
}
