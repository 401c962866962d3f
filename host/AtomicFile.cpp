/*
 * Wraps the platform's atomic replacement with readable messages and checks an output path
 * beforehand.
 */
#include "host/AtomicFile.h"

#include <cstring>
#include <filesystem>

#include "platform/files/AtomicFile.h"

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  int err = ReplaceFileAtomically(
      path, [bytes](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); }, nullptr);
  if (err == 0) return true;
  *error = "cannot write " + path + ": " + std::strerror(err);
  return false;
}

std::string OutputPathProblem(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(path).parent_path();
  // A bare name such as "out.jpg" has no parent path, so the current folder is checked.
  if (folder.empty()) folder = ".";
  // With an error code these queries do not throw; a failed one answers false.
  std::error_code ec;
  if (!fs::exists(folder, ec)) return path + ": the folder " + folder.string() + " does not exist";
  if (!fs::is_directory(folder, ec)) return path + ": " + folder.string() + " is not a folder";
  if (fs::is_directory(path, ec)) return path + " is a folder, not a file";
  return "";
}
