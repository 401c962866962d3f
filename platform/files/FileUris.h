// file:// URIs, as desktop services name local files (the portal's answers,
// drag-and-drop between programs): a path from a URI, a URI for a path, and
// the paths of a text/uri-list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The local path of a file:// URI (percent escapes decoded); empty for any
// other URI, another host than this one, a NUL byte anywhere in it, or an
// escape that is not two hex digits or decodes to NUL.
std::string PathOfFileUri(const std::string& uri);

// The file:// URI of an absolute path: every byte other than letters,
// digits and "/-._~" escaped.
std::string FileUriOfPath(const std::string& path);

// The local files a text/uri-list names (RFC 2483: one URI a line, lines
// ended by CRLF or a bare LF, lines starting with '#' are comments), in
// order, at most `most` of them. Every other line (a relative reference,
// another scheme or host, a bad escape, %00 or a raw NUL byte) is left out
// and counted.
struct UriListPaths {
  std::vector<std::string> paths;
  size_t refused = 0;      // lines that name no local file
  bool truncated = false;  // more local files followed than `most`
};
UriListPaths PathsOfUriList(std::string_view list, size_t most);
