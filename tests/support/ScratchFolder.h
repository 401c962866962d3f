// A private folder for one test's files, removed with everything in it when
// the test ends, and small helpers to look at what the File Manager left on
// disk (sidecars included) without going through it.
#pragma once

#include <string>
#include <vector>

#include "platform/files/FileTypes.h"

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  const FSRef& ref() const { return ref_; }
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  // The reference of an existing entry (a failed lookup fails the test).
  FSRef refOf(const std::string& name) const;

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // empty when missing
  bool exists(const std::string& name) const;
  // Every entry on disk, sidecars included, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
  FSRef ref_{};
};

// The whole of a file; empty when it cannot be read.
std::string FileText(const std::string& path);
// The names in a folder, sorted; none when it cannot be listed.
std::vector<std::string> FolderEntries(const std::string& folder);
// The path a reference names (a failure fails the test).
std::string PathOfRef(const FSRef& ref);

// The bytes of a file in hex as `xxd -p` prints them (one line); empty, with
// a test failure, when xxd cannot be run.
std::string HexOfFileByXxd(const std::string& path);
