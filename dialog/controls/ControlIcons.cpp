/*
 * Finds an icon among those already registered under its creator and type, and only if that fails
 * registers it from the bundle's file.
 */
#include "dialog/controls/ControlIcons.h"

#include "platform/cf/CFBundle.h"

IconRef ControlBundleIcon(const char* name, OSType iconType) {
  constexpr OSType kCreator = FourCC("MVPP");
  IconRef icon = nullptr;
  if (GetIconRef(0, kCreator, iconType, &icon) == noErr) return icon;
  std::string path = BundleIconPath(CFBundleGetMainPluginBundle(), name);
  if (path.empty() || RegisterIconRefFromPath(kCreator, iconType, path.c_str(), &icon) != noErr) return nullptr;
  return icon;
}
