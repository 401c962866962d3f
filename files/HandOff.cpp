/*
 * Passes addresses and files to Launch Services and runs AppleScript text through the scripting
 * component. An export goes from a name made of the local time to a temporary file, the installed
 * document writer, a move out of the temporary folder and the import script, each step running
 * only if the one before succeeded. A writer must have been installed first, or the export ends
 * with paramErr. Failures come back as a status, and some also raise an alert.
 */
#include "files/HandOff.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Clock.h"
#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/HomePage.h"
#include "files/ImageFileWriter.h"
#include "platform/cf/CFURL.h"
#include "platform/files/FindFolder.h"
#include "platform/services/LaunchServices.h"
#include "windows/Alerts.h"

namespace {

constexpr char kBrowserFailedExplanation[] =
    "Please visit the Kesmara web site with your browser to find news and updates.";
constexpr char kDocumentNotKeptExplanation[] =
    "The layered document could not be moved out of the temporary folder, which goes when Kesmara ends.";
constexpr int32 kMostPathBytes = 1000;

// A string literal of the script language holding the text.
std::string quotedScriptString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // The text a"b becomes "a\"b". Backslashes need the same care, as one at the end of the text
    // would otherwise escape the closing quote.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// An alert with the message and an explanation naming the file written.
void reportWrittenFile(const char* message, const char* writtenAs, const char* path) {
  std::string explanation = std::string(writtenAs) + " " + path + ".";
  ShowOSAlertoid(message, explanation.c_str());
}

bool deepDocument(const Globals* globals) {
  const FilterRecord* record = globals->filterRecord;
  // Without a filter record the document counts as not deep, so no warning is shown.
  return record && (record->imageMode == 16 || record->imageMode == 17 || record->depth == 32);
}

// The result of a run into the caller's descriptor: the error message
// after a script error, the value after a run that gave one.
void takeResult(ComponentInstance component, OSAError status, OSAID value, AEDesc* result) {
  // Only a script error has a message to fetch; after other failures the descriptor stays as
  // LowRunAppleScript initialised it.
  if (status == errOSAScriptError) OSAScriptError(component, kOSAErrorMessage, typeChar, result);
  else if (status == noErr && value != kOSANullScript) OSADisplay(component, value, typeChar, kOSAModeNull, result);
}

}  // namespace

int LaunchURLCString(const char* text) {
  if (!text) return 0;
  CFStringRef string = CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman);
  if (!string) return 0;
  CFURLRef url = CFURLCreateWithString(nullptr, string, nullptr);
  // The URL keeps what it needs of the string, so the string can be released at once, whether or
  // not a URL was made.
  CFRelease(string);
  if (!url) return 0;
  OSStatus status = LSOpenCFURLRef(url, nullptr);
  CFURLRelease(url);
  return int(status);
}

int LaunchFileInBrowser(const FSRef* ref) { return int(LSOpenFSRef(ref, nullptr)); }

void OpenWrittenGalleryPage(const FSRef* page) {
  if (!page || LaunchFileInBrowser(page) == noErr) return;
  char path[kMostPathBytes] = {};
  // The alert is still shown when the path cannot be had, only with an empty path in it.
  if (OSX_MakeCompletePathnameFromRef(path, kMostPathBytes, page) != noErr) path[0] = 0;
  reportWrittenFile(kGalleryNotOpenedMessage, "The page was written to", path);
}

void SendUserToMVHomePage() {
  if (LaunchURLCString(kHomePageURL) != 0) ShowOSAlertoid(kBrowserFailedMessage, kBrowserFailedExplanation);
}

int16 ExportToiPhoto_with_warning(Globals* globals) {
  // The warning only informs; the export follows whatever the document's depth.
  if (deepDocument(globals)) ShowOSAlertoid(kPhotoDepthWarning, kPhotoDepthExplanation);
  return ExportToiPhoto(globals);
}

std::string PhotoImportFileName(int32 year, int32 month, int32 day, int32 hour, int32 minute, int32 second) {
  char name[96];
  std::snprintf(name, sizeof name, "from %s %04d %02d %02d %02d %02d %02d%s", "Kesmara", year, month, day, hour,
                minute, second, ".psd");
  return name;
}

std::string PhotoImportScript(const std::string& posixPath) {
  return "  tell application \"iPhoto\"  \nactivate\nimport from " + quotedScriptString(posixPath) + "  \nend tell\n";
}

int16 ExportToiPhoto(Globals* globals) {
  int32 year, month, day, hour, minute, second;
  LocalYearMonthDayHourMinutesSeconds(&year, &month, &day, &hour, &minute, &second);
  FSRef file;
  if (OSErr err = GetTempFileRefC(&file, PhotoImportFileName(year, month, day, hour, minute, second).c_str()))
    return err;
  uint8 cancelled = 0;
  // Cancelling outranks an error: a writer that reports both gives 0, so a cancelled export is not
  // reported as a failure.
  if (int16 err = WriteImageFileThroughWriter(globals, &file, &cancelled, kFileKindPSD)) return cancelled ? 0 : err;
  // A writer may also return 0 with the flag set, and what it left in the file must not be
  // imported.
  if (cancelled) return 0;
  // The temporary folder goes when the program ends, and the library reads
  // the file later: it moves beside the folder first (under another free
  // name when its own is taken there), and is never handed over where it
  // would be gone once the program ended.
  FSRef kept;
  if (OSErr err = KeepTemporaryItem(&file, &kept)) {
    ShowOSAlertoid(kImportFailedMessage, kDocumentNotKeptExplanation);
    return err;
  }
  char path[kMostPathBytes] = {};
  if (OSErr err = OSX_MakeCompletePathnameFromRef(path, kMostPathBytes, &kept)) return err;
  int16 status = int16(SimpleRunAppleScript(PhotoImportScript(path).c_str()));
  // The document already lies outside the temporary folder here, so the path shown stays useful
  // after the program ends.
  if (status != noErr) reportWrittenFile(kImportFailedMessage, "The layered document was written to", path);
  return status;
}

int LowRunAppleScript(const char* text, long length, AEDesc* result) {
  ComponentInstance component = OpenDefaultComponent(kOSAComponentType, kAppleScriptSubtype);
  if (!component) return paramErr;
  AEDesc source;
  // Both ids start as null scripts, so the disposals at the end have a defined value even when
  // compiling or running was never reached.
  OSAID compiled = kOSANullScript, value = kOSANullScript;
  if (result) AEInitializeDescInline(result);
  OSAError status = AECreateDesc(typeChar, text, length, &source);
  // Each step runs only on noErr, so the status returned is that of the first step that failed.
  if (status == noErr) status = OSACompile(component, &source, kOSAModeNull, &compiled);
  if (status == noErr) status = OSAExecute(component, compiled, kOSANullScript, kOSAModeNull, &value);
  // The value and the error message are held by the component, so they must be fetched before the
  // ids are disposed of and the component is closed.
  if (result) takeResult(component, status, value, result);
  AEDisposeDesc(&source);
  OSADispose(component, compiled);
  OSADispose(component, value);
  CloseComponent(component);
  return int(status);
}

// The length leaves out the NUL, as the descriptor carries its own length.
int SimpleRunAppleScript(const char* text) { return text ? LowRunAppleScript(text, long(std::strlen(text)), nullptr) : paramErr; }
