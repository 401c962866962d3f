// The dialog used as a user would, through `kesmara render --dialog-script`:
// the Layer pop-up owns the keyboard while it is open, a drag of the memory
// well out of the window loads nothing, a pan renders the preview again,
// Undo steps back over a typed number as over a click, a wait lets the
// timers run before a screenshot, Factory shows its preset name, the About
// sheet holds the main window, and the first number box has the keys from
// the start. Each case reads the settings the run recorded or the window's
// pictures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/ImageFiles.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Where the nib puts a few things in the window's content.
constexpr int kPreviewLeft = 16, kPreviewTop = 16, kPreviewSide = 440;
constexpr int kNameLeft = 66, kNameTop = 688, kNameWidth = 390, kNameHeight = 16;  // static text 76
// The Layer pop-up's menu opens above the button: 14 rows of 20 over 216 x 280.
constexpr int kMenuLeft = 240, kMenuTop = 186, kMenuWidth = 216, kMenuHeight = 280;
// Memory dot 2, in the memory group at (16, 506).
constexpr char kHoverDot2[] = "move 34 536\nwait 0.3\n";

struct Region {
  int left, top, width, height;
};

class DialogUse : public ::testing::Test {
 protected:
  // A headless run of the dialog on the script over a blank RGB document;
  // the exit code. The settings the run ends with go to record.txt.
  int run(const std::string& script, const std::string& size = "256x256", const std::string& extra = "") {
    folder_.write("script.txt", script);
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("prefs")) + " " +
                          ShellQuote(KESMARA_PROGRAM) + " render --size " + size + " --dialog-script " +
                          ShellQuote(path("script.txt")) + " --record " + ShellQuote(path("record.txt")) + " " +
                          extra + " -o " + ShellQuote(path("out.png")) + " >" + ShellQuote(path("messages.txt")) +
                          " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string messages() const { return folder_.read("messages.txt"); }
  std::string recorded(const std::string& key) { return RecordedKeys(path("record.txt"))[key]; }
  std::string shot(const std::string& name) const { return "screenshot " + path(name) + "\n"; }
  HostImage load(const std::string& name) {
    HostImage image;
    std::string error;
    EXPECT_TRUE(LoadImageFile(path(name), &image, &error)) << error;
    return image;
  }

  ScratchFolder folder_;
};

// Pixels of the region whose colour differs between two pictures of the
// same size by more than 30 (summed over the channels).
int changedPixels(const HostImage& a, const HostImage& b, Region r) {
  if (a.width != b.width || a.height != b.height || a.width < r.left + r.width || a.height < r.top + r.height)
    return -1;
  int changed = 0;
  for (int y = r.top; y < r.top + r.height; ++y)
    for (int x = r.left; x < r.left + r.width; ++x) {
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference += std::abs(int(*a.sampleAddress(x, y, c)) - int(*b.sampleAddress(x, y, c)));
      changed += difference > 30;
    }
  return changed;
}

// The spread of the samples of a square: 0 for a flat colour.
double spreadOf(const HostImage& image, Region r) {
  double sum = 0, sumSquares = 0;
  int n = 0;
  for (int y = r.top; y < r.top + r.height; ++y)
    for (int x = r.left; x < r.left + r.width; ++x)
      for (int c = 0; c < 3; ++c, ++n) {
        double sample = *image.sampleAddress(x, y, c);
        sum += sample;
        sumSquares += sample * sample;
      }
  double mean = sum / n;
  return std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
}

struct PopUpCase {
  const char* name;
  const char* script;
  int exitCode;
  const char* layer;  // the recorded output layer
};

void PrintTo(const PopUpCase& c, std::ostream* out) { *out << c.name; }

class PopUpKeys : public DialogUse, public ::testing::WithParamInterface<PopUpCase> {};

// Keys while the Layer pop-up (item 73) is open go to the menu, and none
// reaches the window after it: Escape only closes the menu, Return picks
// the highlighted row without pressing OK.
TEST_P(PopUpKeys, GoToTheOpenMenuAlone) {
  const PopUpCase& c = GetParam();
  EXPECT_EQ(run(c.script), c.exitCode) << messages();
  if (c.exitCode == 0) {
    EXPECT_EQ(recorded("VQky"), std::string(" enum VQty:") + c.layer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DialogUse, PopUpKeys,
    ::testing::Values(
        PopUpCase{"EscapeClosesTheMenuOnly", "click 72\nclick 73\nkey escape\nclick 150 200\nkey return\n", 0, "VQ01"},
        PopUpCase{"ArrowsAndReturnPick", "click 73\nkey down\nkey down\nkey return\nkey return\n", 0, "VQ03"},
        PopUpCase{"UpStopsAtTheTopAndSpacePicks", "click 73\nkey down\nkey up\nkey up\nkey space\nkey return\n", 0,
                  "VQ01"},
        PopUpCase{"ALetterJumpsToTheNextItemItStarts", "click 73\ntype cc\nkey enter\nkey return\n", 0, "VQ09"},
        PopUpCase{"ControlAJumpsNowhere", "click 73\nkey a control\nkey enter\nkey return\n", 0, "VQ01"},
        PopUpCase{"ReturnInTheMenuDoesNotPressOK", "click 73\nkey return\nkey escape\n", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The open menu is drawn over the window; after Escape the window looks
// exactly as before the click.
TEST_F(DialogUse, TheOpenPopUpIsDrawnAndEscapeLeavesNoTrace) {
  ASSERT_EQ(run(shot("before.png") + "click 73\n" + shot("open.png") + "key escape\n" + shot("after.png") +
                "key return\n"),
            0)
      << messages();
  HostImage before = load("before.png"), open = load("open.png"), after = load("after.png");
  Region menu{kMenuLeft, kMenuTop, kMenuWidth, kMenuHeight};
  EXPECT_GT(changedPixels(before, open, menu), kMenuWidth * kMenuHeight / 2) << "the menu covers its rectangle";
  EXPECT_EQ(before.samples, after.samples);
}

// Dot 2 holds Size 80; the slider then goes to 100 and the well shows dot
// 2. Dragging the well out of the window makes the dot's preset file in
// the folder dropped on and keeps Size 100; a click on the well loads 80.
TEST_F(DialogUse, DraggingTheMemoryWellOutLoadsNothingAndAClickLoads) {
  folder_.write("play.txt", "0014 integer 80\n");
  std::string start = "click 123\ndrag 37 400 0\n" + std::string(kHoverDot2);
  std::string play = "--play " + ShellQuote(path("play.txt"));
  ASSERT_EQ(run(start + "dropto " + folder_.path() + "\ndrag 119 -200 0\nkey return\n", "96x80", play), 0)
      << messages();
  EXPECT_EQ(recorded("0014"), " integer 100") << "the drag left the settings alone";
  EXPECT_TRUE(folder_.exists("Kesmara settings.q1q")) << "the drag made the dot's preset";
  ASSERT_EQ(run(start + "click 119\nkey return\n", "96x80", play), 0) << messages();
  EXPECT_EQ(recorded("0014"), " integer 80") << "the click loaded dot 2";
}

// On a 600 x 600 image at 100 % (zoomed in once from 50 %), a drag in the
// preview pans it; at the release the preview shows the rendered planet
// again, not the blank source. The pan moves neither the planet's centre
// nor adds an undo step: Undo afterwards takes back the Size change.
TEST_F(DialogUse, APanRendersThePreviewAgainWithoutAnUndoStep) {
  std::string from = std::to_string(kPreviewLeft + 200) + " " + std::to_string(kPreviewTop + 200);
  std::string to = std::to_string(kPreviewLeft + 150) + " " + std::to_string(kPreviewTop + 170);
  ASSERT_EQ(run("click 32\ndrag 37 400 0\ndrag " + from + " " + to + "\n" + shot("panned.png") + "click 74\nkey return\n",
                "600x600"),
            0)
      << messages();
  HostImage panned = load("panned.png");
  int middle = kPreviewLeft + kPreviewSide / 2;
  EXPECT_GT(spreadOf(panned, Region{middle - 100, middle - 100, 200, 200}), 20.0) << "the preview shows a planet";
  EXPECT_EQ(recorded("0057"), " float 0.5") << "the centre stays";
  EXPECT_EQ(recorded("0058"), " float 0.5");
  EXPECT_EQ(recorded("0014"), " integer 65") << "Undo took back the Size change, not the pan";
}

struct TypedUndoCase {
  const char* name;
  const char* afterTyping;
  const char* size;
  const char* thickness;
};

void PrintTo(const TypedUndoCase& c, std::ostream* out) { *out << c.name; }

class TypedUndo : public DialogUse, public ::testing::WithParamInterface<TypedUndoCase> {};

// Thickness clicked to 50, then 80 typed into Size: Undo takes back the
// typed number alone, a second Undo brings it back, also when Undo comes
// before the typing timer has fired.
TEST_P(TypedUndo, StepsBackOneChange) {
  const TypedUndoCase& c = GetParam();
  std::string typing = "click 12\nclick 86\nkey backspace\nkey backspace\ntype 80\n";
  ASSERT_EQ(run(typing + c.afterTyping + "key return\n"), 0) << messages();
  EXPECT_EQ(recorded("0014"), std::string(" integer ") + c.size) << "Size";
  EXPECT_EQ(recorded("0010"), std::string(" integer ") + c.thickness) << "Thickness";
}

INSTANTIATE_TEST_SUITE_P(DialogUse, TypedUndo,
                         ::testing::Values(TypedUndoCase{"UndoAfterTheRefresh", "wait 1.5\nclick 74\n", "65", "50"},
                                           TypedUndoCase{"UndoTwice", "wait 1.5\nclick 74\nclick 74\n", "80", "50"},
                                           TypedUndoCase{"UndoBeforeTheRefresh", "click 74\n", "65", "50"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screenshot after a wait shows what the timers did meanwhile: 1.5 s
// after 100 is typed into Size the preview shows the larger planet. So
// does the picture of the window as it ends after a wait that ends the
// script.
TEST_F(DialogUse, AWaitLetsTheTimersRunBeforeAScreenshot) {
  // Each run starts from the settings the one before cached at its end.
  auto typing = [&](const char* size) {
    return "click 86\nkey backspace\nkey backspace\ntype " + std::string(size) + "\n" + shot("typed.png") +
           "wait 1.5\n";
  };
  ASSERT_EQ(run(typing("100") + shot("settled.png") + "key return\n"), 0) << messages();
  Region preview{kPreviewLeft, kPreviewTop, kPreviewSide, kPreviewSide};
  EXPECT_GT(changedPixels(load("typed.png"), load("settled.png"), preview), 2000) << "the preview was drawn again";
  ASSERT_EQ(run(typing("30"), "256x256", "--screenshot " + ShellQuote(path("end.png"))), 0) << messages();
  EXPECT_GT(changedPixels(load("typed.png"), load("end.png"), preview), 2000) << "the last wait passed";
}

// The name a saved preset "plain settings.q1q" shows is the name Factory
// shows at once after Random.
TEST_F(DialogUse, FactoryShowsItsPresetNameAtOnce) {
  ASSERT_EQ(run("click 26\nchoose " + path("plain settings.q1q") + "\n" + shot("saved.png") + "click 72\n" +
                shot("random.png") + "click 27\n" + shot("factory.png") + "key return\n"),
            0)
      << messages();
  Region name{kNameLeft, kNameTop, kNameWidth, kNameHeight};
  HostImage saved = load("saved.png");
  EXPECT_GT(changedPixels(saved, load("random.png"), name), 20) << "Random shows another name";
  EXPECT_EQ(changedPixels(saved, load("factory.png"), name), 0) << "Factory shows plain settings.q1q";
}

struct SheetCase {
  const char* name;
  const char* closeKey;
};

void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.name; }

class AboutSheet : public DialogUse, public ::testing::WithParamInterface<SheetCase> {};

// About (item 25) is a sheet over the main window, dropping from the middle
// of its top (at 310, 0 of the 1040-wide window): while it is up, a click
// on Random beside it (566, 576 of the main window) changes nothing, and
// Return or Escape closes the sheet alone. The main window then takes a
// tick of Light from behind (item 52) and its OK: the run records the
// settings of a run with OK alone but for that tick.
TEST_P(AboutSheet, HoldsTheMainWindowAndTakesTheKeys) {
  // The second run starts, as the third does, from the settings the first
  // cached (the light's direction in hundredths).
  ASSERT_EQ(run("key return\n"), 0) << messages();
  ASSERT_EQ(run("key return\n"), 0) << messages();
  std::string expected = folder_.read("record.txt");
  size_t tick = expected.find("0021 boolean false");
  ASSERT_NE(tick, std::string::npos) << expected;
  expected.replace(tick, 18, "0021 boolean true");
  ASSERT_EQ(run(std::string("click 25\nclick 256 576\nkey ") + GetParam().closeKey + "\nclick 52\nkey return\n"), 0)
      << messages();
  EXPECT_EQ(folder_.read("record.txt"), expected) << "the click beside the sheet or its key reached the main window";
}

INSTANTIATE_TEST_SUITE_P(DialogUse, AboutSheet,
                         ::testing::Values(SheetCase{"ReturnClosesIt", "return"},
                                           SheetCase{"EscapeClosesIt", "escape"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FocusCase {
  const char* name;
  const char* keys;
  const char* key;    // the recorded setting
  const char* value;
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class FirstFocus : public DialogUse, public ::testing::WithParamInterface<FocusCase> {};

// The dialog opens with the keys in its first number box (Size, whole text
// selected): typing replaces its number at once, and Tab moves on to the
// box below it (item 85, setting 0015) from the start, Shift-Tab back.
// Control-A selects the box's text again: what is typed next replaces it.
TEST_P(FirstFocus, TheFirstNumberBoxHasTheKeysAtTheStart) {
  const FocusCase& c = GetParam();
  ASSERT_EQ(run(std::string(c.keys) + "key return\n"), 0) << messages();
  EXPECT_EQ(recorded(c.key), std::string(" integer ") + c.value);
}

INSTANTIATE_TEST_SUITE_P(DialogUse, FirstFocus,
                         ::testing::Values(FocusCase{"TypingGoesToSize", "type 80\n", "0014", "80"},
                                           FocusCase{"TabMovesOnToTheNextBox", "key tab\ntype 70\n", "0015", "70"},
                                           FocusCase{"ShiftTabMovesBackToSize", "key tab\nkey tab shift\ntype 70\n",
                                                     "0014", "70"},
                                           FocusCase{"ControlAReplacesTheTypedNumber",
                                                     "type 90\nkey a control\ntype 42\n", "0014", "42"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CloseCase {
  const char* name;
  const char* close;  // the script from the export's first poll on
  int status;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseDuringExport : public DialogUse, public ::testing::WithParamInterface<CloseCase> {};

// The desktop closes a window while the PSD button's export renders under
// its progress window (the close comes at the export's first poll): the
// export ends at once as the progress window's Cancel ends it, and no PSD
// nor any temporary of it is left. The main window's close then closes the
// dialog as Cancel (exit 1); the progress window's close leaves the dialog
// up, and its OK ends the run.
TEST_P(CloseDuringExport, CancelsTheExportAndLeavesNoFile) {
  const CloseCase& c = GetParam();
  std::filesystem::create_directory(path("layers"));
  ASSERT_EQ(run("click 71\nchoose " + path("layers/planet.psd") + "\n" + c.close, "512x512"), c.status) << messages();
  EXPECT_EQ(FolderEntries(path("layers")), std::vector<std::string>{}) << "the export left a file";
  EXPECT_EQ(folder_.exists("out.png"), c.status == 0) << messages();
}

INSTANTIATE_TEST_SUITE_P(DialogUse, CloseDuringExport,
                         ::testing::Values(CloseCase{"TheMainWindow", "close Kesmara\n", 1},
                                           CloseCase{"TheProgressWindow", "close Kesmara: Progress\nkey return\n", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
