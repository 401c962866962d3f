// Sidecars whose entry tables lie: entries that share their bytes, or an id
// given twice. Each is damaged, so every call refuses it and the file stays
// exactly as it was; above all a rewrite must never copy one body once per
// entry pointing at it (65,535 entries over one 16 KB body once made a 1 GB
// sidecar). Sound tables beside them show the refusals are not blanket.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "files/FinderInfo.h"
#include "platform/files/AppleDouble.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SidecarBytes.h"

namespace {

// 65,535 entries of foreign ids, all over one 16 KB body.
std::string manyEntriesOverOneBody() {
  constexpr size_t kCount = 65535;
  std::vector<AppleDoubleEntry> entries;
  for (size_t i = 0; i < kCount; ++i) entries.push_back({uint32(100 + i), SidecarTableEnd(kCount), 16384});
  return SidecarBytes(entries, 16384);
}

// The bytes are made when the case runs: every test process registers the
// cases, and the largest sidecar is close to a megabyte.
struct SidecarCase {
  const char* name;
  std::string (*bytes)();
  bool damaged;
};

// Cases print by name, so that test listings stay readable.
void PrintTo(const SidecarCase& c, std::ostream* out) { *out << c.name; }

class SidecarTables : public ::testing::TestWithParam<SidecarCase> {};

TEST_P(SidecarTables, DamagedOnesAreRefusedAndLeftAsTheyAre) {
  const SidecarCase& c = GetParam();
  const std::string bytes = c.bytes();
  ScratchFolder folder;
  folder.write("item", "data");
  folder.write("._item", bytes);
  FSRef ref = folder.refOf("item");
  FileInfo info{};
  OSErr expected = c.damaged ? ioErr : noErr;
  EXPECT_EQ(nuGetFileInfo(&ref, &info), expected);
  info.fileType = FourCC("TEXT");
  EXPECT_EQ(nuSetFileInfo(&ref, &info), expected);
  FSIORefNum refNum = 0;
  OSErr opened = FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum);
  EXPECT_EQ(opened, expected);
  if (opened == noErr) FSCloseFork(refNum);
  if (c.damaged) {
    EXPECT_EQ(folder.read("._item"), bytes) << "a damaged sidecar is never rewritten";
  }
}

INSTANTIATE_TEST_SUITE_P(
    AppleDouble, SidecarTables,
    ::testing::Values(
        SidecarCase{"FinderInfoThenForkSideBySide",
                    [] {
                      return SidecarBytes({{9, SidecarTableEnd(2), 32}, {2, SidecarTableEnd(2) + 32, 10}}, 42);
                    },
                    false},
        SidecarCase{"EmptyEntriesMayShareAnOffset",
                    [] {
                      uint32 body = SidecarTableEnd(3);
                      return SidecarBytes({{9, body, 32}, {2, body + 32, 0}, {4, body + 32, 0}}, 32);
                    },
                    false},
        SidecarCase{"ForkOverlapsTheFinderInfoByOneByte",
                    [] {
                      return SidecarBytes({{9, SidecarTableEnd(2), 32}, {2, SidecarTableEnd(2) + 31, 10}}, 42);
                    },
                    true},
        SidecarCase{"TwoEntriesOverOneBody",
                    [] {
                      return SidecarBytes({{9, SidecarTableEnd(2), 32}, {7, SidecarTableEnd(2), 32}}, 32);
                    },
                    true},
        SidecarCase{"FinderInfoTwice",
                    [] {
                      return SidecarBytes({{9, SidecarTableEnd(2), 32}, {9, SidecarTableEnd(2) + 32, 32}}, 64);
                    },
                    true},
        SidecarCase{"ForkTwice",
                    [] {
                      return SidecarBytes({{2, SidecarTableEnd(2), 8}, {2, SidecarTableEnd(2) + 8, 8}}, 16);
                    },
                    true},
        SidecarCase{"ManyEntriesOverOneBody", manyEntriesOverOneBody, true}),
    [](const ::testing::TestParamInfo<SidecarCase>& info) { return std::string(info.param.name); });

}  // namespace
