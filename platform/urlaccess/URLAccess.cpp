#include "platform/urlaccess/URLAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileManager.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/SignInWindow.h"
#include "platform/urlaccess/CredentialScope.h"
#include "platform/urlaccess/CurlLibrary.h"
#include "platform/urlaccess/SignIns.h"

namespace {

bool sAvailableSwitch = true;
int32_t sTimeLimitSeconds = kURLMaximumTransferSeconds;

using Clock = std::chrono::steady_clock;
// How often the progress procedure is asked while no body of a successful
// answer arrives. Not at once: a refusal or a redirect that comes at once
// leaves the events of the moment to what follows it (the sign-in window).
constexpr Clock::duration kWaitingProgressInterval = std::chrono::seconds(1);

bool libraryStarted() { return Curl() != nullptr; }

// The library's entries, where a download is under way: it has started.
const CurlLibrary& curl() { return *Curl(); }

bool hasWebScheme(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// A part of an http or https URL in lower case, or empty.
std::string partOf(const std::string& url, CURLUPart which, unsigned int flags = 0) {
  if (!libraryStarted()) return {};
  CURLU* parsed = curl().url();
  std::string text;
  char* part = nullptr;
  if (parsed && curl().urlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl().urlGet(parsed, which, &part, flags) == CURLUE_OK) {
    text = part;
    for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
  }
  curl().free(part);
  curl().urlCleanup(parsed);
  return text;
}

std::string hostOf(const std::string& url) { return partOf(url, CURLUPART_HOST); }

// A reference (absolute, or relative to base) as an absolute URL, or empty.
std::string resolved(const std::string& base, const std::string& reference) {
  CURLU* parsed = curl().url();
  std::string text;
  char* whole = nullptr;
  if (parsed && curl().urlSet(parsed, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl().urlSet(parsed, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK &&
      curl().urlGet(parsed, CURLUPART_URL, &whole, 0) == CURLUE_OK)
    text = whole;
  curl().free(whole);
  curl().urlCleanup(parsed);
  return text;
}

// "scheme://host:port", the port given also when it is the scheme's own.
std::string originOf(const std::string& url) {
  std::string host = hostOf(url), port = partOf(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return host.empty() ? std::string() : partOf(url, CURLUPART_SCHEME) + "://" + host + ":" + port;
}

// One download's state, shared with the library's callbacks.
struct Transfer {
  int fd = -1;
  int64_t written = 0;
  int64_t dropped = 0;      // body bytes of the current answer that were not kept
  std::string location;  // the answer's Location header, as it came
  bool tooLarge = false;
  bool writeFailed = false;
  bool cancelled = false;
  Clock::time_point nextWaitingReport;
  URLProgressProc progress = nullptr;
  void* refCon = nullptr;
  CURL* handle = nullptr;
};

bool answerIsSuccess(CURL* handle) {
  long code = 0;
  curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code >= 200 && code < 300;
}

// Keeps the body of a 2xx answer only. Redirect and error bodies are
// dropped, and once kURLMostDroppedBodyBytes of one have come the transfer
// stops reading it: its status and headers are all that count.
size_t receiveBody(char* bytes, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t total = size * count;
  if (!answerIsSuccess(transfer->handle)) {
    transfer->dropped += int64_t(total);
    return transfer->dropped <= kURLMostDroppedBodyBytes ? total : 0;
  }
  if (transfer->written + int64_t(total) > kURLMaximumDownloadBytes) {
    transfer->tooLarge = true;
    return 0;
  }
  for (size_t done = 0; done < total;) {
    ssize_t n = write(transfer->fd, bytes + done, total - done);
    if (n <= 0) {
      transfer->writeFailed = true;
      return 0;
    }
    done += size_t(n);
  }
  transfer->written += int64_t(total);
  return total;
}

// Notes the Location header: the library tells a redirect's target only
// after a body read to its end, not after one that was cut.
size_t receiveHeader(char* bytes, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t total = size * count;
  constexpr std::string_view kName = "location:";
  std::string_view line(bytes, total);
  if (line.size() < kName.size() || strncasecmp(line.data(), kName.data(), kName.size()) != 0) return total;
  line.remove_prefix(kName.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  transfer->location = line;
  return total;
}

// Reports the body of a successful answer as it arrives; in every other
// phase (connecting, waiting, a redirect's or a refusal's body) the
// procedure is asked once a second with nothing received, so that a cancel
// ends the transfer wherever it is.
int reportProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  bool body = answerIsSuccess(transfer->handle);
  if (!body) {
    Clock::time_point now = Clock::now();
    if (now < transfer->nextWaitingReport) return 0;
    transfer->nextWaitingReport = now + kWaitingProgressInterval;
  }
  if (transfer->progress && transfer->progress(transfer->refCon, body ? received : 0, body ? expected : 0)) {
    transfer->cancelled = true;
    return 1;
  }
  return 0;
}

// One request of the download, with what is left of its time.
void configure(CURL* handle, const std::string& url, Transfer* transfer, Clock::duration left) {
  auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  curl().easySetopt(handle, CURLOPT_TIMEOUT_MS, long(std::max<decltype(leftMs)>(leftMs, 1)));
  curl().easySetopt(handle, CURLOPT_URL, url.c_str());
  curl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // Credentials only once the host asked for them with a challenge.
  curl().easySetopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
  curl().easySetopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl().easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kURLMaximumDownloadBytes));
  curl().easySetopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  curl().easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl().easySetopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  curl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl().easySetopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
  curl().easySetopt(handle, CURLOPT_WRITEDATA, transfer);
  curl().easySetopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
  curl().easySetopt(handle, CURLOPT_HEADERDATA, transfer);
  curl().easySetopt(handle, CURLOPT_XFERINFOFUNCTION, reportProgress);
  curl().easySetopt(handle, CURLOPT_XFERINFODATA, transfer);
  curl().easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
}

OSStatus resultOf(CURLcode code, const Transfer& transfer) {
  if (transfer.cancelled) return userCanceledErr;
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return kURLDownloadTooLargeError;
  if (transfer.writeFailed) return ioErr;
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) return kURLInvalidURLError;
  return kURLServerBusyError;
}

// The sign-in of one download: held for the origin the download was asked
// for, given to that origin only (CredentialScope.h), asked for once in the
// sign-in window when the origin refuses (no sign-in, or ~/.netrc's or the
// held one refused).
class DownloadSignIn {
 public:
  DownloadSignIn(const std::string& url, bool mayAsk) : scope_(originOf(url)), mayAsk_(mayAsk) {
    held_ = RecallSignIn(scope_.askedOrigin(), &signIn_);
  }
  ~DownloadSignIn() { WipeSignIn(&signIn_); }
  DownloadSignIn(const DownloadSignIn&) = delete;
  DownloadSignIn& operator=(const DownloadSignIn&) = delete;

  // Credentials for the request to url: where the scope allows them, ours
  // when held, else ~/.netrc's; elsewhere none.
  void apply(CURL* handle, const std::string& url) {
    scope_.enter(originOf(url));
    bool ours = held_ && scope_.allows();
    curl().easySetopt(handle, CURLOPT_USERNAME, ours ? signIn_.name : nullptr);
    curl().easySetopt(handle, CURLOPT_PASSWORD, ours ? signIn_.password : nullptr);
    bool netrc = !ours && scope_.allows();
    curl().easySetopt(handle, CURLOPT_NETRC, netrc ? long(CURL_NETRC_OPTIONAL) : long(CURL_NETRC_IGNORED));
  }
  // Drops the library's copies once a request is over.
  static void clear(CURL* handle) {
    curl().easySetopt(handle, CURLOPT_USERNAME, nullptr);
    curl().easySetopt(handle, CURLOPT_PASSWORD, nullptr);
  }

  // After url, the request last applied, answered 401: noErr to ask again
  // with what the user gave; else the download's result.
  OSStatus refused(const std::string& url) {
    if (!scope_.allows()) return kURLAuthenticationError;
    if (held_) ForgetSignIn(scope_.askedOrigin());
    WipeSignIn(&signIn_);
    held_ = false;
    if (!mayAsk_ || asked_) return kURLAuthenticationError;
    asked_ = true;
    switch (AskForSignIn(hostOf(url).c_str(), signIn_.name, signIn_.password)) {
      case SignInAnswer::given: held_ = true; return noErr;
      case SignInAnswer::cancelled: return userCanceledErr;
      case SignInAnswer::nobodyToAsk: return kURLAuthenticationError;
    }
    return kURLAuthenticationError;
  }
  // After the download succeeded: what the user gave is kept for the run.
  void succeeded() const {
    if (asked_ && held_) RememberSignIn(scope_.askedOrigin(), signIn_);
  }

 private:
  CredentialScope scope_;
  bool mayAsk_;
  bool held_ = false, asked_ = false;
  SignIn signIn_{};
};

// One request of a download into the emptied file; the library's code, with
// a body cut short on purpose counting as a complete answer.
CURLcode request(const std::string& url, Transfer* transfer, DownloadSignIn* signIn, Clock::duration left) {
  transfer->written = transfer->dropped = 0;
  transfer->location.clear();
  if (ftruncate(transfer->fd, 0) != 0 || lseek(transfer->fd, 0, SEEK_SET) != 0) {
    transfer->writeFailed = true;
    return CURLE_WRITE_ERROR;
  }
  transfer->nextWaitingReport = Clock::now() + kWaitingProgressInterval;
  configure(transfer->handle, url, transfer, left);
  signIn->apply(transfer->handle, url);
  CURLcode code = curl().easyPerform(transfer->handle);
  DownloadSignIn::clear(transfer->handle);
  return code == CURLE_WRITE_ERROR && transfer->dropped > kURLMostDroppedBodyBytes ? CURLE_OK : code;
}

// Fetches url, following redirects; noErr once a complete 2xx body is in
// fd. The requests share one time limit, which the sign-in window's time
// does not take from.
OSStatus fetch(std::string url, Transfer* transfer, URLOpenFlags flags) {
  DownloadSignIn signIn(url, (flags & kURLDisplayAuthFlag) != 0);
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(sTimeLimitSeconds);
  for (int redirects = 0;;) {
    if (!hasWebScheme(url) || hostOf(url).empty()) return kURLInvalidURLError;
    if (Clock::now() >= deadline) return kURLServerBusyError;
    CURLcode code = request(url, transfer, &signIn, deadline - Clock::now());
    if (code != CURLE_OK) return resultOf(code, *transfer);
    long status = 0;
    curl().easyGetinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) {
      signIn.succeeded();
      return noErr;
    }
    if (status == 401) {
      Clock::time_point asking = Clock::now();
      if (OSStatus result = signIn.refused(url)) return result;
      deadline += Clock::now() - asking;
      continue;  // the same URL once more, with the sign-in the user gave
    }
    // The Location noted as it came: a body cut short makes the library forget its own.
    std::string target = transfer->location.empty() ? "" : resolved(url, transfer->location);
    if (status >= 300 && status < 400 && !target.empty()) {
      if (++redirects > kURLMaximumRedirects) return kURLTooManyRedirectsError;
      url = target;
      continue;
    }
    if (status >= 300 && status < 400) return kURLTooManyRedirectsError;
    return status >= 100 && status <= 32767 ? OSStatus(status) : kURLServerBusyError;
  }
}

}  // namespace

bool URLAccessAvailable() { return sAvailableSwitch && libraryStarted(); }

void SetURLAccessAvailable(bool available) { sAvailableSwitch = available; }

void SetURLTransferTimeLimit(int32_t seconds) {
  sTimeLimitSeconds = seconds > 0 ? seconds : kURLMaximumTransferSeconds;
}

OSStatus URLSimpleDownload(const char* url, const FSRef* target, URLOpenFlags flags, URLProgressProc progress,
                           void* refCon) {
  if (!url) return kURLInvalidURLError;
  if (!target) return paramErr;
  if (!URLAccessAvailable()) return kURLServerBusyError;
  std::string path;
  if (OSErr err = ResolveFSRef(target, &path)) return err;
  PendingFile file;
  if (OpenPendingFile(path.substr(0, path.rfind('/')), &file) != 0) return ioErr;
  Transfer transfer;
  transfer.progress = progress;
  transfer.refCon = refCon;
  transfer.fd = file.fd;
  transfer.handle = curl().easyInit();
  OSStatus result = transfer.handle ? fetch(url, &transfer, flags) : kURLServerBusyError;
  if (transfer.handle) curl().easyCleanup(transfer.handle);
  if (result == noErr && ReplaceWithPendingFile(&file, path) != 0) result = ioErr;
  DiscardPendingFile(&file);  // closes it; a body that never took the target's place goes with it
  return result;
}

const char* URLAccessServerOverride() {
  static std::string origin;
  const char* value = std::getenv("KESMARA_CLOUD_SERVER");
  if (!value || !hasWebScheme(value) || hostOf(value).empty()) return nullptr;
  origin = value;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin.c_str();
}
