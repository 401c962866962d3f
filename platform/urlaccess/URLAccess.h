// URL Access: downloads one http or https URL into a file.
//
// The body goes to a new file beside the target that has no name while it
// is written (AtomicFile.h), which takes the target's place in one rename
// only when a complete 2xx answer arrived; any failure, cancel or kill
// leaves no file of it and the target as it was. At most 5 redirects are
// followed, a body larger than kURLMaximumDownloadBytes is refused, a
// redirect's or refusal's body is read only up to kURLMostDroppedBodyBytes,
// a transfer that stalls ends, and
// the whole download (every request, not the time the sign-in window is up)
// ends after kURLMaximumTransferSeconds. Credentials go only to the origin
// (scheme, host and port) of the URL asked for, only once it answers with a
// sign-in challenge, and never after a redirect from https to plain http
// (CredentialScope.h). They come from ~/.netrc, or, with kURLDisplayAuthFlag,
// from the sign-in window when that origin refuses without them (or
// refuses ~/.netrc's): the download is then tried once more with what the
// user gave, which is kept in memory for the run for that origin only
// (SignIns.h) and never written, printed or logged. The progress procedure
// is called in every phase of the transfer, at least once a second, and
// cancels it by answering true; it sees bytes received only while the body
// of a successful answer arrives. Nothing is printed.
//
// KESMARA_CLOUD_SERVER (scheme://host[:port]) names a server that stands in
// for every download host of a run (URLAccessServerOverride).
#pragma once

#include <cstdint>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacTypes.h"

// Results besides noErr (0): userCanceledErr (-128) after a cancel (of the
// progress or of the sign-in window), an HTTP
// status of 300 or more (other than 401) as its number, the File Manager's
// error for the target, and these.
constexpr OSStatus kURLInvalidURLError = -30773;         // null, malformed or not http/https
constexpr OSStatus kURLServerBusyError = -30775;         // no connection, time limit, broken transfer
constexpr OSStatus kURLAuthenticationError = -30776;     // 401: sign-in refused, or missing with nobody to ask
constexpr OSStatus kURLTooManyRedirectsError = -30781;   // more than 5 redirects, or one without a target
constexpr OSStatus kURLDownloadTooLargeError = -30782;   // the body exceeds kURLMaximumDownloadBytes

constexpr int64_t kURLMaximumDownloadBytes = int64_t(64) << 20;
constexpr int kURLMaximumRedirects = 5;
constexpr int64_t kURLMostDroppedBodyBytes = int64_t(8) << 10;
constexpr int32_t kURLMaximumTransferSeconds = 300;

// Called with the bytes received and the bytes announced (0 when unknown);
// answering true cancels the download.
using URLProgressProc = bool (*)(void* refCon, int64_t received, int64_t expected);

// False when the transfer library cannot be started, or after
// SetURLAccessAvailable(false) (tests).
bool URLAccessAvailable();
void SetURLAccessAvailable(bool available);
// Shortens the time limit of every later download (tests); 0 restores it.
void SetURLTransferTimeLimit(int32_t seconds);

using URLOpenFlags = UInt32;
constexpr URLOpenFlags kURLDisplayAuthFlag = 1u << 4;  // ask the user when a sign-in is wanted

// Downloads url into the file target, which must exist: a reference names
// existing items only (a missing one fails with fnfErr).
OSStatus URLSimpleDownload(const char* url, const FSRef* target, URLOpenFlags flags, URLProgressProc progress,
                           void* refCon);

// Wipes every sign-in the user gave; called when the run ends.
void URLAccessForgetSignIns();

// The stand-in server's "scheme://host[:port]" from KESMARA_CLOUD_SERVER, or
// null when none is set (or it is not an http or https origin).
const char* URLAccessServerOverride();
