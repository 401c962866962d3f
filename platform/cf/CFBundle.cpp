/*
 * Finds the plug-in's bundle folder and opens the resource file inside it. The module registers an
 * address in its own code, which is turned into a file path and stored; each later request for the
 * main bundle derives the folder from that path, or from the environment when the path gives none.
 * Registration therefore has to come before the first request that relies on it.
 */
#include "platform/cf/CFBundle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace fs = std::filesystem;

struct OpaqueCFBundle {
  fs::path folder;  // NAME.plugin
};

namespace {

// A trailing separator would leave the folder's name empty.
fs::path withoutTrailingSeparator(const fs::path& folder) {
  return folder.has_filename() ? folder : folder.parent_path();
}

// One reference per folder, kept for the life of the process.
CFBundleRef bundleAt(const fs::path& folder) {
  // The map is never destroyed and holds each bundle by pointer, so references stay valid while
  // other folders are added.
  static auto* bundles = new std::map<fs::path, std::unique_ptr<OpaqueCFBundle>>;
  auto& bundle = (*bundles)[folder];
  if (!bundle) bundle = std::make_unique<OpaqueCFBundle>(OpaqueCFBundle{folder});
  return bundle.get();
}

// The path of the plug-in module that announced itself, else empty.
std::string& pluginModulePath() {
  static auto* path = new std::string;
  return *path;
}

}  // namespace

std::string BundleFolderOfModule(const std::string& modulePath) {
  std::error_code error;
  fs::path module = fs::absolute(fs::path(modulePath), error).lexically_normal();
  if (modulePath.empty() || error) return "";
  fs::path platformFolder = module.parent_path();
  fs::path contents = platformFolder.parent_path();
  fs::path bundle = contents.parent_path();
  // /opt/A.plugin/Contents/Linux/A.so gives /opt/A.plugin; a module named B.so in the same place
  // gives an empty string.
  bool inBundle = module.extension() == ".so" && platformFolder.filename() == "Linux" &&
                  contents.filename() == "Contents" && bundle.filename() == module.stem().string() + ".plugin";
  return inBundle ? bundle.string() : "";
}

CFBundleRef CFBundleGetMainPluginBundle() {
  std::string folder = BundleFolderOfModule(pluginModulePath());
  if (folder.empty()) {
    const char* fromEnvironment = std::getenv("KESMARA_BUNDLE_DIR");
    // A variable set to nothing counts as unset.
    if (!fromEnvironment || !*fromEnvironment) return nullptr;
    folder = fromEnvironment;
  }
  return bundleAt(withoutTrailingSeparator(fs::path(folder).lexically_normal()));
}

std::string CFBundleResourcesPath(CFBundleRef bundle) {
  return bundle ? (bundle->folder / "Contents" / "Resources").string() : "";
}

ResFileRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle) {
  if (!bundle) return -1;
  std::string name = bundle->folder.stem().string() + ".rsrc";
  return OpenResourceFile((fs::path(CFBundleResourcesPath(bundle)) / name).c_str(), fsRdPerm);
}

void CFBundleCloseBundleResourceMap(CFBundleRef, ResFileRefNum refNum) { CloseResFile(refNum); }

extern "C" void CFBundleRegisterPluginModule(const void* codeInModule) {
  Dl_info info;
  // When the address cannot be resolved, the path stored before stays.
  if (::dladdr(codeInModule, &info) != 0 && info.dli_fname) pluginModulePath() = info.dli_fname;
}
