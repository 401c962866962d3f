// The plug-in bundle the build made, for tests that read its resources.
#pragma once

#include <filesystem>

// Kesmara.plugin, three folders above the built module.
std::filesystem::path BuiltBundleFolder();

// Points the plug-in at that bundle (for its stamp images and resources)
// unless KESMARA_BUNDLE_DIR already names one.
void UseBuiltBundle();
