#include "tests/support/Python.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// Debian's own interpreter first: the Debian packages of the modules the
// tests import install for it, and it starts at once where a version
// manager's shim on PATH first runs a script of its own.
std::vector<std::string> pythonCandidates() {
  std::vector<std::string> candidates{"/usr/bin/python3"};
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty()) candidates.push_back(folder + "/python3");
  return candidates;
}

std::optional<std::string> probePython(const std::string& modules) {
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

// Every probe starts interpreters; a test asks for the same modules many
// times, so each answer is kept for the process.
std::optional<std::string> FindPython(const std::string& modules) {
  static std::mutex lock;
  static std::map<std::string, std::optional<std::string>> found;
  std::lock_guard<std::mutex> hold(lock);
  auto known = found.find(modules);
  if (known != found.end()) return known->second;
  return found[modules] = probePython(modules);
}
