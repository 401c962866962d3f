/*
 * Runs the save, open and folder dialogs and does the work the user chose inside their callback. A
 * prompt builds a CrucialNavContext on its stack, creates the dialog with myNavEventProc and waits
 * in runAndWait until the callback sets done. On a user action the callback saves or loads and
 * leaves status, success and ref in the context, from which the prompt takes its answer. A save
 * writes through writeSavedFile and then runs afterSave; a preset is loaded by OpenTheDarnPreset,
 * which puts the old settings back if reading fails.
 */
#include "files/FileDialogs.h"

#include <string>

#include "core/FactorySettings.h"
#include "files/FileNameExtensions.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/HandOff.h"
#include "files/ImageFileWriter.h"
#include "files/PresetGallery.h"
#include "files/SettingsFile.h"
#include "files/StateFiles.h"
#include "files/StringHelpers.h"
#include "platform/files/FileManager.h"
#include "platform/toolbox/EventLoop.h"
#include "windows/Alerts.h"

namespace {

constexpr char kClientName[] = "Kesmara";
constexpr char kOpenSettingsMessage[] = "Open a settings file";
// What the desktop's chooser calls the preset files it offers.
constexpr char kPresetFilesName[] = "Kesmara settings";
constexpr uint32 kPutFileOptions = kNavPreserveSaveFileExtension | kNavAllowPreviews | kNavNoTypePopup;
// Bytes of a preset name taken from a loaded file's name, and from a saved one's.
constexpr int32 kLoadedNameBytes = 256;
constexpr int32 kSavedNameBytes = 260;
// How long the wait for the end of a dialog lets events through at a time.
constexpr EventTimerInterval kDialogWaitSeconds = 0.1;

constexpr char kSaveFailedMessage[] = "The file could not be saved.";
constexpr char kLoadFailedMessage[] = "The preset could not be loaded.";

NavDialogCreationOptions creationOptions(WindowRef parent, const char* message, int32 kind) {
  NavDialogCreationOptions options;
  NavGetDefaultDialogCreationOptions(&options);
  // Only settings dialogs get a file pattern, made from the preset extension; the other kinds keep
  // the default.
  if (kind == kNavKindSettings) {
    options.filterPattern = std::string("*") + kPresetExtension;
    options.filterName = kPresetFilesName;
  }
  // With a parent the dialog is modal to that window alone; without one the default modality
  // stays.
  if (parent) {
    options.modality = kWindowModalityWindowModal;
    options.parentWindow = parent;
  }
  options.clientName = kClientName;
  if (message) options.message = message;
  return options;
}

// A save's title says what it saves; the save dialogs have no message.
std::string saveTitle(int32 kind) {
  // Any kind other than settings and PSD is titled as a gallery page. A settings save reads
  // "Kesmara: Save Settings File".
  const char* what = kind == kNavKindSettings ? "Save Settings File"
                     : kind == kNavKindPSD    ? "Save Layered PSD"
                                              : "Save Gallery Page";
  return std::string(kClientName) + ": " + what;
}

CrucialNavContext contextFor(Globals* globals, int32 kind, void* extra, OSType type, OSType creator) {
  // Starts with its flags at 0 and its status at noErr, so a dialog the user cancels reports no
  // success and no error.
  return CrucialNavContext{globals, extra, kind, 0, 0, type, creator, FSRef{}, noErr};
}

// Runs a made dialog and waits for its callback to report the end; a
// dialog that failed to run is not waited for (its callback never comes).
OSErr runAndWait(OSStatus madeStatus, NavDialogRef dialog, CrucialNavContext* context) {
  if (madeStatus != noErr) return OSErr(madeStatus);
  OSStatus status = NavDialogRun(dialog);
  if (status != noErr) {
    // Disposed of here because the terminate message, which otherwise does it, will not come.
    // After a successful run the wait must last until done is set, as the callback still writes to
    // the context on the caller's stack.
    NavDialogDispose(dialog);
    return OSErr(status);
  }
  while (!context->done) RunCurrentEventLoop(kDialogWaitSeconds);
  return noErr;
}

void reportFailure(const char* message, OSErr err) {
  std::string explanation = "Error " + std::to_string(err) + ".";
  ShowOSAlertoid(message, explanation.c_str());
}

// Fills the file by the save's kind; the first failure.
OSErr writeSavedFile(Globals* globals, const FSRef* file, void* extra, int32 kind) {
  switch (kind) {
    case kNavKindSettings: {
      if (OSErr err = WriteSettingsFile(globals, file)) return err;
      // The icon is applied only after the settings were written, so a failed write returns
      // without it.
      ApplyOSXIconToPresetFile(file, globals);
      return noErr;
    }
    case kNavKindPSD: {
      uint8 cancelled = 0;
      OSErr err = WriteImageFileThroughWriter(globals, file, &cancelled, kNavKindPSD);
      // A cancelled export becomes userCanceledErr whatever the writer answered, and
      // NavDoSaveThings shows no alert for that code.
      return cancelled ? userCanceledErr : err;
    }
    case kNavKindFolderOrPage:
      // For a gallery page, extra is the FSRef passed on to the page writer, so a save without it
      // is refused.
      if (!extra) return paramErr;
      return IterateAndWriteGeneric_presets_web_page(globals, file, static_cast<const FSRef*>(extra), 0);
    default: return paramErr;
  }
}

// What follows a save once the file has its name: the preset's name shown,
// the gallery page opened in the browser.
void afterSave(Globals* globals, const FSRef* file, int32 kind) {
  if (kind == kNavKindSettings) {
    TParameters* parameters = ParametersOf(globals);
    // If the name cannot be fetched the preset name is emptied, so that no earlier or half-written
    // name is shown.
    if (!MacRefToCString(file, parameters->presetName, kSavedNameBytes)) parameters->presetName[0] = 0;
  }
  if (kind == kNavKindFolderOrPage) OpenWrittenGalleryPage(file);
}

// An existing file the user chose to replace is written over (the writers
// save through a temporary file); a new one is labelled and filled under a
// temporary name and named only when complete (WriteNewOrReplacedFile: a
// file that took the name meanwhile is replaced, as it would have been had
// it been there when the name was chosen).
OSErr saveChosenFile(const NavReplyRecord& reply, CrucialNavContext* context) {
  FSRef target{};
  // If the file to be replaced can no longer be found, control falls through to the path for a new
  // file.
  if (reply.replacing && FSMakeFSRefUnicode(&reply.selection, reply.saveFileName, &target) == noErr) {
    OSErr err = DoSaveThings(context->globals, &target, context->extra, context->kind);
    // Type and creator are set after the write here, on the file that now stands under the name. A
    // new file gets them before it is filled.
    return err ? err : MacApplyTypeCreator_ref(&target, context->fileType, context->fileCreator);
  }
  auto labelAndWrite = [context](const FSRef* file) {
    if (OSErr err = MacApplyTypeCreator_ref(file, context->fileType, context->fileCreator)) return err;
    return writeSavedFile(context->globals, file, context->extra, context->kind);
  };
  if (OSErr err = WriteNewOrReplacedFile(&reply.selection, reply.saveFileName, &target, labelAndWrite)) return err;
  afterSave(context->globals, &target, context->kind);
  return noErr;
}

void NavDoSaveThings(NavReplyRecord* reply, CrucialNavContext* context) {
  // Without a name nothing is written, and the status stays noErr.
  if (!context || reply->saveFileName.empty()) return;
  OSErr err = saveChosenFile(*reply, context);
  // This is the value PromptSaveWithNav returns to its caller once the dialog has ended.
  context->status = err;
  if (err && err != userCanceledErr) reportFailure(kSaveFailedMessage, err);
}

void NavDoOpenThings(const NavReplyRecord& reply, CrucialNavContext* context) {
  if (!context) return;
  if (context->kind == kNavKindSettings) {
    // The preset is loaded here, while the callback runs. On failure success stays 0, so the
    // prompt answers false after the alert.
    context->status = OpenTheDarnPreset(context->globals, &reply.selection);
    if (context->status) {
      reportFailure(kLoadFailedMessage, context->status);
      return;
    }
  }
  context->success = context->kind == kNavKindSettings || context->kind == kNavKindFolderOrPage;
  context->ref = reply.selection;
}

void userAction(NavCBRec* parameters, CrucialNavContext* context) {
  NavReplyRecord reply;
  if (NavDialogGetReply(parameters->context, &reply) != noErr) return;
  switch (parameters->userAction) {
    case kNavUserActionOpen:
    case kNavUserActionChoose: NavDoOpenThings(reply, context); break;
    case kNavUserActionSaveAs:
    case kNavUserActionSaveChanges:
      // The file is written before NavCompleteSave is told about it, and the reply is disposed of
      // only after both have used it.
      NavDoSaveThings(&reply, context);
      NavCompleteSave(&reply, kNavTranslateInPlace);
      break;
    default: break;
  }
  NavDisposeReply(&reply);
}

}  // namespace

void myNavEventProc(NavEventCallbackMessage message, NavCBRec* parameters, void* context) {
  auto* navContext = static_cast<CrucialNavContext*>(context);
  if (message == kNavCBTerminate) {
    // Ends the wait in runAndWait. The dialog is disposed of here and not by the prompt, so after
    // a normal run the prompt must leave it alone.
    if (navContext) navContext->done = 1;
    NavDialogDispose(parameters->context);
  } else if (message == kNavCBUserAction) {
    userAction(parameters, navContext);
  }
}

Boolean GenericDoc_FilterProc(const FSRef* item, const FSCatalogInfo* info, NavFilterModes filterMode,
                              OSType wantedType, const char* wantedExtension) {
  // True means the item is shown. Anything that is not a browser list item with its information is
  // let through, and so are folders, so that the user can move through them.
  if (filterMode != kNavFilteringBrowserList || !item || !info) return true;
  if (info->nodeFlags & kFSNodeIsDirectoryMask) return true;
  FileInfo finder{};
  // The file type is tried first. A file with another type, or whose information cannot be
  // converted, can still be shown for its extension.
  if (CatalogInfo_to_FileInfo(info, &finder) == noErr && finder.fileType == wantedType) return true;
  char name[256] = {};
  RefToCname(item, name);
  char extension[256] = {};
  get_extender_with_dot(extension, name);
  return findAinB(wantedExtension, extension, true) >= 0;
}

Boolean Presets_FilterProc(const FSRef* item, const FSCatalogInfo* info, void*, NavFilterModes filterMode) {
  return GenericDoc_FilterProc(item, info, filterMode, kPresetFileType, kPresetExtension);
}

OSErr PromptSaveWithNav(Globals* globals, OSType type, OSType creator, int32 kind, const char* defaultName,
                        void* extra, WindowRef parent) {
  NavDialogCreationOptions options = creationOptions(parent, nullptr, kind);
  // Added to the default options, not put in their place.
  options.optionFlags |= kPutFileOptions;
  options.windowTitle = saveTitle(kind);
  if (defaultName) options.saveFileName = defaultName;
  CrucialNavContext context = contextFor(globals, kind, extra, type, creator);
  NavDialogRef dialog = nullptr;
  OSStatus made = NavCreatePutFileDialog(&options, type, creator, myNavEventProc, &context, &dialog);
  OSErr err = runAndWait(made, dialog, &context);
  globals->navDialogRan = 1;
  // A failure to create or run the dialog comes first; otherwise this is the status of the save,
  // which is noErr after a cancel.
  return err ? err : context.status;
}

OSErr PromptAndSaveSettings(Globals* globals, WindowRef parent) {
  return PromptSaveWithNav(globals, kPresetFileType, kPresetFileCreator, kNavKindSettings,
                           ParametersOf(globals)->presetName, nullptr, parent);
}

OSErr PromptAndSavePSDFile(Globals* globals, const char* defaultName, WindowRef parent) {
  return PromptSaveWithNav(globals, FourCC("8BPS"), FourCC("8BIM"), kNavKindPSD, defaultName, nullptr, parent);
}

bool PromptAndLoadSomethingNavServices(Globals* globals, int32 kind, WindowRef parent, FSRef* out,
                                       const char* message) {
  if (!message && kind == kNavKindSettings) message = kOpenSettingsMessage;
  NavDialogCreationOptions options = creationOptions(parent, message, kind);
  CrucialNavContext context = contextFor(globals, kind, nullptr, 0, 0);
  NavDialogRef dialog = nullptr;
  OSStatus made = kind == kNavKindSettings
                      ? NavCreateChooseFileDialog(&options, Presets_FilterProc, myNavEventProc, &context, &dialog)
                      : NavCreateChooseFolderDialog(&options, myNavEventProc, &context, &dialog);
  // The error needs no check here: if the dialog never ran, success is still 0 and the answer is
  // false.
  runAndWait(made, dialog, &context);
  globals->navDialogRan = 1;
  // The caller's reference is written only on success, so a cancel leaves it as it was.
  if (context.success && out) *out = context.ref;
  return context.success != 0;
}

bool PromptAndLoadSettings(Globals* globals, WindowRef parent) {
  if (!globals->navServicesAvailable) return false;
  // No reference is asked for, because the callback has already loaded the preset by the time the
  // prompt returns.
  return PromptAndLoadSomethingNavServices(globals, kNavKindSettings, parent, nullptr, nullptr);
}

int16 PromptForFolder(Globals* globals, FSRef* out, WindowRef parent, const char* message) {
  if (!globals->navServicesAvailable) return kNoFolderChosen;
  return PromptAndLoadSomethingNavServices(globals, kNavKindFolderOrPage, parent, out, message) ? 0 : kNoFolderChosen;
}

OSErr OpenTheDarnPreset(Globals* globals, const FSRef* ref) {
  TParameters* parameters = ParametersOf(globals);
  if (!parameters || !ref) return paramErr;
  // A full copy, taken before the defaults overwrite the settings. The defaults go in first so
  // that a value the reader does not set is not carried over from the preset before, and the copy
  // undoes both steps if reading fails.
  TParameters before = *parameters;
  GrabDefaultSettings(globals);
  if (OSErr err = ReadSettingsFileSwitchably(globals, ref, kReadSettingsAndPreview, nullptr)) {
    *parameters = before;
    return err;
  }
  // Updated only after a complete read, so it goes on naming the last preset that did load.
  globals->lastPresetRef = *ref;
  if (!MacRefToCString(ref, parameters->presetName, kLoadedNameBytes)) parameters->presetName[0] = 0;
  return noErr;
}

OSErr DoSaveThings(Globals* globals, const FSRef* file, void* extra, int32 kind) {
  // A failed write returns before afterSave, so neither the preset name changes nor a browser page
  // opens for it.
  if (OSErr err = writeSavedFile(globals, file, extra, kind)) return err;
  afterSave(globals, file, kind);
  return noErr;
}

void sorry2(int32 number, const unsigned char* message) {
  if (!message) return;
  // A Pascal string holds at most 255 characters, so 256 bytes leave room for the closing zero.
  char text[256], digits[256];
  Str255 number255;
  CopyPascalToC(message, text);
  NumToPascalString(number, number255);
  CopyPascalToC(number255, digits);
  // The number -43 gives the explanation "Error -43." under the caller's message.
  std::string explanation = std::string("Error ") + digits + ".";
  ShowOSAlertoid(text, explanation.c_str());
}
