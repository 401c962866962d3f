// The gallery page of a fixture folder of presets, checked against the page
// text it must hold, by tidy (only what the page has by design), and by
// decoding every image it links; a headless browser renders it when one is
// installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "core/FactorySettings.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/PresetGallery.h"
#include "files/SettingsFile.h"
#include "platform/files/FileManager.h"
#include "tests/support/JpegTestSupport.h"
#include "tests/support/Python.h"
#include "tests/support/ScratchFolder.h"

namespace {

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A path as a file URL: every byte but letters, digits and "/._-" escaped.
std::string fileURL(const std::string& path) {
  std::string url = "file://";
  for (char c : path) {
    if (std::isalnum(uint8(c)) || std::strchr("/._-", c)) {
      url += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", uint8(c));
      url += escaped;
    }
  }
  return url;
}

std::string urlDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

class PresetGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    GrabDefaultSettings(g());
    ASSERT_EQ(::mkdir(presets().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(root_.pathOf("out").c_str(), 0755), 0);
    // Seven presets: by extension (one in capitals), by Finder type without
    // extension, a name with an ampersand, one with an a-umlaut, one that
    // cannot be read; beside them a text file and a subfolder holding a
    // preset that is not listed.
    for (const char* name : {"planet & moon.q1q", "a.q1q", "x.Q1Q", "b.q1q", "\xC3\xA4rger.q1q"}) writePreset(name);
    writePreset("a");
    FSRef typed;
    ASSERT_EQ(FSPathMakeRef((presets() + "/a").c_str(), &typed, nullptr), noErr);
    ASSERT_EQ(MacApplyTypeCreator_ref(&typed, kPresetFileType, kPresetFileCreator), noErr);
    root_.write(std::string(kFolderName) + "/broken.q1q", "");
    root_.write(std::string(kFolderName) + "/notes.txt", "text");
    ASSERT_EQ(::mkdir((presets() + "/inner").c_str(), 0755), 0);
    writePreset("inner/deep.q1q");
  }

  Globals* g() { return instance_.g(); }
  std::string presets() const { return root_.pathOf(kFolderName); }

  void writePreset(const std::string& name) {
    static int shade = 0;
    Picture picture = TestPicture(128, 128);
    for (uint8_t& byte : picture.bytes) byte = uint8_t(byte / 2 + 20 * (shade % 5));
    ++shade;
    WriteRGB(&g()->previewPyramid, picture);
    std::string path = presets() + "/" + name;
    root_.write(std::string(kFolderName) + "/" + name, "");
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(path.c_str(), &ref, nullptr), noErr);
    ASSERT_EQ(WriteSettingsFile(g(), &ref), noErr);
  }

  // Writes the page as the save dialog would, into an existing file.
  std::string writePage() {
    root_.write("out/gallery.html", "old contents that are longer than nothing");
    FSRef page = root_.refOf("out/gallery.html"), folder;
    EXPECT_EQ(FSPathMakeRef(presets().c_str(), &folder, nullptr), noErr);
    EXPECT_EQ(IterateAndWriteGeneric_presets_web_page(g(), &page, &folder, 0), noErr);
    return root_.read("out/gallery.html");
  }

  static constexpr const char* kFolderName = "<b>&\"presets";
  ScratchFolder root_;
  PreviewInstance instance_;
};

TEST_F(PresetGallery, ThePageHoldsEveryPresetOnce) {
  std::string page = writePage();
  EXPECT_EQ(page.find('\n'), std::string::npos) << "carriage returns only";
  EXPECT_EQ(page.substr(0, 63), "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  EXPECT_NE(page.find("Kesmara presets from &lt;b&gt;&amp;&quot;presets<br>\r"), std::string::npos)
      << "the folder's name is escaped";
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_NE(page.find("Arial\">planet &amp; moon</font>"), std::string::npos);
  EXPECT_NE(page.find("src=\"web_images/planet%20%26%20moon.jpg\" alt=\"planet &amp; moon.jpg\""),
            std::string::npos);
  EXPECT_NE(page.find("Arial\">&auml;rger</font>"), std::string::npos);
  EXPECT_EQ(page.find("deep"), std::string::npos) << "the subfolder is not entered";
  EXPECT_EQ(page.find("notes"), std::string::npos);
  // Seven presets: a row of five, a spacer row, two cells and three empty
  // ones, a spacer row.
  EXPECT_EQ(countOf(page, "<table id=\"Table_01\""), 7u);
  EXPECT_EQ(countOf(page, "<p><font face=\"Hoefler Text,Times New Roman,Georgia,Times\"><b></b></font></p>"), 3u);
  EXPECT_EQ(countOf(page, "<p>&nbsp;</p></td></tr>"), 2u);
  EXPECT_EQ(page.substr(page.size() - 27), "</table><br>\r</body></html>");
}

// Every image the page links is there and decodes; the preset "a" and the
// typed preset "a" get two thumbnails, and thumbnail names are ASCII.
TEST_F(PresetGallery, EveryLinkedImageExistsAndDecodes) {
  std::string page = writePage();
  std::regex source("src=\"([^\"]*)\"");
  std::set<std::string> thumbnails;
  std::optional<std::string> python = FindPython("PIL");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), source); it != std::sregex_iterator(); ++it) {
    std::string file = root_.pathOf("out/" + urlDecoded((*it)[1]));
    ASSERT_TRUE(root_.exists("out/" + urlDecoded((*it)[1]))) << file;
    if (file.ends_with(".jpg")) {
      thumbnails.insert(file.substr(file.rfind('/') + 1));
      EXPECT_TRUE(RunTool("djpeg", "-pnm " + ShellQuote(file) + " > /dev/null").has_value()) << file;
    } else if (python) {
      std::string check = "from PIL import Image; import sys; i=Image.open(sys.argv[1]); i.load(); "
                          "print(i.format, i.size[0], i.size[1], len(i.getpalette())//3)";
      std::optional<std::string> out = RunCommand(ShellQuote(*python) + " -c " + ShellQuote(check) + " " + ShellQuote(file));
      ASSERT_TRUE(out.has_value()) << file;
      EXPECT_EQ(out->substr(0, 4), "GIF ") << *out;
      EXPECT_NE(out->find(" 16"), std::string::npos) << "16 colours: " << *out;
    }
  }
  EXPECT_EQ(thumbnails.size(), 7u);
  EXPECT_TRUE(thumbnails.count("a.jpg") && thumbnails.count("a 2.jpg"));
  for (const std::string& name : thumbnails)
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return uint8(c) >= 32 && uint8(c) < 127; }))
        << name;
  if (!python) GTEST_SKIP() << "the GIF slices were not decoded: no python3 with PIL";
}

// tidy finds nothing but what the page has by design: the frame slices have
// no alt text, every frame table carries the same id and a height, empty
// paragraphs, fonts and bold fill the empty cells, and tables have no
// summary.
TEST_F(PresetGallery, TidyReportsOnlyWhatThePageHasByDesign) {
  std::string page = writePage();
  std::optional<std::string> tidy = RunCommand("command -v tidy");
  if (!tidy) GTEST_SKIP() << "tidy is not installed";
  std::string report = RunCommand("tidy -q -e -latin1 " + ShellQuote(root_.pathOf("out/gallery.html")) +
                                  " 2>&1; true").value_or("");
  std::regex byDesign("(lacks \"alt\" attribute|anchor \"Table_01\" already defined|proprietary attribute \"height\""
                      "|trimming empty <(p|b|font)>|lacks \"summary\" attribute)");
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    EXPECT_TRUE(std::regex_search(line, byDesign)) << line;
  }
}

// The page as a browser draws it (Debian's chromium, when installed): the
// picture is kept beside the page for a person to look at.
TEST_F(PresetGallery, ABrowserDrawsThePage) {
  std::optional<std::string> browser = RunCommand("command -v chromium");
  if (!browser) GTEST_SKIP() << "chromium is not installed; the page was not drawn";
  writePage();
  std::string picture = root_.pathOf("out/page.png");
  RunCommand("chromium --headless --no-sandbox --disable-gpu --window-size=800,600 --screenshot=" +
             ShellQuote(picture) + " " + ShellQuote(fileURL(root_.pathOf("out/gallery.html"))) + " 2>/dev/null");
  ASSERT_TRUE(root_.exists("out/page.png"));
  EXPECT_GT(root_.read("out/page.png").size(), 10000u) << "a page with thumbnails, not a blank one";
}

}  // namespace
