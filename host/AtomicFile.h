// Writing a whole file so that a failure never leaves it half written.
//
// The host's form of the platform's atomic replacement: the bytes go to a
// temporary file beside the target, which is then renamed over it; on any
// failure the temporary file is removed, the old target is left as it was
// and the message names the file. A path can be checked before the bytes
// exist, so that a long piece of work is not done for a file that cannot be
// written.
#pragma once

#include <string>
#include <string_view>

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// Why no file can be written at path: its folder is missing or is not a
// folder, or the path names a folder; empty when the write can be tried.
std::string OutputPathProblem(const std::string& path);
