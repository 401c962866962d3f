#include "tests/support/Oracle.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "tests/support/Python.h"

std::optional<nlohmann::json> AskOracle(const std::string& script, const nlohmann::json& request,
                                        const std::string& modules, std::string* why, const std::string& arguments) {
  std::optional<std::string> python = FindPython(modules);
  if (!python) {
    *why = "no python3 on PATH imports " + (modules.empty() ? std::string("anything") : modules);
    return std::nullopt;
  }
  char requestPath[] = "/tmp/kesmara-oracle-XXXXXX";
  int fd = mkstemp(requestPath);
  if (fd < 0) {
    *why = "cannot make a request file";
    return std::nullopt;
  }
  close(fd);
  std::ofstream(requestPath) << request.dump();
  std::string command = ShellQuote(*python) + " " + ShellQuote(std::string(KESMARA_SOURCE_DIR) + "/tests/tools/" + script) +
                        " " + arguments + " < " + ShellQuote(requestPath);
  std::optional<std::string> output = RunCommand(command);
  std::remove(requestPath);
  if (!output) {
    *why = script + " failed";
    return std::nullopt;
  }
  return nlohmann::json::parse(*output);
}
