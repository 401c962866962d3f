/*
 * Builds the shell command for the Python encoder and reports failure as a message.
 */
#include "tests/support/SettingsEncoder.h"

#include <filesystem>

#include "tests/support/Python.h"

namespace {

std::string encoderScript() { return std::string(KESMARA_SOURCE_DIR) + "/tests/tools/q1q_encoder.py"; }

}  // namespace

std::optional<std::string> SettingsEncoderPython() {
  // Tested first, so no interpreter is started when the script is missing.
  if (!std::filesystem::exists(encoderScript())) return std::nullopt;
  return FindPython();
}

std::optional<std::string> EncodeSettingsFile(const std::string& arguments, const std::string& path) {
  std::optional<std::string> python = SettingsEncoderPython();
  if (!python) return "no python3 runs " + encoderScript();
  std::string command =
      ShellQuote(*python) + " " + ShellQuote(encoderScript()) + " " + arguments + " -o " + ShellQuote(path) + " 2>&1";
  std::optional<std::string> output = RunCommand(command);
  // The two optionals have opposite senses: RunCommand gives a value on success, this function on
  // failure.
  if (output) return std::nullopt;
  return "the encoder failed: " + command;
}
