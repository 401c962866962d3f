/*
 * Makes a uniquely named temporary folder and works on its files in two ways: references come from
 * the File Manager, while reading, writing and listing go straight to the disk. Failures in
 * making, referencing or writing are reported as test failures rather than thrown, so the test
 * carries on after them.
 */
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/FileManager.h"
#include "tests/support/Python.h"

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "kesmara-files-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  // Open to every user, so that tests that drop root's rights can still work here.
  ::chmod(pattern.c_str(), 0777);
  EXPECT_EQ(FSPathMakeRef(pattern.c_str(), &ref_, nullptr), noErr);
  path_ = ref_.path;
}

ScratchFolder::~ScratchFolder() {
  // With an error code, a removal that fails does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

FSRef ScratchFolder::refOf(const std::string& name) const {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(pathOf(name).c_str(), &ref, nullptr), noErr) << name;
  return ref;
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  EXPECT_TRUE(out.good()) << "cannot write " << pathOf(name);
}

std::string ScratchFolder::read(const std::string& name) const { return FileText(pathOf(name)); }

bool ScratchFolder::exists(const std::string& name) const {
  struct stat info;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return ::lstat(pathOf(name).c_str(), &info) == 0;
}

std::vector<std::string> ScratchFolder::entries() const { return FolderEntries(path_); }

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened gives the end iterator, and the loop adds nothing.
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string PathOfRef(const FSRef& ref) {
  char path[kFSRefPathCapacity] = "";
  EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  return path;
}

std::string HexOfFileByXxd(const std::string& path) {
  std::optional<std::string> hex = RunCommand("xxd -p " + ShellQuote(path));
  if (!hex) {
    ADD_FAILURE() << "xxd could not read " << path;
    return "";
  }
  // xxd -p breaks long output into lines; joined, the text has exactly two digits per byte.
  hex->erase(std::remove(hex->begin(), hex->end(), '\n'), hex->end());
  return *hex;
}
