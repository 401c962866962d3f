// The names a new file takes in a folder where its own name is taken: the
// name itself, then "planet 2.q1q" to "planet 999.q1q", never a 1000th.
// The number goes before the last extension; a name without '.' or shorter
// than 2 characters takes it at its end. Files made in a folder and files
// a drag moves into one follow this one rule.
#pragma once

#include <functional>
#include <string>
#include <string_view>

constexpr int kMostNumberedNames = 999;

// The name numbered n (1: the name itself).
std::string NumberedName(std::string_view name, int number);

// Offers the names in turn to settle, which answers whether it settled on
// the name (found it free, made a file under it, or met an error that ends
// the search); the name settled on, or empty when every name was passed.
std::string SettleNumberedName(std::string_view name, const std::function<bool(const std::string&)>& settle);
