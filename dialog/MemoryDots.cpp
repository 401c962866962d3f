/*
 * Runs the memory dots and the file commands on per-slot arrays in Storage: item numbers, states
 * and persistence flags. A click enters at SaveAndLoad_core, which turns the item into a slot, and
 * clickMemoryDot then stores, empties, releases or loads by state and keys. Changes of state made
 * after setup go through setState or are followed by it, so that the icon matches. Saving and
 * loading both retire the old current dot before marking the new one. Separately, a timer finds
 * the dot under the mouse and drives the thumbnail well.
 */
#include "dialog/MemoryDots.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "dialog/MemdotThumbnail.h"
#include "dialog/SettingsTransfer.h"
#include "files/FileDialogs.h"
#include "files/FileNameExtensions.h"
#include "files/HandOff.h"
#include "files/PresetGallery.h"
#include "files/PresetPreview.h"
#include "files/StringHelpers.h"
#include "files/StateFileNames.h"
#include "files/StateFiles.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"
#include "windows/Alerts.h"
#include "windows/DialogItems.h"

namespace {

constexpr EventTimerInterval kHoverInterval = 0.1;

constexpr char kDefaultPresetName[] = "Kesmara settings.q1q";

constexpr int16 kIconEmpty = 470;
constexpr int16 kIconFullPersistent = 471;
constexpr int16 kIconCurrentPersistent = 472;
constexpr int16 kIconFull = 474;
constexpr int16 kIconCurrent = 475;

// The name a preset is saved under: the current one (or the default) with
// its last extension made ".q1q". A name already ending so in any letter
// case is kept as it is: "SUNSET.Q1Q" made "SUNSET.q1q" would be a second
// file beside the first where names keep their case.
void presetSaveName(TParameters* parameters) {
  char* name = parameters->presetName;
  if (!name[0]) std::strncpy(name, kDefaultPresetName, sizeof parameters->presetName - 1);
  char extension[sizeof parameters->presetName] = {};
  get_extender_with_dot(extension, name);
  // Finding the preset extension at position 0 would also accept a longer one such as ".q1qx"; the
  // equal length rules that out.
  if (std::strlen(extension) == std::strlen(kPresetExtension) && findAinB(kPresetExtension, extension, true) == 0)
    return;
  StripAnyExtender(name);
  // Leaves space for the extension and the terminator. If the array had 256 bytes, the stem would
  // be cut at 251 characters and the whole name would reach at most 255.
  size_t room = sizeof parameters->presetName - 1 - std::strlen(kPresetExtension);
  name[std::min(std::strlen(name), room)] = 0;
  PIstrcat(name, kPresetExtension);
}

bool isSlot(int32 slot) { return slot >= 0 && slot < kMemoryDotCount; }

// Draws with the persistence flag as it stands, so a caller changing both must set the flag first.
// Globals, Storage and the slot must already have been checked.
void setState(Globals* globals, WindowRef window, int32 slot, int16 state) {
  Storage* storage = globals->storage;
  storage->memdotStates[slot] = state;
  MakeMemoryDotItemLookDifferent(MemoryDotItem(storage, slot), window, state, storage->memdotPersistent[slot], globals);
}

void setPersistent(Globals* globals, WindowRef window, int32 slot, int32 persistent) {
  globals->storage->memdotPersistent[slot] = persistent;
  // The state is set to what it already was, just to redraw the icon for the new flag.
  setState(globals, window, slot, globals->storage->memdotStates[slot]);
}

void reportDotFailure(const char* message, int32 slot, const char* doing, OSErr err) {
  std::string explanation = std::string(doing) + " \"" + MemoryDotFileName(slot) +
                            "\" in the Preferences folder failed (error " + std::to_string(err) + ").";
  ShowOSAlertoid(message, explanation.c_str());
}

// Stores into a dot with the given persistence; a failed store puts the
// persistence back, so the dot is left exactly as it was.
void storeWithPersistence(Globals* globals, WindowRef window, int32 slot, int32 persistent) {
  int32 before = globals->storage->memdotPersistent[slot];
  // Set before the save, because the save draws the current icon from it: 472 when persistent, 475
  // when not. A failed save returns before drawing, so putting the flag back needs no redraw.
  globals->storage->memdotPersistent[slot] = persistent;
  if (DoTotalMemoryDotSave(globals, window, slot) != noErr) globals->storage->memdotPersistent[slot] = before;
}

// The dot's own rules by its state and the keys held at the click.
void clickMemoryDot(Globals* globals, WindowRef window, int32 slot, bool* refresh) {
  Storage* storage = globals->storage;
  // The order of the tests matters. An empty dot is stored into even with option down, and with
  // option and control both down a stored dot is emptied.
  if (storage->memdotStates[slot] == kMemdotEmpty) {
    storeWithPersistence(globals, window, slot, globals->controlKeyDown ? 0 : 1);
  } else if (globals->optionKeyDown) {
    // Were the flag left set, TouchPersistentMemdots would turn the emptied dot full again.
    storage->memdotPersistent[slot] = 0;
    setState(globals, window, slot, kMemdotEmpty);
    // The well is cleared even if it was showing a different dot.
    ReactToHoverOverEmptyMemoryDot(globals, window);
  } else if (globals->controlKeyDown) {
    setPersistent(globals, window, slot, 0);
  } else {
    DoTotalMemoryDotLoad(globals, window, slot, refresh);
  }
}

// The mouse in the window's content coordinates.
Point mouseInWindow(WindowRef window) {
  Point mouse{};
  GetGlobalMouse(&mouse);
  Rect content{};
  // Subtracts the content origin: a mouse at 500 across with the content's left edge at 420 gives
  // 80. If the bounds cannot be had, the global point is returned unchanged.
  if (GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
    mouse.h = int16(mouse.h - content.left);
    mouse.v = int16(mouse.v - content.top);
  }
  return mouse;
}

}  // namespace

int16 MemoryDotItem(const Storage* storage, int32 slot) {
  // A stored item number of 0 counts as unset, so slot 3 then answers 124.
  return storage && storage->memdotIDs[slot] ? storage->memdotIDs[slot] : int16(kItemFirstMemoryDot + slot);
}

int16 MemdotIconID(int16 state, int32 persistent) {
  if (state == kMemdotFull) return persistent ? kIconFullPersistent : kIconFull;
  if (state == kMemdotCurrent) return persistent ? kIconCurrentPersistent : kIconCurrent;
  // Any state other than full or current gets the empty icon, whatever the persistence.
  return kIconEmpty;
}

bool ItemIsAMemoryDot(Globals* globals, int16 item, bool* full, int32* slot) {
  if (!globals || !globals->storage) return false;
  const Storage* storage = globals->storage;
  for (int32 i = 0; i < kMemoryDotCount; ++i) {
    // The outputs are written only on a match; otherwise the caller's starting values stand.
    if (MemoryDotItem(storage, i) != item) continue;
    if (slot) *slot = i;
    if (full) *full = storage->memdotStates[i] != kMemdotEmpty;
    return true;
  }
  return false;
}

int32 GetEmptyMemdot(Globals* globals) {
  if (!globals || !globals->storage) return -1;
  const int16* states = globals->storage->memdotStates;
  const int16* found = std::find(states, states + kMemoryDotCount, kMemdotEmpty);
  return found == states + kMemoryDotCount ? -1 : int32(found - states);
}

// Looks at the flag alone, not the state. The slot found may hold settings already, and
// StashFirstMemdot then overwrites them.
int32 GetNonpersistentMemdot(Globals* globals) {
  if (!globals || !globals->storage) return -1;
  const int32* flags = globals->storage->memdotPersistent;
  const int32* found = std::find(flags, flags + kMemoryDotCount, 0);
  return found == flags + kMemoryDotCount ? -1 : int32(found - flags);
}

void InitMemoryDots(Globals* globals, WindowRef window) {
  Storage* storage = globals ? globals->storage : nullptr;
  if (!storage) return;
  for (int32 i = 0; i < kMemoryDotCount; ++i) {
    storage->memdotIDs[i] = int16(kItemFirstMemoryDot + i);
    // Nothing is redrawn here and the persistence flags are left alone; TouchPersistentMemdots
    // uses those flags to restore the stored dots and draws every icon.
    storage->memdotStates[i] = kMemdotEmpty;
  }
  storage->hoveredMemdot = -1;
  storage->shownMemdot = -1;
  DetachAndDumpPICT_Memdot_Thumbnail(window, globals);
}

void TouchPersistentMemdots(WindowRef window, Globals* globals) {
  if (!globals || !globals->storage) return;
  for (int32 i = 0; i < kMemoryDotCount; ++i) {
    // This applies to a persistent dot that was current too, so afterwards only a non-persistent
    // dot can be current.
    if (globals->storage->memdotPersistent[i]) globals->storage->memdotStates[i] = kMemdotFull;
    setState(globals, window, i, globals->storage->memdotStates[i]);
  }
}

void MakeNoMemoryDotCurrent(Globals* globals, WindowRef window) {
  if (!globals || !globals->storage) return;
  for (int32 i = 0; i < kMemoryDotCount; ++i)
    if (globals->storage->memdotStates[i] == kMemdotCurrent) setState(globals, window, i, kMemdotFull);
}

void AMemdotBecomesFullAndPersistentButNotCurrent(Globals* globals, WindowRef window, int32 slot) {
  if (!globals || !globals->storage || !isSlot(slot)) return;
  globals->storage->memdotPersistent[slot] = 1;
  setState(globals, window, slot, kMemdotFull);
}

void MakeMemoryDotItemLookDifferent(int16 item, WindowRef window, int16 state, int32 persistent, Globals*) {
  ControlRef dot = GetTarvelItem(window, item);
  if (!dot) return;
  int16 icon = MemdotIconID(state, persistent);
  SetControlData(dot, kControlEntireControl, kControlIconResourceIDTag, sizeof icon, &icon);
  HIViewSetNeedsDisplay(dot, true);
}

OSErr DoTotalMemoryDotSave(Globals* globals, WindowRef window, int32 slot) {
  if (!globals || !globals->storage || !isSlot(slot)) return paramErr;
  // Built before the write, since the preview is stored together with the settings.
  Build_preview(globals);
  if (OSErr err = SaveToMemoryDot(globals, slot)) {
    reportDotFailure("The settings could not be stored in the memory dot.", slot, "Writing", err);
    // Returning here, before any state changes, keeps the former current dot current.
    return err;
  }
  // Must come before the new dot is marked; the other way round, this call would turn the new dot
  // back to full.
  MakeNoMemoryDotCurrent(globals, window);
  setState(globals, window, slot, kMemdotCurrent);
  globals->storage->hoveredMemdot = -1;
  ShowThumbnailForMemdot(globals, window, slot);
  return noErr;
}

void DoTotalMemoryDotLoad(Globals* globals, WindowRef window, int32 slot, bool* refresh) {
  if (!globals || !globals->storage || !isSlot(slot)) return;
  OSErr err = LoadFromMemoryDot(globals, slot);
  // A missing file is not reported, as the dot may never have been written. After either kind of
  // error the steps below still run, and the controls are filled from the settings as they then
  // stand.
  if (err != noErr && err != fnfErr) reportDotFailure("The memory dot could not be loaded.", slot, "Reading", err);
  MakeNoMemoryDotCurrent(globals, window);
  setState(globals, window, slot, kMemdotCurrent);
  Settings2Controls(window, globals);
  *refresh = true;
}

void StashFirstMemdot(Globals* globals, WindowRef window) {
  int32 slot = GetNonpersistentMemdot(globals);
  // The answer is also -1 without Globals or Storage, so this test covers those cases too.
  if (slot == -1) return;
  if (DoTotalMemoryDotSave(globals, window, slot) == noErr) ShowThumbnailForMemdot(globals, window, slot);
}

// Needs Globals with a Storage; neither is tested here.
void NullifyPICT_Memdot_Thumbnail(Globals* globals) { globals->storage->memdotThumbnail = nullptr; }

void SaveAndLoad_core(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  TParameters* parameters = ParametersOf(globals);
  if (!parameters) return;
  int32 slot = -1;
  // Dots are tried first because their item numbers come from Storage and cannot be case labels.
  if (ItemIsAMemoryDot(globals, item, nullptr, &slot)) {
    clickMemoryDot(globals, window, slot, refresh);
    return;
  }
  switch (item) {
    case kItemSavePreset:
      Build_preview(globals);
      // The name gets its extension before the prompt runs. The static text is set afterwards
      // whatever the prompt's outcome, from the name as it then stands.
      presetSaveName(parameters);
      PromptAndSaveSettings(globals, window);
      set_statictext_tarvel(window, kItemPresetName, parameters->presetName);
      break;
    case kItemLoadPreset:
      // When nothing was loaded, the controls, the name text and the refresh flag stay untouched.
      if (!PromptAndLoadSettings(globals, window)) break;
      Settings2Controls(window, globals);
      *refresh = true;
      set_statictext_tarvel(window, kItemPresetName, parameters->presetName);
      break;
    case kItemPsdDragButton: PromptAndSavePSDFile(globals, kDefaultPsdName, window); break;
    case kItemPhotoLibrary:
      ExportToiPhoto_with_warning(globals);
      *refresh = true;
      break;
    case kItemMemoryWell:
      // An empty well has shownMemdot at -1, which the load rejects as no slot, so clicking it
      // does nothing.
      if (globals->storage) DoTotalMemoryDotLoad(globals, window, globals->storage->shownMemdot, refresh);
      break;
    case kItemWebPage: BuildGenericWebPage(globals, window); break;
    default: break;
  }
}

OSStatus MaybeCreateMemdotTimer(WindowRef window, Globals* globals) {
  if (!globals || !globals->storage) return paramErr;
  // A timer already running counts as success, so repeated calls never install a second one.
  if (globals->storage->memdotTimer) return noErr;
  // Made once, on the first call that gets here, and reused by every later timer.
  static EventLoopTimerUPP const timerUPP = NewEventLoopTimerUPP(myMemdotTimerAction_Tarvel);
  return InstallEventLoopTimer(GetMainEventLoop(), kEventDurationNoWait, kHoverInterval, timerUPP, window,
                               &globals->storage->memdotTimer);
}

void RemoveMemdotTimer(Globals* globals) {
  if (!globals || !globals->storage || !globals->storage->memdotTimer) return;
  RemoveEventLoopTimer(globals->storage->memdotTimer);
  // The null lets MaybeCreateMemdotTimer install a timer again.
  globals->storage->memdotTimer = nullptr;
}

void myMemdotTimerAction_Tarvel(EventLoopTimerRef, void* userData) {
  auto* window = static_cast<WindowRef>(userData);
  if (!window || window != ActiveNonFloatingWindow() || Button()) return;
  ControlPartCode part = kControlNoPart;
  ControlRef control = FindControlUnderMouse(mouseInWindow(window), window, &part);
  if (!control) return;
  Globals* globals = nullptr;
  // The timer's data carries only the window, so Globals is fetched through the preview item.
  FetchGlobalsFromControl(GetTarvelItem(window, kItemPreview), &globals);
  ControlID id{};
  // Without the signature test, a foreign control whose number happened to be 124 would pass for a
  // dot.
  if (!globals || GetControlID(control, &id) != noErr || id.signature != kItemSignature) return;
  bool full = false;
  int32 slot = -1;
  if (ItemIsAMemoryDot(globals, int16(id.id), &full, &slot)) ReactToHoverOverMemoryDot(globals, window, full, slot);
}
