// Writing a whole file so that a failure never leaves it half written.
//
// The bytes go to a temporary file beside the target, which is then renamed
// over it; on any failure the temporary file is removed and the old target
// is left as it was.
#pragma once

#include <string>
#include <string_view>

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
