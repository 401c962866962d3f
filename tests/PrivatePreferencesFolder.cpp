// Every test process works in a Preferences folder of its own, never in the
// user's (~/.config/Kesmara): cached settings a hand-run dialog left there
// would change what the tests render. Tests that need a particular folder
// still set KESMARA_PREFS_DIR themselves, for their run or their child.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/ScratchFolder.h"

namespace {

class PrivatePreferencesFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<ScratchFolder>();
    setenv("KESMARA_PREFS_DIR", folder_->path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESMARA_PREFS_DIR");
    folder_.reset();
  }

 private:
  std::unique_ptr<ScratchFolder> folder_;
};

const ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new PrivatePreferencesFolder);

}  // namespace
