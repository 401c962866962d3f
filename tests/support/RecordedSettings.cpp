/*
 * Parses a text file into a map; a key seen twice keeps its last line.
 */
#include "tests/support/RecordedSettings.h"

#include <fstream>

std::map<std::string, std::string> RecordedKeys(const std::string& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  std::string key, rest;
  while (in >> key && std::getline(in, rest)) keys[key] = rest;
  return keys;
}
