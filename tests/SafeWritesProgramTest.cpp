// The real kesmara program killed while it writes, and two runs sharing a
// Preferences folder. A layered-document export killed (SIGKILL) ten times
// mid-write never leaves a file cut short under the name the user chose,
// and once one export completes, the folder holds that file alone; ten
// downloads killed mid-body leave no temporary after the next start and no
// cut-short picture; the private temporary folder goes at a clean exit and
// a killed run's at the next start, while a running run's in another pid
// namespace stays; the photo-library hand-off's document outlives the run
// and a later start removes it once a day old; two runs storing different
// memory dots at the same time both find their dots in the map.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clouds/CloudDownload.h"
#include "dialog/MemoryDots.h"
#include "files/StateFileNames.h"
#include "platform/files/RunMarks.h"
#include "tests/support/CloudTestSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 10;
constexpr int kMostSecondsForARun = 120;   // only against a hang: a run takes seconds
constexpr int kMostSecondsForAWrite = 60;  // until the write under way shows

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An importer script for the photo-library hand-off: the body runs with
// the document's path as $1 and returns at once or when it likes.
std::string writeImporter(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// A shell loop that waits (at most a minute) until the file (a word of
// the shell) exists.
std::string waitForFile(const std::string& file) {
  return "n=0; while [ ! -e " + file + " ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n";
}

// Sets the kept item name of folder back by seconds as the sweep sees it:
// its time, and its record's account of it (a record describes its item
// exactly, so that only time passing ages it). False when it has no record.
bool ageKeptItem(const std::string& folder, const std::string& name, time_t seconds) {
  std::string item = folder + "/" + name;
  struct stat info {};
  struct timespec earlier[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  if (::utimensat(AT_FDCWD, item.c_str(), earlier, AT_SYMLINK_NOFOLLOW) != 0 || ::lstat(item.c_str(), &info) != 0)
    return false;
  bool aged = false;
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& entry : FolderEntries(folder)) {
    KeptItem kept;
    int fd = entry.rfind(kKeptRecordPrefix, 0) == 0 ? ::openat(folderFd, entry.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0 && ReadKeptRecord(fd, &kept) && kept.name == name && ::unlinkat(folderFd, entry.c_str(), 0) == 0) {
      std::string record;
      int recordFd = WriteKeptRecord(folderFd, KeptItemOf(name, info), &record);
      aged = recordFd >= 0;
      if (recordFd >= 0) ::close(recordFd);
    }
    if (fd >= 0) ::close(fd);
  }
  ::close(folderFd);
  return aged;
}

// Whole runs in a scratch folder: prefs/ the Preferences folder, tmp/ the
// temporary folder ($TMPDIR), docs/ the user's folder.
class SafeWritesProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"prefs", "tmp", "docs"}) fs::create_directories(path(folder));
  }
  std::string path(const std::string& name) const { return scratch_.pathOf(name); }

  // The settings of a run in the scratch folder, and more.
  std::vector<std::string> settings(const std::vector<std::string>& more) const {
    std::vector<std::string> all = {"KESMARA_PREFS_DIR=" + path("prefs"), "TMPDIR=" + path("tmp"),
                                    "HOME=" + path("prefs")};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  // Starts a render of a size x size document through the dialog script,
  // through the launcher when one is given.
  pid_t start(const std::string& script, const std::string& size, const std::string& name,
              const std::vector<std::string>& more = {}, const std::vector<std::string>& launcher = {}) {
    std::ofstream(path(name + ".script")) << script;
    return StartKesmaraThrough(
        launcher, {"render", "--size", size, "--dialog-script", path(name + ".script"), "-o", path(name + ".png")},
        settings(more), path(name + ".txt"));
  }
  // Starts a run (through the launcher) that hands the planet to an
  // importer which waits until the file "<name>.go" exists; its pid (of
  // the launcher), once the importer runs, or -1. Its private folder is the
  // one that is new in tmp/.
  pid_t startHeld(const std::string& name, const std::vector<std::string>& launcher = {}) {
    std::string importer =
        writeImporter(path("held.sh"), ": > \"$HOLD.importing\"\n" + waitForFile("\"$HOLD.go\""));
    pid_t pid = start("click 118\nkey return\n", "96x96", name,
                      {"KESMARA_PHOTO_IMPORT=" + importer, "HOLD=" + path(name)}, launcher);
    if (pid > 0 && WaitUntil([&] { return fs::exists(path(name + ".importing")); }, kMostSecondsForAWrite))
      return pid;
    if (pid > 0) KillKesmara(pid);
    ADD_FAILURE() << name << " never handed off\n" << output(name);
    return -1;
  }
  void release(const std::string& name) const { std::ofstream(path(name + ".go")) << ""; }
  // Runs to the end; true when the program ended by itself with 0.
  bool runToTheEnd(const std::string& script, const std::string& size, const std::string& name,
                   const std::vector<std::string>& more = {}) {
    int status = WaitForKesmara(start(script, size, name, more), kMostSecondsForARun);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string output(const std::string& name) const { return readAll(path(name + ".txt")); }
  // The private temporary folders in tmp/.
  std::vector<std::string> privateFolders() const {
    std::vector<std::string> folders;
    for (const std::string& entry : FolderEntries(path("tmp")))
      if (entry.rfind("Kesmara-", 0) == 0) folders.push_back(entry);
    return folders;
  }

  // Whether the private folder's mark is written (holds its header line).
  bool marked(const std::string& folder) const {
    return readAll(path("tmp/" + folder + "/" + kRunMarkName)).find('\n') != std::string::npos;
  }

  ScratchFolder scratch_;
};

// The export of a large document (button 71) into docs/planet.psd, killed
// while the file is written; then one that completes.
TEST_F(SafeWritesProgram, KilledExportsLeaveNeitherCutFilesNorTemporaries) {
  std::string script = "click 71\nchoose " + path("docs/planet.psd") + "\nkey return\n";
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    pid_t pid = start(script, "1200x1200", "export");
    ASSERT_GT(pid, 0);
    bool writing = WaitUntil([&] { return WritesNewFileIn(pid, path("docs")); }, kMostSecondsForAWrite);
    KillKesmara(pid);
    ASSERT_TRUE(writing) << "the export never began to write\n" << output("export");
    EXPECT_FALSE(fs::exists(path("docs/planet.psd"))) << "the chosen name holds a file cut short";
  }
  ASSERT_TRUE(runToTheEnd(script, "96x96", "complete")) << output("complete");
  std::vector<std::string> saved = {"._planet.psd", "planet.psd"};  // the document and its Finder label
  EXPECT_EQ(FolderEntries(path("docs")), saved) << "temporaries were left";
  EXPECT_EQ(readAll(path("docs/planet.psd")).substr(0, 4), "8BPS");
  EXPECT_EQ(privateFolders(), std::vector<std::string>{});
}

// The photo-library hand-off (button 118) writes into the private
// temporary folder: a clean exit removes it; a killed run's goes at the
// next start.
TEST_F(SafeWritesProgram, ThePrivateTemporaryFolderGoesAtExitAndAfterAKill) {
  std::string script = "click 118\nkey return\n";
  ASSERT_TRUE(runToTheEnd(script, "96x96", "clean")) << output("clean");
  EXPECT_EQ(privateFolders(), std::vector<std::string>{}) << "a clean exit left its private folder";

  pid_t pid = start(script, "1200x1200", "killed");
  ASSERT_GT(pid, 0);
  // Its mark is written just after the folder is made: a kill between the
  // two leaves a folder that proves nothing, which no sweep may remove.
  bool made =
      WaitUntil([&] { return !privateFolders().empty() && marked(privateFolders()[0]); }, kMostSecondsForAWrite);
  KillKesmara(pid);
  ASSERT_TRUE(made) << "the hand-off never made its folder\n" << output("killed");
  ASSERT_TRUE(runToTheEnd("key return\n", "32x32", "next")) << output("next");
  EXPECT_EQ(privateFolders(), std::vector<std::string>{}) << "the killed run's folder is still there";
}

// The hand-off's importer returns at once and reads the document only once
// the run has ended, as a library importing in the background does: it
// still finds it. A later start's sweep removes it once a day old and
// leaves the one handed off since.
TEST_F(SafeWritesProgram, TheHandedOffDocumentOutlivesTheRun) {
  std::string importer = writeImporter(
      path("importer.sh"), "( " + waitForFile(ShellQuote(path("run ended"))) + "if cp \"$1\" " + ShellQuote(path("read.part")) +
                               "; then mv " + ShellQuote(path("read.part")) + " " + ShellQuote(path("read.psd")) +
                               "; else : > " + ShellQuote(path("missing")) + "; fi ) </dev/null >/dev/null 2>&1 &\n");
  std::vector<std::string> importing = {"KESMARA_PHOTO_IMPORT=" + importer};
  ASSERT_TRUE(runToTheEnd("click 118\nkey return\n", "96x96", "first", importing)) << output("first");
  std::ofstream(path("run ended")) << "";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(path("read.psd")) || fs::exists(path("missing")); }, 90))
      << "the importer never read";
  EXPECT_FALSE(fs::exists(path("missing"))) << "the document was gone when the importer read it";
  EXPECT_EQ(readAll(path("read.psd")).substr(0, 4), "8BPS");

  auto handedOff = [&] {
    std::vector<std::string> documents;
    for (const std::string& entry : FolderEntries(path("tmp")))
      if (entry.rfind("from Kesmara ", 0) == 0) documents.push_back(entry);
    return documents;
  };
  std::vector<std::string> first = handedOff();
  ASSERT_EQ(first.size(), 1u) << "the document is kept beside the private folder";
  const time_t dayOld = 25 * 60 * 60;
  ASSERT_TRUE(ageKeptItem(path("tmp"), first[0], dayOld)) << "the document was kept without a record";
  ASSERT_TRUE(runToTheEnd("click 118\nkey return\n", "96x96", "second", {"KESMARA_PHOTO_IMPORT=true"}))
      << output("second");
  std::vector<std::string> second = handedOff();
  ASSERT_EQ(second.size(), 1u) << "the old document stayed, or the new one is missing";
  struct stat left {};
  ASSERT_EQ(::stat(path("tmp/" + second[0]).c_str(), &left), 0);
  EXPECT_GT(left.st_mtime, std::time(nullptr) - dayOld + 60 * 60) << "the old document stayed";
}

// A run in another pid namespace (its id there names no process here)
// keeps its private folder while a run here starts: it is in the middle of
// its photo-library hand-off, whose importer waits.
TEST_F(SafeWritesProgram, ARunInAnotherPidNamespaceKeepsItsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "a new pid namespace (unshare --pid) needs root";
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);  // the id the run gets in its namespace: here, no process has it
  std::string choosePid = "echo " + std::to_string(gone - 1) + " > /proc/sys/kernel/ns_last_pid; \"$@\"; exit $?";
  pid_t inner = startHeld("inner", {"unshare", "--pid", "--fork", "--kill-child", "--mount-proc", "sh", "-c",
                                    choosePid, "sh"});
  ASSERT_GT(inner, 0);
  ASSERT_EQ(privateFolders().size(), 1u);
  std::string folder = privateFolders()[0];
  EXPECT_EQ(folder.rfind("Kesmara-" + std::to_string(gone) + "-", 0), 0u) << folder << ": not the id chosen";

  bool next = runToTheEnd("key return\n", "32x32", "next");
  EXPECT_TRUE(fs::is_directory(path("tmp/" + folder))) << "the running run's folder was swept";
  release("inner");
  int status = WaitForKesmara(inner, kMostSecondsForARun);
  ASSERT_TRUE(next) << output("next");
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output("inner");
  EXPECT_EQ(privateFolders(), std::vector<std::string>{}) << "the run's folder stayed after its exit";
}

// The pid in a private folder's name.
pid_t pidOfFolder(const std::string& folder) { return pid_t(std::stol(folder.substr(folder.find('-') + 1))); }

// On a file system without locks (flock fails with ENOLCK, injected by
// strace) no mark can be held: a killed run's folder from there carries no
// proof and stays; a sweep that cannot take a mark's lock removes nothing.
TEST_F(SafeWritesProgram, WithoutLocksNothingIsSwept) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::string> noLocks = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock",
                                            "-e", "inject=flock:error=ENOLCK"};
  pid_t unmarked = startHeld("unmarked", noLocks);
  ASSERT_GT(unmarked, 0);
  ASSERT_EQ(privateFolders().size(), 1u);
  std::string unmarkedFolder = privateFolders()[0];
  ::kill(pidOfFolder(unmarkedFolder), SIGKILL);
  release("unmarked");  // strace ends once the importer it follows too has
  WaitForKesmara(unmarked, kMostSecondsForARun);

  pid_t killed = startHeld("killed");
  ASSERT_GT(killed, 0);
  KillKesmara(killed);
  release("killed");
  ASSERT_EQ(privateFolders().size(), 2u);
  std::string killedFolder = privateFolders()[0] == unmarkedFolder ? privateFolders()[1] : privateFolders()[0];

  ASSERT_NE(WaitForKesmara(start("key return\n", "32x32", "locked out", {}, noLocks), kMostSecondsForARun), -1);
  EXPECT_TRUE(fs::is_directory(path("tmp/" + killedFolder))) << "swept without the mark's lock";
  ASSERT_TRUE(runToTheEnd("key return\n", "32x32", "next")) << output("next");
  EXPECT_FALSE(fs::exists(path("tmp/" + killedFolder))) << "the killed run's marked folder stayed";
  EXPECT_TRUE(fs::is_directory(path("tmp/" + unmarkedFolder))) << "a folder without a mark was swept";
}

// Downloads of a cloud picture (the cloud window's source 3) whose body
// trickles two bytes a second, killed once the body is being written.
TEST_F(SafeWritesProgram, KilledDownloadsLeaveNoTemporaryAfterTheNextStart) {
  LoopbackServer server;
  if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
  std::vector<std::string> trickle = {"KESMARA_CLOUD_SERVER=" + server.origin() + "/trickle/200/60"};
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    size_t asked = server.log().size();
    pid_t pid = start("click 17\nclick 9\nclick 1\n", "96x96", "download", trickle);
    ASSERT_GT(pid, 0);
    bool writing = WaitUntil([&] { return server.log().size() > asked && WritesNewFileIn(pid, path("prefs")); },
                             kMostSecondsForAWrite);
    KillKesmara(pid);
    ASSERT_TRUE(writing) << "the download never began to write\n" << output("download");
    for (const std::string& entry : FolderEntries(path("prefs")))
      EXPECT_NE(entry.rfind(kCloudPictureFileName, 0), 0u) << entry << " holds a picture cut short";
  }
  ASSERT_TRUE(runToTheEnd("key return\n", "32x32", "next")) << output("next");
  for (const std::string& entry : FolderEntries(path("prefs"))) {
    EXPECT_EQ(entry.find(".download-"), std::string::npos) << entry;
    EXPECT_EQ(entry.find(".Kesmara-"), std::string::npos) << entry;
  }
  EXPECT_EQ(privateFolders(), std::vector<std::string>{});
}

// The 25 persistent flags of the map as "0101...".
std::string mapFlags(const std::string& map) {
  std::string bytes = readAll(map), flags;
  for (size_t at = 4; at + 4 <= bytes.size() && flags.size() < 25; at += 4)
    flags += bytes[at + 3] != 0 || bytes[at + 2] != 0 || bytes[at + 1] != 0 || bytes[at] != 0 ? '1' : '0';
  return flags;
}

// Run B stores dot 7, then downloads a cloud picture whose redirect
// trickles for a few seconds; while it does (B read the map when it
// started) run A starts, stores dot 3 and ends; then B ends. Each read the
// map before the other wrote it: both dots must be persistent in the map.
TEST_F(SafeWritesProgram, TwoRunsSharingPreferencesKeepEachOthersDots) {
  LoopbackServer server;
  if (!server.running()) GTEST_SKIP() << "the loopback server (/usr/bin/python3) did not start";
  fs::create_directories(server.files().pathOf("data/east"));
  server.files().write("data/east/latest_eastirhem.gif", GreyRampGif64());
  auto storeDot = [](int dot) { return "click " + std::to_string(kItemFirstMemoryDot + dot) + "\n"; };
  pid_t b = start(storeDot(7) + "click 17\nclick 9\nclick 1\nkey return\n", "48x48", "b",
                  {"KESMARA_CLOUD_SERVER=" + server.origin() + "/trickle/302/5"});
  ASSERT_GT(b, 0);
  bool bWaits = WaitUntil([&] { return !server.log().empty(); }, kMostSecondsForAWrite);
  if (!bWaits) KillKesmara(b);
  ASSERT_TRUE(bWaits) << "B never asked for the picture\n" << output("b");
  ASSERT_TRUE(runToTheEnd(storeDot(3) + "key return\n", "48x48", "a")) << output("a");
  int status = 0;
  bool bEndedFirst = ::waitpid(b, &status, WNOHANG) == b;
  EXPECT_FALSE(bEndedFirst) << "B ended before A: the runs did not overlap";
  if (!bEndedFirst) status = WaitForKesmara(b, kMostSecondsForARun);
  ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output("b");
  std::string expected(25, '0');
  expected[3] = expected[7] = '1';
  EXPECT_EQ(mapFlags(path("prefs/") + kMemoryDotMapFileName), expected);
}

}  // namespace
