// The Resource Manager on a file's resource fork (kept in its sidecar):
// opened by reference, made when opened for writing, written whole without
// touching the data fork or the Finder information, and kept apart from
// the same file opened as a plain resource file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/FinderInfo.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/HandleBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr unsigned char kName[] = "\004note";

TEST(ResourceFork, AForkOpenedForWritingIsMadeAndReadsBack) {
  ScratchFolder folder;
  folder.write("planet.q1q", "data fork");
  FSRef ref = folder.refOf("planet.q1q");
  FileInfo info{FourCC("Q1Qf"), FourCC("KsMr"), 0x0100, Point{1, 2}, 0};
  ASSERT_EQ(nuSetFileInfo(&ref, &info), noErr);

  EXPECT_EQ(FSOpenResFile(&ref, fsRdPerm), -1) << "no fork yet: an empty fork is no resource file";
  EXPECT_EQ(ResError(), eofErr);

  ResFileRefNum fork = FSOpenResFile(&ref, fsRdWrPerm);
  ASSERT_GT(fork, 0) << ResError();
  EXPECT_EQ(FSOpenResFile(&ref, fsRdWrPerm), fork) << "the same fork opens once";
  AddResource(HandleOfBytes("first"), FourCC("TEXT"), 128, kName);
  ASSERT_EQ(ResError(), noErr);
  UpdateResFile(fork);
  ASSERT_EQ(ResError(), noErr);
  AddResource(HandleOfBytes("second"), FourCC("TEXT"), 129, nullptr);
  CloseResFile(fork);
  ASSERT_EQ(ResError(), noErr);

  EXPECT_EQ(folder.read("planet.q1q"), "data fork");
  FileInfo kept{};
  ASSERT_EQ(nuGetFileInfo(&ref, &kept), noErr);
  EXPECT_EQ(std::memcmp(&kept, &info, sizeof info), 0);

  fork = FSOpenResFile(&ref, fsRdPerm);
  ASSERT_GT(fork, 0) << ResError();
  EXPECT_EQ(BytesOfHandle(Get1Resource(FourCC("TEXT"), 128)), "first");
  EXPECT_EQ(BytesOfHandle(Get1Resource(FourCC("TEXT"), 129)), "second");
  EXPECT_EQ(OpenResourceFile(folder.pathOf("planet.q1q").c_str(), fsRdPerm), -1)
      << "the data fork is not the resource fork";
  CloseResFile(fork);
}

TEST(ResourceFork, OnlyFilesHaveForks) {
  ScratchFolder folder;
  FSRef ref = folder.ref();
  EXPECT_EQ(FSOpenResFile(&ref, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), notAFileErr);
  std::strcat(ref.path, "/missing");
  EXPECT_EQ(FSOpenResFile(&ref, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), fnfErr);
  EXPECT_EQ(FSOpenResFile(nullptr, fsRdPerm), -1);
  EXPECT_EQ(ResError(), paramErr);
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
