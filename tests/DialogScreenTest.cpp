// The plug-in's dialog in a real window: kesmara runs under a private X
// display and a user's session is sent from outside with xdotool (drag the
// Size slider to its end, type 90 into the Thickness box, tick Light from
// behind, press Return). The recorded settings show exactly those changes.
// The Layer pop-up menu takes its keys from the desktop as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "host/ImageFiles.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

// The first of Xvfb, xdotool and ImageMagick's import missing here; empty
// when the screen tests with pictures can run.
std::string screenToolsMissing() {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing)) return missing;
  return RunCommand("command -v import") ? "" : "import";
}

}  // namespace

namespace {

class DialogScreen : public ToolboxTest {};

TEST_F(DialogScreen, AUserSessionFromTheDesktopReachesTheSettings) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing))
    GTEST_SKIP() << missing << " is not installed (tools/install-deps installs xvfb and xdotool)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  auto at = MainWindowItemCentres({37, 79, 52, 146});
  ASSERT_EQ(at.size(), 4u);
  auto spot = [&](int item, int dx = 0) { return std::to_string(at[item].x + dx) + " " + std::to_string(at[item].y); };
  std::string window = "--window $wid ";
  std::string actions =
      // The session starts once the window has drawn its preview; a first
      // click on a static text gives the window the pointer and the focus.
      // The display queues every input after it in order, so the steps
      // need no pauses between them.
      "settled \"$dir/shown.ppm\"\n"
      "xdotool mousemove " + window + spot(146) + " click 1\n"
      "xdotool mousemove " + window + spot(37) + " mousedown 1 mousemove " + window + spot(37, 200) + " mouseup 1\n"
      "xdotool mousemove " + window + spot(79) + " click 1 key BackSpace BackSpace type 90\n"
      "xdotool mousemove " + window + spot(52) + " click 1\n"
      "xdotool key Return\n";
  DesktopRun run = RunDesktopSession(server.display(), dir,
                                     "render --size 16x16 --dialog --record " + ShellQuote(dir + "/screen.txt") +
                                         " -o " + ShellQuote(dir + "/out.png"),
                                     actions);
  ASSERT_EQ(run.status, 0) << run.log << "\nthe session:\n" << run.script;
  auto recorded = RecordedKeys(dir + "/screen.txt");
  EXPECT_EQ(recorded["0014"], " integer 100") << "Size dragged to its end";
  EXPECT_EQ(recorded["0010"], " integer 90") << "Thickness typed";
  EXPECT_EQ(recorded["0021"], " boolean true") << "Light from behind ticked";
  EXPECT_EQ(recorded["0011"], " integer 50") << "Height untouched";
}

}  // namespace

namespace {

// The live preview on the desktop: a picture of the window is taken once
// its preview has drawn and again once the preview has changed and settled
// after the Size slider is dragged with xdotool; the preview shows a
// rendered planet, and the drag changes it.
TEST_F(DialogScreen, DraggingASliderChangesThePreviewOnScreen) {
  if (std::string missing = screenToolsMissing(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed (tools/install-deps installs xvfb, xdotool and imagemagick)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  auto at = MainWindowItemCentres({37, 146});
  ASSERT_EQ(at.size(), 2u);
  auto spot = [&](int item, int dx = 0) { return std::to_string(at[item].x + dx) + " " + std::to_string(at[item].y); };
  std::string window = "--window $wid ";
  std::string actions =
      "xdotool mousemove " + window + spot(146) + " click 1\n"
      "settled \"$dir/shown.ppm\"\n"
      "import -window $wid " + ShellQuote(dir + "/before.png") + "\n"
      "xdotool mousemove " + window + spot(37) + " mousedown 1 mousemove " + window + spot(37, 200) + " mouseup 1\n"
      "changed_from \"$dir/shown.ppm\"\n"
      "settled \"$dir/dragged.ppm\"\n"
      "import -window $wid " + ShellQuote(dir + "/after.png") + "\n"
      "xdotool key Return\n";
  DesktopRun run =
      RunDesktopSession(server.display(), dir, "render --size 256x256 --dialog -o " + ShellQuote(dir + "/out.png"), actions);
  ASSERT_EQ(run.status, 0) << run.log << "\nthe session:\n" << run.script;
  HostImage before, after;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/before.png", &before, &error)) << error;
  ASSERT_TRUE(LoadImageFile(dir + "/after.png", &after, &error)) << error;
  ASSERT_EQ(before.width, after.width);
  ASSERT_GE(before.width, 456);
  // The preview view is 440 x 440 at (16, 16); count its pixels that changed.
  int changed = 0;
  for (int y = 16; y < 456; ++y)
    for (int x = 16; x < 456; ++x) {
      int difference = 0;
      for (int c = 0; c < 3; ++c)
        difference += std::abs(int(*before.sampleAddress(x, y, c)) - int(*after.sampleAddress(x, y, c)));
      changed += difference > 30;
    }
  EXPECT_GT(changed, 2000) << "the larger planet shows in the preview";
  if (const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR")) {
    std::filesystem::copy_file(dir + "/before.png", std::string(keep) + "/screen-before.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir + "/after.png", std::string(keep) + "/screen-after.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace

namespace {

// The Layer pop-up on the desktop: Escape with the menu open only closes
// it (the dialog stays up), the menu opened again takes Down, Down and
// Return (the third layer, "Lit map"), and the next Return presses OK. A
// picture of the window is taken while the menu is open.
TEST_F(DialogScreen, ThePopUpMenuTakesItsKeysOnScreen) {
  if (std::string missing = screenToolsMissing(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed (tools/install-deps installs xvfb, xdotool and imagemagick)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  auto at = MainWindowItemCentres({73, 146});
  ASSERT_EQ(at.size(), 2u);
  auto spot = [&](int item) { return std::to_string(at[item].x) + " " + std::to_string(at[item].y); };
  std::string window = "--window $wid ";
  std::string actions =
      "xdotool mousemove " + window + spot(146) + " click 1\n"
      "settled \"$dir/shown.ppm\"\n"
      "import -window $wid " + ShellQuote(dir + "/closed.png") + "\n"
      "xdotool mousemove " + window + spot(73) + " click 1\n"
      // The menu opens over the preview's lower right part.
      "changed_from \"$dir/shown.ppm\"\n"
      "import -window $wid " + ShellQuote(dir + "/open.png") + "\n"
      "xdotool key Escape\n"
      "xdotool mousemove " + window + spot(73) + " click 1 key Down Down Return\n"
      "xdotool key Return\n";
  DesktopRun run = RunDesktopSession(server.display(), dir,
                                     "render --size 256x256 --dialog --record " + ShellQuote(dir + "/screen.txt") +
                                         " -o " + ShellQuote(dir + "/out.png"),
                                     actions);
  ASSERT_EQ(run.status, 0) << run.log << "\nthe session:\n" << run.script;
  EXPECT_EQ(RecordedKeys(dir + "/screen.txt")["VQky"], " enum VQty:VQ03") << "Lit map picked by the keys";
  HostImage closed, open;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir + "/closed.png", &closed, &error)) << error;
  ASSERT_TRUE(LoadImageFile(dir + "/open.png", &open, &error)) << error;
  ASSERT_EQ(closed.width, open.width);
  ASSERT_GE(open.width, 456);
  // The menu, 216 x 280 at (240, 186) of the window, covers most of its
  // rectangle.
  int covered = 0;
  for (int y = 186; y < 466; ++y)
    for (int x = 240; x < 456; ++x) {
      int difference = 0;
      for (int c = 0; c < 3; ++c)
        difference += std::abs(int(*open.sampleAddress(x, y, c)) - int(*closed.sampleAddress(x, y, c)));
      covered += difference > 30;
    }
  EXPECT_GT(covered, 216 * 280 / 2) << "the open menu shows in the picture";
  KeepTestPicture(dir + "/open.png", "screen-popup-open.png");
}

}  // namespace
