// The drawing (cairo, fontconfig) and TIFF libraries are opened when first
// needed: the program as a user runs it maps them only for a dialog or a
// TIFF file, and without them the rest still works while those fail with a
// message naming the library.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Libraries that come with cairo and fontconfig, and with libtiff.
const std::vector<std::string> kDrawingLibraries = {"libcairo.so.2", "libfontconfig.so.1", "libfreetype.so.6",
                                                    "libpixman-1.so.0", "libX11.so.6"};
const std::vector<std::string> kTiffLibraries = {"libtiff.so.6", "libwebp.so.7", "libjbig.so.0", "libLerc.so.4",
                                                 "libdeflate.so.0"};

struct Outcome {
  int exitCode;        // -1 when the program did not end by itself (a signal)
  std::string output;  // standard output and error together
};

class LazyLibraries : public ::testing::Test {
 protected:
  // Runs kesmara with the environment settings and arguments given (both
  // already quoted for the shell), without a display.
  Outcome run(const std::string& environment, const std::string& arguments) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KESMARA_PREFS_DIR=" + ShellQuote(path("prefs")) + " " +
                          environment + " " + ShellQuote(KESMARA_PROGRAM) + " " + arguments + " >" +
                          ShellQuote(path("output.txt")) + " 2>&1";
    int status = std::system(command.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder_.read("output.txt")};
  }
  // The same, with the dynamic loader naming every library it opens.
  Outcome runListingLibraries(const std::string& arguments) { return run("LD_DEBUG=files", arguments); }
  // The same, with the libraries named made to look missing.
  Outcome runWithout(const std::string& libraries, const std::string& arguments) {
    // The sanitizers' runtime would rather come first; the preloaded
    // library only passes calls on to it.
    return run("LD_PRELOAD=" + ShellQuote(KESMARA_HIDE_LIBRARIES) + " KESMARA_HIDDEN_LIBRARIES=" +
                   ShellQuote(libraries) + " ASAN_OPTIONS=" + ShellQuote(AsanOptionsWith("verify_asan_link_order=0")),
               arguments);
  }
  std::string path(const std::string& name) const { return folder_.pathOf(name); }
  std::string quoted(const std::string& name) const { return ShellQuote(path(name)); }
  // A dialog run to its end by a script, with a screenshot of the window.
  std::string dialogArguments() {
    folder_.write("script.txt", "key return\n");
    return "render --size 64x64 --dialog-script " + quoted("script.txt") + " --screenshot " + quoted("shot.png") +
           " -o " + quoted("dialog.png");
  }

  ScratchFolder folder_;
};

bool opened(const Outcome& run, const std::string& library) {
  return run.output.find("file=" + library + " ") != std::string::npos;
}

void expectOpened(const Outcome& run, const std::vector<std::string>& libraries, bool expected, const std::string& what) {
  for (const std::string& library : libraries)
    EXPECT_EQ(opened(run, library), expected) << what << ": " << library;
}

TEST_F(LazyLibraries, APlainRunOpensNeitherTheDrawingNorTheTiffLibraries) {
  struct Case {
    std::string what, arguments;
  };
  const Case cases[] = {
      {"help", "--help"},
      {"a PNG render", "render --size 64x64 -o " + quoted("plain.png")},
      {"a PNG render of a PNG file", "render --in " + quoted("plain.png") + " -o " + quoted("again.png")},
  };
  for (const Case& c : cases) {
    Outcome run = runListingLibraries(c.arguments);
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    ASSERT_TRUE(opened(run, "libc.so.6")) << c.what << ": the loader's list is not there\n" << run.output;
    expectOpened(run, kDrawingLibraries, false, c.what);
    expectOpened(run, kTiffLibraries, false, c.what);
  }
}

TEST_F(LazyLibraries, ADialogOpensTheDrawingLibrariesAndATiffFileTheTiffLibrary) {
  Outcome tiff = runListingLibraries("render --size 64x64 -o " + quoted("planet.tif"));
  ASSERT_EQ(tiff.exitCode, 0) << tiff.output;
  expectOpened(tiff, {"libtiff.so.6"}, true, "a TIFF render");
  expectOpened(tiff, kDrawingLibraries, false, "a TIFF render");
  EXPECT_TRUE(folder_.exists("planet.tif"));

  Outcome dialog = runListingLibraries(dialogArguments());
  ASSERT_EQ(dialog.exitCode, 0) << dialog.output;
  expectOpened(dialog, {"libcairo.so.2", "libfontconfig.so.1"}, true, "a dialog");
  expectOpened(dialog, kTiffLibraries, false, "a dialog");
  EXPECT_TRUE(folder_.exists("shot.png"));
}

TEST_F(LazyLibraries, WithoutTheLibrariesOnlyTheirWorkFailsAndSaysWhy) {
  ASSERT_EQ(run("", "render --size 64x64 -o " + quoted("made.tif")).exitCode, 0);
  const std::string both = "libtiff.so.6 libcairo.so.2";

  Outcome plain = runWithout(both, "render --size 64x64 -o " + quoted("plain.png"));
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_TRUE(folder_.exists("plain.png"));

  struct Case {
    std::string what, arguments, message, unwritten;
  };
  const Case cases[] = {
      {"saving a TIFF file", "render --size 64x64 -o " + quoted("saved.tif"),
       "cannot open the TIFF library libtiff.so.6", "saved.tif"},
      {"loading a TIFF file", "render --in " + quoted("made.tif") + " -o " + quoted("loaded.png"),
       "cannot open the TIFF library libtiff.so.6", "loaded.png"},
      {"a dialog", dialogArguments(), "the drawing library libcairo.so.2 cannot be opened", "shot.png"},
  };
  for (const Case& c : cases) {
    Outcome run = runWithout(both, c.arguments);
    EXPECT_NE(run.exitCode, -1) << c.what << " ended by a signal\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_FALSE(folder_.exists(c.unwritten)) << c.what;
  }
}

}  // namespace
