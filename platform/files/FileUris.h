// file:// URIs, as desktop services name local files (the portal's answers,
// drag-and-drop between programs): a path from a URI and a URI for a path.
#pragma once

#include <string>

// The local path of a file:// URI (percent escapes decoded); empty for any
// other URI, another host than this one, or an escape that is not two hex
// digits or decodes to NUL.
std::string PathOfFileUri(const std::string& uri);

// The file:// URI of an absolute path: every byte other than letters,
// digits and "/-._~" escaped.
std::string FileUriOfPath(const std::string& path);
