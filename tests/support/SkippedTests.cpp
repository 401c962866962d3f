#include "tests/support/SkippedTests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What GTEST_SKIP said, for the listing: its messages, one line each.
std::string skipReason(const ::testing::TestResult& result) {
  std::string reason;
  for (int i = 0; i < result.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.skipped()) continue;
    std::string message = part.message();
    for (char& c : message)
      if (c == '\n') c = ' ';
    reason += (reason.empty() ? "" : "; ") + message;
  }
  return reason.empty() ? "no reason given" : reason;
}

}  // namespace

bool SkippedTests::SkipsFailHere() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

void SkippedTests::OnTestEnd(const ::testing::TestInfo& test) {
  const ::testing::TestResult& result = *test.result();
  if (!result.Skipped()) return;
  std::string reason = skipReason(result);
  // The test is still the current one here, so the failure is its own.
  if (skipsFail_) {
    ADD_FAILURE() << "skipped, and CI=true allows no skip: " << reason;
    return;
  }
  skipped_.push_back(std::string(test.test_suite_name()) + "." + test.name() + ": " + reason);
}

void SkippedTests::OnTestProgramEnd(const ::testing::UnitTest& unitTest) {
  if (skipped_.empty()) return;
  std::printf("\n%zu test%s did not run here:\n", skipped_.size(), skipped_.size() == 1 ? "" : "s");
  for (const std::string& line : skipped_) std::printf("%s %s\n", kNotRunMark, line.c_str());
  everythingSkipped_ =
      unitTest.failed_test_count() == 0 && size_t(unitTest.test_to_run_count()) == skipped_.size();
  if (everythingSkipped_) std::printf("%s\n", kEverythingSkippedLine);
  std::fflush(stdout);
}
