/*
 * Rewrites server URLs as text: one function points past the scheme, the other swaps everything
 * before the path for the override, leaving url unchanged on failure.
 */
#include "clouds/CloudServers.h"

#include <cstring>
#include <string>

#include "platform/urlaccess/URLAccess.h"

const char* ServerHostName(const char* server) {
  const char* separator = std::strstr(server, "://");
  return separator ? separator + 3 : server;
}

bool RouteToStandInServer(char* url, size_t size) {
  const char* server = URLAccessServerOverride();
  if (!server) return true;
  const char* separator = std::strstr(url, "://");
  if (!separator) return false;
  const char* path = std::strchr(separator + 3, '/');
  std::string routed = std::string(server) + (path ? path : "/");
  // The extra byte holds the terminating zero.
  if (routed.size() + 1 > size) return false;
  std::memcpy(url, routed.c_str(), routed.size() + 1);
  return true;
}
