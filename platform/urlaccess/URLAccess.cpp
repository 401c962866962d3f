#include "platform/urlaccess/URLAccess.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/FileManager.h"
#include "platform/mactypes/MacErrors.h"

namespace {

bool sAvailableSwitch = true;

bool libraryStarted() {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

bool hasWebScheme(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// The lower-case host of an http or https URL, or empty.
std::string hostOf(const std::string& url) {
  CURLU* parsed = curl_url();
  std::string host;
  char* part = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    for (char& c : host) c = char(tolower(static_cast<unsigned char>(c)));
  }
  curl_free(part);
  curl_url_cleanup(parsed);
  return host;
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
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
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

int reportProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->progress && transfer->progress(transfer->refCon, received, expected)) {
    transfer->cancelled = true;
    return 1;
  }
  return 0;
}

void configure(CURL* handle, const std::string& url, bool withCredentials, Transfer* transfer) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NETRC, withCredentials ? long(CURL_NETRC_OPTIONAL) : long(CURL_NETRC_IGNORED));
  // Credentials only once the host asked for them with a challenge.
  curl_easy_setopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
  curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kURLMaximumDownloadBytes));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, reportProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

OSStatus resultOf(CURLcode code, const Transfer& transfer) {
  if (transfer.cancelled) return userCanceledErr;
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return kURLDownloadTooLargeError;
  if (transfer.writeFailed) return ioErr;
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) return kURLInvalidURLError;
  return kURLServerBusyError;
}

// Fetches url, following redirects; noErr once a complete 2xx body is in fd.
OSStatus fetch(std::string url, Transfer* transfer) {
  const std::string askedHost = hostOf(url);
  for (int redirects = 0;; ++redirects) {
    if (!hasWebScheme(url) || hostOf(url).empty()) return kURLInvalidURLError;
    if (ftruncate(transfer->fd, 0) != 0 || lseek(transfer->fd, 0, SEEK_SET) != 0) return ioErr;
    transfer->written = 0;
    configure(transfer->handle, url, hostOf(url) == askedHost, transfer);
    CURLcode code = curl_easy_perform(transfer->handle);
    if (code != CURLE_OK) return resultOf(code, *transfer);
    long status = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) return noErr;
    if (status == 401) return kURLAuthenticationError;
    char* next = nullptr;
    curl_easy_getinfo(transfer->handle, CURLINFO_REDIRECT_URL, &next);
    if (status >= 300 && status < 400 && next) {
      if (redirects >= kURLMaximumRedirects) return kURLTooManyRedirectsError;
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

OSStatus URLSimpleDownload(const char* url, const FSRef* target, URLProgressProc progress, void* refCon) {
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
  transfer.handle = curl_easy_init();
  OSStatus result = transfer.handle ? fetch(url, &transfer) : kURLServerBusyError;
  if (transfer.handle) curl_easy_cleanup(transfer.handle);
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
