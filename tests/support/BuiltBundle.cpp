/*
 * Finds the bundle from the compiled-in module path; setenv's final 0 keeps an earlier value.
 */
#include "tests/support/BuiltBundle.h"

#include <cstdlib>

std::filesystem::path BuiltBundleFolder() {
  return std::filesystem::path(KESMARA_PLUGIN_MODULE).parent_path().parent_path().parent_path();
}

void UseBuiltBundle() { setenv("KESMARA_BUNDLE_DIR", BuiltBundleFolder().c_str(), 0); }
