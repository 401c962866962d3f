// The memory dots through the kesmara program, driven by dialog scripts as
// a user would: the entry settings stashed in the first dot of a first run,
// persistent dots offered again in the next run and the others not, the
// option and control keys on a dot, the well's click, the thumbnail in the
// well against the preview stored in the dot's file (decoded by Python's
// PIL), an entry stash whose file cannot be written, and the map written
// at the end while another run holds the Preferences folder's lock or on a
// file system without locks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "files/StateFileNames.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Where the nib puts the memory group in the window, and the places of the
// well and of the dots in it ({left, top}, 12 x 12 squares).
constexpr int kGroupLeft = 16, kGroupTop = 506;
constexpr int kWellPlace[2] = {26, 11};
constexpr int kDotPlaces[25][2] = {{8, 0},    {12, 12},  {12, 24},  {8, 37},   {4, 50},   {0, 63},   {0, 76},
                                   {4, 88},   {11, 99},  {19, 109}, {30, 117}, {42, 126}, {55, 132}, {70, 136},
                                   {85, 136}, {99, 132}, {112, 126}, {124, 117}, {133, 105}, {139, 92}, {143, 77},
                                   {143, 62}, {139, 48}, {133, 35}, {124, 23}};

// A script line putting the mouse on dot n, then letting the hover timer run.
std::string hover(int dot) {
  return "move " + std::to_string(kGroupLeft + kDotPlaces[dot][0] + 6) + " " +
         std::to_string(kGroupTop + kDotPlaces[dot][1] + 6) + "\nwait 0.3\n";
}
std::string clickDot(int dot, const std::string& keys = "") {
  return "click " + std::to_string(121 + dot) + (keys.empty() ? "" : " " + keys) + "\n";
}

// Settings A and B differ in their seed and planet size.
constexpr char kSettingsA[] = "0014 integer 80\n0045 integer 5\n";
constexpr char kSettingsB[] = "0014 integer 30\n0045 integer 9\n";

class MemoryDotsProgram : public ::testing::Test {
 protected:
  // Runs a render with the dialog script (ending with OK) from the settings
  // played; the exit code. The settings the run ends with are recorded.
  // A launcher ("strace ...") runs the program when given.
  int render(const std::string& script, const char* played, const std::string& extra = "",
             const std::string& launcher = "") {
    folder_.write("script.txt", script + "key return\n");
    folder_.write("play.txt", played);
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("prefs")) + " " +
                          launcher + ShellQuote(KESMARA_PROGRAM) + " render --size 96x80 --dialog-script " +
                          ShellQuote(path("script.txt")) + " --play " + ShellQuote(path("play.txt")) + " --record " +
                          ShellQuote(path("record.txt")) + " " + extra + " -o " + ShellQuote(path("out.png")) + " >" +
                          ShellQuote(path("messages.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string messages() const { return folder_.read("messages.txt"); }
  std::string recorded(const std::string& key) { return RecordedKeys(path("record.txt"))[key]; }
  bool dotFile(int dot) const { return folder_.exists("prefs/" + MemoryDotFileName(dot)); }
  // The 25 persistent flags of the memory-dot map, as "0101..." (the map
  // read as big-endian words by Python's struct).
  std::string mapFlags() {
    std::optional<std::string> python = FindPython();
    if (!python) return "(no python3)";
    std::string script = "import struct,sys; b=open(sys.argv[1],'rb').read(); w=struct.unpack('>26i', b); "
                         "print(w[0], ''.join(str(f) for f in w[1:]))";
    return RunCommand(ShellQuote(*python) + " -c " + ShellQuote(script) + " " +
                      ShellQuote(path("prefs/") + kMemoryDotMapFileName))
        .value_or("(failed)");
  }
  static std::string flags(std::initializer_list<int> persistent) {
    std::string f(25, '0');
    for (int dot : persistent) f[size_t(dot)] = '1';
    return "40 " + f + "\n";
  }

  ScratchFolder folder_;
};

TEST_F(MemoryDotsProgram, AFirstRunStashesTheEntrySettingsInDotZero) {
  ASSERT_EQ(render("screenshot " + path("first.png") + "\n", kSettingsA), 0) << messages();
  EXPECT_TRUE(dotFile(0));
  EXPECT_FALSE(dotFile(1));
  EXPECT_EQ(mapFlags(), flags({})) << "the entry stash stays not persistent";
  EXPECT_EQ(recorded("0014"), " integer 80");
}

TEST_F(MemoryDotsProgram, PersistentDotsComeBackInTheNextRunAndTheOthersDoNot) {
  // Run 1 from A: dot 2 stored persistent, dot 3 stored not persistent.
  ASSERT_EQ(render(clickDot(2) + clickDot(3, "control"), kSettingsA), 0) << messages();
  EXPECT_EQ(mapFlags(), flags({2}));
  // Run 2 from B: dot 2 is full, so a click loads A.
  ASSERT_EQ(render(clickDot(2) + "screenshot " + path("second.png") + "\n", kSettingsB), 0) << messages();
  EXPECT_EQ(recorded("0014"), " integer 80") << "dot 2 loaded";
  EXPECT_EQ(recorded("0045"), " integer 5");
  // Run 3 from B: dot 3 shows empty, so a click stores B rather than load A.
  ASSERT_EQ(render(clickDot(3), kSettingsB), 0) << messages();
  EXPECT_EQ(recorded("0014"), " integer 30") << "dot 3 was empty";
  EXPECT_EQ(mapFlags(), flags({2, 3}));
}

TEST_F(MemoryDotsProgram, OptionEmptiesADotAndControlDropsItsPersistence) {
  ASSERT_EQ(render(clickDot(4) + clickDot(5) + clickDot(6) + clickDot(4, "option") + clickDot(5, "control") +
                       "screenshot " + path("keys.png") + "\n",
                   kSettingsA),
            0)
      << messages();
  EXPECT_EQ(mapFlags(), flags({6}));
  EXPECT_TRUE(dotFile(4)) << "emptying a dot keeps its file";
  // Next run from B: dot 4 is empty again and stores B.
  ASSERT_EQ(render(clickDot(4), kSettingsB), 0) << messages();
  EXPECT_EQ(recorded("0014"), " integer 30");
}

TEST_F(MemoryDotsProgram, TheWellLoadsTheDotLastHoveredAndNothingWhenNoneIsShown) {
  // Dot 7 holds A, persistent.
  ASSERT_EQ(render(clickDot(7), kSettingsA), 0) << messages();
  // From B, the mouse on the empty dot 9 clears the well: its click does nothing.
  ASSERT_EQ(render(hover(9) + "click 119\n", kSettingsB), 0) << messages();
  EXPECT_EQ(recorded("0014"), " integer 30");
  // From B, after hovering dot 7 the well's click loads it.
  ASSERT_EQ(render(hover(9) + hover(7) + "move 300 300\nwait 0.3\nclick 119\n", kSettingsB), 0) << messages();
  EXPECT_EQ(recorded("0014"), " integer 80");
}

// The well shows the preview stored in the dot's file: the JPEG in dot 0's
// file, decoded by PIL and scaled to 88 x 88, against the well's pixels in
// the window's picture.
TEST_F(MemoryDotsProgram, TheWellShowsThePreviewStoredInTheDotsFile) {
  std::optional<std::string> python = FindPython("PIL");
  if (!python) GTEST_SKIP() << "no python3 with PIL";
  ASSERT_EQ(render(hover(0) + "screenshot " + path("well.png") + "\n", kSettingsA), 0) << messages();
  int left = kGroupLeft + kWellPlace[0] + 4, top = kGroupTop + kWellPlace[1] + 4;
  std::string script =
      "import io,sys\nfrom PIL import Image\n"
      "data=open(sys.argv[1],'rb').read(); jpeg=data[data.rfind(b'\\xff\\xd8\\xff'):]\n"
      "stored=Image.open(io.BytesIO(jpeg)).convert('RGB').resize((88,88), Image.BILINEAR)\n"
      "l,t=int(sys.argv[3]),int(sys.argv[4])\n"
      "shot=Image.open(sys.argv[2]).convert('RGB').crop((l,t,l+88,t+88))\n"
      "a=stored.tobytes(); b=shot.tobytes()\n"
      "print('%.2f' % (sum(abs(x-y) for x,y in zip(a,b))/len(a)))\n";
  folder_.write("compare.py", script);
  std::string mean = RunCommand(ShellQuote(*python) + " " + ShellQuote(path("compare.py")) + " " +
                                ShellQuote(path("prefs/") + MemoryDotFileName(0)) + " " +
                                ShellQuote(path("well.png")) + " " + std::to_string(left) + " " +
                                std::to_string(top))
                         .value_or("999");
  EXPECT_LT(std::stod(mean), 6.0) << "mean difference per channel " << mean;
}

// Dot 0's file cannot be written (a folder stands in its place): the entry
// stash leaves the dot empty and says so; the dialog goes on.
TEST_F(MemoryDotsProgram, AnEntryStashThatCannotBeWrittenIsReported) {
  ::mkdir(path("prefs").c_str(), 0755);
  ::mkdir(path("prefs/" + MemoryDotFileName(0)).c_str(), 0755);
  ASSERT_EQ(render("key return\nscreenshot " + path("failed.png") + "\n", kSettingsA), 0) << messages();
  EXPECT_NE(messages().find("The settings could not be stored in the memory dot."), std::string::npos) << messages();
  EXPECT_NE(messages().find("Kesmara memory dot 0.q1q"), std::string::npos) << messages();
  EXPECT_EQ(mapFlags(), flags({}));
}

// The Preferences folder's lock, taken by this test process as another run
// takes it; let go when the object goes or at release().
class FolderLockHolder {
 public:
  explicit FolderLockHolder(const std::string& folder) {
    std::filesystem::create_directories(folder);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~FolderLockHolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The program under strace, its calls of flock written to trace.txt (the
// sanitizer build's leak check does not run under a tracer); more strace
// options may follow.
std::string flockTracer(const std::string& folder, const std::string& more = "") {
  return "ASAN_OPTIONS=" + ShellQuote(AsanOptionsWith("detect_leaks=0")) + " strace -f -qq -o " +
         ShellQuote(folder + "/trace.txt") + " -e trace=flock " + more + " ";
}

// Another run holds the lock while this one ends and lets go once this
// one has found it taken (its flock answered EWOULDBLOCK, as strace shows):
// the map is written with the dot this run kept.
TEST_F(MemoryDotsProgram, TheMapWaitsForAnotherRunsLockAndIsWritten) {
  ASSERT_TRUE(RunCommand("command -v strace >/dev/null")) << "strace is not installed (tools/install-deps installs it)";
  FolderLockHolder other(path("prefs"));
  ASSERT_TRUE(other.held());
  int exitCode = -1;
  std::thread run([&] { exitCode = render(clickDot(2), kSettingsA, "", flockTracer(path(""))); });
  bool waited = WaitUntil([&] { return folder_.read("trace.txt").find("EAGAIN") != std::string::npos; }, 120);
  other.release();
  run.join();
  ASSERT_TRUE(waited) << "the run never found the lock taken\n" << messages();
  EXPECT_EQ(exitCode, 0) << messages();
  EXPECT_EQ(mapFlags(), flags({2})) << messages();
  EXPECT_EQ(messages().find("could not be saved"), std::string::npos) << messages();
}

// The lock is never let go: the render is done all the same, and the user
// is told that the map, and the dot this run kept, were not saved.
TEST_F(MemoryDotsProgram, AMapThatCannotBeLockedIsReported) {
  FolderLockHolder other(path("prefs"));
  ASSERT_TRUE(other.held());
  ASSERT_EQ(render(clickDot(2) + clickDot(3, "control"), kSettingsA), 0) << messages();
  EXPECT_FALSE(folder_.exists("prefs/" + std::string(kMemoryDotMapFileName))) << "written without the lock";
  EXPECT_NE(messages().find("Kesmara: The memory dots kept for later runs could not be saved."), std::string::npos)
      << messages();
  EXPECT_NE(messages().find(kMemoryDotMapFileName), std::string::npos) << messages();
  EXPECT_NE(messages().find("Memory dot(s) 2, kept in this run, will not come back"), std::string::npos)
      << messages();
  EXPECT_TRUE(folder_.exists("out.png"));
}

// A file system without locks (flock answers ENOLCK, injected by strace):
// the map is written without the lock, and nothing is reported.
TEST_F(MemoryDotsProgram, WithoutLocksTheMapIsWrittenAllTheSame) {
  ASSERT_TRUE(RunCommand("command -v strace >/dev/null")) << "strace is not installed (tools/install-deps installs it)";
  ASSERT_EQ(render(clickDot(2), kSettingsA, "", flockTracer(path(""), "-e inject=flock:error=ENOLCK")), 0)
      << messages();
  EXPECT_EQ(mapFlags(), flags({2})) << messages();
  EXPECT_EQ(messages().find("could not be saved"), std::string::npos) << messages();
}

}  // namespace
