/*
 * Converts absolute paths to file URIs and back, and picks the paths out of a list with one URI
 * per line. PathOfFileUri answers an empty string for whatever it refuses, which PathsOfUriList
 * counts and passes over.
 */
#include "platform/files/FileUris.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Plain ASCII ranges do not depend on the locale; bytes of UTF-8 beyond ASCII are escaped.
bool keptAsIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// This machine's name, as some programs write it into their URIs.
std::string thisHost() {
  // The last byte is kept back as a NUL, since gethostname need not terminate a name it cuts
  // short.
  char name[256] = {};
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}  // namespace

std::string PathOfFileUri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0) return "";
  // A NUL byte, raw or escaped, would end the path early wherever it is
  // handed to the system: such a URI names no file.
  if (uri.find('\0') != std::string::npos) return "";
  size_t start = uri.find('/', scheme.size());
  std::string host = uri.substr(scheme.size(), start == std::string::npos ? std::string::npos : start - scheme.size());
  if (start == std::string::npos || (!host.empty() && host != "localhost" && host != thisHost())) return "";
  std::string path;
  for (size_t i = start; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both digits must lie inside the string, so a trailing "%4" is refused. "%2F" gives 2 * 16 +
    // 15 = 47, a '/'.
    int high = i + 2 < uri.size() ? hexDigit(uri[i + 1]) : -1, low = i + 2 < uri.size() ? hexDigit(uri[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return "";
    path += char(high * 16 + low);
    i += 2;
  }
  return path;
}

std::string FileUriOfPath(const std::string& path) {
  std::string uri = "file://";
  // Unsigned, so that byte C3 prints as "%C3" and not as a sign-extended negative number.
  for (unsigned char c : path) {
    if (keptAsIs(c)) {
      uri += char(c);
      continue;
    }
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", c);
    uri += escape;
  }
  return uri;
}

UriListPaths PathsOfUriList(std::string_view list, size_t most) {
  UriListPaths found;
  for (size_t start = 0; start < list.size();) {
    // A last line without a newline ends at the list's size, and start then passes it and ends the
    // loop.
    size_t end = std::min(list.find('\n', start), list.size());
    std::string_view line = list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string path = PathOfFileUri(std::string(line));
    if (path.empty()) {
      ++found.refused;
    } else if (found.paths.size() == most) {
      // Set when one more good path turns up, so exactly most paths do not count as truncated.
      // Lines after this one are not read or counted as refused.
      found.truncated = true;
      break;
    } else {
      found.paths.push_back(std::move(path));
    }
  }
  return found;
}
