// Finding a Python interpreter for tests that use it as an independent oracle.
#pragma once

#include <optional>
#include <string>

// A python3 on PATH (or Debian's own) that can import every module named
// (space-separated; empty: any interpreter), or nullopt.
std::optional<std::string> FindPython(const std::string& modules = "");

// Runs a command and gives its standard output; nullopt when it fails.
std::optional<std::string> RunCommand(const std::string& command);

// Quotes a word for the shell.
std::string ShellQuote(const std::string& word);
