#include "clouds/CloudDownload.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "clouds/CloudCache.h"
#include "clouds/CloudPicture.h"
#include "clouds/CloudServers.h"
#include "clouds/CloudSources.h"
#include "core/Storage.h"
#include "files/FileDialogs.h"
#include "files/FileRefs.h"
#include "files/StringHelpers.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "platform/urlaccess/URLAccess.h"
#include "windows/DialogItems.h"
#include "windows/ProgressWindow.h"

namespace {

constexpr int16 kMissingServiceResult = 404;
constexpr char kCacheNotWrittenMessage[] =
    "The downloaded clouds could not be saved in their cache file. They show in this run only.";

// Moves the progress window's bar and lets its Cancel, and the host's
// (Ctrl-C in the command-line host), through.
bool showProgress(void* refCon, int64_t received, int64_t expected) {
  auto* globals = static_cast<Globals*>(refCon);
  if (expected > 0) {
    int32 saved = globals->passIndex;
    globals->passIndex = 0;
    MondoProgressUpdate(globals, int32(std::min<int64_t>(received, expected) * 1000 / expected), 1000, 1);
    globals->passIndex = saved;
  }
  if (ModalWindow()) RunCurrentEventLoop(kEventDurationNoWait);
  TestAbortProc hostAbort = globals->filterRecord ? globals->filterRecord->abortProc : nullptr;
  return ProgressWindowCancelled(globals) || (hostAbort && hostAbort());
}

int16 asResult(OSStatus status) {
  return int16(std::clamp<OSStatus>(status, -32768, 32767));
}

// The alert with a number, from a C string.
void tellWithNumber(const std::string& message, int32 number) {
  Str255 text;
  std::snprintf(reinterpret_cast<char*>(text), sizeof text, "%s", message.c_str());
  Cstring2Str255(text);
  sorry2(number, text);
}

// The downloaded clouds stay loaded for this run either way; only a cache
// file that holds them lets them be reloaded before each render.
void cacheDownloadedClouds(int32 source, Globals* globals) {
  OSErr err = MassagedClouds2Cache(globals, source);
  globals->storage->cloudsNotCached = err != noErr;
  if (err) tellWithNumber(kCacheNotWrittenMessage, err);
}

// AttemptDownload into the named file of the Preferences folder (ref). The
// download needs the file to exist; one made here goes again when the
// download fails, so that no empty file takes the name of a picture or list.
int16 downloadIntoPrefsFile(const char* url, const char* name, FSRef* ref, Globals* globals) {
  return WriteInPrefsFile(name, ref, [&](const FSRef* file) { return AttemptDownload(url, file, true, globals); });
}

}  // namespace

void DownloadError(int16 kind, int32 code) {
  if (kind == kDownloadAlertFailed && code == userCanceledErr) return;
  std::string message;
  if (kind == kDownloadAlertMissing) {
    message = "URL Access is not available on this machine. You need Mac OS 8.6 or later.";
    code = 0;
  } else if (code == 404) {
    message = "Cannot find file.";
  } else if (code == kURLAuthenticationError) {
    message = std::string("Authentication failed. Visit ") + ServerHostName(kSatelliteArchiveServer) +
              " and request a free password.";
  } else {
    message = "HTTP error.";
  }
  tellWithNumber(message, code);
}

int16 AttemptDownload(const char* url, const FSRef* file, bool showErrors, Globals* globals) {
  if (!URLAccessAvailable() || !url) {
    if (showErrors) DownloadError(kDownloadAlertMissing, 0);
    return kMissingServiceResult;
  }
  if (globals) {
    CreateMondoProgressWindow(globals);
    if (globals->progressWindow) set_statictext_tarvel(globals->progressWindow, kItemProgressText, "Downloading...");
  }
  OSStatus status = URLSimpleDownload(url, file, kURLDisplayAuthFlag, globals ? showProgress : nullptr, globals);
  if (globals) DestroyMondoProgress(globals);
  SetThemeCursor(kThemeArrowCursor);
  if (status == noErr) return noErr;
  if (showErrors) DownloadError(kDownloadAlertFailed, status);
  return asResult(status);
}

int16 DownloadURLs(Globals* globals) {
  char url[kCloudTextBytes];
  std::snprintf(url, sizeof url, "%s%s", kDownloadServer, kSourceListPath);
  FSRef ref;
  if (!RouteToStandInServer(url, sizeof url)) return kURLInvalidURLError;
  return downloadIntoPrefsFile(url, kSourceListFileName, &ref, globals);
}

void CloudPictureFileName(const char* url, char* name, size_t size) {
  // Room for the name with both extensions.
  char full[sizeof kCloudPictureFileName + 8];
  PIstrcpy(full, kCloudPictureFileName);
  if (IsGIFFile(url)) AppendGIF(full);
  if (IsJPEGFile(url)) AppendJPG(full);
  std::snprintf(name, size, "%s", full);
}

int16 DownloadClouds(int32 source, Globals* globals) {
  CloudDescriptor d{};
  GetCloudInfo(source, &d, globals);
  char name[64];
  CloudPictureFileName(d.url, name, sizeof name);
  FSRef ref;
  if (int16 result = downloadIntoPrefsFile(d.url, name, &ref, globals)) return result;
  if (int16 result = MassageClouds(source, &ref, &d, globals)) return result;
  SetThemeCursor(kThemeArrowCursor);
  cacheDownloadedClouds(source, globals);
  if (TParameters* p = ParametersOf(globals)) p->loadedCloudSource = p->cloudSource = source;
  return noErr;
}

bool MaybeDownloadClouds(int32 source, bool useCache, Globals* globals) {
  if (useCache) {
    Cache2MassagedClouds(globals, source);
    if (globals->storage->realCloudsLoaded) return true;
  }
  return DownloadClouds(source, globals) == noErr;
}
