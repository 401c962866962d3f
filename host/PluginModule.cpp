/*
 * Turns a bundle folder or module path into the file to load, opens it with dlopen and looks up
 * its entry.
 */
#include "host/PluginModule.h"

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr char kBundleName[] = "Kesmara.plugin";
}

std::string PluginModulePath(const std::string& bundleOrModule) {
  fs::path path(bundleOrModule);
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return bundleOrModule;
  // A trailing slash leaves the filename empty, so "x/Kesmara.plugin/" takes its stem from the
  // parent path and still gives Kesmara.so.
  std::string stem = path.filename().empty() ? path.parent_path().stem().string() : path.stem().string();
  return (path / "Contents" / "Linux" / (stem + ".so")).string();
}

PluginEntryProc LoadPluginEntry(const std::string& bundleOrModule, std::string* error) {
  std::string modulePath = PluginModulePath(bundleOrModule);
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first call.
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) {
    *error = "cannot load plug-in " + modulePath + ": " + dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<PluginEntryProc>(dlsym(module, "PluginMain"));
  if (!entry) *error = "plug-in " + modulePath + " has no PluginMain entry";
  return entry;
}

std::string DefaultPluginBundle(const std::string& programPath) {
  std::error_code ec;
  // Resolves symbolic links, so a program started through a link looks beside its real file.
  fs::path program = fs::canonical(fs::path(programPath), ec);
  if (ec) program = fs::path(programPath);
  fs::path folder = program.parent_path();
  for (const fs::path& candidate : {folder / kBundleName, folder.parent_path() / "lib" / "kesmara" / kBundleName}) {
    if (fs::is_directory(candidate, ec)) return candidate.string();
  }
  // With neither folder present this path is still returned, and LoadPluginEntry's error then
  // names it.
  return (folder / kBundleName).string();
}
