// libcurl's entries, looked up when the first download or address needs them.
//
// libcurl brings its TLS, authentication and directory libraries along;
// linked into the platform library they were mapped and relocated by every
// run of every program (~430 page faults, ~0.1 s) although only a download
// uses them. Curl() opens the library once, looks up the entries URLAccess
// uses and starts it (curl_global_init). Not a wrapper of its own: the
// entries are libcurl's, called as curl.h documents them.
#pragma once

#include <curl/curl.h>

struct CurlLibrary {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_url) url;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_free) free;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_cleanup) easyCleanup;
};

// The started library's entries, or null when it cannot be opened, lacks
// one of them or does not start.
const CurlLibrary* Curl();
