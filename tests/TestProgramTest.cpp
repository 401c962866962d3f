// The test program's own promises, checked on the program itself: a skipped
// test is named with its reason at the end of the run, a run that skipped
// everything says so for ctest, a skip fails under CI=true, and no test sees
// the environment an earlier test left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkippedTests.h"

namespace {

constexpr char kProbeVariable[] = "KESMARA_TEST_PROBE";

// Skips only when the test program runs it with KESMARA_TEST_PROBE=skip:
// the case the program's own runs below look at.
TEST(TestProgramProbe, SkipsWhenAsked) {
  const char* probe = std::getenv(kProbeVariable);
  if (probe && std::string(probe) == "skip") GTEST_SKIP() << "asked to skip";
}

struct ProbeRun {
  int status;
  std::string output;
};

// This test program run on the tests the filter names, behind the command
// that sets its environment (env ...).
ProbeRun runTestProgram(const std::string& environment, const std::string& filter) {
  char self[4096] = {};
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  EXPECT_GT(length, 0);
  ScratchFolder folder;
  std::string command = environment + " " + ShellQuote(self) + " --gtest_filter=" + filter + " >" +
                        ShellQuote(folder.pathOf("out")) + " 2>&1";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.read("out")};
}

// This test program, run on the skipping probe alone, with CI set to ci (or unset).
ProbeRun runTheProbe(const char* ci) {
  return runTestProgram(std::string("env ") + (ci ? "CI=" + std::string(ci) : std::string("-u CI")) + " " +
                            kProbeVariable + "=skip",
                        "TestProgramProbe.SkipsWhenAsked");
}

TEST(TestProgram, ASkipIsNamedWithItsReasonAndFailsUnderCI) {
  const struct {
    const char* ci;
    int status;
    bool listed, failed;
  } cases[] = {{nullptr, kEverythingSkippedExit, true, false},
               {"false", kEverythingSkippedExit, true, false},
               {"true", 1, false, true}};
  for (const auto& c : cases) {
    ProbeRun run = runTheProbe(c.ci);
    SCOPED_TRACE(std::string("CI=") + (c.ci ? c.ci : "(unset)") + "\n" + run.output);
    EXPECT_EQ(run.status, c.status);
    std::string line = std::string(kNotRunMark) + " TestProgramProbe.SkipsWhenAsked: asked to skip\n";
    EXPECT_EQ(run.output.find(line) != std::string::npos, c.listed);
    EXPECT_EQ(run.output.find(std::string(kEverythingSkippedLine) + "\n") != std::string::npos, c.listed);
    EXPECT_EQ(run.output.find("[  FAILED  ] TestProgramProbe.SkipsWhenAsked") != std::string::npos, c.failed);
  }
}

// Run by the test below, in this order, in a test program of their own:
// the first leaves a variable set and one removed, the second must find
// both as the program started with them. Run with the rest, they do the
// same.
constexpr char kLeftBehindVariable[] = "KESMARA_TEST_LEFT_BEHIND";

TEST(TestProgramProbe, LeavesTheEnvironmentChanged) {
  setenv(kLeftBehindVariable, "left behind", 1);
  unsetenv("KESMARA_PREFS_DIR");
}

TEST(TestProgramProbe, FindsTheEnvironmentTheProgramStartedWith) {
  EXPECT_EQ(std::getenv(kLeftBehindVariable), nullptr);
  EXPECT_NE(std::getenv("KESMARA_PREFS_DIR"), nullptr) << "set for every test by the program's environment";
}

// The pair above runs in a program of its own, so that the second always
// follows the first, whatever this run's filter.
TEST(TestProgram, ATestHasTheEnvironmentTheProgramStartedWith) {
  ProbeRun run = runTestProgram(
      "env -u " + std::string(kLeftBehindVariable),
      "TestProgramProbe.LeavesTheEnvironmentChanged:TestProgramProbe.FindsTheEnvironmentTheProgramStartedWith");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 2 tests."), std::string::npos) << run.output;
}

}  // namespace
