// Work-memory blocks from the host's buffer suite or the platform allocator.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>

#include "core/RobustMemory.h"
#include "host/ActiveInstance.h"
#include "host/HostBufferSuite.h"
#include "host/ZeroedMemory.h"
#include "platform/memory/MacMemory.h"

namespace {

// Takes blocks from RobustNewPtr and gives them back through RobustDisposePtr with the same id
// slot and procs, then tells from the counters which allocator served. A non-null id after the
// call marks a host buffer, a null one a platform block. The fixture builds a new suite for each
// test and keeps it active while the test runs. Failures are armed before the call they should
// hit.
class RobustMemory : public ::testing::Test {
 protected:
  HostBufferSuite suite_;
  // Declared after suite_, so it is built once the suite exists and goes before the suite does.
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
    // Starting from null, as the other tests do, would pass even if the slot were never written.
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
  // With no slot there is nowhere to hand back the host's id, which the later dispose would need,
  // so even a usable suite is passed over.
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
  // The allocation itself succeeds here, so a host buffer already exists when the fallback to the
  // platform begins.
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
  // The setting lives outside the fixture, so it is put back by hand and cannot reach a later
  // test.
  MacMemoryFailAllocation(0);
}

TEST_F(RobustMemory, DisposingNullIsHarmless) {
  void* block = nullptr;
  BufferID id = nullptr;
  RobustDisposePtr(&block, &id, suite_.procs());
  EXPECT_EQ(suite_.unknownBufferCalls(), 0);
}

// Blocks of every size come zeroed, also when they take the place of a
// block that was written and given back.
TEST_F(RobustMemory, HostBlocksComeZeroedAgainAfterReuse) {
  for (int32 size : {1, 4096, int32(kFreshPageBlockBytes) - 1, int32(kFreshPageBlockBytes), 3 << 20}) {
    // Round 0 leaves the block full of 0xA5. If round 1 is given the same memory, any byte not
    // cleared shows up in its check.
    for (int round = 0; round < 2; ++round) {
      BufferID id = nullptr;
      auto* block = static_cast<unsigned char*>(RobustNewPtr(size, &id, suite_.procs()));
      ASSERT_NE(block, nullptr) << size;
      EXPECT_TRUE(std::all_of(block, block + size, [](unsigned char b) { return b == 0; })) << size << " round " << round;
      std::memset(block, 0xA5, size_t(size));
      RobustDisposePtr(reinterpret_cast<void**>(&block), &id, suite_.procs());
    }
  }
  EXPECT_EQ(suite_.liveBuffers(), 0u);
}

// Not in the sanitizer build: there every block comes from
// AddressSanitizer's heap, which marks each one as it hands it out.
#ifndef KESMARA_SANITIZED
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The count runs from the start of the process, so only the difference between two calls says
  // anything.
  return usage.ru_minflt;
}

// A large block the plug-in never writes takes no memory: a render asks for
// image slots at the document's size that it replaces before drawing.
TEST_F(RobustMemory, LargeHostBlocksCostNothingUntilWritten) {
  ASSERT_TRUE(LargeBlocksAreFreshPages());
  // 268,435,456 bytes, which still fits an int32. With 4096-byte pages that is 65,536 pages, so
  // clearing the block by hand would go far past the bound of 1000 faults.
  constexpr int32 kSize = 256 << 20;
  long before = minorFaults();
  BufferID id = nullptr;
  void* block = RobustNewPtr(kSize, &id, suite_.procs());
  ASSERT_NE(block, nullptr);
  long faults = minorFaults() - before;
  RobustDisposePtr(&block, &id, suite_.procs());
  EXPECT_LT(faults, 1000) << "a 256 MB block was touched " << faults << " pages deep on allocation";
}
#endif

}  // namespace
