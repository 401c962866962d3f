/*
 * Keeps one armed step in a function-local static, which the replacement rename() consults on
 * every call.
 */
#include "tests/support/RenameInterception.h"

#include <fcntl.h>
#include <stdio.h>

#include <utility>

namespace {

struct ArmedStep {
  std::string path;
  std::function<void()> step;
  bool ran = false;
};

ArmedStep& armed() {
  static ArmedStep step;
  return step;
}

}  // namespace

void BeforeRenameTo(const std::string& path, std::function<void()> step) {
  armed() = ArmedStep{path, std::move(step), false};
}

bool RenameStepRan() { return armed().ran; }

extern "C" int rename(const char* from, const char* to) noexcept {
  ArmedStep& step = armed();
  if (step.step && to && step.path == to) {
    // Emptied before it runs, so a rename to the same path from inside the step does not start it
    // again.
    std::function<void()> run = std::exchange(step.step, nullptr);
    step.ran = true;
    run();
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
