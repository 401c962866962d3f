// The drop target's connection at rest: with no drag under way and nothing
// come from the server, taking the next step makes no request, so the
// dialog's polling loop puts no round trip on the display (the process's
// write calls, as the kernel counts them, are the oracle).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/toolbox/X11Library.h"
#include "platform/toolbox/XdndTarget.h"
#include "tests/support/XvfbServer.h"

namespace {

// The write calls the process has made, from /proc/self/io.
long writeCallsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

TEST(XdndTarget, WithNothingToReadTheNextStepMakesNoRequest) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) GTEST_SKIP() << missing << " is not installed (tools/install-deps installs it)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "no Xvfb could start";
  const X11Library* x = X11Entries();
  ASSERT_NE(x, nullptr);
  Display* windows = x->OpenDisplay(server.display().c_str());
  ASSERT_NE(windows, nullptr);
  {
    auto target = XdndTarget::Start(windows);
    ASSERT_NE(target, nullptr);
    RawInput input;
    EXPECT_FALSE(target->next(&input)) << "no drag";  // reads what the start brought
    constexpr int kSteps = 200;
    long before = writeCallsSoFar();
    int steps = 0;
    for (int i = 0; i < kSteps; ++i) steps += target->next(&input) ? 1 : 0;
    long written = writeCallsSoFar() - before;
    EXPECT_EQ(steps, 0);
    ASSERT_GE(before, 0) << "/proc/self/io cannot be read";
    EXPECT_LT(written, 5) << written << " write calls in " << kSteps << " steps at rest: a round trip a step";
  }
  x->CloseDisplay(windows);
}

}  // namespace
