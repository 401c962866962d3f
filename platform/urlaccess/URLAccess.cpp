#include "platform/urlaccess/URLAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/FileManager.h"
#include "platform/mactypes/MacErrors.h"
#include "platform/toolbox/SignInWindow.h"
#include "platform/urlaccess/CurlLibrary.h"
#include "platform/urlaccess/SignIns.h"

namespace {

bool sAvailableSwitch = true;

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

// "scheme://host:port", the port given also when it is the scheme's own.
std::string originOf(const std::string& url) {
  std::string host = hostOf(url), port = partOf(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return host.empty() ? std::string() : partOf(url, CURLUPART_SCHEME) + "://" + host + ":" + port;
}

// One download's state, shared with the library's callbacks.
struct Transfer {
  int fd = -1;
  int64_t written = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  bool cancelled = false;
  URLProgressProc progress = nullptr;
  void* refCon = nullptr;
  CURL* handle = nullptr;
};

bool answerIsSuccess(CURL* handle) {
  long code = 0;
  curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code >= 200 && code < 300;
}

// Keeps the body of a 2xx answer only; redirect and error bodies are dropped.
size_t receiveBody(char* bytes, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t total = size * count;
  if (!answerIsSuccess(transfer->handle)) return total;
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

// Only the body of a successful answer is reported: a refusal or a redirect
// on the way shows no progress and lets no input through.
int reportProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (!answerIsSuccess(transfer->handle)) return 0;
  if (transfer->progress && transfer->progress(transfer->refCon, received, expected)) {
    transfer->cancelled = true;
    return 1;
  }
  return 0;
}

void configure(CURL* handle, const std::string& url, Transfer* transfer) {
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
// for, given to that origin only, asked for once in the sign-in window when
// the origin refuses (no sign-in, or ~/.netrc's or the held one refused).
class DownloadSignIn {
 public:
  DownloadSignIn(const std::string& url, bool mayAsk) : origin_(originOf(url)), mayAsk_(mayAsk) {
    held_ = RecallSignIn(origin_, &signIn_);
  }
  ~DownloadSignIn() { WipeSignIn(&signIn_); }
  DownloadSignIn(const DownloadSignIn&) = delete;
  DownloadSignIn& operator=(const DownloadSignIn&) = delete;

  // Credentials for the request to url: ours for our origin, else ~/.netrc
  // on the host asked for (netrcHost), else none.
  void apply(CURL* handle, const std::string& url, bool netrcHost) const {
    bool ours = held_ && originOf(url) == origin_;
    curl().easySetopt(handle, CURLOPT_USERNAME, ours ? signIn_.name : nullptr);
    curl().easySetopt(handle, CURLOPT_PASSWORD, ours ? signIn_.password : nullptr);
    bool netrc = !ours && netrcHost;
    curl().easySetopt(handle, CURLOPT_NETRC, netrc ? long(CURL_NETRC_OPTIONAL) : long(CURL_NETRC_IGNORED));
  }
  // Drops the library's copies once a request is over.
  static void clear(CURL* handle) {
    curl().easySetopt(handle, CURLOPT_USERNAME, nullptr);
    curl().easySetopt(handle, CURLOPT_PASSWORD, nullptr);
  }

  // After url answered 401: noErr to ask again with what the user gave;
  // else the download's result.
  OSStatus refused(const std::string& url) {
    if (originOf(url) != origin_) return kURLAuthenticationError;
    if (held_) ForgetSignIn(origin_);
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
    if (asked_ && held_) RememberSignIn(origin_, signIn_);
  }

 private:
  std::string origin_;
  bool mayAsk_;
  bool held_ = false, asked_ = false;
  SignIn signIn_{};
};

// Fetches url, following redirects; noErr once a complete 2xx body is in fd.
OSStatus fetch(std::string url, Transfer* transfer, URLOpenFlags flags) {
  const std::string askedHost = hostOf(url);
  DownloadSignIn signIn(url, (flags & kURLDisplayAuthFlag) != 0);
  for (int redirects = 0;;) {
    if (!hasWebScheme(url) || hostOf(url).empty()) return kURLInvalidURLError;
    if (ftruncate(transfer->fd, 0) != 0 || lseek(transfer->fd, 0, SEEK_SET) != 0) return ioErr;
    transfer->written = 0;
    configure(transfer->handle, url, transfer);
    signIn.apply(transfer->handle, url, hostOf(url) == askedHost);
    CURLcode code = curl().easyPerform(transfer->handle);
    DownloadSignIn::clear(transfer->handle);
    if (code != CURLE_OK) return resultOf(code, *transfer);
    long status = 0;
    curl().easyGetinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) {
      signIn.succeeded();
      return noErr;
    }
    if (status == 401) {
      if (OSStatus result = signIn.refused(url)) return result;
      continue;  // the same URL once more, with the sign-in the user gave
    }
    char* next = nullptr;
    curl().easyGetinfo(transfer->handle, CURLINFO_REDIRECT_URL, &next);
    if (status >= 300 && status < 400 && next) {
      if (++redirects > kURLMaximumRedirects) return kURLTooManyRedirectsError;
      url = next;
      continue;
    }
    if (status >= 300 && status < 400) return kURLTooManyRedirectsError;
    return status >= 100 && status <= 32767 ? OSStatus(status) : kURLServerBusyError;
  }
}

}  // namespace

bool URLAccessAvailable() { return sAvailableSwitch && libraryStarted(); }

void SetURLAccessAvailable(bool available) { sAvailableSwitch = available; }

OSStatus URLSimpleDownload(const char* url, const FSRef* target, URLOpenFlags flags, URLProgressProc progress,
                           void* refCon) {
  if (!url) return kURLInvalidURLError;
  if (!target) return paramErr;
  if (!URLAccessAvailable()) return kURLServerBusyError;
  std::string path;
  if (OSErr err = ResolveFSRef(target, &path)) return err;
  std::string folder = path.substr(0, path.rfind('/') + 1);
  std::string temporary = folder + ".download-XXXXXX";
  Transfer transfer;
  transfer.progress = progress;
  transfer.refCon = refCon;
  transfer.fd = mkstemp(temporary.data());
  if (transfer.fd < 0) return ioErr;
  transfer.handle = curl().easyInit();
  OSStatus result = transfer.handle ? fetch(url, &transfer, flags) : kURLServerBusyError;
  if (transfer.handle) curl().easyCleanup(transfer.handle);
  if (result == noErr && fsync(transfer.fd) != 0) result = ioErr;
  if (close(transfer.fd) != 0 && result == noErr) result = ioErr;
  if (result == noErr && rename(temporary.c_str(), path.c_str()) != 0) result = ioErr;
  if (result != noErr) unlink(temporary.c_str());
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
