#include "tests/support/Python.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> pythonCandidates() {
  std::vector<std::string> candidates;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty()) candidates.push_back(folder + "/python3");
  candidates.push_back("/usr/bin/python3");
  return candidates;
}

}  // namespace

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::optional<std::string> RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  int status = pclose(pipe);
  if (status != 0) return std::nullopt;
  return output;
}

std::optional<std::string> FindPython(const std::string& modules) {
  std::string imports = "import sys";
  std::stringstream names(modules);
  std::string name;
  while (names >> name) imports += "; import " + name;
  for (const std::string& candidate : pythonCandidates()) {
    std::string probe = ShellQuote(candidate) + " -c " + ShellQuote(imports) + " >/dev/null 2>&1";
    if (RunCommand(probe)) return candidate;
  }
  return std::nullopt;
}
