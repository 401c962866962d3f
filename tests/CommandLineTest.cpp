// Parsing the kesmara command line.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "host/CommandLine.h"
#include "platform/toolbox/HeadlessBackend.h"

namespace {

// Feeds word lists to ParseCommandLine, without the program's name in front, and checks the fields
// it fills or the exact message it refuses with. Accepted lines go through this helper, which
// reports the parser's own error if one is refused; refused lines come from a table. The remaining
// tests hold the help text and the reference document to what the program accepts, taking the key
// names from HeadlessKeyNames so that the list is not repeated here.
CommandLine parse(std::vector<std::string> words, std::string* error) {
  CommandLine line;
  // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. After a
  // failure the caller goes on with whatever was parsed.
  EXPECT_TRUE(ParseCommandLine(words, &line, error)) << *error;
  return line;
}

TEST(CommandLine, DefaultsAreA1024SquareRgb8BitCanvas) {
  std::string error;
  CommandLine line = parse({"render", "-o", "out.png"}, &error);
  EXPECT_EQ(line.command, CommandLine::Command::Render);
  EXPECT_FALSE(line.input.has_value());
  EXPECT_EQ(line.width, 1024);
  EXPECT_EQ(line.height, 1024);
  EXPECT_EQ(line.depth, 8);
  EXPECT_TRUE(line.colour);
  EXPECT_FALSE(line.alpha);
  EXPECT_FALSE(line.dialog);
  EXPECT_EQ(line.hostSig, "8BIM");
  EXPECT_EQ(line.output, "out.png");
}

TEST(CommandLine, EveryOptionLandsInItsField) {
  std::string error;
  // The values differ from the defaults, and the width from the height, so an option that is
  // dropped or a swapped pair shows up. --in is absent because it cannot be combined with --size,
  // --depth, --mode or --alpha.
  CommandLine line = parse({"render", "--size", "300x200", "--depth", "16", "--mode", "grey", "--alpha", "--play",
                            "p.txt", "--record", "r.txt", "--dialog", "--host-sig", "PSP9", "--prefs", "/tmp/p",
                            "--plugin", "x.plugin", "--threads", "3", "-o", "o.tif"},
                           &error);
  EXPECT_EQ(line.width, 300);
  EXPECT_EQ(line.height, 200);
  EXPECT_EQ(line.depth, 16);
  EXPECT_FALSE(line.colour);
  EXPECT_TRUE(line.alpha);
  EXPECT_EQ(line.play, "p.txt");
  EXPECT_EQ(line.record, "r.txt");
  EXPECT_TRUE(line.dialog);
  EXPECT_EQ(line.hostSig, "PSP9");
  EXPECT_EQ(line.prefs, "/tmp/p");
  EXPECT_EQ(line.plugin, "x.plugin");
  EXPECT_EQ(line.threads, 3);
  EXPECT_EQ(line.output, "o.tif");
}

TEST(CommandLine, DialogScriptAndScreenshotImplyTheDialog) {
  std::string error;
  CommandLine line = parse({"render", "--dialog-script", "s.txt", "--screenshot", "d.png", "-o", "o.png"}, &error);
  EXPECT_TRUE(line.dialog);
  EXPECT_EQ(line.dialogScript, "s.txt");
  EXPECT_EQ(line.screenshot, "d.png");
  // --screenshot is enough alone, without a script.
  EXPECT_TRUE(parse({"render", "--screenshot", "d.png", "-o", "o.png"}, &error).dialog);
}

TEST(CommandLine, HelpAboutAndVersion) {
  std::string error;
  EXPECT_EQ(parse({"--help"}, &error).command, CommandLine::Command::Help);
  // Help wins over the missing -o, which would otherwise be an error for render.
  EXPECT_EQ(parse({"render", "--help"}, &error).command, CommandLine::Command::Help);
  EXPECT_EQ(parse({"about"}, &error).command, CommandLine::Command::About);
  EXPECT_EQ(parse({"--version"}, &error).command, CommandLine::Command::Version);
  // Parsing goes on after --version, so a later --plugin is still stored.
  CommandLine line = parse({"--version", "--plugin", "other.plugin"}, &error);
  EXPECT_EQ(line.command, CommandLine::Command::Version);
  EXPECT_EQ(line.plugin, "other.plugin");
}

// The help names every option, every verb of a dialog script and each
// place the Preferences folder is looked for.
TEST(CommandLine, HelpListsEveryOptionVerbAndPreferencesFolder) {
  std::string help = UsageText();
  // The search is for plain substrings. "--dialog " ends in a space so that "--dialog-script"
  // cannot stand in for it.
  for (const char* word :
       {"--in", "--size", "--depth", "--mode", "--alpha", "--play", "--preset", "--record", "--dialog ",
        "--dialog-script", "--screenshot", "--host-sig", "--prefs", "--plugin", "--threads", "-o OUT", "--help",
        "--version", "click ITEM", "drag ITEM", "press X Y", "move X Y", "release X Y", "key NAME", "type TEXT",
        "wait SECONDS", "screenshot FILE", "color R G B", "choose PATH", "dropto FOLDER", "dropfile PATH",
        "$KESMARA_PREFS_DIR", "$XDG_CONFIG_HOME/Kesmara", "~/.config/Kesmara"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

// Messages are compared whole, so a change of wording has to be made here too. The sizes try a
// side below 1, a side above 30000 and a missing x; the thread counts try both sides of 1 to 64
// and a number with a letter after it.
TEST(CommandLine, BadInputIsRefusedWithAReason) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{}, "a command is needed: render, about, --help or --version"},
      {{"paint"}, "unknown command 'paint' (try --help)"},
      {{"render"}, "render needs an output file: -o OUT"},
      {{"render", "--bogus", "-o", "x.png"}, "unknown option '--bogus' (try --help)"},
      {{"render", "-o"}, "-o needs a value"},
      {{"render", "--size", "0x10", "-o", "x.png"}, "--size wants WIDTHxHEIGHT, each 1 to 30000, not '0x10'"},
      {{"render", "--size", "40000x10", "-o", "x.png"}, "--size wants WIDTHxHEIGHT, each 1 to 30000, not '40000x10'"},
      {{"render", "--size", "10", "-o", "x.png"}, "--size wants WIDTHxHEIGHT, each 1 to 30000, not '10'"},
      {{"render", "--depth", "12", "-o", "x.png"}, "--depth wants 8, 16 or 32, not '12'"},
      {{"render", "--mode", "cmyk", "-o", "x.png"}, "--mode wants rgb or grey, not 'cmyk'"},
      {{"render", "--host-sig", "8BIMX", "-o", "x.png"}, "--host-sig wants four characters, not '8BIMX'"},
      {{"render", "--threads", "0", "-o", "x.png"}, "--threads wants a number from 1 to 64, not '0'"},
      {{"render", "--threads", "65", "-o", "x.png"}, "--threads wants a number from 1 to 64, not '65'"},
      {{"render", "--threads", "2x", "-o", "x.png"}, "--threads wants a number from 1 to 64, not '2x'"},
      {{"render", "--in", "a.png", "--alpha", "-o", "x.png"},
       "--in cannot be combined with --size, --depth, --mode or --alpha"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so that a message cannot carry over from the one before.
    CommandLine line;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.words, &line, &error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

// The words of text from the line holding `from` up to the line holding
// `to`: the names a table or a paragraph lists.
std::set<std::string> wordsBetween(const std::string& text, const std::string& from, const std::string& to) {
  // The search for the end begins at the start marker, so an earlier mention of `to` is not taken.
  // If `from` is missing, both searches fail.
  size_t start = text.find(from), end = text.find(to, start);
  EXPECT_NE(start, std::string::npos) << from;
  EXPECT_NE(end, std::string::npos) << to;
  // Without this return, npos plus the marker's length would wrap round to a small offset and cut
  // out unrelated text.
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string part = text.substr(start + from.size(), end - start - from.size());
  std::set<std::string> words;
  // Takes runs of small letters, so commas, backticks and table bars fall away: "backspace, home
  // or end" gives backspace, home, or, end. Other small-letter words between the markers would
  // count as keys, and a name with a digit or hyphen would be split.
  std::regex word("[a-z]+");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), word); it != std::sregex_iterator(); ++it)
    words.insert(it->str());
  // The joining word of the list, not a key.
  words.erase("or");
  return words;
}

// --help and the reference name every key a script's `key` line takes, no
// more and no fewer (--help left out home, end, pageup and pagedown).
TEST(CommandLine, TheHelpAndTheReferenceNameEveryScriptKey) {
  std::vector<std::string> accepted = HeadlessKeyNames();
  // As a set, so the order in which the texts list the keys does not matter.
  std::set<std::string> keys(accepted.begin(), accepted.end());
  EXPECT_EQ(wordsBetween(UsageText(), "key NAME", "type TEXT"), keys);
  // A file that cannot be opened reads as empty text, and wordsBetween then fails on its marker.
  std::ifstream file(std::string(KESMARA_SOURCE_DIR) + "/docs/reference.md");
  std::stringstream reference;
  reference << file.rdbuf();
  // The bars and backticks pin the search to the table's own cells, not to a mention in running
  // text.
  EXPECT_EQ(wordsBetween(reference.str(), "| `key NAME` |", "| `type TEXT` |"), keys);
}

}  // namespace
