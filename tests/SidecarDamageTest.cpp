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

namespace {

// A sidecar with the given entry table over a body of bodyBytes bytes that
// begins right after the table.
std::string sidecar(const std::vector<AppleDoubleEntry>& entries, size_t bodyBytes) {
  std::vector<uint8> bytes(kAppleDoubleHeaderLength + entries.size() * kAppleDoubleEntryLength, 0);
  PutBigEndian32(kAppleDoubleMagic, bytes.data());
  PutBigEndian32(kAppleDoubleVersion, bytes.data() + 4);
  bytes[24] = uint8(entries.size() >> 8);
  bytes[25] = uint8(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8* field = bytes.data() + kAppleDoubleHeaderLength + i * kAppleDoubleEntryLength;
    PutBigEndian32(entries[i].id, field);
    PutBigEndian32(entries[i].offset, field + 4);
    PutBigEndian32(entries[i].length, field + 8);
  }
  bytes.resize(bytes.size() + bodyBytes, 0x5A);
  return std::string(bytes.begin(), bytes.end());
}

uint32 tableEnd(size_t count) { return uint32(kAppleDoubleHeaderLength + count * kAppleDoubleEntryLength); }

// 65,535 entries of foreign ids, all over one 16 KB body.
std::string manyEntriesOverOneBody() {
  constexpr size_t kCount = 65535;
  std::vector<AppleDoubleEntry> entries;
  for (size_t i = 0; i < kCount; ++i) entries.push_back({uint32(100 + i), tableEnd(kCount), 16384});
  return sidecar(entries, 16384);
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
                      return sidecar({{9, tableEnd(2), 32}, {2, tableEnd(2) + 32, 10}}, 42);
                    },
                    false},
        SidecarCase{"EmptyEntriesMayShareAnOffset",
                    [] {
                      return sidecar({{9, tableEnd(3), 32}, {2, tableEnd(3) + 32, 0}, {4, tableEnd(3) + 32, 0}}, 32);
                    },
                    false},
        SidecarCase{"ForkOverlapsTheFinderInfoByOneByte",
                    [] {
                      return sidecar({{9, tableEnd(2), 32}, {2, tableEnd(2) + 31, 10}}, 42);
                    },
                    true},
        SidecarCase{"TwoEntriesOverOneBody",
                    [] {
                      return sidecar({{9, tableEnd(2), 32}, {7, tableEnd(2), 32}}, 32);
                    },
                    true},
        SidecarCase{"FinderInfoTwice",
                    [] {
                      return sidecar({{9, tableEnd(2), 32}, {9, tableEnd(2) + 32, 32}}, 64);
                    },
                    true},
        SidecarCase{"ForkTwice",
                    [] {
                      return sidecar({{2, tableEnd(2), 8}, {2, tableEnd(2) + 8, 8}}, 16);
                    },
                    true},
        SidecarCase{"ManyEntriesOverOneBody", manyEntriesOverOneBody, true}),
    [](const ::testing::TestParamInfo<SidecarCase>& info) { return std::string(info.param.name); });

}  // namespace
