/*
 * Turns the words after the program name into a CommandLine, or into one message that says what is
 * wrong. The first word picks the command; a later word is a flag, or an option whose value is the
 * next word, which takesValue recognises and applyValueOption stores. The helpers share the error
 * string and report success by its being empty, so it must be cleared before the first of them
 * runs. Rules that join several options, such as --play against --preset, wait until all words are
 * read.
 */
#include "host/CommandLine.h"

#include <charconv>

#include "host/ImageFiles.h"

namespace {

bool parseSide(std::string_view text, int32_t* side) {
  // from_chars stops at the first character that is no digit, so the end test refuses "12px".
  // Empty text and a number too large for int32_t come back as an error in ec, and zero or a
  // negative side fails the range test.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *side);
  return ec == std::errc() && end == text.data() + text.size() && *side >= 1 && *side <= kMaxImageSide;
}

// Splits at the first x: in 1920x1080 that is index 4, which gives 1920 and 1080. A second x, as
// in 1x2x3, lands in the height text and is refused there. The width is stored before the height
// is checked, so a failed parse can leave line half changed.
bool parseSize(const std::string& text, CommandLine* line) {
  size_t x = text.find('x');
  return x != std::string::npos && parseSide(std::string_view(text).substr(0, x), &line->width) &&
         parseSide(std::string_view(text).substr(x + 1), &line->height);
}

bool parseDepth(const std::string& text, int* depth) {
  // The exact comparison comes first so that std::stoi sees only these three texts and cannot
  // throw; 08 is refused here.
  if (text != "8" && text != "16" && text != "32") return false;
  *depth = std::stoi(text);
  return true;
}

bool parseThreads(const std::string& text, int* threads) {
  // A local takes the parsed number, so the caller's value changes only once the text has passed
  // every test.
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMostThreads) return false;
  *threads = value;
  return true;
}

bool parseMode(const std::string& text, bool* colour) {
  // The comma makes the result true whatever was stored: without it the grey line would return the
  // assigned false and look like a bad mode.
  if (text == "rgb") return (*colour = true), true;
  if (text == "grey" || text == "gray") return (*colour = false), true;
  return false;
}

// Applies one option that takes a value; false with a message when it is bad.
bool applyValueOption(const std::string& option, const std::string& value, CommandLine* line, std::string* error) {
  // Where a parser sits in a condition, the branch runs only for a bad value. A good --size,
  // --depth, --mode or --threads value is stored by the parser itself, then falls through the rest
  // of the chain and leaves error empty. The two --host-sig branches depend on their order: the
  // length test must stand before the store. threads.emplace() sets the optional before its text
  // is checked, so after a refusal it holds 0.
  if (option == "--in") line->input = value;
  else if (option == "--size" && !parseSize(value, line))
    *error = "--size wants WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxImageSide) + ", not '" + value + "'";
  else if (option == "--depth" && !parseDepth(value, &line->depth))
    *error = "--depth wants 8, 16 or 32, not '" + value + "'";
  else if (option == "--mode" && !parseMode(value, &line->colour))
    *error = "--mode wants rgb or grey, not '" + value + "'";
  else if (option == "--threads" && !parseThreads(value, &line->threads.emplace()))
    *error = "--threads wants a number from 1 to " + std::to_string(kMostThreads) + ", not '" + value + "'";
  else if (option == "--play") line->play = value;
  else if (option == "--preset") line->preset = value;
  else if (option == "--record") line->record = value;
  else if (option == "--host-sig" && value.size() != 4)
    *error = "--host-sig wants four characters, not '" + value + "'";
  else if (option == "--host-sig") line->hostSig = value;
  else if (option == "--prefs") line->prefs = value;
  else if (option == "--plugin") line->plugin = value;
  else if (option == "--dialog-script") line->dialogScript = value;
  else if (option == "--screenshot") line->screenshot = value;
  else if (option == "-o") line->output = value;
  return error->empty();
}

// Must name the same options as applyValueOption. One that is missing here is reported as unknown;
// one that is only here swallows its value and is ignored without a message.
bool takesValue(const std::string& option) {
  for (const char* name : {"--in", "--size", "--depth", "--mode", "--threads", "--play", "--preset", "--record", "--host-sig",
                           "--prefs", "--plugin", "--dialog-script", "--screenshot", "-o"})
    if (option == name) return true;
  return false;
}

// Reports the first problem alone. shapeGiven is needed because the canvas fields have defaults: a
// width of 1024 does not tell whether --size was given.
bool checkRender(const CommandLine& line, bool shapeGiven, std::string* error) {
  if (line.output.empty()) *error = "render needs an output file: -o OUT";
  else if (line.input && shapeGiven) *error = "--in cannot be combined with --size, --depth, --mode or --alpha";
  else if (line.play && line.preset)
    *error = "--play and --preset cannot be combined: a played descriptor takes the place of the preset";
  return error->empty();
}

}  // namespace

// Fields that no option names keep what the caller's CommandLine held, and an option given twice
// keeps its last value. After a false result line may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& words, CommandLine* line, std::string* error) {
  error->clear();
  if (words.empty()) return (*error = "a command is needed: render, about, --help or --version"), false;
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    line->command = CommandLine::Command::Help;
    return true;
  }
  if (words[0] == "render") line->command = CommandLine::Command::Render;
  else if (words[0] == "--version") line->command = CommandLine::Command::Version;
  else if (words[0] == "about") line->command = CommandLine::Command::About;
  else return (*error = "unknown command '" + words[0] + "' (try --help)"), false;

  bool shapeGiven = false;
  for (size_t i = 1; i < words.size(); ++i) {
    // word stays bound to the option while ++i below moves on to its value, so the test at the
    // loop's end still sees the option's name. For render --size 64x32 -o a.png, i is 1, then 3,
    // and the loop ends at 5.
    const std::string& word = words[i];
    // Help wins over the words after it, but a bad word before it has already failed. A --help
    // that stands where a value is due is taken as that value: --in --help names a file.
    if (word == "--help" || word == "-h") return (line->command = CommandLine::Command::Help), true;
    if (word == "--dialog") line->dialog = true;
    else if (word == "--alpha") line->alpha = shapeGiven = true;
    else if (!takesValue(word)) return (*error = "unknown option '" + word + "' (try --help)"), false;
    else if (i + 1 >= words.size()) return (*error = word + " needs a value"), false;
    else if (!applyValueOption(word, words[++i], line, error)) return false;
    if (word == "--size" || word == "--depth" || word == "--mode") shapeGiven = true;
  }
  if (line->dialogScript || line->screenshot) line->dialog = true;
  // about and --version pass without checkRender, so they need no -o.
  return line->command != CommandLine::Command::Render || checkRender(*line, shapeGiven, error);
}

// The pieces join into one string literal, which the caller must not free. The defaults it names
// (1024x1024, 8, rgb, 8BIM) are typed in by hand and repeat the initial values in CommandLine, so
// the two must change together.
const char* UsageText() {
  return "Usage:\n"
         "  kesmara render [--in FILE | --size WxH --depth 8|16|32 --mode rgb|grey --alpha]\n"
         "                 [--play FILE | --preset FILE.q1q] [--record FILE] [--dialog]\n"
         "                 [--dialog-script FILE] [--screenshot FILE]\n"
         "                 [--host-sig SIG] [--prefs DIR] [--plugin PATH] [--threads N] -o OUT\n"
         "  kesmara about [--dialog-script FILE] [--screenshot FILE] [--plugin PATH]\n"
         "  kesmara --version [--plugin PATH]\n"
         "  kesmara --help\n"
         "\n"
         "render  filters an image through the plug-in and writes the result to OUT\n"
         "        (.png for 8 and 16 bits, .tif or .tiff for 8, 16 and 32 bits; the\n"
         "        name and its folder are checked before the render).\n"
         "  --in FILE        the image to filter (PNG or TIFF); without it a blank canvas\n"
         "  --size WxH       canvas size (default 1024x1024)\n"
         "  --depth N        canvas bits per channel: 8, 16 or 32 (default 8)\n"
         "  --mode M         canvas mode: rgb or grey (default rgb)\n"
         "  --alpha          give the canvas a transparency plane\n"
         "  --play FILE      hand the plug-in this scripting descriptor, one key a line:\n"
         "                   KEY TYPE VALUE, TYPE integer, float, boolean or enum\n"
         "                   (an enum VALUE is TYPE:VALUE, e.g. VQky enum VQty:VQ04;\n"
         "                   a # that begins a word starts a comment to the line's end);\n"
         "                   the run starts from the factory settings, and a key the\n"
         "                   plug-in passes over is named in a warning\n"
         "  --preset FILE    start from the settings in this .q1q settings file: it becomes\n"
         "                   the cached settings in the Preferences folder, which a run\n"
         "                   without --play starts from\n"
         "  --record FILE    save the descriptor the plug-in writes at the end, same format\n"
         "  --dialog         show the dialog: on the screen when there is a display,\n"
         "                   else headless (it then ends at once, as after OK)\n"
         "  --dialog-script FILE  drive the dialog headless from a script (below)\n"
         "  --screenshot FILE  write a PNG picture of the dialog's window as it ends\n"
         "  --host-sig SIG   the four-character host signature (default 8BIM)\n"
         "  --prefs DIR      the folder used as the Preferences folder (else\n"
         "                   $KESMARA_PREFS_DIR, else $XDG_CONFIG_HOME/Kesmara, else\n"
         "                   ~/.config/Kesmara; created when missing)\n"
         "  --plugin PATH    the plug-in bundle or module (default: the one beside kesmara,\n"
         "                   else ../lib/kesmara/Kesmara.plugin)\n"
         "  --threads N      shade and write a PNG output on at most N threads (else\n"
         "                   $KESMARA_THREADS, else one per core); every count gives\n"
         "                   the same file\n"
         "  -o OUT           the output image\n"
         "about   shows the plug-in's about box until it is dismissed\n"
         "--version  prints the version the plug-in's about box shows\n"
         "\n"
         "A dialog script is one action a line (blank lines and # lines are skipped);\n"
         "points are in the active window from its top left, ITEM is a control's number,\n"
         "and shift, option, control or command may end a mouse or key line\n"
         "(key a control: Ctrl-A):\n"
         "  click ITEM | click X Y            press and release\n"
         "  drag ITEM DX DY | drag X Y X2 Y2  press, move there in steps, release\n"
         "  press X Y | move X Y | release X Y  one mouse event\n"
         "  key NAME                          return, enter, escape, tab, backspace,\n"
         "                                    delete, left, right, up, down, home, end,\n"
         "                                    pageup, pagedown, space or a\n"
         "  type TEXT                         the rest of the line, one key a character\n"
         "  wait SECONDS                      time passes; timers due meanwhile run\n"
         "  screenshot FILE                   a PNG picture of the active window\n"
         "  close TITLE                       the desktop's close of the shown window\n"
         "                                    of that title\n"
         "  color R G B | color cancel        answer the colour picker (0 to 65535)\n"
         "  choose PATH | choose cancel       answer the file dialog (absolute PATH)\n"
         "  dropto FOLDER                     drags that end outside every window drop\n"
         "                                    into FOLDER\n"
         "  dropfile PATH X Y                 drop the file PATH on the window at X Y\n"
         "The dialog ends as after OK when the script runs out.\n"
         "\n"
         "Exit codes: 0 done; 1 the plug-in failed or was cancelled (Cancel, Ctrl-C,\n"
         "SIGTERM, SIGHUP, also during a read); 2 bad command line, or an output (-o,\n"
         "--record, --screenshot) that cannot be written, checked before the render;\n"
         "3 a file could not be read or written (an input that is missing, empty, not\n"
         "of its format or too large, refused before the render).\n";
}
