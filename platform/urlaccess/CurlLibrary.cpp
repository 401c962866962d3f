#include "platform/urlaccess/CurlLibrary.h"

#include "platform/services/SharedLibraries.h"

namespace {

// libcurl's library name, by the major version of its interface.
constexpr const char* kCurlLibrary = "libcurl.so.4";

template <typename Entry>
bool lookUp(const char* name, Entry* entry) {
  return LookUpSharedLibraryEntry(kCurlLibrary, name, entry);
}

bool lookUpAll(CurlLibrary* c) {
  return lookUp("curl_global_init", &c->globalInit) && lookUp("curl_url", &c->url) &&
         lookUp("curl_url_set", &c->urlSet) && lookUp("curl_url_get", &c->urlGet) && lookUp("curl_free", &c->free) &&
         lookUp("curl_url_cleanup", &c->urlCleanup) && lookUp("curl_easy_init", &c->easyInit) &&
         lookUp("curl_easy_setopt", &c->easySetopt) && lookUp("curl_easy_perform", &c->easyPerform) &&
         lookUp("curl_easy_getinfo", &c->easyGetinfo) && lookUp("curl_easy_cleanup", &c->easyCleanup);
}

}  // namespace

const CurlLibrary* Curl() {
  static CurlLibrary entries{};
  static const bool started = lookUpAll(&entries) && entries.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started ? &entries : nullptr;
}
