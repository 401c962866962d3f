/*
 * Runs the open, choose-folder and save dialogs on top of the toolkit's file chooser. A create
 * call stores the options and callbacks in a dialog object; NavDialogRun turns that into a chooser
 * request, keeps the answer in the object and reports it through the event callback. The callback
 * fetches the reply during the user-action message, the only time it is given out. The folder the
 * chooser ended in is remembered last, and the next request starts from it.
 */
#include "platform/services/NavServices.h"

#include <cstring>
#include <filesystem>

#include "platform/files/FileManager.h"
#include "platform/services/ChooserFolderMemory.h"
#include "platform/toolbox/FileChooser.h"
#include "platform/toolbox/Windows.h"

// One dialog from creation to disposal. The options are a copy, so the caller may change or drop
// its own record after the create call. NavDialogRun fills in answer, and sets inUserAction only
// around the user-action message.
struct OpaqueNavDialog {
  ChooserKind kind;
  NavDialogCreationOptions options;
  NavObjectFilterProcPtr filter;
  NavEventProcPtr eventProc;
  void* callBackUD;
  bool inUserAction;
  ChooserAnswer answer;
};

namespace {

int gLiveDialogs = 0;

// The create calls end here. On paramErr *outDialog is left untouched and nothing is counted; on
// success the caller owns the dialog until NavDialogDispose.
OSStatus makeDialog(ChooserKind kind, const NavDialogCreationOptions* options, NavObjectFilterProcPtr filter,
                    NavEventProcPtr eventProc, void* callBackUD, NavDialogRef* outDialog) {
  if (!options || !outDialog) return paramErr;
  *outDialog = new OpaqueNavDialog{kind, *options, filter, eventProc, callBackUD, false, {}};
  ++gLiveDialogs;
  return noErr;
}

// The filter's verdict on a file of the browser list; items it cannot
// look at are shown.
bool filterShows(const OpaqueNavDialog& dialog, const std::string& path) {
  // Save and folder dialogs are made with a null filter, so they show every file they are asked
  // about.
  if (!dialog.filter) return true;
  FSRef ref{};
  FSCatalogInfo info{};
  if (FSPathMakeRef(path.c_str(), &ref, nullptr) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr)
    return true;
  return dialog.filter(&ref, &info, dialog.callBackUD, kNavFilteringBrowserList);
}

// The chooser's title: the caller's own, else the client's name and what
// the chooser is for.
std::string titleOf(const OpaqueNavDialog& dialog) {
  if (!dialog.options.windowTitle.empty()) return dialog.options.windowTitle;
  const char* purpose = dialog.kind == ChooserKind::openFile       ? "Open"
                        : dialog.kind == ChooserKind::chooseFolder ? "Choose a Folder"
                                                                   : "Save";
  return dialog.options.clientName.empty() ? purpose : dialog.options.clientName + ": " + purpose;
}

// Built at each run and not at creation, so the start folder is the one remembered by then, even
// if another dialog ended in between.
ChooserRequest requestOf(const OpaqueNavDialog& dialog) {
  ChooserRequest request;
  request.kind = dialog.kind;
  request.title = titleOf(dialog);
  request.message = dialog.options.message;
  request.defaultName = dialog.options.saveFileName;
  request.startFolder = LastChooserFolder();
  request.namePattern = dialog.options.filterPattern;
  request.namePatternName = dialog.options.filterName;
  if (dialog.options.modality == kWindowModalityWindowModal) request.parent = dialog.options.parentWindow;
  // The lambda holds a reference to the dialog, not a copy, so the request must not outlive it.
  // NavDialogRun uses the request only as a temporary for the chooser call.
  request.showsFile = [&dialog](const std::string& path) { return filterShows(dialog, path); };
  return request;
}

// A cancelled dialog gives Cancel whatever its kind; the kind decides only once something was
// chosen.
NavUserAction actionOf(const OpaqueNavDialog& dialog) {
  if (!dialog.answer.chosen) return kNavUserActionCancel;
  switch (dialog.kind) {
    case ChooserKind::openFile: return kNavUserActionOpen;
    case ChooserKind::chooseFolder: return kNavUserActionChoose;
    case ChooserKind::saveFile: return kNavUserActionSaveAs;
  }
  return kNavUserActionNone;
}

}  // namespace

bool NavServicesAvailable() { return true; }

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* options) {
  if (!options) return paramErr;
  *options = NavDialogCreationOptions{};
  return noErr;
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* options, OSType, OSType, NavEventProcPtr eventProc,
                                void* callBackUD, NavDialogRef* outDialog) {
  return makeDialog(ChooserKind::saveFile, options, nullptr, eventProc, callBackUD, outDialog);
}

OSStatus NavCreateChooseFileDialog(const NavDialogCreationOptions* options, NavObjectFilterProcPtr filterProc,
                                   NavEventProcPtr eventProc, void* callBackUD, NavDialogRef* outDialog) {
  return makeDialog(ChooserKind::openFile, options, filterProc, eventProc, callBackUD, outDialog);
}

OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* options, NavEventProcPtr eventProc,
                                     void* callBackUD, NavDialogRef* outDialog) {
  return makeDialog(ChooserKind::chooseFolder, options, nullptr, eventProc, callBackUD, outDialog);
}

OSStatus NavDialogRun(NavDialogRef dialog) {
  if (!dialog) return paramErr;
  dialog->answer = RunFileChooser(requestOf(*dialog));
  // Worked out before the callbacks, since the dialog may be gone by the time the folder is
  // remembered. It stays empty on a cancel, which leaves the remembered folder as it was. A chosen
  // file /a/b/c.txt gives /a/b, while a chosen folder gives itself.
  std::string endedIn;
  if (dialog->answer.chosen) {
    std::filesystem::path chosen(dialog->answer.path);
    endedIn = dialog->kind == ChooserKind::chooseFolder ? chosen.string() : chosen.parent_path().string();
  }
  // The callback may dispose of the dialog at the terminate message: nothing
  // of it is touched after that.
  NavEventProcPtr eventProc = dialog->eventProc;
  void* callBackUD = dialog->callBackUD;
  NavCBRec record{dialog, actionOf(*dialog)};
  if (eventProc) {
    // The flag opens NavDialogGetReply for just this one message. The dialog must survive the
    // message, because the flag is cleared in it right after; disposal has to wait for the
    // terminate message.
    dialog->inUserAction = true;
    eventProc(kNavCBUserAction, &record, callBackUD);
    dialog->inUserAction = false;
    eventProc(kNavCBTerminate, &record, callBackUD);
  }
  // The folder is kept after the caller's work on the answer: that work's
  // own writes come first.
  if (!endedIn.empty()) RememberChooserFolder(endedIn);
  return noErr;
}

void NavDialogDispose(NavDialogRef dialog) {
  if (!dialog) return;
  delete dialog;
  --gLiveDialogs;
}

// The reply is emptied before anything can fail, so after a cancel or a path error validRecord is
// still false. It turns true only as the last step.
OSStatus NavDialogGetReply(NavDialogRef dialog, NavReplyRecord* reply) {
  if (!dialog || !reply || !dialog->inUserAction) return paramErr;
  *reply = NavReplyRecord{};
  if (!dialog->answer.chosen) return userCanceledErr;
  std::filesystem::path chosen(dialog->answer.path);
  // A save is split in two: /a/b/new.txt gives the folder /a/b as the selection and new.txt as
  // saveFileName, as the file itself need not exist yet. Other kinds give the chosen item whole.
  std::string item = dialog->kind == ChooserKind::saveFile ? chosen.parent_path().string() : chosen.string();
  if (OSErr err = FSPathMakeRef(item.c_str(), &reply->selection, nullptr)) return err;
  if (dialog->kind == ChooserKind::saveFile) {
    reply->saveFileName = chosen.filename().string();
    reply->replacing = dialog->answer.replacing;
  }
  reply->validRecord = true;
  return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* reply) {
  if (!reply) return paramErr;
  *reply = NavReplyRecord{};
  return noErr;
}

OSStatus NavCompleteSave(NavReplyRecord* reply, uint32) { return reply ? noErr : paramErr; }

int NavDialogLiveCount() { return gLiveDialogs; }
