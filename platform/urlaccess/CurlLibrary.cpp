/*
 * Fills one table of libcurl entries by name and starts the library, once per process, on the
 * first call of Curl().
 */
#include "platform/urlaccess/CurlLibrary.h"

#include "platform/services/SharedLibraries.h"

// libcurl's library name, by the major version of its interface.
#define KESMARA_CURL_ENTRY(member, name) LookUpSharedLibraryEntry("libcurl.so.4", name, &entries->member)

namespace {

bool lookUpAll(CurlLibrary* entries) {
  // The chain stops at the first name not found, leaving later members null.
  return KESMARA_CURL_ENTRY(globalInit, "curl_global_init") && KESMARA_CURL_ENTRY(url, "curl_url") &&
         KESMARA_CURL_ENTRY(urlSet, "curl_url_set") && KESMARA_CURL_ENTRY(urlGet, "curl_url_get") &&
         KESMARA_CURL_ENTRY(free, "curl_free") && KESMARA_CURL_ENTRY(urlCleanup, "curl_url_cleanup") &&
         KESMARA_CURL_ENTRY(easyInit, "curl_easy_init") && KESMARA_CURL_ENTRY(easySetopt, "curl_easy_setopt") &&
         KESMARA_CURL_ENTRY(easyPerform, "curl_easy_perform") &&
         KESMARA_CURL_ENTRY(easyGetinfo, "curl_easy_getinfo") && KESMARA_CURL_ENTRY(easyCleanup, "curl_easy_cleanup");
}

}  // namespace

const CurlLibrary* Curl() {
  static CurlLibrary entries{};
  // Initialized once, so a failure is remembered too and later calls return null without another
  // try.
  static const bool started = lookUpAll(&entries) && entries.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started ? &entries : nullptr;
}
