// The command line of the kesmara program.
//
//   kesmara render [--in FILE | --size WxH --depth 8|16|32 --mode rgb|grey
//                  --alpha] [--play FILE | --preset FILE.q1q] [--record FILE]
//                  [--dialog] [--dialog-script FILE] [--screenshot FILE]
//                  [--host-sig SIG] [--prefs DIR] [--plugin PATH] [--threads N]
//                  -o OUT
//   kesmara about [--dialog-script FILE] [--screenshot FILE] [--plugin PATH]
//   kesmara --version [--plugin PATH]
//   kesmara --help
//
// Parsing only checks the words; files are opened by the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  enum class Command { Render, About, Help, Version } command = Command::Help;
  std::optional<std::string> input;
  int32_t width = 1024;
  int32_t height = 1024;
  int depth = 8;
  bool colour = true;
  bool alpha = false;
  std::optional<std::string> play;
  std::optional<std::string> preset;  // a settings file that becomes the cached settings
  std::optional<std::string> record;
  bool dialog = false;
  // Input for the dialog from a script instead of the screen, and a picture
  // of the dialog's window when it ends; either implies --dialog.
  std::optional<std::string> dialogScript;
  std::optional<std::string> screenshot;
  std::string hostSig = "8BIM";
  std::optional<std::string> prefs;
  std::optional<std::string> plugin;
  std::optional<int> threads;  // the plug-in's shading and the PNG writer's threads, 1 .. kMostThreads
  std::string output;
};

constexpr int kMostThreads = 64;

// Parses the words after the program name; false with a message on bad input
// (no words at all included: the caller shows the usage then).
bool ParseCommandLine(const std::vector<std::string>& words, CommandLine* line, std::string* error);

// The text that --help prints: every option, every dialog-script verb and
// where the Preferences folder is.
const char* UsageText();
