// What the fuzz targets share: a private folder of scratch files on a
// memory-backed file system when there is one (the readers under test work
// on files, through the File Manager), and an instance with a live preview
// that settings and preview readers load into.
//
// Every target defines LLVMFuzzerTestOneInput. Built with KESMARA_FUZZ,
// libFuzzer drives it; otherwise ReplayMain.cpp runs it over the files and
// folders named on its command line, so that the kept inputs replay in
// every test run. A target reports a fault by aborting (FuzzCheck), so both
// drivers see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/FileTypes.h"

class FuzzFiles {
 public:
  FuzzFiles();
  ~FuzzFiles();
  FuzzFiles(const FuzzFiles&) = delete;
  FuzzFiles& operator=(const FuzzFiles&) = delete;

  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }
  void write(const std::string& name, const uint8_t* data, size_t size) const;
  std::string read(const std::string& name) const;  // empty when missing
  // The File Manager's reference of an existing file.
  FSRef refOf(const std::string& name) const;
  // Removes every file in the folder.
  void clear() const;

 private:
  std::string folder_;
};

// Aborts with the message when the condition fails: a fault the sanitizers
// would not see on their own (a file grown past its input's worth, an
// answer that contradicts itself).
void FuzzCheck(bool condition, const char* message);
