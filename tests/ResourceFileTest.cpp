// The Resource Manager stand-in and the bundle lookup: files we write read
// back, the chain of open files, ownership of resource handles, damaged files
// refused, failed writes leaving the file as it was. tests/tools/read_rsrc.py
// is an independent reader (and writer) of the format, and checks the
// bundle's resource file made at build time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cf/CFBundle.h"
#include "platform/memory/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/HandleBytes.h"
#include "tests/support/BuiltBundle.h"
#include "tests/support/Python.h"
#include "tests/support/WithoutRoot.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Bytes, handles, files.

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term shifts the sequence, so blocks of 256 bytes are not copies of each other:
  // byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1. A body read from the wrong offset is
  // then noticed.
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// A Pascal string (length byte first); empty gives no name.
std::vector<unsigned char> pascal(const std::string& text) {
  // One length byte allows at most 255 characters, which the longest sample name uses in full.
  // Empty text becomes a single zero byte.
  std::vector<unsigned char> bytes{uint8_t(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller opens it. Truncating matters because the damage tests rewrite one file with
  // contents of varying size.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before tests compare them.
  std::sort(names.begin(), names.end());
  return names;
}

struct Sample {
  ResType type;
  int16 id;
  std::string name;  // empty: none
  std::string body;
};

// Several types (TEXT twice, apart), extreme and negative ids, an empty body,
// the longest name, a Mac Roman name and a body of several MiB.
std::vector<Sample> samples() {
  // Tests pick entries by index, above all samples()[0], the short TEXT 128, so its place at the
  // front must stay. The type and id pairs must also be unique, or adding them is refused.
  return {
      {FourCC("TEXT"), 128, "greeting", "hello"},
      {FourCC("DATA"), -16455, "negative id", pattern(1000)},
      {FourCC("TEXT"), -32768, "", "lowest id, no name"},
      {FourCC("DATA"), 32767, "caf\x8e", ""},
      {FourCC("ICN#"), 0, std::string(255, 'n'), "x"},
      {FourCC("BIG "), 1, "large", pattern(3 << 20)},
  };
}

void addSample(const Sample& sample) {
  std::vector<unsigned char> name = pascal(sample.name);
  // On success the handle belongs to the current resource file, which disposes of it on closing,
  // so nothing is disposed here. Callers check ResError themselves.
  AddResource(HandleOfBytes(sample.body), sample.type, sample.id, name.data());
}

// The bodies of the samples as the current file holds them.
void expectSamplesIn(const std::vector<Sample>& expected) {
  for (const Sample& sample : expected) {
    SCOPED_TRACE("id " + std::to_string(sample.id));
    // Get1Resource looks in the current file only, so a resource of the same type and id in an
    // older open file cannot satisfy the check.
    Handle handle = Get1Resource(sample.type, sample.id);
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_NE(handle, nullptr) << ResError();
    EXPECT_EQ(BytesOfHandle(handle), sample.body);
    EXPECT_EQ(GetResourceSizeOnDisk(handle), int32(sample.body.size()));
  }
}

// Lowers the process's file size limit for its lifetime; writing past it
// then fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The default action of SIGXFSZ ends the process, so it has to be ignored for the write call
    // to return an error at all.
    savedSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit goes down. The hard limit stays, which lets the destructor raise the
    // soft one again without special rights.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_{};
  sighandler_t savedSignal_;
};

// Sets an environment variable (or unsets it for nullopt) for its lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied at once, because the text getenv points to may change with the
    // setenv below. No saved value means the variable was unset, which the destructor restores as
    // unset rather than as empty.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive this object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> saved_;
};

fs::path builtResourceFile() { return BuiltBundleFolder() / "Contents" / "Resources" / "Kesmara.rsrc"; }

// ---------------------------------------------------------------------------
// A fresh folder per test; every file a test opens is closed afterwards.

class ResourceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test programs running at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("kesmara-resources-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a folder of the same name, and CreateResourceFile keeps
    // an existing file with its contents.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The baseline for TearDown: any handle a test creates must be gone again by then, either
    // disposed by the test or by closing its file.
    handlesBefore_ = MacMemoryLiveHandles();
  }
  void TearDown() override {
    // Calls CloseResFile directly because close() erases from opened_, which would break this
    // loop.
    for (ResFileRefNum refNum : opened_) CloseResFile(refNum);
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(MacMemoryLiveHandles(), handlesBefore_) << "resource handles left behind";
    // A test may end with the folder still write-protected, for instance when it is skipped half
    // way, and its files could not be removed then.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  ResFileRefNum open(const std::string& name, int8 permission) {
    ResFileRefNum refNum = OpenResourceFile(path(name).c_str(), permission);
    // Only successful opens are recorded. A failed one answers -1 and leaves nothing to close.
    if (refNum > 0) opened_.push_back(refNum);
    return refNum;
  }

  // Closes a file early and forgets its number, so TearDown does not close it a second time. The
  // number is taken by value, so passing opened_.back() is fine although the element is erased
  // here.
  void close(ResFileRefNum refNum) {
    CloseResFile(refNum);
    opened_.erase(std::remove(opened_.begin(), opened_.end(), refNum), opened_.end());
  }

  // Creates a file holding the given resources, through our writer.
  void make(const std::string& name, const std::vector<Sample>& contents) {
    ASSERT_EQ(CreateResourceFile(path(name).c_str()), noErr);
    ResFileRefNum refNum = open(name, fsRdWrPerm);
    ASSERT_GT(refNum, 0) << ResError();
    for (const Sample& sample : contents) {
      addSample(sample);
      ASSERT_EQ(ResError(), noErr) << "id " << sample.id;
    }
    // Closing writes the added resources, so the error checked next is that of the write.
    close(refNum);
    ASSERT_EQ(ResError(), noErr);
  }

  fs::path dir_;
  std::vector<ResFileRefNum> opened_;
  size_t handlesBefore_ = 0;
};

// ---------------------------------------------------------------------------
// Writing and reading.

TEST_F(ResourceFile, WrittenResourcesReadBack) {
  make("samples.rsrc", samples());
  ResFileRefNum refNum = open("samples.rsrc", fsRdPerm);
  ASSERT_GT(refNum, 0) << ResError();
  // Opening a file makes it the current one, which the helpers rely on without calling UseResFile.
  EXPECT_EQ(CurResFile(), refNum);
  expectSamplesIn(samples());
}

TEST_F(ResourceFile, NewFileIsEmptyAndCreatingItAgainKeepsIt) {
  ASSERT_EQ(CreateResourceFile(path("new.rsrc").c_str()), noErr);
  // The map's fixed part takes 28 bytes and the count of types another 2.
  EXPECT_EQ(fs::file_size(path("new.rsrc")), 256u + 30u) << "header area and a map with no types";
  ResFileRefNum refNum = open("new.rsrc", fsRdWrPerm);
  ASSERT_GT(refNum, 0) << ResError();
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 128), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  addSample(samples()[0]);
  close(refNum);
  // Creating a file that already exists is no error and does not empty it: the resource added
  // above is still read back below.
  EXPECT_EQ(CreateResourceFile(path("new.rsrc").c_str()), noErr);
  ASSERT_GT(open("new.rsrc", fsRdPerm), 0);
  expectSamplesIn({samples()[0]});
}

TEST_F(ResourceFile, UpdatesCopyWhatWasNotLoadedAndKeepPermissions) {
  make("grow.rsrc", samples());
  // Sets a definite mode before the update, so the check at the end can tell whether the rewritten
  // file took it over.
  fs::permissions(path("grow.rsrc"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing is loaded from this file before the first update, so the writer has to copy the old
  // bodies from disk, not from handles.
  ResFileRefNum refNum = open("grow.rsrc", fsRdWrPerm);
  ASSERT_GT(refNum, 0) << ResError();
  std::vector<Sample> expected = samples();
  // Two rounds, because the second update starts from a file that was itself replaced while open.
  // Bodies not yet loaded must then come from the new file at their new offsets.
  for (int16 id : {500, 501}) {
    expected.push_back({FourCC("DATA"), id, "added", pattern(size_t(id))});
    addSample(expected.back());
    Handle added = Get1Resource(FourCC("DATA"), id);
    // An added resource has no size on disk until an update writes it; afterwards the size is the
    // body length, which equals the id here (500, then 501).
    EXPECT_EQ(GetResourceSizeOnDisk(added), -1) << "not written yet";
    UpdateResFile(refNum);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_EQ(GetResourceSizeOnDisk(added), id);
  }
  expectSamplesIn(expected);  // loaded from the rewritten file
  close(refNum);
  ASSERT_GT(open("grow.rsrc", fsRdPerm), 0);
  expectSamplesIn(expected);
  EXPECT_EQ(fs::status(path("grow.rsrc")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A leftover from the rewrite would show up as a second name in the folder.
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"grow.rsrc"}) << "no temporary file left";
}

TEST_F(ResourceFile, RemovedResourceIsGoneAndItsHandleBelongsToTheCaller) {
  make("remove.rsrc", samples());
  ResFileRefNum refNum = open("remove.rsrc", fsRdWrPerm);
  Handle removed = Get1Resource(FourCC("TEXT"), 128);
  ASSERT_NE(removed, nullptr);
  // Takes the resource out of the file's map but not out of memory: from here on the handle is an
  // ordinary one that the test must dispose of.
  RemoveResource(removed);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 128), nullptr);
  EXPECT_EQ(BytesOfHandle(removed), "hello") << "the handle is untouched";
  close(refNum);
  EXPECT_EQ(BytesOfHandle(removed), "hello") << "closing the file leaves it alone";
  // Without this the live handle count in TearDown would be one too high.
  DisposeHandle(removed);
  ASSERT_GT(open("remove.rsrc", fsRdPerm), 0);
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 128), nullptr);
  std::vector<Sample> rest = samples();
  // Drops TEXT 128, the first sample; everything else must have survived the rewrite.
  rest.erase(rest.begin());
  expectSamplesIn(rest);
}

TEST_F(ResourceFile, DuplicateTypeAndIdIsRefusedAndTheHandleStaysTheCallers) {
  make("dup.rsrc", {samples()[0]});
  ResFileRefNum refNum = open("dup.rsrc", fsRdWrPerm);
  // This one handle goes through all three calls. The first refusal leaves it with the test, the
  // second call gives it to the file, and closing the file then disposes of it, so the test must
  // not.
  Handle second = HandleOfBytes("second");
  AddResource(second, FourCC("TEXT"), 128, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  AddResource(second, FourCC("TEXT"), 129, nullptr);  // the same handle, now under a free id
  EXPECT_EQ(ResError(), noErr);
  AddResource(second, FourCC("TEXT"), 130, nullptr);
  EXPECT_EQ(ResError(), addResFailed) << "a handle is one resource at most";
  close(refNum);
  ASSERT_GT(open("dup.rsrc", fsRdPerm), 0);
  expectSamplesIn({samples()[0], {FourCC("TEXT"), 129, "", "second"}});
}

TEST_F(ResourceFile, ReleasedResourceLoadsAgainButAnUnwrittenOneStays) {
  make("release.rsrc", samples());
  ResFileRefNum refNum = open("release.rsrc", fsRdWrPerm);
  Handle first = Get1Resource(FourCC("TEXT"), 128);
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 128), first) << "the same handle while loaded";
  // Disposes of the loaded copy, so first must not be used from here on. The next lookup reads the
  // body from disk into another handle.
  ReleaseResource(first);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(BytesOfHandle(Get1Resource(FourCC("TEXT"), 128)), "hello");
  Handle added = HandleOfBytes("pending");
  AddResource(added, FourCC("TEXT"), 7, nullptr);
  // The body of an unwritten resource exists only in its handle, so releasing it would lose the
  // data. The call is refused and the lookup below still answers the same handle.
  ReleaseResource(added);
  EXPECT_EQ(ResError(), resAttrErr);
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 7), added);
  close(refNum);  // TearDown checks nothing is left
}

TEST_F(ResourceFile, ClosingDisposesEveryResourceHandle) {
  make("close.rsrc", samples());
  ASSERT_GT(open("close.rsrc", fsRdWrPerm), 0);
  // Loads every body first, so that closing has to dispose of loaded resources as well as of the
  // added one.
  for (const Sample& sample : samples()) ASSERT_NE(Get1Resource(sample.type, sample.id), nullptr);
  AddResource(HandleOfBytes("added"), FourCC("TEXT"), 9, nullptr);
  EXPECT_GT(MacMemoryLiveHandles(), handlesBefore_);
  close(opened_.back());
  EXPECT_EQ(MacMemoryLiveHandles(), handlesBefore_);
}

TEST_F(ResourceFile, FailedLoadAnswersMemFullErr) {
  make("memory.rsrc", samples());
  ASSERT_GT(open("memory.rsrc", fsRdPerm), 0);
  // Set only once the file is open, so the failure falls on loading the body. It is used up by
  // that one load, and the same request then succeeds.
  MacMemoryFailAllocation(1);
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 128), nullptr);
  EXPECT_EQ(ResError(), memFullErr);
  EXPECT_EQ(BytesOfHandle(Get1Resource(FourCC("TEXT"), 128)), "hello");
}

// ---------------------------------------------------------------------------
// The chain of open files.

TEST_F(ResourceFile, ChainSearchesTheCurrentFileThenTheOlderOnes) {
  // Id 2 exists in both files with different bodies, which shows which file answered; ids 1 and 3
  // exist in one file each.
  const ResType kind = FourCC("TEST");
  make("a.rsrc", {{kind, 1, "", "a1"}, {kind, 2, "", "a2"}});
  make("b.rsrc", {{kind, 2, "", "b2"}, {kind, 3, "", "b3"}});
  ResFileRefNum a = open("a.rsrc", fsRdPerm);
  ResFileRefNum b = open("b.rsrc", fsRdPerm);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  struct Case {
    ResFileRefNum current;
    bool onlyCurrent;
    int16 id;
    const char* found;  // null: not found
  };
  // The newer file b is searched first, then a: from b, id 2 gives "b2" and id 1 falls through to
  // "a1". From a, id 3 is not found, because b was opened later and is not searched. With current
  // file 0 there is nothing to search.
  const Case cases[] = {
      {b, false, 1, "a1"}, {b, false, 2, "b2"}, {b, false, 3, "b3"}, {b, true, 1, nullptr},
      {b, true, 2, "b2"},  {a, false, 2, "a2"}, {a, false, 3, nullptr}, {a, true, 1, "a1"},
      {0, false, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("current " + std::to_string(c.current) + " id " + std::to_string(c.id));
    UseResFile(c.current);
    ASSERT_EQ(ResError(), noErr);
    Handle handle = c.onlyCurrent ? Get1Resource(kind, c.id) : GetResource(kind, c.id);
    EXPECT_EQ(ResError(), c.found ? noErr : resNotFound);
    EXPECT_EQ(handle ? BytesOfHandle(handle) : "(none)", c.found ? c.found : "(none)");
  }
  // The last case left no current file, and the next check needs the file being closed to be the
  // current one.
  UseResFile(b);
  close(b);
  EXPECT_EQ(CurResFile(), a) << "the file opened before the closed one";
  close(a);
  EXPECT_EQ(CurResFile(), 0);
}

TEST_F(ResourceFile, ClosingAnOlderFileKeepsTheCurrentOne) {
  make("a.rsrc", {});
  make("b.rsrc", {});
  ResFileRefNum a = open("a.rsrc", fsRdPerm);
  ResFileRefNum b = open("b.rsrc", fsRdPerm);
  // Here a is not the current file, so closing it must not move the current one.
  close(a);
  EXPECT_EQ(CurResFile(), b);
}

TEST_F(ResourceFile, OpeningAnOpenFileAnswersItsNumber) {
  make("twice.rsrc", {samples()[0]});
  ResFileRefNum readOnly = open("twice.rsrc", fsRdPerm);
  make("other.rsrc", {});
  ResFileRefNum other = open("other.rsrc", fsRdPerm);
  // Calls OpenResourceFile directly, since open() would record the same number twice and TearDown
  // would close it twice. The file also becomes current again, although the other one was opened
  // later.
  EXPECT_EQ(OpenResourceFile(path("twice.rsrc").c_str(), fsRdPerm), readOnly);
  EXPECT_EQ(CurResFile(), readOnly);
  // The file is already open for reading, and its one number cannot also stand for write access,
  // so the request fails instead of widening the permission.
  EXPECT_EQ(OpenResourceFile(path("twice.rsrc").c_str(), fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), opWrErr);
  close(other);
}

TEST_F(ResourceFile, ReadOnlyFileRefusesChanges) {
  make("locked.rsrc", samples());
  ResFileRefNum refNum = open("locked.rsrc", fsRdPerm);
  Handle data = HandleOfBytes("new");
  AddResource(data, FourCC("TEXT"), 1, nullptr);
  EXPECT_EQ(ResError(), wrPermErr);
  // The refused add left the handle with the test.
  DisposeHandle(data);
  // The refusal leaves this handle a resource of the file, so closing the file disposes of it and
  // the test does not.
  RemoveResource(Get1Resource(FourCC("TEXT"), 128));
  EXPECT_EQ(ResError(), wrPermErr);
  close(refNum);
  ASSERT_GT(open("locked.rsrc", fsRdPerm), 0);
  expectSamplesIn(samples());
}

TEST_F(ResourceFile, CallsWithUnknownFilesOrHandlesFail) {
  Handle plain = HandleOfBytes("plain");
  fs::create_directory(path("folder"));
  struct Case {
    const char* what;
    std::function<void()> call;
    OSErr expected;
  };
  // These run in order with no resource file open. Opening a missing file with permission 2 must
  // answer paramErr, not fnfErr, so a bad permission counts before the file is looked for.
  const Case cases[] = {
      {"UseResFile", [] { UseResFile(77); }, resFNotFound},
      {"CloseResFile", [] { CloseResFile(77); }, resFNotFound},
      {"UpdateResFile", [] { UpdateResFile(77); }, resFNotFound},
      {"AddResource without a file", [&] { AddResource(plain, FourCC("TEXT"), 1, nullptr); }, resFNotFound},
      {"ReleaseResource", [&] { ReleaseResource(plain); }, resNotFound},
      {"RemoveResource", [&] { RemoveResource(plain); }, rmvResFailed},
      {"GetResourceSizeOnDisk", [&] { EXPECT_EQ(GetResourceSizeOnDisk(plain), -1); }, resNotFound},
      {"GetResource without a file", [] { EXPECT_EQ(GetResource(FourCC("TEXT"), 1), nullptr); }, resNotFound},
      {"open missing", [&] { EXPECT_EQ(open("missing.rsrc", fsRdPerm), -1); }, fnfErr},
      {"open in missing folder", [&] { EXPECT_EQ(open("no/such.rsrc", fsRdPerm), -1); }, fnfErr},
      {"open folder", [&] { EXPECT_EQ(open("folder", fsRdPerm), -1); }, notAFileErr},
      {"open with write-only", [&] { EXPECT_EQ(open("missing.rsrc", 2), -1); }, paramErr},
      {"create in missing folder", [&] { CreateResourceFile(path("no/such.rsrc").c_str()); }, fnfErr},
      {"create over folder", [&] { CreateResourceFile(path("folder").c_str()); }, notAFileErr},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(ResError(), c.expected) << c.what;
  }
  // The refused add, release and remove calls must have left this ordinary handle alone.
  EXPECT_EQ(BytesOfHandle(plain), "plain");
  DisposeHandle(plain);
}

TEST_F(ResourceFile, FileOutgrowingTheFormatIsRefused) {
  make("full.rsrc", {});
  ResFileRefNum refNum = open("full.rsrc", fsRdWrPerm);
  // The body is 16777216 bytes after a 4-byte length word, while a 24-bit offset reaches 16777215.
  // This first body starts at offset 0 and fits; anything after it would start too far in, even a
  // single byte.
  AddResource(NewHandleClear(0x1000000), FourCC("BIG "), 1, nullptr);  // fills the 24-bit offsets
  ASSERT_EQ(ResError(), noErr);
  Handle beyond = HandleOfBytes("x");
  AddResource(beyond, FourCC("BIG "), 2, nullptr);
  EXPECT_EQ(ResError(), addResFailed) << "its body would start past 16 MiB";
  DisposeHandle(beyond);
  close(refNum);
  EXPECT_EQ(ResError(), noErr);
}

// ---------------------------------------------------------------------------
// Failed writes.

TEST_F(ResourceFile, WriteFailingPartWayLeavesTheFileAsItWas) {
  make("partial.rsrc", {samples()[0]});
  const std::string before = readBytes(path("partial.rsrc"));
  ResFileRefNum refNum = open("partial.rsrc", fsRdWrPerm);
  // One MiB against a limit of 64 KiB makes the write fail after it has begun, not at its first
  // byte.
  addSample({FourCC("BIG "), 1, "", pattern(1 << 20)});
  {
    // The inner scope ends the limit right after the update, so later writes in this test run
    // under the normal one.
    FileSizeLimit limit(64 * 1024);
    UpdateResFile(refNum);
  }
  EXPECT_EQ(ResError(), dskFulErr);
  EXPECT_EQ(readBytes(path("partial.rsrc")), before);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"partial.rsrc"}) << "no temporary file left";
  // The same update without the limit succeeds: a failed write must not mark the added resource as
  // written.
  UpdateResFile(refNum);
  EXPECT_EQ(ResError(), noErr) << "the change was still pending";
  addSample({FourCC("BIG "), 2, "", pattern(1 << 20)});
  // The new baseline, with BIG 1 in the file and BIG 2 still waiting in memory.
  const std::string written = readBytes(path("partial.rsrc"));
  {
    FileSizeLimit limit(64 * 1024);
    // The close tries to write BIG 2, fails and closes anyway, so that resource is lost while the
    // file on disk keeps its earlier state.
    close(refNum);
  }
  EXPECT_EQ(ResError(), dskFulErr) << "closing reports the failed write and still closes";
  EXPECT_EQ(readBytes(path("partial.rsrc")), written);
  ASSERT_GT(open("partial.rsrc", fsRdPerm), 0);
  expectSamplesIn({samples()[0], {FourCC("BIG "), 1, "", pattern(1 << 20)}});
  EXPECT_EQ(Get1Resource(FourCC("BIG "), 2), nullptr);
}

TEST_F(ResourceFile, UnwritableFolderLeavesTheFileAsItWas) {
  make("locked.rsrc", {samples()[0]});
  const std::string before = readBytes(path("locked.rsrc"));
  ResFileRefNum refNum = open("locked.rsrc", fsRdWrPerm);
  addSample(samples()[1]);
  // Read and search rights only: the file itself is still writable, but no new file can be created
  // beside it or renamed over it.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  {
    // Root ignores permission bits, so the update would succeed. The guard lives only in this
    // block, which brings the former user back before the folder is opened up again.
    WithoutRoot guard;
    if (!guard.ok()) GTEST_SKIP() << "running as root and cannot drop to an ordinary user";
    UpdateResFile(refNum);
    EXPECT_EQ(ResError(), permErr);
    // The change is still pending after the failed update, so closing tries once more and reports
    // the same error.
    close(refNum);
    EXPECT_EQ(ResError(), permErr);
  }
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(readBytes(path("locked.rsrc")), before);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"locked.rsrc"});
}

// ---------------------------------------------------------------------------
// Damaged files.

// A small file of known layout: 256 bytes of header area, the data area
// (length word 3, "xyz") at 256, the 53-byte map at 263: type list at map+28,
// the type entry at map+30, its reference at map+38, the name list ("ab")
// at map+50.
class ResourceFileDamaged : public ResourceFile {
 protected:
  static constexpr size_t kData = 256;
  // 256 + 4 bytes of length word + 3 bytes of body = 263.
  static constexpr size_t kMap = 263;

  void SetUp() override {
    ResourceFile::SetUp();
    make("good.rsrc", {{FourCC("TEST"), 7, "ab", "xyz"}});
    good_ = readBytes(path("good.rsrc"));
    // Pins the layout, since the patches below use fixed positions. After the map's first 50 bytes
    // come a length byte and the two letters of the name, 53 in all, which makes a file of 316
    // bytes.
    ASSERT_EQ(good_.size(), kMap + 53);
  }

  // Opens the bytes as a file; the error, or noErr after loading the one
  // resource (which then must have its size on disk).
  OSErr openBytes(const std::string& bytes) {
    writeBytes(path("damaged.rsrc"), bytes);
    ResFileRefNum refNum = open("damaged.rsrc", fsRdPerm);
    // Read at once, before another resource call can replace the error.
    if (refNum < 0) return ResError();
    // Not finding the resource is accepted, since damage to the type or id leaves a readable file
    // without TEST 7. If it does load, the size in memory must match the one on disk.
    if (Handle handle = Get1Resource(FourCC("TEST"), 7)) {
      EXPECT_EQ(GetHandleSize(handle), GetResourceSizeOnDisk(handle));
    }
    // Closing each time matters because the next call rewrites the same file, and opening a file
    // that is still open would just answer its old number.
    close(refNum);
    return noErr;
  }

  std::string good_;
};

// The control for the tests below: it shows that a refusal comes from the damage and not from the
// way openBytes writes and opens the file.
TEST_F(ResourceFileDamaged, TheUndamagedFileOpens) { EXPECT_EQ(openBytes(good_), noErr); }

TEST_F(ResourceFileDamaged, OffsetsAndLengthsPastTheirAreasAreRefused) {
  struct Patch {
    const char* what;
    size_t at;
    std::string bytes;
  };
  // Patches containing zero bytes pass an explicit length, because a plain string literal would
  // end at the first zero. The closest case is a body length of 4: with its length word it needs 8
  // bytes, and the data area has 7. A body offset of 5 is inside that area, but the 4-byte length
  // word there would reach 9.
  const Patch patches[] = {
      {"data offset", 0, std::string("\xFF\xFF\xFF\x00", 4)},
      {"map offset", 4, std::string("\x00\x01\x00\x00", 4)},
      {"data length", 8, std::string("\x00\x00\x10\x00", 4)},
      {"map length too long", 12, std::string("\x00\x00\x10\x00", 4)},
      {"map length too short", 12, std::string("\x00\x00\x00\x14", 4)},
      {"type list offset", kMap + 24, "\xFF\xF0"},
      {"name list offset", kMap + 26, "\xFF\xF0"},
      {"type count", kMap + 28, "\x7F\xFF"},
      {"reference count", kMap + 34, "\xFF\xFF"},
      {"reference list offset", kMap + 36, "\xFF\xF0"},
      {"name offset", kMap + 40, std::string("\x01\x00", 2)},
      {"name length", kMap + 50, "\xFF"},
      {"body offset", kMap + 43, "\xFF\xFF\xFF"},
      {"body offset with its length word outside", kMap + 43, std::string("\x00\x00\x05", 3)},
      {"body length", kData, std::string("\x7F\xFF\xFF\xFF", 4)},
      {"body length one too long", kData, std::string("\x00\x00\x00\x04", 4)},
  };
  for (const Patch& patch : patches) {
    std::string bytes = good_;
    // Replaces as many bytes as it writes, so everything else stays at its known position.
    bytes.replace(patch.at, patch.bytes.size(), patch.bytes);
    EXPECT_EQ(openBytes(bytes), mapReadErr) << patch.what;
  }
}

TEST_F(ResourceFileDamaged, EveryTruncationIsRefused) {
  // The first 16 bytes hold the four offsets and lengths; a shorter file cannot even give those
  // and answers eofErr. From 16 bytes on they can be read but point past the end. Even 315 of the
  // 316 bytes are refused, since the map lacks its last byte.
  for (size_t size = 0; size < good_.size(); ++size)
    EXPECT_EQ(openBytes(good_.substr(0, size)), size < 16 ? eofErr : mapReadErr) << size << " bytes";
}

TEST_F(ResourceFileDamaged, GarbageIsRefused) {
  // A fixed seed gives the same bytes on every run.
  std::mt19937 random(1234);
  std::string garbage(4096, '\0');
  for (char& byte : garbage) byte = char(random());
  EXPECT_EQ(openBytes(garbage), mapReadErr);
  // All zeros means a map length of 0, too short for the map's fixed part.
  EXPECT_EQ(openBytes(std::string(4096, '\0')), mapReadErr);
}

TEST_F(ResourceFileDamaged, RandomDamageIsRefusedOrReadSafely) {
  std::mt19937 random(20240517);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good_;
    // Changes one to four bytes. A byte may be replaced by its own value, or only the type, id or
    // body may be hit, so some rounds leave a file that opens; noErr is therefore allowed below.
    for (int n = 1 + int(random() % 4); n > 0; --n) bytes[random() % bytes.size()] = char(random());
    OSErr err = openBytes(bytes);
    EXPECT_TRUE(err == noErr || err == mapReadErr || err == eofErr) << "round " << round << ": " << err;
  }
}

// ---------------------------------------------------------------------------
// An independent reader and writer: tests/tools/read_rsrc.py.

// Bytes as read_rsrc.py shows them: printable ASCII but space and backslash,
// the rest as \xHH.
std::string show(const std::string& raw) {
  std::string shown;
  for (unsigned char c : raw) {
    // Room for a backslash, an x, two digits and the closing zero. The loop variable is unsigned,
    // so 0x8E prints as two digits and not sign-extended.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    shown += c >= 0x21 && c <= 0x7E && c != '\\' ? std::string(1, char(c)) : hex;
  }
  return shown;
}

std::string typeText(ResType type) {
  // The first letter is in the highest byte, so the shifts give the letters in reading order.
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  // Sorting both sides lets listings be compared whatever order the resources have in the file;
  // samples() itself has TEXT twice with DATA between.
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> listingOf(const std::vector<Sample>& contents) {
  std::string text;
  for (const Sample& s : contents) {
    text += show(typeText(s.type)) + "\t" + std::to_string(s.id) + "\t" + std::to_string(s.body.size());
    // The name is a fourth column that is left out, tab included, when there is none. The first
    // sample gives TEXT, 128, 5 and greeting, separated by tabs.
    text += (s.name.empty() ? "" : "\t" + show(s.name)) + "\n";
  }
  return sortedLines(text);
}

class ResourceOracle : public ResourceFile {
 protected:
  void SetUp() override {
    ResourceFile::SetUp();
    python_ = FindPython();
    // Skipping in SetUp keeps the test body from running, so the tests may use python_ without
    // checking it.
    if (!python_) GTEST_SKIP() << "no python3 found on PATH or at /usr/bin/python3";
  }

  std::optional<std::string> runOracle(const std::string& mode, const std::string& file) {
    std::string script = std::string(KESMARA_SOURCE_DIR) + "/tests/tools/read_rsrc.py";
    // Tests read a missing result as the script refusing the file. The mode goes in unquoted and
    // has to stay a plain word such as list or make.
    return RunCommand(ShellQuote(*python_) + " " + ShellQuote(script) + " " + mode + " " + ShellQuote(file));
  }

  std::optional<std::string> python_;
};

TEST_F(ResourceOracle, ReadsWhatWeWrote) {
  const std::vector<Sample> contents[] = {{}, samples(), {samples()[0]}};
  for (const std::vector<Sample>& sampleSet : contents) {
    // Creating a file over an existing one keeps its resources, so the previous round's would
    // still be listed.
    fs::remove(path("ours.rsrc"));
    make("ours.rsrc", sampleSet);
    std::optional<std::string> listing = runOracle("list", path("ours.rsrc"));
    ASSERT_TRUE(listing) << "read_rsrc.py refused our file of " << sampleSet.size() << " resources";
    EXPECT_EQ(sortedLines(*listing), listingOf(sampleSet));
  }
}

TEST_F(ResourceOracle, WeReadWhatItWrote) {
  // The script's make mode writes a fixed set of resources, and the list below has to match it
  // entry by entry.
  ASSERT_TRUE(runOracle("make", path("theirs.rsrc")));
  std::string iconBody;
  // Counts from 0 to 250 and starts again, so byte 251 is 0.
  for (int i = 0; i < 3000; ++i) iconBody += char(i % 251);
  const std::vector<Sample> expected = {
      {FourCC("TEXT"), 128, "Hello", "hello, world"},
      {FourCC("TEXT"), -1, "", ""},
      {FourCC("ICN#"), -16455, "negative", iconBody},
      {FourCC("ab c"), 0, "x y", std::string("\x00\xFF", 2)},
  };
  ASSERT_GT(open("theirs.rsrc", fsRdWrPerm), 0) << ResError();
  expectSamplesIn(expected);
  // Adding one resource forces our writer to rewrite a file whose layout it did not choose.
  addSample({FourCC("TEXT"), 5, "ours", "added"});  // rewriting keeps theirs intact
  close(opened_.back());
  ASSERT_EQ(ResError(), noErr);
  std::vector<Sample> all = expected;
  all.push_back({FourCC("TEXT"), 5, "ours", "added"});
  std::optional<std::string> listing = runOracle("list", path("theirs.rsrc"));
  ASSERT_TRUE(listing);
  EXPECT_EQ(sortedLines(*listing), listingOf(all));
}

TEST_F(ResourceOracle, BuiltBundleFileHoldsTheStamps) {
  std::optional<std::string> listing = runOracle("list", builtResourceFile().string());
  ASSERT_TRUE(listing) << "read_rsrc.py refused " << builtResourceFile();
  // The sizes are 512 * 512 = 262144 and 384 * 384 = 147456. The listing shows a space as \x20, so
  // crater\x201 is the name "crater 1".
  EXPECT_EQ(sortedLines(*listing), sortedLines("DATA\t1001\t262144\tterrain\n"
                                               "DATA\t1002\t147456\tcrater\\x201\n"
                                               "DATA\t1003\t147456\tcrater\\x202\n"
                                               "DATA\t1004\t147456\tcrater\\x203\n"
                                               "DATA\t1005\t147456\tcrater\\x204\n"));
}

// ---------------------------------------------------------------------------
// The bundle.

TEST(ResourceBundle, ModuleInsideABundleNamesItsFolder) {
  struct Case {
    const char* module;
    const char* bundle;
  };
  // A module counts only at NAME.plugin/Contents/Linux/NAME.so, with the same name in both places;
  // anything else gives an empty string. The second case shows that ".." is resolved in the
  // answer.
  const Case cases[] = {
      {"/x/Kesmara.plugin/Contents/Linux/Kesmara.so", "/x/Kesmara.plugin"},
      {"/x/y/../Other.plugin/Contents/Linux/Other.so", "/x/Other.plugin"},
      {"/x/Kesmara.plugin/Contents/Linux/Other.so", ""},
      {"/x/Kesmara.plugin/Contents/MacOS/Kesmara.so", ""},
      {"/x/Kesmara.bundle/Contents/Linux/Kesmara.so", ""},
      {"/x/Kesmara.plugin/Contents/Linux/Kesmara", ""},
      {"/x/tests/kesmara_tests", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BundleFolderOfModule(c.module), c.bundle) << c.module;
}

TEST(ResourceBundle, TestProgramFindsTheBundleThroughTheEnvironment) {
  // The added slash checks that a folder given with one at its end still yields the same resources
  // path. The variable stays set until the end of the test, as both bundle calls need it.
  ScopedEnvironment bundleDir("KESMARA_BUNDLE_DIR", BuiltBundleFolder().string() + "/");
  CFBundleRef bundle = CFBundleGetMainPluginBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(CFBundleGetMainPluginBundle(), bundle) << "one reference per bundle";
  EXPECT_EQ(fs::path(CFBundleResourcesPath(bundle)), BuiltBundleFolder() / "Contents" / "Resources");
  ResFileRefNum refNum = CFBundleOpenBundleResourceMap(bundle);
  ASSERT_GT(refNum, 0) << ResError();
  for (int16 id = 1001; id <= 1005; ++id) {
    Handle stamp = Get1Resource(FourCC("DATA"), id);
    ASSERT_NE(stamp, nullptr) << id;
    EXPECT_EQ(GetHandleSize(stamp), id == 1001 ? 512 * 512 : 384 * 384) << id;
  }
  // These tests do not use the ResourceFile fixture, so nothing else closes the file and disposes
  // of the stamps loaded above.
  CFBundleCloseBundleResourceMap(bundle, refNum);
  EXPECT_EQ(ResError(), noErr);
}

TEST(ResourceBundle, WithoutTheEnvironmentATestProgramHasNoBundle) {
  // Unsets the variable even if the test run itself was started with it, so the lookup has only
  // the test program's own path, which is not inside a bundle.
  ScopedEnvironment bundleDir("KESMARA_BUNDLE_DIR", std::nullopt);
  EXPECT_EQ(CFBundleGetMainPluginBundle(), nullptr);
  EXPECT_EQ(CFBundleResourcesPath(nullptr), "");
  EXPECT_EQ(CFBundleOpenBundleResourceMap(nullptr), -1);
}

TEST(ResourceBundle, BundleWithoutItsResourceFileOpensNone) {
  fs::path folder = fs::temp_directory_path() / ("kesmara-bundle-" + std::to_string(getpid())) / "Empty.plugin";
  // The Resources folder does exist, so the fnfErr below is about the missing file alone.
  fs::create_directories(folder / "Contents" / "Resources");
  ScopedEnvironment bundleDir("KESMARA_BUNDLE_DIR", folder.string());
  EXPECT_EQ(CFBundleOpenBundleResourceMap(CFBundleGetMainPluginBundle()), -1);
  EXPECT_EQ(ResError(), fnfErr);
  // Removes the folder named after the process as well, not just Empty.plugin inside it.
  fs::remove_all(folder.parent_path());
}

}  // namespace
