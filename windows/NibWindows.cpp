/*
 * Loads windows from the bundle's nib and puts the bundle's icons on buttons. Both start from the
 * bundle CreateMVBundle returns, and each step that fails ends the work with null or no change.
 * PutIconRefOnSomething finds its button, registers the icon, then hands it over in one of two
 * ways that differ in who keeps the icon reference.
 */
#include "windows/NibWindows.h"

#include "platform/cf/CFString.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Nib.h"
#include "windows/DialogItems.h"

namespace {

constexpr OSType kIconCreator = FourCC("MVPP");

}  // namespace

CFBundleRef CreateMVBundle() { return CFBundleGetMainPluginBundle(); }

WindowRef CreateKesmaWindow(CFBundleRef bundle, const char* name) {
  IBNibRef nib = nullptr;
  if (!bundle || !name || CreateNibReferenceWithCFBundle(bundle, CFSTR("kesma"), &nib) != noErr) return nullptr;
  WindowRef window = nullptr;
  CFStringRef windowName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingMacRoman);
  if (windowName) {
    // A failure still runs on to the releases below, so the nib reference is disposed of on both
    // paths.
    if (CreateWindowFromNib(nib, windowName, &window) != noErr) window = nullptr;
    CFRelease(windowName);
  }
  DisposeNibReference(nib);
  return window;
}

IconRef CreateIconRef_from_my_bundle(const char* name, OSType iconType) {
  CFBundleRef bundle = CreateMVBundle();
  IconRef icon = nullptr;
  if (!bundle || !name ||
      RegisterIconRefFromPath(kIconCreator, iconType, BundleIconPath(bundle, name).c_str(), &icon) != noErr)
    return nullptr;
  return icon;
}

void PutIconRefOnSomething(WindowRef window, CFBundleRef bundle, int16 item, const char* name, OSType iconType,
                           bool storeAsProperty) {
  ControlRef button = GetTarvelItem(window, item);
  if (!bundle || !button) return;
  IconRef icon = CreateIconRef_from_my_bundle(name, iconType);
  if (!icon) return;
  ControlButtonContentInfo content{};
  content.contentType = kControlContentIconRef;
  content.u.iconRef = icon;
  if (storeAsProperty) {
    // The property stores the bare IconRef, so our reference stays held for as long as it may be
    // used; the other branch gives ours up once the button has its content.
    SetControlProperty(button, kPropertyCreator, kButtonContentPropertyTag, sizeof content, &content);
  } else {
    SetControlData(button, kControlEntireControl, kControlBevelButtonContentTag, sizeof content, &content);
    ReleaseIconRef(icon);
  }
  HIViewSetNeedsDisplay(button, true);
}
