// Says which tests did not run. GoogleTest counts a skipped test as passed
// and ctest shows nothing of it, so this listener lists every skipped test
// with its reason once the run ends, a line each after kNotRunMark; where
// skipping is not allowed (a CI run, CI=true) a skip fails its test
// instead. A run whose tests all skipped says so on a line of its own
// (kEverythingSkippedLine) and ends with kEverythingSkippedExit, which the
// ctest entries take as "skipped".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each skipped test's line starts with the mark, for a reader of the logs.
inline constexpr char kNotRunMark[] = "[ NOT RUN  ]";
inline constexpr char kEverythingSkippedLine[] = "[ NOT RUN  ] every test of this run was skipped";
inline constexpr int kEverythingSkippedExit = 77;

class SkippedTests : public ::testing::EmptyTestEventListener {
 public:
  explicit SkippedTests(bool skipsFail) : skipsFail_(skipsFail) {}

  // True when the environment says this is a CI run (CI=true).
  static bool SkipsFailHere();

  // True once a run that failed nothing skipped every test it ran.
  bool everythingSkipped() const { return everythingSkipped_; }

  void OnTestEnd(const ::testing::TestInfo& test) override;
  void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override;

 private:
  bool skipsFail_;
  bool everythingSkipped_ = false;
  std::vector<std::string> skipped_;  // "Suite.Test: reason"
};
