/*
 * Copies the environment into a map and later applies only the differences from it.
 */
#include "tests/support/RestoredEnvironment.h"

#include <cstdlib>

extern char** environ;

RestoredEnvironment::Variables RestoredEnvironment::Current() {
  Variables variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    // Splits at the first '=', so A=b=c gives A -> b=c; an entry with an empty name is left out.
    if (equals != std::string::npos && equals > 0) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

void RestoredEnvironment::Restore(const Variables& saved) {
  // A copy, since unsetenv and setenv change environ during the loops.
  Variables now = Current();
  for (const auto& [name, value] : now)
    if (!saved.count(name)) unsetenv(name.c_str());
  for (const auto& [name, value] : saved) {
    auto found = now.find(name);
    if (found == now.end() || found->second != value) setenv(name.c_str(), value.c_str(), 1);
  }
}
