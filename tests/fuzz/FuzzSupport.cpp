/*
 * Turns raw input bytes into real files inside a uniquely named folder that lives as long as its
 * FuzzFiles object. A target writes a file first, then asks for its FSRef. Failures in making the
 * folder, writing or finding a file go through FuzzCheck and end the process.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files/FileManager.h"

namespace fs = std::filesystem;

namespace {

std::string scratchRoot() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path().string();
}

}  // namespace

FuzzFiles::FuzzFiles() {
  std::string pattern = scratchRoot() + "/kesmara-fuzz-XXXXXX";
  // mkdtemp replaces the trailing X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FuzzCheck(::mkdtemp(name.data()) != nullptr, "cannot make the fuzz scratch folder");
  folder_ = name.data();
}

FuzzFiles::~FuzzFiles() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(folder_, error);
}

void FuzzFiles::write(const std::string& name, const uint8_t* data, size_t size) const {
  std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  // Flushing first brings out write errors that the stream's destructor would drop silently.
  FuzzCheck(bool(out.flush()), "cannot write a fuzz scratch file");
}

std::string FuzzFiles::read(const std::string& name) const {
  std::ifstream in(pathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FSRef FuzzFiles::refOf(const std::string& name) const {
  FSRef ref{};
  FuzzCheck(FSRefForPath(pathOf(name), &ref) == noErr, "cannot find a fuzz scratch file");
  return ref;
}

void FuzzFiles::clear() const {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) fs::remove_all(entry.path(), error);
}

void FuzzCheck(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", message);
  // abort skips destructors, so the scratch folder stays on disk after a failed check.
  std::abort();
}
