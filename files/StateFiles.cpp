#include "files/StateFiles.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/Storage.h"
#include "files/FileRefs.h"
#include "files/FinderIcon.h"
#include "files/ForkValues.h"
#include "files/IconPicture.h"
#include "files/PresetPreview.h"
#include "files/SafeSave.h"
#include "files/SettingsFile.h"
#include "files/StateFileNames.h"
#include "platform/files/FileLocks.h"
#include "platform/files/FindFolder.h"
#include "pyramids/PyramidAllocation.h"

namespace {

constexpr int32 kUndoSlots = 2;

OSErr prefsFileRef(const std::string& name, int16 forWriting, FSRef* ref) {
  return forWriting ? GetPrefsFileRefC_for_writing(ref, name.c_str()) : GetPrefsFileRefC_for_reading(ref, name.c_str());
}

OSErr saveSettingsAs(Globals* globals, const std::string& name, FSRef* ref) {
  return WriteInPrefsFile(name.c_str(), ref, [globals](const FSRef* file) { return WriteSettingsFile_ref(globals, file); });
}

// Loads the named Preferences file whole; fnfErr when it is missing.
OSErr loadSettingsFrom(Globals* globals, const std::string& name) {
  FSRef ref;
  if (OSErr err = prefsFileRef(name, 0, &ref)) return err;
  return ReadSettingsFile_ref(globals, &ref);
}

bool isMemoryDot(int32 n) { return n >= 0 && n < kMemoryDotCount; }

using MemoryDotFlags = int32[kMemoryDotCount];

// How long a run waits for the Preferences folder's lock, which runs
// sharing the folder take while they read and write the map.
constexpr int32 kMostMillisecondsForTheMapLock = 5000;

OSErr writeMemoryDotMap(const MemoryDotFlags& flags, int16 refNum) {
  OSErr err = wrSInt32(kMemoryDotMapVersion, refNum);
  for (int32 flag : flags)
    if (!err) err = wrSInt32(flag != 0, refNum);
  return err;
}

// Reads the map's flags over those given; the flags the map does not hold
// keep their values.
void readMemoryDotMap(MemoryDotFlags& flags) {
  FSRef ref;
  int16 refNum = 0;
  if (prefsFileRef(kMemoryDotMapFileName, 0, &ref) || OpenAFileRef(&ref, &refNum, 0, kFileKindAny)) return;
  int32 version = 0;
  for (int32 i = -1; i < kMemoryDotCount; ++i) {
    int32 stored = 0;
    if (NewRdSInt32(i < 0 ? &version : &stored, refNum)) break;
    if (i >= 0) flags[i] = stored != 0;
  }
  QemCloseFile(refNum);
}

// The map as it is now on disk with this run's changes applied: the dots
// whose persistence this run changed take this run's flag, the others keep
// what other runs sharing the folder wrote meanwhile.
void mergeMemoryDotMap(const Storage* storage, MemoryDotFlags& merged) {
  std::copy(std::begin(storage->memdotPersistentRead), std::end(storage->memdotPersistentRead), merged);
  readMemoryDotMap(merged);
  for (int32 i = 0; i < kMemoryDotCount; ++i)
    if ((storage->memdotPersistent[i] != 0) != (storage->memdotPersistentRead[i] != 0))
      merged[i] = storage->memdotPersistent[i] != 0;
}

// Writes the merged map; once it is written, this run's flags count as
// read, so that a later write applies only what changed after it.
OSErr saveMergedMemoryDotMap(Storage* storage) {
  MemoryDotFlags merged{};
  mergeMemoryDotMap(storage, merged);
  auto writeMap = [&merged](int16 refNum) { return writeMemoryDotMap(merged, refNum); };
  auto save = [&writeMap](const FSRef* file) { return SaveFileThroughTemporary(file, kFileKindPrefs, writeMap); };
  FSRef ref;
  if (OSErr err = WriteInPrefsFile(kMemoryDotMapFileName, &ref, save)) return err;
  std::copy(std::begin(storage->memdotPersistent), std::end(storage->memdotPersistent),
            storage->memdotPersistentRead);
  return noErr;
}

}  // namespace

// The label goes on before the settings: when it cannot be written, the
// previous settings stay, so a failure anywhere leaves the previous file
// and label together and the error is true to what happened.
OSErr Settings2Cache(Globals* globals) {
  auto labelThenSave = [globals](const FSRef* file) {
    if (OSErr err = MacApplyTypeCreator_ref(file, kCachedSettingsType, kCachedSettingsCreator)) return err;
    return WriteSettingsFile_ref(globals, file);
  };
  FSRef ref;
  return WriteInPrefsFile(kCachedSettingsFileName, &ref, labelThenSave);
}

void Cache2Settings(Globals* globals) { loadSettingsFrom(globals, kCachedSettingsFileName); }

OSErr GetMemoryDotsFileRef(FSRef* ref, int32 n, int16 forWriting) {
  if (!ref || !isMemoryDot(n)) return paramErr;
  return prefsFileRef(MemoryDotFileName(n), forWriting, ref);
}

OSErr SaveToMemoryDot(Globals* globals, int32 n) {
  if (!isMemoryDot(n)) return paramErr;
  FSRef ref;
  return saveSettingsAs(globals, MemoryDotFileName(n), &ref);
}

OSErr LoadFromMemoryDot(Globals* globals, int32 n) {
  if (!isMemoryDot(n)) return paramErr;
  return loadSettingsFrom(globals, MemoryDotFileName(n));
}

bool LoadPresetPreviewIntoPyr(const FSRef* ref, PyramidDescriptor* canvas, Globals* globals, int32 size) {
  Build_blank_preview(globals);
  uint8 loaded = 0;
  ReadSettingsFileSwitchably(globals, ref, kReadPreviewOnly, &loaded);
  if (!loaded || !TryToAllocatePyramid_new(canvas, size, size, kPyrColor32bit, kPyrEdgeClamp)) return false;
  CopyPreviewIntoPyramid(globals, canvas);
  return true;
}

OSErr ApplyOSXIconToPresetFile(const FSRef* ref, Globals* globals) {
  PyramidDescriptor canvas{};
  InitPyramidProcs(&canvas, globals);
  OSErr err = LoadPresetPreviewIntoPyr(ref, &canvas, globals, kIconSide) ? MaybeAddOSXIcon(&canvas, ref) : noErr;
  DisposePyramidData(&canvas);
  return err;
}

void ReadInvocationBracketingSettingsFile(Globals* globals) {
  Storage* storage = globals->storage;
  if (!storage) return;
  readMemoryDotMap(storage->memdotPersistent);
  std::copy(std::begin(storage->memdotPersistent), std::end(storage->memdotPersistent),
            storage->memdotPersistentRead);
}

OSErr WriteInvocationBracketingSettingsFile(Globals* globals) {
  Storage* storage = globals->storage;
  if (!storage) return paramErr;
  FSRef folder;
  int lock = -1;
  if (OSErr err = FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder)) return err;
  if (OSErr err = FSLockFolder(&folder, kMostMillisecondsForTheMapLock, &lock)) return err;
  OSErr err = saveMergedMemoryDotMap(storage);
  FSUnlockFolder(lock);
  return err;
}

OSErr WriteUndoFile(Globals* globals, int32 slot) {
  if (slot < 0 || slot >= kUndoSlots) return paramErr;
  FSRef ref;
  return saveSettingsAs(globals, UndoFileName(slot), &ref);
}

OSErr ReadUndoFile(Globals* globals, int32 slot) {
  if (slot < 0 || slot >= kUndoSlots) return paramErr;
  return loadSettingsFrom(globals, UndoFileName(slot));
}
