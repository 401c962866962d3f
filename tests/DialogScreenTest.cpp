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
#include "platform/cf/CFBundle.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/Python.h"
#include "tests/support/RecordedSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ToolboxTestSupport.h"
#include "tests/support/XvfbServer.h"

namespace {

struct Spot {
  int x, y;
};

// The centre of each item in the main window's content, as the nib places it.
std::map<int, Spot> itemCentres(std::initializer_list<int> items) {
  setenv("KESMARA_BUNDLE_DIR", BundleFolderOfModule(KESMARA_PLUGIN_MODULE).c_str(), 1);
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
  std::map<int, Spot> centres;
  if (CreateNibReferenceWithCFBundle(CFBundleGetMainPluginBundle(), CFSTR("kesma"), &nib) != noErr) return centres;
  CreateWindowFromNib(nib, CFSTR("xparams"), &window);
  DisposeNibReference(nib);
  for (int item : items) {
    HIRect frame{};
    HIViewGetFrame(Item(window, item), &frame);
    HIPoint centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    HIViewConvertPoint(&centre, HIViewGetSuperview(Item(window, item)), nullptr);
    centres[item] = Spot{int(centre.x), int(centre.y)};
  }
  DisposeWindow(window);
  return centres;
}

class DialogScreen : public ToolboxTest {};

// Starts kesmara with the arguments on the server's display, waits for its
// main window ($wid in the actions), runs the shell actions and waits for
// the program to end (120 s at most); false, with the script printed, when
// the session failed. The actions wait on what the window shows, never on
// fixed pauses (a sanitizer build on a busy machine is many times slower):
//   preview FILE        the preview's pixels now, as a PPM picture
//   settled FILE        waits until the preview shows a drawn picture (more
//                       than 20 colours: a blank view has a few) and stops
//                       changing, then keeps it in FILE
//   changed_from FILE   waits until the preview differs from FILE in more
//                       than 2000 pixels
// Each wait gives up after 120 s, ending the session with a message.
::testing::AssertionResult RunDesktopSession(const XvfbServer& server, const std::string& dir,
                                             const std::string& arguments, const std::string& actions) {
  std::string script =
      "export DISPLAY=" + server.display() + "\n" + "dir=" + ShellQuote(dir) + "\n" +
      // The display libraries keep a few blocks for the life of a process
      // (SDL2's D-Bus connection), which a sanitizer build's leak check at
      // the program's end would count.
      "ASAN_OPTIONS=detect_leaks=0 KESMARA_PREFS_DIR=" + ShellQuote(dir + "/prefs") + " " +
      ShellQuote(KESMARA_PROGRAM) + " " + arguments + " & pid=$!\n" +
      "give_up() { echo \"$1\" >&2; kill -KILL $pid; exit 90; }\n"
      "wid=$(timeout 120 xdotool search --sync --onlyvisible --name '^Kesmara$' | head -n 1)\n"
      "[ -n \"$wid\" ] || give_up 'the main window did not open'\n"
      // The preview view is 440 x 440 at (16, 16) of the window's content.
      "preview() { import -window \"$wid\" -crop 440x440+16+16 +repage \"ppm:$1\"; }\n"
      "settled() {\n"
      "  local until=$(( $(date +%s) + 120 )) next=\"$1.next\"\n"
      "  preview \"$1\"\n"
      "  while [ \"$(date +%s)\" -lt $until ]; do\n"
      "    sleep 0.5; preview \"$next\"\n"
      "    if cmp -s \"$1\" \"$next\" && [ \"$(convert \"$1\" -format %k info:)\" -gt 20 ]; then return 0; fi\n"
      "    mv \"$next\" \"$1\"\n"
      "  done\n"
      "  give_up 'the preview did not settle in 120 s'\n"
      "}\n"
      "changed_from() {\n"
      "  local until=$(( $(date +%s) + 120 )) now=\"$1.now\"\n"
      "  while [ \"$(date +%s)\" -lt $until ]; do\n"
      "    preview \"$now\"\n"
      "    differing=$(compare -metric AE -fuzz 5% \"$1\" \"$now\" null: 2>&1)\n"
      "    awk -v n=\"$differing\" 'BEGIN { exit !(n + 0 > 2000) }' && return 0\n"
      "    sleep 0.5\n"
      "  done\n"
      "  give_up 'the preview did not change in 120 s'\n"
      "}\n" +
      actions +
      "( sleep 120; kill -KILL $pid ) >/dev/null 2>&1 & watchdog=$!\n"
      "wait $pid; status=$?\n"
      "kill $watchdog 2>/dev/null\n"
      "exit $status\n";
  std::ofstream(dir + "/session.sh") << script;
  if (RunCommand("bash " + ShellQuote(dir + "/session.sh") + " 2>&1")) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the session failed:\n" << script;
}

TEST_F(DialogScreen, AUserSessionFromTheDesktopReachesTheSettings) {
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing))
    GTEST_SKIP() << missing << " is not installed (tools/install-deps installs xvfb and xdotool)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  auto at = itemCentres({37, 79, 52, 146});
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
  ASSERT_TRUE(RunDesktopSession(server, dir,
                                "render --size 16x16 --dialog --record " + ShellQuote(dir + "/screen.txt") + " -o " +
                                    ShellQuote(dir + "/out.png"),
                                actions));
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
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing) || !RunCommand("command -v import"))
    GTEST_SKIP() << (missing.empty() ? "import" : missing)
                 << " is not installed (tools/install-deps installs xvfb, xdotool and imagemagick)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  auto at = itemCentres({37, 146});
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
  ASSERT_TRUE(RunDesktopSession(server, dir, "render --size 256x256 --dialog -o " + ShellQuote(dir + "/out.png"),
                                actions));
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
  std::string missing;
  if (!XvfbServer::ToolsPresent(&missing) || !RunCommand("command -v import"))
    GTEST_SKIP() << (missing.empty() ? "import" : missing)
                 << " is not installed (tools/install-deps installs xvfb, xdotool and imagemagick)";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ScratchFolder folder;
  std::string dir = folder.path();
  auto at = itemCentres({73, 146});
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
  ASSERT_TRUE(RunDesktopSession(server, dir,
                                "render --size 256x256 --dialog --record " + ShellQuote(dir + "/screen.txt") +
                                    " -o " + ShellQuote(dir + "/out.png"),
                                actions));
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
  if (const char* keep = std::getenv("KESMARA_TEST_SAVE_DIR"))
    std::filesystem::copy_file(dir + "/open.png", std::string(keep) + "/screen-popup-open.png",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
