/*
 * Walks one folder and puts each matching file through load, render and write-back, using the open
 * dialog as the workbench. fix_all_previews gets the folder, walkFolder picks the entries,
 * rebuildOne processes one of them and report tells the outcome. A RebuildTally passes through all
 * of these steps and its stopped flag ends the walk. The settings in Globals are overwritten by
 * each preset loaded.
 */
#include "dialog/PresetFolderRebuild.h"

#include <cctype>
#include <cstring>
#include <string>

#include "dialog/ControlAssociations.h"
#include "dialog/PreviewRefresh.h"
#include "dialog/SettingsTransfer.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/FinderIcon.h"
#include "files/FinderInfo.h"
#include "files/ForkValues.h"
#include "files/PresetPreview.h"
#include "files/SettingsFile.h"
#include "platform/files/FolderIterator.h"
#include "windows/Alerts.h"

namespace {

// A preset counts as rewritten after its last step, so the file that stops the walk is in neither
// count.
struct RebuildTally {
  int32 rewritten = 0;
  int32 skipped = 0;
  bool stopped = false;
  std::string stopReason;  // set when stopped: what went wrong, and with which file
};

// The length test comes first because the unsigned subtraction below would wrap for a short name.
// For "Mars.Q1Q" and a four-letter ending, the comparison starts at index 4. The uint8 casts keep
// bytes above 127 from reaching tolower as negative values.
bool endsWithNoCase(const char* text, const char* ending) {
  size_t length = std::strlen(text), endingLength = std::strlen(ending);
  if (length < endingLength) return false;
  for (size_t i = 0; i < endingLength; ++i)
    if (std::tolower(uint8(text[length - endingLength + i])) != std::tolower(uint8(ending[i]))) return false;
  return true;
}

// The file's first word is a settings version this program reads; an empty
// or shorter file has none.
bool carriesAReadableVersion(const FSRef* ref) {
  int16 refNum = 0;
  if (OpenAFileRef(ref, &refNum, 0, kFileKindAny) != noErr) return false;
  int32 version = 0;
  OSErr err = NewRdSInt32(&version, refNum);
  // Closed before the read's result is looked at, so a failed read leaves no file open.
  QemCloseFile(refNum);
  return err == noErr && IsReadableSettingsVersion(version);
}

// Builds a sentence such as: Could not write "a.q1q" (error -61). With noErr the bracketed part is
// left out.
void stop(RebuildTally* tally, const char* name, const char* what, OSErr err) {
  tally->stopped = true;
  tally->stopReason = std::string(what) + " \"" + name + "\"";
  if (err != noErr) tally->stopReason += " (error " + std::to_string(err) + ")";
  tally->stopReason += ".";
}

// Loads, renders and writes back one preset; a file that does not load as
// a preset is counted and left alone.
void rebuildOne(Globals* globals, WindowRef window, const FSRef* ref, const char* name, RebuildTally* tally) {
  // Tested before Globals is touched, so a file turned away here leaves the dialog's settings
  // alone.
  if (!carriesAReadableVersion(ref)) {
    ++tally->skipped;
    return;
  }
  Build_blank_preview(globals);
  if (OpenTheDarnPreset(globals, ref) != noErr) {
    ++tally->skipped;
    return;
  }
  // Must precede the render: MacGrabParmsDoPreview begins by reading the controls back into the
  // settings, and stale controls would replace the preset just loaded.
  Settings2Controls(window, globals);
  int16 item = kItemWebPage;
  // Starting true forces the render whatever the item; the item given above still decides the undo
  // rule, which runs before it is changed to the preview's.
  bool refresh = true;
  // Also false when the host shows no previews. A render error has been reported and cleared by
  // then, so no number is passed on.
  if (!MacGrabParmsDoPreview(globals, window, &item, &refresh))
    return stop(tally, name, "The planet could not be rendered for", noErr);
  Build_preview(globals);
  if (OSErr err = WriteSettingsFile(globals, ref)) return stop(tally, name, "Could not write", err);
  if (OSErr err = MacApplyTypeCreator_ref(ref, kPresetFileType, kPresetFileCreator))
    return stop(tally, name, "Could not set the file type of", err);
  if (OSErr err = MaybeAddOSXIcon(&globals->previewPyramid, ref))
    return stop(tally, name, "Could not give an icon to", err);
  ++tally->rewritten;
}

void walkFolder(Globals* globals, WindowRef window, const FSRef* folder, RebuildTally* tally) {
  FSIterator iterator = nullptr;
  if (OSErr err = FSOpenIterator(folder, kFSIterateFlat, &iterator)) {
    char name[256] = {};
    RefToCname(folder, name);
    return stop(tally, name, "Could not read the folder", err);
  }
  FSCatalogInfo info{};
  FSRef item{};
  uint32 count = 0;
  // Fetches one entry per call; the call stops returning noErr after the last entry. The flag is
  // tested first, so nothing more is fetched after a failure.
  while (!tally->stopped &&
         FSGetCatalogInfoBulk(iterator, 1, &count, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, &item) ==
             noErr &&
         count == 1) {
    if (info.nodeFlags & kFSNodeIsDirectoryMask) continue;
    FileInfo finder{};
    CatalogInfo_to_FileInfo(&info, &finder);
    char name[256] = {};
    RefToCname(&item, name);
    if (IsRebuildablePresetName(name, finder.fileType)) rebuildOne(globals, window, &item, name, tally);
  }
  FSCloseIterator(iterator);
}

// A stop takes precedence over skipped files, and a run with neither shows no alert.
void report(const RebuildTally& tally) {
  std::string counts = std::to_string(tally.rewritten) + " preset(s) were updated";
  if (tally.skipped) counts += "; " + std::to_string(tally.skipped) + " file(s) could not be read as presets";
  if (tally.stopped) {
    std::string explanation = tally.stopReason + " " + counts + ". The rest were left as they were.";
    ShowOSAlertoid("The presets were not all updated.", explanation.c_str());
  } else if (tally.skipped) {
    std::string explanation = counts + " and were left as they were.";
    ShowOSAlertoid("Some files were left as they were.", explanation.c_str());
  }
}

}  // namespace

bool IsRebuildablePresetName(const char* name, OSType fileType) {
  return fileType == kPresetFileType || (name && endsWithNoCase(name, kPresetExtension));
}

void fix_all_previews(Globals* globals, WindowRef window) {
  FSRef folder{};
  if (PromptForFolder(globals, &folder, window, kRebuildFolderMessage) != 0) return;
  RebuildTally tally;
  walkFolder(globals, window, &folder, &tally);
  report(tally);
}
