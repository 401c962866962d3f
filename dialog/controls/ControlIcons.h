// Icons of the plug-in's bundle that the custom controls draw: a PNG file
// of the bundle's resources registered under the plug-in's creator 'MVPP'
// and a type of its own, loaded on first use and kept registered.
#pragma once

#include "platform/toolbox/Icons.h"

// A reference the caller releases, or null when the bundle has no such
// icon file.
IconRef ControlBundleIcon(const char* name, OSType iconType);
