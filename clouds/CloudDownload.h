// Downloads for the real clouds: a URL into a file in the Preferences
// folder with the progress window and its Cancel, the download alerts, the
// source list, and a source's picture fetched, converted and cached.
//
// Only a complete 2xx answer counts as a download (URLAccess.h); a failed
// one leaves the file as it was, and none where there was none. Alerts, all
// through the alert with a number (sorry2, FileDialogs.h): URL Access
// missing: "URL Access is not available on this machine. ..." with the
// number 0; 404 "Cannot find file."; a refused sign-in
// (kURLAuthenticationError) "Authentication failed. Visit <archive host>
// and request a free password."; a cancel (of the progress window or of the
// sign-in window URL Access shows) none; anything else "HTTP error."; the
// number shown is the result. A cache file that cannot be written is told
// with its error; the downloaded clouds then serve this run's renders.
#pragma once

#include "core/Globals.h"
#include "platform/files/FileTypes.h"

constexpr int16 kDownloadAlertMissing = 0;
constexpr int16 kDownloadAlertFailed = 3;
inline constexpr char kCloudPictureFileName[] = "Kesmara clouds";

// 0 on success; 404 when URL Access is missing or the URL is null; else the
// download's result held to 16 bits. globals (may be null) shows progress.
int16 AttemptDownload(const char* url, const FSRef* file, bool showErrors, Globals* globals);
void DownloadError(int16 kind, int32 code);

// The source list from the download server into "Kesmara URLs v3"; the
// previous list stays on any failure.
int16 DownloadURLs(Globals* globals);

// Source N's picture: looked up, downloaded, converted and cached; once it
// is converted the settings' cloud source and loaded source become N. The
// first failure of the look-up, download or conversion, or noErr: a cache
// write that fails shows its alert and leaves the clouds loaded, marked
// Storage.cloudsNotCached, so that renders keep them (CloudCache.h).
int16 DownloadClouds(int32 source, Globals* globals);

// With useCache, the cache of N first (CloudCache.h); else, or when it did
// not load, a download. True when source N's clouds are loaded.
bool MaybeDownloadClouds(int32 source, bool useCache, Globals* globals);

// The picture file's name for a completed URL: "Kesmara clouds", then
// ".gif" when the URL names a GIF file (".gif") and ".jpg" when it names a
// JPEG file (".jpg" or ".jpeg"), in any letter case; neither: no extension.
void CloudPictureFileName(const char* url, char* name, size_t size);
