/*
 * Makes windows from the plug-in's nib, puts icon files on a fixed table of buttons and sets the
 * memory controls at tabulated positions. DoGUIExperiments feeds the table row by row to
 * PutIconRefOnSomething, which gets its icon from CreateIconRef_from_my_bundle and hands it to the
 * control. An item that GetTarvelItem does not find is passed over, and no failure here is shown
 * to the user.
 */
#include "dialog/NibWindows.h"

#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "dialog/DialogItems.h"
#include "platform/cf/CFString.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Nib.h"

namespace {

constexpr OSType kIconCreator = FourCC("MVPP");

struct ButtonIcon {
  int16 item;
  const char* file;
  OSType type;
  // True stores the content as a property of the control instead of setting it as bevel button
  // content; the icon reference is then kept.
  bool asProperty;
};

constexpr ButtonIcon kButtonIcons[] = {
    {118, "iphoto3", FourCC("iPho"), false},  {27, "factory2", FourCC("FACT"), false},
    {72, "bigdice", FourCC("Dice"), false},   {74, "undo", FourCC("FACT"), false},
    {35, "load", FourCC("LOAD"), false},      {26, "save", FourCC("SAVE"), false},
    {71, "psd", FourCC("PSde"), true},        {75, "randomseed", FourCC("RSed"), false},
    {17, "load clouds", FourCC("Dice"), false},
};

// {left, top} in the memory group: the well (96 x 96), then dots 0..24
// (12 x 12) in a ring around it.
constexpr int16 kMemdotPlaces[26][2] = {
    {26, 11},  {8, 0},    {12, 12},  {12, 24},  {8, 37},   {4, 50},   {0, 63},   {0, 76},   {4, 88},
    {11, 99},  {19, 109}, {30, 117}, {42, 126}, {55, 132}, {70, 136}, {85, 136}, {99, 132}, {112, 126},
    {124, 117}, {133, 105}, {139, 92}, {143, 77}, {143, 62}, {139, 48}, {133, 35}, {124, 23},
};
constexpr int16 kWellSize = 96;
constexpr int16 kDotSize = 12;
constexpr int16 kFirstMemdotItem = 121;

// Turns a {left, top} pair into a Rect, whose fields run top, left, bottom, right, hence the
// swapped indices. Dot 0 at {8, 0} with size 12 becomes top 0, left 8, bottom 12, right 20.
void place(WindowRef window, int16 item, const int16 (&leftTop)[2], int16 size) {
  ControlRef control = GetTarvelItem(window, item);
  if (!control) return;
  Rect bounds{leftTop[1], leftTop[0], int16(leftTop[1] + size), int16(leftTop[0] + size)};
  SetControlBounds(control, &bounds);
}

}  // namespace

CFBundleRef CreateMVBundle() { return CFBundleGetMainPluginBundle(); }

WindowRef CreateKesmaWindow(CFBundleRef bundle, const char* name) {
  IBNibRef nib = nullptr;
  if (!bundle || !name || CreateNibReferenceWithCFBundle(bundle, CFSTR("kesma"), &nib) != noErr) return nullptr;
  WindowRef window = nullptr;
  CFStringRef windowName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingMacRoman);
  if (windowName) {
    if (CreateWindowFromNib(nib, windowName, &window) != noErr) window = nullptr;
    CFRelease(windowName);
  }
  // A window made from the nib outlives this reference, so it is disposed of on success and
  // failure alike.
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
    // The property holds the bytes of the struct, with the bare IconRef in it. The reference from
    // the registration must therefore stay held, or the property would name a released icon.
    SetControlProperty(button, kPropertyCreator, kButtonContentPropertyTag, sizeof content, &content);
  } else {
    SetControlData(button, kControlEntireControl, kControlBevelButtonContentTag, sizeof content, &content);
    ReleaseIconRef(icon);
  }
  HIViewSetNeedsDisplay(button, true);
}

void DoGUIExperiments(WindowRef window, CFBundleRef bundle) {
  for (const ButtonIcon& icon : kButtonIcons)
    PutIconRefOnSomething(window, bundle, icon.item, icon.file, icon.type, icon.asProperty);
}

void fix_memdot_placement(WindowRef window, Globals* globals) {
  place(window, kItemMemoryWell, kMemdotPlaces[0], kWellSize);
  for (int dot = 0; dot < kMemoryDotCount; ++dot) {
    // A nonzero stored item number wins; otherwise the number is counted from 121, so dot 24
    // becomes item 145. Entry 0 of the places is the well's, which is why each dot reads entry dot
    // + 1.
    int16 item = globals->storage && globals->storage->memdotIDs[dot] ? globals->storage->memdotIDs[dot]
                                                                      : int16(kFirstMemdotItem + dot);
    place(window, item, kMemdotPlaces[dot + 1], kDotSize);
  }
}
