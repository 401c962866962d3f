#include "dialog/Undo.h"

#include "core/Storage.h"
#include "dialog/ControlAssociations.h"
#include "dialog/MemoryDots.h"
#include "dialog/SettingsTransfer.h"
#include "dialog/ZoomButtons.h"
#include "files/StateFiles.h"

namespace {

constexpr int32 kNoMemoryDotShown = -1;

bool isMemoryDotItem(int16 item, Globals* globals) { return ItemIsAMemoryDot(globals, item, nullptr, nullptr); }

// A click on a dot that holds a preset loads it (a snapshot with file),
// unless the control key only drops the dot's persistence.
int32 memoryDotLevel(int16 item, Globals* globals) {
  bool stored = false;
  ItemIsAMemoryDot(globals, item, &stored, nullptr);
  return stored && !globals->controlKeyDown ? kUndoWithFile : kUndoNone;
}

bool wellShowsADot(const Globals* globals) {
  return globals->storage && globals->storage->shownMemdot != kNoMemoryDotShown;
}

int32 otherSlot(const Globals* globals) { return globals->undoSlot == 0 ? 1 : 0; }

// Brings back the snapshot in the other slot, when there is one.
void restoreOtherSlot(Globals* globals) {
  int32 other = otherSlot(globals);
  const TParameters& slot = globals->storage->undoSlots[other];
  if (!slot.undoSlotValid) return;
  UnFerreting(&slot, globals);
  // A file that cannot be read whole may have loaded part of itself: the
  // memory copy then wins for every value it holds.
  if (slot.undoSlotHasFile && ReadUndoFile(globals, other) != noErr) UnFerreting(&slot, globals);
  globals->undoSlot = other;
}

}  // namespace

int32 UndoWorthy(int16 item, Globals* globals) {
  switch (item) {
    case kItemSavePreset:
    case kItemZoomIn:
    case kItemZoomOut:
    case kItemZoomPercent:
    case kItemUndo:
    case kItemWebPage:
      return kUndoNone;
    case kItemLoadPreset: return kUndoWithFile;
    case kItemTypedChange: return kUndoInMemory;
    default: break;
  }
  if (isMemoryDotItem(item, globals)) return memoryDotLevel(item, globals);
  if (item == kItemMemoryWell && wellShowsADot(globals)) return kUndoWithFile;
  if (item == kItemPreview) return kUndoInMemory;
  return CountedItemKind(item) ? kUndoInMemory : kUndoNone;
}

void UndoSnapshot(Globals* globals, bool withFile) {
  if (!globals->storage || !ParametersOf(globals)) return;
  int32 slotNumber = otherSlot(globals);
  globals->undoSlot = slotNumber;
  TParameters* slot = &globals->storage->undoSlots[slotNumber];
  Ferreting(slot, globals);
  slot->undoSlotHasFile = withFile && WriteUndoFile(globals, slotNumber) == noErr;
  slot->undoSlotValid = 1;
}

void UndoSnapshotByRule(Globals* globals, int16 item) {
  int32 level = UndoWorthy(item, globals);
  if (level != kUndoNone) UndoSnapshot(globals, level == kUndoWithFile);
}

void UndoMe(Globals* globals, WindowRef window, int16 item, bool* refresh) {
  if (!globals->storage || !ParametersOf(globals)) return;
  if (item == kItemUndo) {
    restoreOtherSlot(globals);
    Settings2Controls(window, globals);
    *refresh = true;
    RedisplayPresetName(window, kItemPresetName, ParametersOf(globals)->presetName);
  }
  if (UndoDemotesCurrentMemoryDot(item, globals)) MakeNoMemoryDotCurrent(globals, window);
}

bool UndoDemotesCurrentMemoryDot(int16 item, Globals* globals) {
  if (item != kItemUndo && UndoWorthy(item, globals) == kUndoNone) return false;
  // A click on the well loads the dot it shows, as a click on that dot
  // does: the dot it made current stays current.
  return !isMemoryDotItem(item, globals) && item != kItemMemoryWell;
}
