/*
 * Passes JSON to the Python scripts through a temporary file and reports what they make of it.
 * Both entry points build a quoted command with scriptCommand, write the file with jsonFile, run
 * the shell line and remove the file before judging the outcome. AskOracle redirects the file to
 * stdin and parses the output, while OracleAccepts names the file after --check and only looks for
 * a rejection.
 */
#include "tests/support/Oracle.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "tests/support/Python.h"

namespace {

// The command that runs a tools script on a python3 that imports modules; nullopt with *why set when none does.
std::optional<std::string> scriptCommand(const std::string& script, const std::string& modules, std::string* why) {
  std::optional<std::string> python = FindPython(modules);
  if (!python) {
    *why = "no python3 on PATH imports " + (modules.empty() ? std::string("anything") : modules);
    return std::nullopt;
  }
  return ShellQuote(*python) + " " + ShellQuote(std::string(KESMARA_SOURCE_DIR) + "/tests/tools/" + script);
}

// A temporary file holding the JSON text; empty with *why set when it cannot be made.
std::string jsonFile(const nlohmann::json& value, std::string* why) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array.
  char path[] = "/tmp/kesmara-oracle-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    *why = "cannot make a temporary file";
    return "";
  }
  close(fd);
  // The unnamed stream is closed at the end of this statement, so the text is in the file before a
  // script opens it.
  std::ofstream(path) << value.dump();
  return path;
}

}  // namespace

std::optional<nlohmann::json> AskOracle(const std::string& script, const nlohmann::json& request,
                                        const std::string& modules, std::string* why, const std::string& arguments) {
  std::optional<std::string> command = scriptCommand(script, modules, why);
  if (!command) return std::nullopt;
  std::string requestPath = jsonFile(request, why);
  if (requestPath.empty()) return std::nullopt;
  std::optional<std::string> output = RunCommand(*command + " " + arguments + " < " + ShellQuote(requestPath));
  std::remove(requestPath.c_str());
  if (!output) {
    *why = script + " failed";
    return std::nullopt;
  }
  return nlohmann::json::parse(*output);
}

bool OracleAccepts(const std::string& script, const nlohmann::json& dump, const std::string& modules,
                   std::string* why) {
  std::optional<std::string> command = scriptCommand(script, modules, why);
  if (!command) return false;
  std::string dumpPath = jsonFile(dump, why);
  if (dumpPath.empty()) return false;
  // A failing script becomes the word REJECTED in the output, and its error messages are folded
  // in, so that *why can quote them.
  std::optional<std::string> output = RunCommand(*command + " --check " + ShellQuote(dumpPath) + " 2>&1 || echo REJECTED");
  std::remove(dumpPath.c_str());
  if (!output || output->find("REJECTED") != std::string::npos) {
    *why = script + " rejects the dump: " + output.value_or("");
    return false;
  }
  return true;
}
