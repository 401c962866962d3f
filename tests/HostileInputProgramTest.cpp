// What the kesmara program is handed on its command line, as a hostile or
// careless user hands it: a FIFO with no writer or a writer that never
// writes (Ctrl-C or SIGTERM must end the wait), a device that never ends
// (refused past what the format can hold, nothing written), a pipe holding
// a good file (process substitution: it must keep working), a settings
// file whose values no slider can show, files that are no settings file at
// all, and canvases and inputs larger than the memory the program may take
// (under rlimits and in a memory cgroup). Every run is limited in time, so a
// run that blocks fails its test instead of hanging the suite.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/StateFileNames.h"
#include "host/CgroupMemory.h"
#include "host/ImageFiles.h"
#include "host/InputMemory.h"
#include "tests/support/MemoryCgroup.h"
#include "tests/support/Python.h"
#include "tests/support/SanitizedSubset.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SettingsEncoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifdef KESMARA_SANITIZED
constexpr char kMemoryLimit[] = "";  // the sanitizers reserve more address space than any limit allows
constexpr char kSmallMemoryLimit[] = "";
#else
// Far above every bound, far below what an endless read takes.
constexpr char kMemoryLimit[] = "ulimit -v 4000000; ";
// Small enough that a quarter of it, what one input may take, is read in
// seconds.
constexpr char kSmallMemoryLimit[] = "ulimit -v 1000000; ";
#endif
// How long a program may take to notice an interrupt and end.
constexpr auto kPromptEnd = std::chrono::seconds(5);
// How long a program may take to start and open its input.
constexpr auto kStartBound = std::chrono::seconds(30);

// The options that name an input file, each with a name its format
// takes, a file that holds a good input, and the bound it is read to.
struct InputOption {
  const char* option;
  const char* name;     // the format is chosen by the extension for --in
  const char* refusal;  // what the message says of an endless run of zero bytes
};
constexpr InputOption kInputOptions[] = {
    {"--preset", "input.q1q", "not a settings file"},  // its first word, 0, is no settings version
    {"--play", "input.txt", "more than 1048576 bytes, more than a descriptor text can hold"},
    {"--in", "input.png", "not a PNG file"},  // its first bytes are not a PNG signature
    {"--dialog-script", "input.script", "more than 1048576 bytes, more than a dialog script can hold"},
};

class HostileInputProgram : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string prefs() const { return path("prefs"); }
  bool cachedSettingsWritten() const { return fs::exists(prefs() + "/" + kCachedSettingsFileName); }

  std::vector<std::string> arguments(const std::string& option, const std::string& input) const {
    std::vector<std::string> words = {KESMARA_PROGRAM, "render", "--prefs", prefs(), option, input,
                                      "--record", path("record.txt"), "-o", path("out.png")};
    if (option != "--in") words.insert(words.begin() + 2, {"--size", "16x16"});
    return words;
  }

  // Runs the program through the shell, at most a minute; the exit code.
  int runShell(const std::string& words) {
    std::string size = words.rfind("--in ", 0) == 0 ? "" : " --size 16x16";
    std::string command = "timeout -k 5 60 bash -c " +
                          ShellQuote(ShellQuote(KESMARA_PROGRAM) + " render" + size + " --prefs " +
                                     ShellQuote(prefs()) + " " + words + " --record " +
                                     ShellQuote(path("record.txt")) + " -o " + ShellQuote(path("out.png"))) +
                          " >" + ShellQuote(path("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string messages() const { return folder_.read("messages.txt"); }

  ScratchFolder folder_;
};

// A program started in the background, its output in a file.
class Started {
 public:
  Started(const std::vector<std::string>& words, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Started() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the program holds the file open, within the bound.
  bool awaitOpen(const std::string& file) {
    for (auto end = Clock::now() + kStartBound; Clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec))
        if (fs::read_symlink(entry.path(), ec) == fs::path(file)) return true;
      if (finished()) return false;
    }
    return false;
  }
  // The exit code once the program ends within the bound; -1 when it does not.
  int awaitEnd(std::chrono::seconds bound) {
    for (auto end = Clock::now() + bound; Clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
      if (finished()) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    return -1;
  }

 private:
  bool finished() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// A FIFO that nobody writes to, or whose writer never writes: the program
// waits for its bytes, and Ctrl-C or SIGTERM ends the wait at once with a
// message and ends the run as Cancel does, exit code 1 (before, the open or
// the read went on waiting through both, and later the run ended with 2).
TEST_F(HostileInputProgram, AnInterruptEndsTheWaitForAFifo) {
  struct Case {
    bool writerHoldsItOpen;
    int signal;
  } cases[] = {{false, SIGTERM}, {true, SIGINT}, {true, SIGTERM}};
  for (const InputOption& input : kInputOptions) {
    for (const Case& c : cases) {
      std::string fifo = path(std::string("fifo-") + input.name);
      fs::remove(fifo);
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
      SCOPED_TRACE(std::string(input.option) + (c.writerHoldsItOpen ? " with a silent writer" : " without a writer") +
                   " and signal " + std::to_string(c.signal));
      Started program(arguments(input.option, fifo), path("messages.txt"));
      ASSERT_GT(program.pid(), 0);
      ASSERT_TRUE(program.awaitOpen(fifo)) << "the program never opened the FIFO: " << messages();
      int writer = -1;
      if (c.writerHoldsItOpen) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0) << "the program holds the FIFO open for reading";
      }
      ASSERT_EQ(::kill(program.pid(), c.signal), 0);
      int exitCode = program.awaitEnd(kPromptEnd);
      if (writer >= 0) ::close(writer);
      EXPECT_EQ(exitCode, 1) << "the signal did not end the read promptly: " << messages();
      EXPECT_NE(messages().find("interrupted while reading"), std::string::npos) << messages();
      EXPECT_FALSE(cachedSettingsWritten());
      EXPECT_FALSE(fs::exists(path("out.png")));
    }
  }
}

// A device that never ends, under each option's name: refused once more
// bytes came than the format can hold, exit 3 as every input that cannot be
// used, and no cached settings
// written (before, --preset wrote a gigabyte of them and --play ended on an
// uncaught bad_alloc).
TEST_F(HostileInputProgram, AnEndlessDeviceIsRefusedPastTheFormatsBound) {
  for (const InputOption& input : kInputOptions) {
    std::string zero = path(std::string("zero-") + input.name);
    fs::create_symlink("/dev/zero", zero);
    for (const std::string& named : {zero, std::string("/dev/zero")}) {
      if (std::string(input.option) == "--in" && named == "/dev/zero") continue;  // no extension: no format
      SCOPED_TRACE(std::string(input.option) + " " + named);
      std::string command = std::string(kMemoryLimit) + "timeout -k 5 60 " + ShellQuote(KESMARA_PROGRAM) +
                            " render" + (std::string(input.option) == "--in" ? "" : " --size 16x16") +
                            " --prefs " + ShellQuote(prefs()) + " " + input.option + " " +
                            ShellQuote(named) + " -o " + ShellQuote(path("out.png")) + " >" +
                            ShellQuote(path("messages.txt")) + " 2>&1";
      int status = std::system(("bash -c " + ShellQuote(command)).c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3) << messages();
      EXPECT_NE(messages().find(input.refusal), std::string::npos) << messages();
      EXPECT_NE(messages().find(named), std::string::npos) << messages();
      EXPECT_FALSE(cachedSettingsWritten());
      EXPECT_FALSE(fs::exists(path("out.png")));
    }
  }
}

// A TIFF file is bounded by the largest canvas, tens of gigabytes, more
// than most machines hold: an endless FIFO that begins as a TIFF file, and a
// sparse giant that does, are refused once they are more than a quarter of
// the memory the program may take (the FIFO read that far, the plain file
// at once by its size), exit 3, the file named. Before, the FIFO was read
// until memory ran out. The memory is limited for the run, so that the
// bound is small; the sanitizers reserve more address space than any limit
// allows, so their build runs the sparse file alone, under the machine's
// own memory.
TEST_F(HostileInputProgram, ATiffIsRefusedPastWhatMemoryCanHold) {
  const std::string tiffHead = "printf 'II*\\000\\010\\000\\000\\000'";
  std::string giant = path("giant.tif");
  ASSERT_EQ(std::system(("{ " + tiffHead + "; } >" + ShellQuote(giant) + " && truncate -s 1T " + ShellQuote(giant)).c_str()), 0);
  std::string fifo = path("endless.tif");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  struct Case {
    std::string input;
    std::string writer;  // a background job feeding the input
  } cases[] = {{giant, ""}, {fifo, "{ " + tiffHead + "; exec cat /dev/zero; } >" + ShellQuote(fifo) + " & "}};
  for (const Case& c : cases) {
    if (kSanitizedBuild && !c.writer.empty()) continue;
    SCOPED_TRACE(c.input);
    std::string command = std::string(kSmallMemoryLimit) + c.writer + "timeout -k 5 60 " +
                          ShellQuote(KESMARA_PROGRAM) + " render --prefs " + ShellQuote(prefs()) + " --in " +
                          ShellQuote(c.input) + " -o " + ShellQuote(path("out.png")) + " >" +
                          ShellQuote(path("messages.txt")) + " 2>&1; code=$?; kill %1 2>/dev/null; exit $code";
    int status = std::system(("bash -c " + ShellQuote(command)).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << messages();
    EXPECT_NE(messages().find(c.input + ": more than "), std::string::npos) << messages();
    EXPECT_NE(messages().find("more than can be held in memory"), std::string::npos) << messages();
    EXPECT_FALSE(fs::exists(path("out.png")));
  }
}

// A good file handed through a pipe (bash's process substitution) still
// works for the settings and the descriptor: the pipe is read whole, within
// the bound. (An image's format comes from its name's extension, which
// /dev/fd/63 lacks.)
TEST_F(HostileInputProgram, AGoodFileThroughAPipeStillWorks) {
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 to write the preset";
  ASSERT_EQ(EncodeSettingsFile("--set planetSize=37", path("good.q1q")), std::nullopt);
  std::ofstream(path("good.txt")) << "0014 integer 41\n";
  struct Case {
    const char* option;
    const char* file;
    const char* planetSize;  // the recorded value of key 0014
  } cases[] = {{"--preset", "good.q1q", " integer 37"}, {"--play", "good.txt", " integer 41"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove(path("record.txt"));
    ASSERT_EQ(runShell(std::string(c.option) + " <(cat " + ShellQuote(path(c.file)) + ")"), 0) << messages();
    EXPECT_EQ(RecordedKeys(path("record.txt"))["0014"], c.planetSize);
  }
}

// A settings file's values are not checked as it is read (the format has
// no signature beyond its version word), but a value that no slider can show
// is held to the slider's range as a typed number is: the recorded
// descriptor shows 100 or 0, not the stored value.
TEST_F(HostileInputProgram, SettingsOutsideTheirSlidersRangeAreHeldToIt) {
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 to write the preset";
  struct Case {
    const char* words;
    const char* key;
    const char* recorded;
  } cases[] = {
      {"--word 15=300000000", "0014", " integer 100"},   // planetSize, shown as 3e+08 before
      {"--word 15=-7", "0014", " integer 0"},            // planetSize below the range
      {"--word 24=2147483647", "0022", " integer 100"},  // seaLevel at the word's largest value
      {"--word 29=-2147483648", "0026", " integer 0"},   // cloudGain at the word's least value
      {"--word 15=64", "0014", " integer 64"},           // in range: kept as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    ASSERT_EQ(EncodeSettingsFile(c.words, path("odd.q1q")), std::nullopt);
    fs::remove(path("record.txt"));
    ASSERT_EQ(runShell("--preset " + ShellQuote(path("odd.q1q"))), 0) << messages();
    EXPECT_EQ(RecordedKeys(path("record.txt"))[c.key], c.recorded);
  }
}

// What is not a settings file is refused by --preset before it replaces
// the cached settings (exit 3, the file named), as the preset-folder rebuild
// passes it over: its first word is no settings version. Before, each of
// these replaced the cached settings with what its bytes decode to, and the
// run went on (exit 0).
TEST_F(HostileInputProgram, WhatIsNotASettingsFileLeavesTheCachedSettingsAlone) {
  if (!SettingsEncoderPython()) GTEST_SKIP() << "no python3 to write the presets";
  ASSERT_EQ(EncodeSettingsFile("--set planetSize=37", path("good.q1q")), std::nullopt);
  ASSERT_EQ(runShell("--preset " + ShellQuote(path("good.q1q"))), 0) << messages();
  const std::string cached = FileText(prefs() + "/" + kCachedSettingsFileName);
  ASSERT_FALSE(cached.empty());
  folder_.write("text.q1q", "0010 integer 333\n0014 int 5\n");
  std::mt19937 generator(7);
  std::string noise(3000, '\0');
  for (char& byte : noise) byte = char(generator());
  folder_.write("random.q1q", noise);
  ASSERT_EQ(EncodeSettingsFile("--word 1=99", path("later.q1q")), std::nullopt);
  folder_.write("short.q1q", std::string(3, '\0'));
  for (const std::string& file : {path("text.q1q"),    // 28 bytes of a descriptor's text
                                  path("random.q1q"),  // 3000 random bytes, first word 0xafc419f6
                                  std::string("/proc/self/environ"),
                                  path("later.q1q"),   // a version this program does not write
                                  path("short.q1q")}) {  // shorter than its version word
    SCOPED_TRACE(file);
    EXPECT_EQ(runShell("--preset " + ShellQuote(file)), 3) << messages();
    EXPECT_NE(messages().find(file + ": not a settings file"), std::string::npos) << messages();
    EXPECT_TRUE(FileText(prefs() + "/" + kCachedSettingsFileName) == cached) << "the cached settings changed";
  }
}

// A canvas larger than a quarter of the memory the program may take is
// refused before it is made, as an input is: --size with exit 2 (a word of
// the command line, checked before the render), an image file's canvas with
// exit 3 (an input), each message naming the canvas and the bound. Before,
// the canvas was made and the run aborted on an uncaught std::bad_alloc
// (exit 134). The sanitizers reserve more address space than any limit
// allows: their build runs the case that needs no limit alone, a canvas
// larger than a quarter of this machine's memory.
TEST_F(HostileInputProgram, ACanvasLargerThanMemoryCanHoldIsRefused) {
  std::string error;
  ASSERT_TRUE(SaveImageFile(path("big.png"), BlankImage(4000, 4000, 8, false, false), &error)) << error;
  struct Case {
    const char* limit;
    std::string words;
    int exitCode;
    const char* refusal;
  } cases[] = {
      {"ulimit -v 120000; ", "--size 6000x6000", 2,
       "--size 6000x6000: a 6000 x 6000 canvas of 8-bit RGB takes 108000000 bytes, more than can be held"},
      {"ulimit -v 60000; ", "--size 8000x8000 --mode grey", 2, "a 8000 x 8000 canvas of 8-bit grey takes 64000000"},
      {"ulimit -d 30000; ", "--size 4000x4000 --depth 16", 2, "a 4000 x 4000 canvas of 16-bit RGB takes 96000000"},
      {"ulimit -d 30000; ", "--in " + ShellQuote(path("big.png")), 3,
       "big.png: a 4000 x 4000 canvas of 8-bit grey takes 16000000 bytes"},
      // 14.4 GB: more than a quarter of any machine's memory under 57.6 GB
      {"", "--size 30000x30000 --depth 32 --alpha", 2, "a 30000 x 30000 canvas of 32-bit RGB with alpha takes"},
  };
  for (const Case& c : cases) {
    if (kSanitizedBuild && *c.limit) continue;
    if (!*c.limit && InputMemoryBound() >= size_t(30000) * 30000 * 16) continue;  // it would be made
    SCOPED_TRACE(c.words);
    std::string command = std::string(c.limit) + "timeout -k 5 60 " + ShellQuote(KESMARA_PROGRAM) +
                          " render --prefs " + ShellQuote(prefs()) + " " + c.words + " -o " +
                          ShellQuote(path("out.tif")) + " >" + ShellQuote(path("messages.txt")) + " 2>&1";
    int status = std::system(("bash -c " + ShellQuote(command)).c_str());
    ASSERT_TRUE(WIFEXITED(status)) << messages();
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << messages();
    EXPECT_NE(messages().find(c.refusal), std::string::npos) << messages();
    EXPECT_NE(messages().find("bytes this program may take"), std::string::npos) << messages();
    EXPECT_FALSE(fs::exists(path("out.tif")));
  }
}

// The memory limit of the process's cgroup bounds every input and canvas as
// the rlimits do: read from fake cgroup trees that a test folder holds (both
// hierarchies, nesting, a container's mount, hostile files), and in a real
// memory cgroup.
constexpr uint64_t kNoCgroupLimit = UINT64_MAX;

// A cgroup tree in a test folder: "F/" in the texts stands for the folder.
struct CgroupTree {
  const char* why;
  const char* cgroups;    // /proc/self/cgroup
  const char* mountInfo;  // /proc/self/mountinfo
  std::vector<std::pair<const char*, const char*>> files;  // limit files under F, and their text
  uint64_t limit;
};

std::string withFolder(std::string text, const std::string& folder) {
  for (size_t at = 0; (at = text.find("F/", at)) != std::string::npos; at += folder.size())
    text.replace(at, 1, folder);
  return text;
}

const CgroupTree kCgroupTrees[] = {
    {"v2: a limit on an ancestor counts, \"max\" is none", "0::/a/b\n",
     "30 1 0:26 / F/v2 rw,relatime - cgroup2 cgroup2 rw\n",
     {{"v2/a/b/memory.max", "max\n"}, {"v2/a/memory.max", "419430400\n"}}, 419430400},
    {"v2: the least of the levels", "0::/a/b\n", "30 1 0:26 / F/v2 rw - cgroup2 cgroup2 rw\n",
     {{"v2/a/b/memory.max", "300000000\n"}, {"v2/a/memory.max", "419430400\n"}, {"v2/memory.max", "max\n"}},
     300000000},
    {"v2: no limit anywhere", "0::/a\n", "30 1 0:26 / F/v2 rw - cgroup2 cgroup2 rw\n",
     {{"v2/a/memory.max", "max\n"}}, kNoCgroupLimit},
    {"v1 beside v2, its unlimited value and a parent's limit",
     "9:name=systemd:/\n4:memory:/api/x\n0::/\n",
     "35 31 0:32 / F/memory rw - cgroup cgroup rw,memory\n41 31 0:38 / F/unified rw - cgroup2 cgroup2 rw\n",
     {{"memory/api/x/memory.limit_in_bytes", "9223372036854771712\n"},
      {"memory/api/memory.limit_in_bytes", "500000000\n"}},
     500000000},
    {"v1 sharing its hierarchy with another controller", "3:cpu,memory:/x\n",
     "35 31 0:32 / F/cm rw - cgroup cgroup rw,cpu,memory\n", {{"cm/x/memory.limit_in_bytes", "600000000"}},
     600000000},
    {"both hierarchies: the least", "4:memory:/x\n0::/y\n",
     "35 31 0:32 / F/m rw - cgroup cgroup rw,memory\n30 1 0:26 / F/u rw shared:9 - cgroup2 cgroup2 rw\n",
     {{"m/x/memory.limit_in_bytes", "700000000\n"}, {"u/y/memory.max", "650000000\n"}}, 650000000},
    {"a container's mount shows its own cgroup at the top", "0::/docker/abc\n",
     "30 1 0:26 /docker/abc F/c rw - cgroup2 cgroup2 rw\n", {{"c/memory.max", "400000000\n"}}, 400000000},
    {"a mount point with a space, escaped", "0::/a\n", "30 1 0:26 / F/with\\040space rw - cgroup2 cgroup2 rw\n",
     {{"with space/a/memory.max", "123456789\n"}}, 123456789},
    {"a cgroup outside the mount's root is not seen", "0::/other\n",
     "30 1 0:26 /docker/abc F/c rw - cgroup2 cgroup2 rw\n", {{"c/memory.max", "400000000\n"}}, kNoCgroupLimit},
    {"a path that climbs out is passed over", "0::/../escape\n", "30 1 0:26 / F/v2 rw - cgroup2 cgroup2 rw\n",
     {{"escape/memory.max", "1000\n"}, {"v2/memory.max", "max"}}, kNoCgroupLimit},
    {"text that is not a number adds no limit", "0::/a\n", "30 1 0:26 / F/v2 rw - cgroup2 cgroup2 rw\n",
     {{"v2/a/memory.max", "12abc\n"}, {"v2/memory.max", "99999999999999999999999\n"}}, kNoCgroupLimit},
    {"a limit file that does not fit the bound is cut and adds no limit", "0::/a\n",
     "30 1 0:26 / F/v2 rw - cgroup2 cgroup2 rw\n",
     {{"v2/a/memory.max", "1000000000000000000000000000000000000000000000000000000000000000000000000"}}, kNoCgroupLimit},
    {"lines without their fields are passed over", "no colons\n0:\n::\n",
     "garbage\n30 1 0:26 / F/v2\n- cgroup2\n", {}, kNoCgroupLimit},
};

TEST(CgroupMemory, TheLeastLimitOfTheProcesssCgroupsCounts) {
  for (const CgroupTree& tree : kCgroupTrees) {
    SCOPED_TRACE(tree.why);
    ScratchFolder folder;
    for (const auto& [name, text] : tree.files) {
      fs::path file = folder.pathOf(name);
      fs::create_directories(file.parent_path());
      std::ofstream(file) << text;
    }
    EXPECT_EQ(CgroupMemoryLimitOf(withFolder(tree.cgroups, folder.path()), withFolder(tree.mountInfo, folder.path())),
              tree.limit);
  }
}

// A limit file that is a FIFO (no writer: a blocking open would wait for
// ever), a link to a limit, or a folder is not read.
TEST(CgroupMemory, OnlyPlainLimitFilesAreRead) {
  ScratchFolder folder;
  fs::create_directories(folder.pathOf("fifo/a"));
  ASSERT_EQ(::mkfifo(folder.pathOf("fifo/a/memory.max").c_str(), 0666), 0);
  fs::create_directories(folder.pathOf("link/a"));
  folder.write("limit", "1000\n");
  fs::create_symlink(folder.pathOf("limit"), folder.pathOf("link/a/memory.max"));
  fs::create_directories(folder.pathOf("folder/a/memory.max"));
  for (const char* tree : {"fifo", "link", "folder"}) {
    SCOPED_TRACE(tree);
    std::string mounts = "30 1 0:26 / " + folder.pathOf(tree) + " rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(CgroupMemoryLimitOf("0::/a\n", mounts), kNoCgroupLimit);
  }
}

// In a real memory cgroup of 400 MB, far below the machine's memory and with
// no rlimit, the program refuses an endless FIFO that begins as a TIFF file
// once it read a quarter of the cgroup's limit, and a canvas larger than
// that quarter before it is made (exit 2: --size is a word of the command
// line), each with a message that names the bound. Before, the FIFO was
// read until the kernel killed the run (exit 137, nothing said) and the
// canvas was made and rendered until it was.
TEST(MemoryCgroupProgram, AnEndlessInputAndALargeCanvasAreRefusedUnderTheCgroupsLimit) {
  constexpr uint64_t kLimit = 400ull << 20;
  std::string why;
  std::unique_ptr<MemoryCgroup> cgroup = MemoryCgroup::Make(kLimit, &why);
  if (!cgroup) GTEST_SKIP() << why;
  ScratchFolder folder;
  std::string fifo = folder.pathOf("endless.tif");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  struct Case {
    std::string words;
    std::string writer;  // a background job feeding the input
    int exitCode;
    std::string refused;  // what the message names
  } cases[] = {
      {"--in " + ShellQuote(fifo), "{ printf 'II*\\000\\010\\000\\000\\000'; exec cat /dev/zero; } >" + ShellQuote(fifo) + " & ",
       3, fifo + ": more than "},
      {"--size 6000x6000", "", 2, "--size 6000x6000: a 6000 x 6000 canvas of 8-bit RGB takes 108000000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::string command = cgroup->enterCommand() + c.writer + "timeout -k 5 60 " + ShellQuote(KESMARA_PROGRAM) +
                          " render --prefs " + ShellQuote(folder.pathOf("prefs")) + " " + c.words + " -o " +
                          ShellQuote(folder.pathOf("out.png")) + " >" + ShellQuote(folder.pathOf("messages.txt")) +
                          " 2>&1; code=$?; kill %1 2>/dev/null; exit $code";
    int status = std::system(("bash -c " + ShellQuote(command)).c_str());
    std::string messages = folder.read("messages.txt");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << messages;
    EXPECT_NE(messages.find(c.refused), std::string::npos) << messages;
    EXPECT_NE(messages.find("a quarter of the " + std::to_string(kLimit) + " bytes this program may take"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(fs::exists(folder.pathOf("out.png")));
  }
}

}  // namespace
