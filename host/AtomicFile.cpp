#include "host/AtomicFile.h"

#include <cstring>

#include "platform/files/AtomicFile.h"

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  int err = ReplaceFileAtomically(
      path, [bytes](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); }, nullptr);
  if (err == 0) return true;
  *error = "cannot write " + path + ": " + std::strerror(err);
  return false;
}
