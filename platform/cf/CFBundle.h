// CoreFoundation bundle stand-in: the plug-in's own bundle folder and its
// resource file.
//
// The main plug-in bundle is the folder NAME.plugin around the loaded module
// NAME.plugin/Contents/Linux/NAME.so, which announces itself when it is
// loaded (the platform's services live in a library of their own, shared
// with the host). Without such a module (plug-in code linked into a test
// program, say) the folder named by $KESMARA_BUNDLE_DIR is the bundle;
// without it there is none.
// Bundle references follow the platform's Get rule: they stay valid for the
// life of the process and the caller never releases them.
#pragma once

#include <string>

#include "platform/resources/Resources.h"

struct OpaqueCFBundle;
using CFBundleRef = OpaqueCFBundle*;

// The bundle of the plug-in module, else of $KESMARA_BUNDLE_DIR, else null.
CFBundleRef CFBundleGetMainPluginBundle();

// Called by the plug-in module as it is loaded, with the address of code
// inside it; the module's path then names the main plug-in bundle.
extern "C" void CFBundleRegisterPluginModule(const void* codeInModule);

// The bundle's Contents/Resources folder; empty for a null bundle.
std::string CFBundleResourcesPath(CFBundleRef bundle);

// Opens Contents/Resources/NAME.rsrc read-only and makes it the current
// resource file; -1 for a null bundle, and -1 with ResError saying why when
// the file is missing or damaged.
ResFileRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
void CFBundleCloseBundleResourceMap(CFBundleRef bundle, ResFileRefNum refNum);

// The bundle folder of a module path by the rule above, or empty when the
// module does not sit in a bundle. Exposed so tests can check the rule.
std::string BundleFolderOfModule(const std::string& modulePath);
