// The start-up sweep of what ended runs left: runs are child processes
// that make their private folder and a named temporary with the program's
// own code, then wait (running) or are killed. Only what a run's mark
// proves made by the program and held by no run goes; the user's entries
// named like temporaries, copies of marks, links, and (as root) what
// another user owns or renamed stay. Kept items go once a day old.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileManager.h"
#include "platform/files/FindFolder.h"
#include "platform/files/RunMarks.h"
#include "platform/files/TemporaryNames.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 54321;  // a user id no file here belongs to
constexpr time_t kTwoDays = 2 * 24 * 60 * 60;

// The id of a process that has ended (and was reaped): what the names of
// leftovers carry, as the id of a run that looks gone.
std::string endedProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return std::to_string(child);
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool present(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

std::string sidecarOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
}

// A run of the program's own code in a child process: its private folder
// (under $TMPDIR) and a named temporary in a folder.
struct ChildRun {
  pid_t pid = -1;
  std::string folder, temporary;
};

// Starts a run that makes its folder and a temporary in temporaries, says
// where, and waits until it is killed.
ChildRun startRun(const std::string& temporaries) {
  int said[2];
  if (::pipe(said) != 0) return {};
  ChildRun run;
  run.pid = fork();
  if (run.pid == 0) {
    ::close(said[0]);
    FSRef folder{};
    std::string temporary;
    if (FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, kCreateFolder, &folder) != noErr) _exit(1);
    if (OpenTemporaryFile(temporaries, &temporary) < 0) _exit(1);
    std::string message = std::string(folder.path) + "\n" + temporary + "\n";
    if (::write(said[1], message.data(), message.size()) != ssize_t(message.size())) _exit(1);
    for (;;) ::pause();
  }
  ::close(said[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; std::count(message.begin(), message.end(), '\n') < 2 && (got = ::read(said[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, size_t(got));
  ::close(said[0]);
  size_t end = message.find('\n');
  if (end == std::string::npos || std::count(message.begin(), message.end(), '\n') < 2) return run;
  run.folder = message.substr(0, end);
  run.temporary = message.substr(end + 1, message.size() - end - 2);
  return run;
}

void killRun(const ChildRun& run) {
  ::kill(run.pid, SIGKILL);
  ::waitpid(run.pid, nullptr, 0);
}

struct Expected {
  std::string path;
  bool stays;
  const char* reason;
};

void expectAll(const std::vector<Expected>& expected) {
  for (const Expected& entry : expected) EXPECT_EQ(present(entry.path), entry.stays) << entry.path << ": " << entry.reason;
}

class LeftoverSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"tmp", "prefs", "docs", "elsewhere"}) fs::create_directories(path(folder));
  }
  std::string path(const std::string& name) const { return scratch_.pathOf(name); }

  ScratchFolder scratch_;
  ScopedEnv tmpdir_{"TMPDIR", scratch_.pathOf("tmp").c_str()};
  ScopedEnv prefs_{"KESMARA_PREFS_DIR", scratch_.pathOf("prefs").c_str()};
  std::string gone_ = endedProcess();
};

// Each entry with the reason it goes or stays.
TEST_F(LeftoverSweep, OnlyWhatAMarkProvesMadeAndUnheldGoes) {
  ChildRun killed = startRun(path("docs")), running = startRun(path("docs")), linked;
  {
    ScopedEnv elsewhere{"TMPDIR", path("elsewhere").c_str()};
    linked = startRun(path("elsewhere"));
  }
  for (const ChildRun* run : {&killed, &running, &linked}) ASSERT_FALSE(run->temporary.empty()) << "a run failed";
  writeFile(killed.folder + "/from Kesmara.psd", "8BPS");
  writeFile(sidecarOf(killed.temporary), "sidecar");
  std::string copy = path("tmp/Kesmara-" + gone_ + "-cOpy00"), link = path("tmp/Kesmara-" + gone_ + "-L1nk00");
  fs::copy(killed.folder, copy, fs::copy_options::recursive);
  fs::create_directory_symlink(linked.folder, link);
  std::string drafts = path("tmp/Kesmara-" + gone_ + "-drafts");
  fs::create_directory(drafts);
  writeFile(drafts + "/notes.txt", "the user's");
  std::string backup = path("prefs/.Kesmara-" + gone_ + "-backup.tmp"), unlisted = path("docs/.Kesmara-" + gone_ + "-a1B2c3.tmp");
  for (const std::string& file : {backup, sidecarOf(backup), unlisted}) writeFile(file, "the user's");
  killRun(killed);
  killRun(linked);

  RemoveTemporariesOfEndedRuns();
  expectAll({
      {killed.folder, false, "a killed run's private folder"},
      {killed.temporary, false, "a temporary its mark lists"},
      {sidecarOf(killed.temporary), false, "that temporary's sidecar"},
      {running.folder + "/" + kRunMarkName, true, "a running run's folder: its mark is locked"},
      {running.temporary, true, "a running run's temporary"},
      {drafts + "/notes.txt", true, "the user's folder named like a private one: no mark"},
      {backup, true, "the user's file named like a temporary, listed by no mark"},
      {sidecarOf(backup), true, "its sidecar"},
      {unlisted, true, "a temporary's name in a save folder, listed by no mark"},
      {copy + "/" + kRunMarkName, true, "a copied mark names another folder"},
      {copy + "/from Kesmara.psd", true, "what the copy holds"},
      {link, true, "a link named like a private folder"},
      {linked.folder + "/" + kRunMarkName, true, "the killed run's folder the link leads to: not followed"},
  });
  EXPECT_EQ(RemoveStalePrivateFolders(path("elsewhere")), 1) << "the folder behind the link was a stale one";
  killRun(running);
  RemoveTemporariesOfEndedRuns();
  expectAll({{running.folder, false, "the run's lock went with it"}, {running.temporary, false, "its temporary"}});
}

// A whole, unlocked mark in a stale private folder that lists more than a
// run's own temporaries: only an entry that names a temporary of the
// folder's run, in a folder reached without a link or "..", goes.
TEST_F(LeftoverSweep, AMarkRemovesOnlyItsRunsOwnTemporaries) {
  std::string folder = path("tmp/Kesmara-" + gone_ + "-f0rGed"), temporary = ".Kesmara-" + gone_ + "-";
  ASSERT_TRUE(fs::create_directory(folder));
  fs::create_directory_symlink(path("elsewhere"), path("docs/linked"));
  fs::create_directories(path("docs/inner/deeper"));
  std::string docs = fs::canonical(path("docs")).string();
  std::vector<Expected> expected = {
      {docs + "/thesis.tex", true, "the user's file, listed by its absolute path"},
      {docs + "/inner/../notes.tex", true, "the user's file, listed through .."},
      {docs + "/inner/deeper/../../" + temporary + "uP2dOt.tmp", true, "a temporary's name reached through ../.."},
      {docs + "/linked/" + temporary + "L1nked.tmp", true, "a temporary's name reached through a link to a folder"},
      {docs + "/.Kesmara-" + endedProcess() + "-0thEr1.tmp", true, "a temporary of another process"},
      {docs + "/" + temporary + "g3Nu1n.tmp", false, "a temporary of the folder's run"},
  };
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  int markFd = MarkPrivateFolder(folderFd);
  ASSERT_GE(markFd, 0);
  for (const Expected& entry : expected) {
    writeFile(entry.path, "the user's");
    writeFile(sidecarOf(entry.path), "the user's");
    ASSERT_EQ(AddTemporaryToMark(markFd, entry.path, true), 0) << entry.path;
  }
  ::close(markFd);  // the run that held it is gone
  ::close(folderFd);

  RemoveTemporariesOfEndedRuns();
  EXPECT_FALSE(present(folder)) << "a whole mark naming its folder, unlocked";
  expectAll(expected);
  for (Expected& entry : expected) entry.path = sidecarOf(entry.path);
  expectAll(expected);
}

// In a shared sticky $TMPDIR owned by another user, that user renames the
// user's folder into the pattern; a killed run's folder holds a folder of
// another user's; a killed run's folder was given to another user.
TEST_F(LeftoverSweep, NothingGoesAcrossOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user and give files away";
  ASSERT_EQ(::chown(path("tmp").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(path("tmp").c_str(), 01777), 0);
  fs::create_directory(path("tmp/notes"));
  ::chmod(path("tmp/notes").c_str(), 0700);
  writeFile(path("tmp/notes/draft.txt"), "the user's");
  std::string renamed = path("tmp/Kesmara-" + gone_ + "-renamd");
  pid_t other = fork();
  if (other == 0) {
    bool asOther = ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 && ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
    _exit(asOther && ::rename(path("tmp/notes").c_str(), renamed.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not rename the folder";

  ChildRun holding = startRun(path("docs")), given = startRun(path("docs"));
  ASSERT_FALSE(holding.temporary.empty() || given.temporary.empty()) << "a run failed";
  fs::create_directory(holding.folder + "/theirs");
  writeFile(holding.folder + "/theirs/kept.txt", "another user's");
  for (const std::string& item : {holding.folder + "/theirs", holding.folder + "/theirs/kept.txt"})
    ASSERT_EQ(::chown(item.c_str(), kOtherUser, kOtherUser), 0);
  writeFile(given.folder + "/inside", "x");
  for (const auto& entry : fs::recursive_directory_iterator(given.folder))
    ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chown(given.folder.c_str(), kOtherUser, kOtherUser), 0);
  killRun(holding);
  killRun(given);

  RemoveTemporariesOfEndedRuns();
  expectAll({
      {renamed + "/draft.txt", true, "renamed into the pattern by another user: no mark"},
      {holding.folder + "/theirs/kept.txt", true, "another user's folder is not looked into"},
      {holding.temporary, false, "the killed run's own temporary"},
      {given.folder + "/" + kRunMarkName, true, "a folder another user owns"},
      {given.folder + "/inside", true, "what it holds"},
  });
}

// Items kept beside the private folder (handed to another application)
// outlive the run; a later sweep removes those a day old with their
// records, and records whose item is gone or is another file now.
TEST_F(LeftoverSweep, KeptItemsGoOnceADayOld) {
  FSRef folder{};
  ASSERT_EQ(FSFindFolder(kOnAppropriateDisk, kTemporaryFolderType, kCreateFolder, &folder), noErr);
  std::string own = folder.path;
  auto keep = [&](const std::string& name) {
    writeFile(own + "/" + name, "8BPS");
    writeFile(own + "/._" + name, "sidecar");
    FSRef item{}, kept{};
    EXPECT_EQ(FSPathMakeRef((own + "/" + name).c_str(), &item, nullptr), noErr);
    EXPECT_EQ(KeepTemporaryItem(&item, &kept), noErr) << name;
    EXPECT_EQ(std::string(kept.path), path("tmp/" + name)) << "kept beside the private folder";
    return std::string(kept.path);
  };
  std::string kept = keep("from Kesmara kept.psd"), deleted = keep("deleted.psd");
  std::string reused = keep("from Kesmara reused.psd");
  fs::remove(deleted);
  // The user's file that took the name and the freed inode of a kept item
  // gone (ext4 hands an inode back at once), dated back (cp -p, tar x):
  // staged as the same inode written anew, which is what the sweep sees.
  writeFile(reused, "the user's thesis");
  std::string users = path("tmp/from Kesmara 2020 01 01 00 00 00.psd");
  writeFile(users, "the user's");
  struct timespec times[2] = {{std::time(nullptr) - kTwoDays, 0}, {std::time(nullptr) - kTwoDays, 0}};
  for (const std::string& file : {users, reused}) ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto records = [this] {
    std::vector<std::string> found;
    for (const std::string& entry : FolderEntries(path("tmp")))
      if (entry.rfind(kKeptRecordPrefix, 0) == 0) found.push_back(entry);
    return found.size();
  };
  const std::vector<Expected> others = {
      {users, true, "an old file named like one but with no record"},
      {reused, true, "an old file with a kept item's name and inode, but not that item"},
      {own, true, "this run's own folder"},
  };

  RemoveTemporariesOfEndedRuns();
  expectAll(others);
  expectAll({{kept, true, "a kept item made now"}, {sidecarOf(kept), true, "its sidecar"}});
  EXPECT_EQ(records(), 1u) << "the records of the item deleted and of the one taken over went";
  EXPECT_EQ(RemoveOldKeptItems(path("tmp"), std::time(nullptr) + kTwoDays), 1) << "two days later";
  expectAll(others);
  expectAll({{kept, false, "a kept item two days old"}, {sidecarOf(kept), false, "its sidecar"}});
  EXPECT_EQ(records(), 0u);
  EXPECT_EQ(FileText(reused), "the user's thesis");
}

}  // namespace
