// Writing a whole file so that a failure never leaves it half written.
//
// The host's form of the platform's atomic replacement: the bytes go to a
// temporary file beside the target, which is then renamed over it; on any
// failure the temporary file is removed, the old target is left as it was
// and the message names the file.
#pragma once

#include <string>
#include <string_view>

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
