// Drops root's power to write anywhere for the lifetime of the guard, so
// tests of refused writes also run when the test runs as root (as CI does).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

class WithoutRoot {
 public:
  static constexpr uid_t kNobody = 65534;
  WithoutRoot() : wasRoot_(geteuid() == 0), dropped_(!wasRoot_ || seteuid(kNobody) == 0) {}
  ~WithoutRoot() {
    if (wasRoot_ && dropped_ && seteuid(0) != 0) ADD_FAILURE() << "cannot return to root: " << std::strerror(errno);
  }
  WithoutRoot(const WithoutRoot&) = delete;
  WithoutRoot& operator=(const WithoutRoot&) = delete;
  // False when running as root and the drop to an ordinary user failed.
  bool ok() const { return dropped_; }

 private:
  bool wasRoot_, dropped_;
};
