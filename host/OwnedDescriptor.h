// A file descriptor the holder owns: closed when the holder goes (a
// negative one, from a failed open, is left alone). Neither copied nor
// moved, so that it is closed exactly once.
#pragma once

#include <unistd.h>

class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
