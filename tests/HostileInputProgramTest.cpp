// What the kesmara program is handed on its command line, as a hostile or
// careless user hands it: a FIFO with no writer or a writer that never
// writes (Ctrl-C or SIGTERM must end the wait), a device that never ends
// (refused past what the format can hold, nothing written), a pipe holding
// a good file (process substitution: it must keep working), and a settings
// file whose values no slider can show. Every run is limited in time, so a
// run that blocks fails its test instead of hanging the suite.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/StateFileNames.h"
#include "host/ImageFiles.h"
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
    {"--preset", "input.q1q", "more than 49452 bytes, more than a settings file can hold"},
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

// A settings file of random bytes loads (the format has no signature), but
// a value that no slider can show is held to the slider's range as a typed
// number is: the recorded descriptor shows 100 or 0, not the stored value.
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
      {"--word 1=99 --word 29=-2147483648", "0026", " integer 0"},  // cloudGain; a version above 40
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

}  // namespace
