// The substitute host's contract, checked with a test-only identity filter
// loaded as a real module: what goes in must come back out, at every depth
// and plane layout, row by row and whole-area, and whatever the filter
// takes from the host's suites must be back when the run ends, also when an
// allocation or the advance-state call fails.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/HostSession.h"
#include "host/PluginModule.h"

namespace {

// A failed load is recorded with the loader's own message but does not stop the test, since ASSERT
// cannot be used in a function that returns a value. Tests that go on to run the filter therefore
// assert on the returned entry themselves.
PluginEntryProc loadIdentity(const char* path) {
  std::string error;
  PluginEntryProc entry = LoadPluginEntry(path, &error);
  EXPECT_NE(entry, nullptr) << error;
  return entry;
}

// A document filled with random bytes (floats kept in 0..1).
HostImage noiseImage(int32 width, int32 height, int depth, bool colour, bool alpha, unsigned seed) {
  // The same arguments give the same samples, because the generator starts from the seed alone.
  // failEachCallInTurn relies on this to repeat its clean run.
  HostImage image = BlankImage(width, height, depth, colour, alpha);
  std::mt19937 random(seed);
  if (depth == 32) {
    auto* samples = reinterpret_cast<float*>(image.samples.data());
    // The samples are stored as bytes, hence the division by 4. The remainder runs from 0 to
    // 10000, so both 0 and 1 can occur; a remainder of 2500 gives 0.25.
    for (size_t i = 0; i < image.samples.size() / 4; ++i) samples[i] = float(random() % 10001) / 10000.0f;
  } else {
    for (uint8_t& byte : image.samples) byte = uint8_t(random());
    if (depth == 16) {  // keep 16-bit samples inside 0..32768
      auto* samples = reinterpret_cast<uint16_t*>(image.samples.data());
      // The modulus is one above the highest legal value, so 32768 stays as it is, 32769 becomes 0
      // and 65535 becomes 32766.
      for (size_t i = 0; i < image.samples.size() / 2; ++i) samples[i] %= 32769;
    }
  }
  return image;
}

// The ledgers once the host has given back its own handles.
void expectLedgersEmpty(HostSession& session) {
  // This has to come before the counts are read, because handles the host itself still holds would
  // otherwise show up as live. It also means that anything a test wants to read from such a handle
  // must be read before this helper is called.
  session.releaseHostHandles();
  EXPECT_EQ(session.buffers().liveBuffers(), 0u);
  EXPECT_EQ(session.handles().liveHandles(), 0u);
  EXPECT_EQ(session.buffers().unknownBufferCalls(), 0);
  EXPECT_EQ(session.handles().unknownHandleCalls(), 0);
}

// One way of running the identity filter: which module is loaded, and whether the host offers it
// the advanceState callback.
struct Layout {
  const char* module;
  bool advanceState;
};

const Layout kLayouts[] = {
    {KESMARA_IDENTITY_ROWS, true},
    {KESMARA_IDENTITY_ROWS, false},
    {KESMARA_IDENTITY_WHOLE, true},
    {KESMARA_IDENTITY_WHOLE, false},
};

TEST(HostContract, IdentityFilterGivesBackItsInputInEveryFormat) {
  for (const Layout& layout : kLayouts) {
    PluginEntryProc entry = loadIdentity(layout.module);
    ASSERT_NE(entry, nullptr);
    for (int depth : {8, 16, 32})
      for (bool colour : {true, false})
        for (bool alpha : {false, true}) {
          SCOPED_TRACE(std::string(layout.module) + (layout.advanceState ? " with" : " without") +
                       " advanceState, depth " + std::to_string(depth) + (colour ? " rgb" : " grey") +
                       (alpha ? " alpha" : ""));
          // The seed differs for each format, so no two share their noise: 16-bit grey with alpha
          // gives 64 + 0 + 1 = 65, and 16-bit rgb without alpha gives 66.
          HostImage document = noiseImage(13, 7, depth, colour, alpha, unsigned(depth * 4 + colour * 2 + alpha));
          // The copy must be taken before the session runs, since the session works on document
          // itself and there would be nothing left to compare with.
          const HostImage original = document;
          HostOptions options;
          options.offerAdvanceState = layout.advanceState;
          HostSession session(entry, document, options);
          ASSERT_EQ(session.runFilter(), 0);
          EXPECT_EQ(document.samples, original.samples);
          expectLedgersEmpty(session);
        }
  }
}

TEST(HostContract, RowByRowRunAsksOnceForEachRowOfTheFilterArea) {
  PluginEntryProc entry = loadIdentity(KESMARA_IDENTITY_ROWS);
  ASSERT_NE(entry, nullptr);
  HostImage document = noiseImage(20, 30, 8, true, false, 7);
  HostOptions options;
  // The order is top, left, bottom, right: rows 5 to 16 and columns 3 to 10 of an image 20 wide
  // and 30 high. 17 - 5 gives the 12 calls expected below.
  options.filterRect = Rect{5, 3, 17, 11};  // 12 rows inside the image
  HostSession session(entry, document, options);
  ASSERT_EQ(session.runFilter(), 0);
  EXPECT_EQ(session.advanceStateCalls(), 12);
  const Rect& in = session.record().inRect;
  EXPECT_EQ(in.bottom - in.top, 0) << "the filter ends the iteration";
}

// Learns how many calls a clean run makes, then fails each one in turn.
template <typename PickInjector>
void failEachCallInTurn(const char* module, PickInjector pick) {
  // The pick argument returns the session's injector for one kind of call, so the same loop serves
  // buffer allocations, buffer locks and handle allocations.
  PluginEntryProc entry = loadIdentity(module);
  ASSERT_NE(entry, nullptr);
  HostImage probe = noiseImage(9, 4, 8, true, true, 3);
  int calls = 0;
  {
    // The counting run has its own scope, so its session is gone before the failing runs start.
    // Only the number of calls is carried out of it.
    HostSession session(entry, probe);
    ASSERT_EQ(session.runFilter(), 0);
    calls = pick(session).calls();
  }
  // With a count of zero the loop below would not run at all, and the test would pass without
  // having failed anything.
  ASSERT_GT(calls, 0);
  for (int nth = 1; nth <= calls; ++nth) {
    SCOPED_TRACE("failing call " + std::to_string(nth) + " of " + std::to_string(calls));
    // Each round takes a new session, so its count starts afresh, and a document equal to the
    // probe's, so the filter makes the same calls up to the one that fails.
    HostImage document = noiseImage(9, 4, 8, true, true, 3);
    HostSession session(entry, document);
    // The failure must be armed before the run. Calls are numbered from 1, so the last round fails
    // the final call of a clean run.
    pick(session).failAt(nth);
    EXPECT_NE(session.runFilter(), 0);
    expectLedgersEmpty(session);
  }
}

TEST(HostContract, FailedBufferAllocationLeavesNothingBehind) {
  // The lambda names its reference return type because a deduced one would be a plain value, and
  // failAt would then not reach the session's own injector.
  for (const char* module : {KESMARA_IDENTITY_ROWS, KESMARA_IDENTITY_WHOLE})
    failEachCallInTurn(module, [](HostSession& s) -> FailureInjector& { return s.buffers().allocationFailures(); });
}

// A lock can only fail on a buffer that has already been allocated, so here the ledger shows
// whether the filter still frees what it got before the error.
TEST(HostContract, FailedBufferLockLeavesNothingBehind) {
  for (const char* module : {KESMARA_IDENTITY_ROWS, KESMARA_IDENTITY_WHOLE})
    failEachCallInTurn(module, [](HostSession& s) -> FailureInjector& { return s.buffers().lockFailures(); });
}

TEST(HostContract, FailedHandleAllocationLeavesNothingBehind) {
  for (const char* module : {KESMARA_IDENTITY_ROWS, KESMARA_IDENTITY_WHOLE})
    failEachCallInTurn(module, [](HostSession& s) -> FailureInjector& { return s.handles().allocationFailures(); });
}

TEST(HostContract, AdvanceStateErrorReachesTheHostAndTheRunEndsClean) {
  PluginEntryProc entry = loadIdentity(KESMARA_IDENTITY_ROWS);
  ASSERT_NE(entry, nullptr);
  HostImage document = noiseImage(6, 10, 16, false, false, 11);
  HostSession session(entry, document);
  session.setAdvanceStateError(-50);
  // The fourth call fails while rows of the ten-row image are still to come. The exact code set
  // above must come out of runFilter, not just some nonzero status.
  session.advanceStateFailures().failAt(4);
  EXPECT_EQ(session.runFilter(), -50);
  expectLedgersEmpty(session);
}

TEST(HostContract, PlayedDescriptorComesBackFromFinish) {
  PluginEntryProc entry = loadIdentity(KESMARA_IDENTITY_WHOLE);
  ASSERT_NE(entry, nullptr);
  DescriptorItems items;
  std::string error;
  ASSERT_TRUE(ParseDescriptorText("0014 integer 80\n0039 float -0.68\n0020 boolean true\nVQky enum VQty:VQ04\n",
                                  &items, &error))
      << error;
  HostImage document = noiseImage(4, 4, 8, true, false, 1);
  HostOptions options;
  // The descriptor to play goes into the options, which have to be complete before the session is
  // built from them.
  options.playDescriptor = items;
  HostSession session(entry, document, options);
  ASSERT_EQ(session.runFilter(), 0);
  DescriptorItems written;
  ASSERT_TRUE(session.descriptors().descriptor(&written, &error)) << error;
  // Both sides pass through the same formatter, so the items are compared and not the spelling of
  // the text parsed above. The descriptor is read before the ledger check, which releases the
  // host's handles.
  EXPECT_EQ(FormatDescriptorText(written), FormatDescriptorText(items));
  expectLedgersEmpty(session);
}

TEST(HostContract, HostStateOutlivesOneRun) {
  PluginEntryProc entry = loadIdentity(KESMARA_IDENTITY_ROWS);
  ASSERT_NE(entry, nullptr);
  HostImage document = noiseImage(5, 5, 8, true, false, 2);
  HostSession session(entry, document);
  ASSERT_EQ(session.runFilter(), 0);
  // The handle is noted between the runs and compared after the second one. The ledger check waits
  // until both are over, as it releases the host's handles.
  Handle parameters = session.record().parameters;
  ASSERT_NE(parameters, nullptr);
  ASSERT_EQ(session.runFilter(), 0);
  EXPECT_EQ(session.record().parameters, parameters) << "the settings handle is kept between runs";
  expectLedgersEmpty(session);
}

}  // namespace

namespace {

// What the plug-in leaves in the descriptor slot is read back, and text the
// host cannot read is reported, not taken for an empty descriptor.
TEST(HostContract, DescriptorSlotIsReadBackOrReported) {
  HostImage document = BlankImage(2, 2, 8, true, false);
  HostSession session(loadIdentity(KESMARA_IDENTITY_WHOLE), document);
  // The list starts with one item in it, so finding it empty afterwards proves that the call
  // cleared it and did not merely leave it alone.
  DescriptorItems items{DescriptorItem{}};
  std::string error;
  EXPECT_TRUE(session.descriptors().descriptor(&items, &error));
  EXPECT_TRUE(items.empty()) << "no descriptor held reads as an empty one";
  Handle garbage = session.handles().newHandleWith("this is not descriptor text\n");
  // The garbage is put straight into the slot where a plug-in would leave its descriptor, so no
  // filter run is needed. The cast only changes the handle's type.
  session.descriptors().parameters()->descriptor = reinterpret_cast<PIDescriptorHandle>(garbage);
  EXPECT_FALSE(session.descriptors().descriptor(&items, &error));
  EXPECT_NE(error.find("not readable"), std::string::npos) << error;
}

}  // namespace
