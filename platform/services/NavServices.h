// Navigation Services stand-in: the open, choose-folder and save dialogs.
//
// A dialog is made with its options, an event callback and the caller's
// context, and runs modally in the file chooser of the toolkit
// (platform/toolbox/FileChooser.h: on a desktop the portal's chooser, else
// the toolkit's own window, a sheet of the parent window when one is
// given). Each starts in the folder the last one ended in, in this run or
// an earlier one (ChooserFolderMemory.h). When the user confirms or cancels, the run sends the callback a
// user-action message (the reply can be had during it), then the terminate
// message, after which the dialog belongs to the callback to dispose of;
// NavDialogRun returns only after both. The object filter of an open dialog
// sees each file of the browser list with its catalog information.
// Selections hold one item; save replies name the folder and the new file's
// name, and say whether it replaces an existing file.
#pragma once

#include <string>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/ToolboxTypes.h"

bool NavServicesAvailable();

struct OpaqueNavDialog;
using NavDialogRef = OpaqueNavDialog*;

using NavEventCallbackMessage = int32;
constexpr NavEventCallbackMessage kNavCBEvent = 0;
constexpr NavEventCallbackMessage kNavCBUserAction = 13;
constexpr NavEventCallbackMessage kNavCBTerminate = 3;

using NavUserAction = uint32;
constexpr NavUserAction kNavUserActionNone = 0;
constexpr NavUserAction kNavUserActionCancel = 1;
constexpr NavUserAction kNavUserActionOpen = 2;
constexpr NavUserAction kNavUserActionSaveAs = 3;
constexpr NavUserAction kNavUserActionChoose = 4;
constexpr NavUserAction kNavUserActionSaveChanges = 6;

using NavFilterModes = int16;
constexpr NavFilterModes kNavFilteringBrowserList = 0;

// Option flags a put-file dialog takes; they change nothing here.
constexpr uint32 kNavNoTypePopup = 0x00000001;
constexpr uint32 kNavAllowPreviews = 0x00000040;
constexpr uint32 kNavPreserveSaveFileExtension = 0x00020000;

using WindowModality = uint32;
constexpr WindowModality kWindowModalityAppModal = 2;
constexpr WindowModality kWindowModalityWindowModal = 3;

struct NavDialogCreationOptions {
  uint32 optionFlags = 0;
  std::string clientName;    // UTF-8, the window's title before what it is for ("NAME: Open")
  std::string windowTitle;   // UTF-8, the whole title in place of that one; may be empty
  std::string message;       // UTF-8
  std::string saveFileName;  // UTF-8, a save's proposed name
  // The files offered, as a desktop's chooser filters them ("*.q1q"), and
  // what they are called there ("Kesmara settings"); the object filter
  // still has the last word. Empty: no filter.
  std::string filterPattern;
  std::string filterName;
  WindowModality modality = kWindowModalityAppModal;
  WindowRef parentWindow = nullptr;  // the sheet's parent, window-modal only
};

struct NavCBRec {
  NavDialogRef context;
  NavUserAction userAction;
};

using NavEventProcPtr = void (*)(NavEventCallbackMessage message, NavCBRec* parameters, void* callBackUD);
// The object filter: true shows the item. info holds the item's catalog
// information (node flags and Finder information).
using NavObjectFilterProcPtr = Boolean (*)(const FSRef* item, const FSCatalogInfo* info, void* callBackUD,
                                           NavFilterModes filterMode);

struct NavReplyRecord {
  Boolean validRecord = false;
  Boolean replacing = false;
  FSRef selection{};          // the chosen item; for a save, the folder to save into
  std::string saveFileName;   // UTF-8, a save's new file name
};

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* options);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* options, OSType fileType, OSType fileCreator,
                                NavEventProcPtr eventProc, void* callBackUD, NavDialogRef* outDialog);
OSStatus NavCreateChooseFileDialog(const NavDialogCreationOptions* options, NavObjectFilterProcPtr filterProc,
                                   NavEventProcPtr eventProc, void* callBackUD, NavDialogRef* outDialog);
OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* options, NavEventProcPtr eventProc,
                                     void* callBackUD, NavDialogRef* outDialog);
OSStatus NavDialogRun(NavDialogRef dialog);
void NavDialogDispose(NavDialogRef dialog);
// The reply of the user action under way; paramErr outside it.
OSStatus NavDialogGetReply(NavDialogRef dialog, NavReplyRecord* reply);
OSStatus NavDisposeReply(NavReplyRecord* reply);
// Ends a save; nothing is left to do here.
OSStatus NavCompleteSave(NavReplyRecord* reply, uint32 translationOptions);
constexpr uint32 kNavTranslateInPlace = 0;

// Test support: dialogs made and not yet disposed.
int NavDialogLiveCount();
