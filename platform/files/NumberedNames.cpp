/*
 * Builds numbered variants of a file name and offers them in rising order to a callback until it
 * accepts one.
 */
#include "platform/files/NumberedNames.h"

std::string NumberedName(std::string_view name, int number) {
  if (number == 1) return std::string(name);
  size_t dot = name.size() < 2 ? std::string_view::npos : name.rfind('.');
  // With no dot, substr(0, npos) keeps the whole name; "a.b.c" numbered 2 becomes "a.b 2.c".
  std::string_view bare = name.substr(0, dot), extension = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(bare) + " " + std::to_string(number) + std::string(extension);
}

std::string SettleNumberedName(std::string_view name, const std::function<bool(const std::string&)>& settle) {
  for (int number = 1; number <= kMostNumberedNames; ++number) {
    std::string candidate = NumberedName(name, number);
    if (settle(candidate)) return candidate;
  }
  return "";
}
