// The test program's entry: GoogleTest's usual run, with two listeners: one
// gives every test the environment it started with, one reports skipped
// tests (and fails them in a CI run). A run that skipped every test it ran
// ends with its own exit status, for ctest to show it as skipped.
#include <gtest/gtest.h>

#include "tests/support/RestoredEnvironment.h"
#include "tests/support/SkippedTests.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new RestoredEnvironment);
  auto* skipped = new SkippedTests(SkippedTests::SkipsFailHere());
  listeners.Append(skipped);  // owned by GoogleTest from here on
  int result = RUN_ALL_TESTS();
  return result == 0 && skipped->everythingSkipped() ? kEverythingSkippedExit : result;
}
