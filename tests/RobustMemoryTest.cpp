// Work-memory blocks from the host's buffer suite or the platform allocator.
#include <gtest/gtest.h>

#include "core/RobustMemory.h"
#include "host/ActiveInstance.h"
#include "host/HostBufferSuite.h"
#include "platform/memory/MacMemory.h"

namespace {

class RobustMemory : public ::testing::Test {
 protected:
  HostBufferSuite suite_;
  ActiveScope<HostBufferSuite> active_{&suite_};
};

TEST_F(RobustMemory, HostBlockIsKeptByItsIdAndGivenBack) {
  BufferID id = nullptr;
  void* block = RobustNewPtr(1000, &id, suite_.procs());
  ASSERT_NE(block, nullptr);
  EXPECT_NE(id, nullptr);
  EXPECT_EQ(suite_.liveBuffers(), 1u);
  EXPECT_EQ(suite_.moveHighLocks(), 1) << "the block is locked high";
  RobustDisposePtr(&block, &id, suite_.procs());
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(id, nullptr);
  EXPECT_EQ(suite_.liveBuffers(), 0u);
  EXPECT_EQ(suite_.unknownBufferCalls(), 0);
}

TEST_F(RobustMemory, WithoutAUsableSuiteThePlatformServes) {
  BufferProcs wrongVersion = *suite_.procs();
  wrongVersion.bufferProcsVersion = 1;
  BufferProcs missingProc = *suite_.procs();
  missingProc.spaceProc = nullptr;
  const BufferProcs* unusable[] = {nullptr, &wrongVersion, &missingProc};
  for (const BufferProcs* procs : unusable) {
    size_t before = MacMemoryLivePointers();
    BufferID id = reinterpret_cast<BufferID>(1);  // must be nulled
    void* block = RobustNewPtr(64, &id, procs);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(id, nullptr);
    EXPECT_EQ(MacMemoryLivePointers(), before + 1);
    RobustDisposePtr(&block, &id, procs);
    EXPECT_EQ(MacMemoryLivePointers(), before);
  }
  EXPECT_EQ(suite_.liveBuffers(), 0u);
}

TEST_F(RobustMemory, WithoutASlotThePlatformServes) {
  void* block = RobustNewPtr(64, nullptr, suite_.procs());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(suite_.liveBuffers(), 0u);
  RobustDisposePtr(&block, nullptr, suite_.procs());
  EXPECT_EQ(block, nullptr);
}

TEST_F(RobustMemory, FailedHostAllocationFallsBackToThePlatform) {
  suite_.allocationFailures().failAt(1);
  BufferID id = nullptr;
  void* block = RobustNewPtr(64, &id, suite_.procs());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(id, nullptr);
  RobustDisposePtr(&block, &id, suite_.procs());
}

TEST_F(RobustMemory, AHostBufferThatWillNotLockIsFreedAgain) {
  suite_.lockFailures().failAt(1);
  BufferID id = nullptr;
  void* block = RobustNewPtr(64, &id, suite_.procs());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(id, nullptr);
  EXPECT_EQ(suite_.liveBuffers(), 0u) << "the unlockable buffer must not stay allocated";
  RobustDisposePtr(&block, &id, suite_.procs());
}

TEST_F(RobustMemory, NothingFailsEverywhereGivesNull) {
  suite_.allocationFailures().failAt(1);
  MacMemoryFailAllocation(1);
  BufferID id = nullptr;
  EXPECT_EQ(RobustNewPtr(64, &id, suite_.procs()), nullptr);
  EXPECT_EQ(id, nullptr);
  MacMemoryFailAllocation(0);
}

TEST_F(RobustMemory, DisposingNullIsHarmless) {
  void* block = nullptr;
  BufferID id = nullptr;
  RobustDisposePtr(&block, &id, suite_.procs());
  EXPECT_EQ(suite_.unknownBufferCalls(), 0);
}

}  // namespace
