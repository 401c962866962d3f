// Gives every test suite and every test the process environment it started
// with: whatever a test (or a helper it called, or a suite's set-up) set or
// removed with setenv and unsetenv is put back once it ends, so that no
// variable (KESMARA_BUNDLE_DIR, say) reaches the tests that run after it in
// the same process.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

class RestoredEnvironment : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite&) override { suiteStart_ = Current(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { Restore(suiteStart_); }
  void OnTestStart(const ::testing::TestInfo&) override { testStart_ = Current(); }
  void OnTestEnd(const ::testing::TestInfo&) override { Restore(testStart_); }

  using Variables = std::map<std::string, std::string>;
  static Variables Current();
  // Sets, changes back and removes variables until the environment is saved.
  static void Restore(const Variables& saved);

 private:
  Variables suiteStart_, testStart_;
};
