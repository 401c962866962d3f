// Items a hostile folder may hold where a file or its sidecar should be: a
// FIFO, a device, a symbolic link, a folder, and sidecars that declare
// giant entries over sparse holes. Every File Manager call on them answers
// at once (a call that blocks fails the test and is let go, never hangs
// it), refuses what is not a plain file, and leaves the item and whatever a
// link points at as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "files/FinderInfo.h"
#include "platform/files/AppleDouble.h"
#include "platform/files/FileManager.h"
#include "platform/files/Forks.h"
#include "platform/resources/ResourceFileFormat.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SidecarBytes.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32 kGiB = 1u << 30;

// Runs call on a thread of its own. When it has not returned after a few
// seconds it blocked: every FIFO of the folder is opened for writing and
// closed again, which lets a blocked open or read go on, and the test fails.
OSErr withoutBlocking(const ScratchFolder& folder, const std::string& what, const std::function<OSErr()>& call) {
  std::future<OSErr> answer = std::async(std::launch::async, call);
  if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << what << " blocked";
    while (answer.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
      for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.is_fifo()) {
          int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }
  }
  return answer.get();
}

// A sidecar whose entries lie partly over a sparse hole: the table and the
// bytes given, then a file stretched to size without writing the rest.
void writeSparse(const ScratchFolder& folder, const std::string& name, const std::string& bytes, uint64_t size) {
  folder.write(name, bytes);
  ASSERT_EQ(::truncate(folder.pathOf(name).c_str(), off_t(size)), 0);
}

// A sidecar holding only a resource fork of length bytes, the fork first
// (forkFirst, Finder information after it) or last.
void writeGiantFork(const ScratchFolder& folder, uint32 length, bool forkFirst) {
  uint32 body = SidecarTableEnd(2);
  std::vector<AppleDoubleEntry> entries =
      forkFirst ? std::vector<AppleDoubleEntry>{{2, body, length}, {9, body + length, 32}}
                : std::vector<AppleDoubleEntry>{{9, body, 32}, {2, body + 32, length}};
  writeSparse(folder, "._item", SidecarBytes(entries, 32), uint64_t(body) + 32 + length);
}

struct ItemCase {
  const char* name;
  void (*make)(const ScratchFolder& folder);  // makes "item" and its "._item"
  OSErr dataFork;                              // opening the data fork, to read and to write
  OSErr sidecar;                               // reading and storing Finder information, opening the resource fork
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

void plainItem(const ScratchFolder& folder) { folder.write("item", "data"); }

const ItemCase kItems[] = {
    {"FifoItem", [](const ScratchFolder& f) { ASSERT_EQ(::mkfifo(f.pathOf("item").c_str(), 0666), 0); }, notAFileErr,
     noErr},
    {"LinkToADevice", [](const ScratchFolder& f) { fs::create_symlink("/dev/zero", f.pathOf("item")); }, notAFileErr,
     noErr},
    {"FifoSidecar",
     [](const ScratchFolder& f) {
       plainItem(f);
       ASSERT_EQ(::mkfifo(f.pathOf("._item").c_str(), 0666), 0);
     },
     noErr, ioErr},
    {"FolderSidecar",
     [](const ScratchFolder& f) {
       plainItem(f);
       fs::create_directory(f.pathOf("._item"));
     },
     noErr, ioErr},
    {"SidecarLinkedToAnothers",
     [](const ScratchFolder& f) {
       plainItem(f);
       f.write("other", "other");
       uint32 body = SidecarTableEnd(2);
       f.write("._other", SidecarBytes({{9, body, 32}, {2, body + 32, 8}}, 40));
       fs::create_symlink("._other", f.pathOf("._item"));
     },
     noErr, ioErr},
    {"DanglingSidecarLink",
     [](const ScratchFolder& f) {
       plainItem(f);
       fs::create_symlink("nowhere", f.pathOf("._item"));
     },
     noErr, ioErr},
    {"GiantForkLast",
     [](const ScratchFolder& f) {
       plainItem(f);
       writeGiantFork(f, kGiB, false);
     },
     noErr, ioErr},
    {"GiantForkFirst",
     [](const ScratchFolder& f) {
       plainItem(f);
       writeGiantFork(f, kGiB, true);
     },
     noErr, ioErr},
    {"ForkOneBytePastTheFormat",
     [](const ScratchFolder& f) {
       plainItem(f);
       writeGiantFork(f, kResourceMostFileBytes + 1, false);
     },
     noErr, ioErr},
    {"ForkAsLongAsTheFormatAllows",
     [](const ScratchFolder& f) {
       plainItem(f);
       writeGiantFork(f, kResourceMostFileBytes, false);
     },
     noErr, noErr},
    {"GiantForeignEntry",
     [](const ScratchFolder& f) {
       plainItem(f);
       uint32 body = SidecarTableEnd(2);
       uint32 length = kAppleDoubleMostOtherBytes;  // with the 32 of the Finder information, one too many
       writeSparse(f, "._item", SidecarBytes({{9, body, 32}, {7, body + 32, length}}, 32), body + 32 + length);
     },
     noErr, ioErr},
};

// What is on disk where "item" and its sidecar are, links not followed:
// kind and size of each, and the bytes of plain files up to 64 KB.
std::string snapshot(const ScratchFolder& folder) {
  std::string seen;
  for (const std::string& name : folder.entries()) {
    fs::file_status status = fs::symlink_status(folder.pathOf(name));
    seen += name + " " + std::to_string(int(status.type()));
    if (fs::is_symlink(status)) seen += " -> " + fs::read_symlink(folder.pathOf(name)).string();
    if (fs::is_regular_file(status)) {
      seen += " " + std::to_string(fs::file_size(folder.pathOf(name)));
      if (fs::file_size(folder.pathOf(name)) <= 65536) seen += " " + folder.read(name);
    }
    seen += "\n";
  }
  return seen;
}

class HostileItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(HostileItems, AnswerAtOnceRefuseAndChangeNothing) {
  const ItemCase& c = GetParam();
  ScratchFolder folder;
  c.make(folder);
  const std::string before = snapshot(folder);
  FSRef ref{};
  ASSERT_EQ(FSRefForPath(folder.pathOf("item"), &ref), noErr);
  auto openFork = [&ref](ForkKind kind, int8 permission) {
    FSIORefNum refNum = 0;
    OSErr err = FSOpenFork(&ref, kind, permission, &refNum);
    if (err == noErr) {
      uint8 bytes[16];
      FSReadFork(refNum, fsFromStart, 0, sizeof bytes, bytes, nullptr);
      FSCloseFork(refNum);
    }
    return err;
  };
  EXPECT_EQ(withoutBlocking(folder, "reading the data fork", [&] { return openFork(ForkKind::data, fsRdPerm); }),
            c.dataFork);
  EXPECT_EQ(withoutBlocking(folder, "writing the data fork", [&] { return openFork(ForkKind::data, fsRdWrPerm); }),
            c.dataFork);
  FileInfo info{};
  EXPECT_EQ(withoutBlocking(folder, "reading Finder information", [&] { return nuGetFileInfo(&ref, &info); }),
            c.sidecar);
  if (c.sidecar != noErr) {
    info.fileType = FourCC("TEXT");
    EXPECT_EQ(withoutBlocking(folder, "storing Finder information", [&] { return nuSetFileInfo(&ref, &info); }),
              c.sidecar);
    EXPECT_EQ(withoutBlocking(folder, "writing the resource fork",
                              [&] { return openFork(ForkKind::resource, fsRdWrPerm); }),
              c.sidecar);
    EXPECT_EQ(snapshot(folder), before) << "nothing is written to, through or over what is refused";
  }
  OSErr forkRead = c.dataFork == noErr ? c.sidecar : notAFileErr;
  auto readResourceFork = [&] { return openFork(ForkKind::resource, fsRdPerm); };
  EXPECT_EQ(withoutBlocking(folder, "reading the resource fork", readResourceFork), forkRead);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileItems, ::testing::ValuesIn(kItems),
                         [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// A fork as long as the format allows reads, but never grows past it.
TEST(HostileForks, AForkNeverGrowsPastTheFormat) {
  ScratchFolder folder;
  plainItem(folder);
  writeGiantFork(folder, kResourceMostFileBytes - 4, false);
  const std::string before = snapshot(folder);
  FSRef ref = folder.refOf("item");
  FSIORefNum refNum = 0;
  ASSERT_EQ(FSOpenFork(&ref, ForkKind::resource, fsRdWrPerm, &refNum), noErr);
  const char more[8] = "eight..";
  EXPECT_EQ(FSWriteFork(refNum, fsFromLEOF, 0, sizeof more, more, nullptr), dskFulErr);
  EXPECT_EQ(FSSetForkSize(refNum, fsFromStart, int64_t(kResourceMostFileBytes) + 1), dskFulErr);
  EXPECT_EQ(FSWriteFork(refNum, fsFromLEOF, 0, 4, more, nullptr), noErr) << "up to the format's length is fine";
  int64_t size = 0;
  EXPECT_EQ(FSGetForkSize(refNum, &size), noErr);
  EXPECT_EQ(size, int64_t(kResourceMostFileBytes));
  EXPECT_EQ(FSCloseFork(refNum), noErr);
  EXPECT_NE(snapshot(folder), before);
}

// A link planted where a folder is looked for is never a folder to make
// or find items in: nothing lands in the folder it points at.
TEST(HostileFolders, ALinkIsNeverAFolderToWriteIn) {
  ScratchFolder folder;
  fs::create_directory(folder.pathOf("elsewhere"));
  folder.write("elsewhere/top.gif", "precious");
  fs::create_directory_symlink("elsewhere", folder.pathOf("web_images"));
  FSRef link{}, made{};
  ASSERT_EQ(FSMakeFSRefUnicode(&folder.ref(), "web_images", &link), noErr);
  EXPECT_EQ(FSCreateFileUnicode(&link, "new.jpg", &made, nullptr), dirNFErr);
  EXPECT_EQ(FSMakeFSRefUnicode(&link, "top.gif", &made), dirNFErr);
  EXPECT_EQ(FSCreateDirectoryUnicode(&link, "sub", &made, nullptr), dirNFErr);
  EXPECT_EQ(folder.read("elsewhere/top.gif"), "precious");
  auto entries = fs::directory_iterator(folder.pathOf("elsewhere"));
  EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1) << "nothing was made there";
  FSRef real{};
  ASSERT_EQ(FSPathMakeRef(folder.pathOf("web_images").c_str(), &real, nullptr), noErr);
  EXPECT_EQ(FSMakeFSRefUnicode(&real, "top.gif", &made), noErr) << "a path the user gives is followed to its folder";
}

}  // namespace
