// The file dialogs: load and save a preset, save a layered document, choose
// a folder, save a gallery page, and the alert for failures with a number.
//
// Each dialog runs through Navigation Services (platform/services), as a
// sheet of the parent window when one is given; the loading and saving run
// in its event callback when the user confirms, so a call returns after the
// file was read or written. A save writes the whole file beside the target
// and puts it in the target's place only when complete: saving over a file
// that fails leaves the old file as it was (a new file that fails is
// removed) and tells the user with an alert. A load reads into the live
// settings only when the file could be read; a failed load keeps the
// settings as they were, is told with an alert, and is reported to the
// caller. Cancelling changes nothing.
#pragma once

#include "core/Globals.h"
#include "platform/files/FileTypes.h"
#include "platform/services/NavServices.h"

// What a dialog is for.
constexpr int32 kNavKindSettings = 0;
constexpr int32 kNavKindPSD = 2;
constexpr int32 kNavKindFolderOrPage = 4;

// The preset files' Finder type and creator, and their extension.
constexpr OSType kPresetFileType = 0x6A2F91C7;
constexpr OSType kPresetFileCreator = 0x29E4B75D;
inline constexpr char kPresetExtension[] = ".q1q";

// The default name of a layered document saved from the dialog.
inline constexpr char kDefaultPsdName[] = "Kesmara layers.psd";

// PromptForFolder's answer when no folder was chosen.
constexpr int16 kNoFolderChosen = 99;

// The context a dialog hands back to its callback; on the stack of the
// routine that runs the dialog.
struct CrucialNavContext {
  Globals* globals;
  void* extra;  // the gallery page's save: the chosen folder of presets (an FSRef)
  int32 kind;
  uint8 done;     // the dialog has ended
  uint8 success;  // an open or choose dialog obtained an item
  OSType fileType;
  OSType fileCreator;
  FSRef ref;       // the chosen file or folder
  OSErr status;    // the first failure of the work the callback did, else noErr
};

// A put-file dialog. Answers the error of making or running the dialog, else
// the save's first failure (userCanceledErr for a cancelled export), noErr
// when the file was written or the dialog cancelled. Globals.navDialogRan is
// set in every case.
OSErr PromptSaveWithNav(Globals* globals, OSType type, OSType creator, int32 kind, const char* defaultName,
                        void* extra, WindowRef parent);
OSErr PromptAndSaveSettings(Globals* globals, WindowRef parent);
OSErr PromptAndSavePSDFile(Globals* globals, const char* defaultName, WindowRef parent);

// A choose-file (kind 0, with the preset filter) or choose-folder (kind 4)
// dialog; true when an item was obtained (and, for kind 0, the preset
// loaded); out (may be null) receives the item. message may be null.
bool PromptAndLoadSomethingNavServices(Globals* globals, int32 kind, WindowRef parent, FSRef* out,
                                       const char* message);
// The open dialog for a preset; true when a preset was loaded. False without
// Navigation Services.
bool PromptAndLoadSettings(Globals* globals, WindowRef parent);
// The choose-folder dialog; 0 with out set when a folder was chosen, else
// kNoFolderChosen (also when Navigation Services cannot be used).
int16 PromptForFolder(Globals* globals, FSRef* out, WindowRef parent, const char* message);

// Loads a preset as the open dialog does: the factory settings, then the
// file whole, the preset name from the file's name; on failure the settings
// stay as they were. The load's error, or noErr.
OSErr OpenTheDarnPreset(Globals* globals, const FSRef* ref);

// Writes the file the save dialog created or found: a preset with its icon
// and name (kind 0), a layered document (kind 2), a gallery page of the
// folder extra, then opened in the browser (kind 4). The first failure.
OSErr DoSaveThings(Globals* globals, const FSRef* file, void* extra, int32 kind);

// An alert with the message (a Pascal string) and the number; nothing for a
// null message.
void sorry2(int32 number, const unsigned char* message);

// The preset filter: folders, files of the preset type, and files whose
// extension holds ".q1q" in any letter case.
Boolean GenericDoc_FilterProc(const FSRef* item, const FSCatalogInfo* info, NavFilterModes filterMode,
                              OSType wantedType, const char* wantedExtension);
Boolean Presets_FilterProc(const FSRef* item, const FSCatalogInfo* info, void* context, NavFilterModes filterMode);
void myNavEventProc(NavEventCallbackMessage message, NavCBRec* parameters, void* context);
