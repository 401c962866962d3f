/*
 * Turns a folder path and a UTF-8 name into a fixed-size record and back, by numbering folders in
 * a table shared by the whole process. MakeFSSpec adds the folder to that table and FSSpecParts
 * looks it up, so a record has meaning just in the process that made it.
 */
#include "platform/files/ClassicFileRefs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/cf/MacRoman.h"

namespace {

constexpr int32 kFirstDirectoryID = 100;
constexpr size_t kSpecNameCapacity = 63;

struct DirectoryIDs {
  std::map<std::string, int32> byPath;
  std::vector<std::string> paths;  // index = ID - kFirstDirectoryID
};

DirectoryIDs& directoryIDs() {
  static DirectoryIDs* shared = new DirectoryIDs;  // lives for the whole process
  return *shared;
}

int32 directoryIDFor(const std::string& folder) {
  DirectoryIDs& ids = directoryIDs();
  // The ID offered is used if the folder is new: the first gets 100, the second 101. A known
  // folder keeps its own.
  auto [found, added] = ids.byPath.emplace(folder, kFirstDirectoryID + int32(ids.paths.size()));
  if (added) ids.paths.push_back(folder);
  return found->second;
}

}  // namespace

OSErr MakeFSSpec(const std::string& folder, const std::string& name, FSSpec* fileSpec) {
  std::string macRoman;
  if (!UTF8ToMacRoman(name, &macRoman) || macRoman.empty() || macRoman.size() > kSpecNameCapacity) return bdNamErr;
  std::memset(fileSpec, 0, sizeof *fileSpec);
  fileSpec->vRefNum = kOnlyVolumeRefNum;
  fileSpec->parID = directoryIDFor(folder);
  fileSpec->name[0] = uint8(macRoman.size());
  std::memcpy(fileSpec->name + 1, macRoman.data(), macRoman.size());
  return noErr;
}

OSErr FSSpecParts(const FSSpec* fileSpec, std::string* folder, std::string* name) {
  if (!fileSpec) return paramErr;
  const DirectoryIDs& ids = directoryIDs();
  // Widened to 64 bits so that a hugely negative parID cannot overflow the subtraction.
  int64_t index = int64_t(fileSpec->parID) - kFirstDirectoryID;
  if (fileSpec->vRefNum != kOnlyVolumeRefNum || index < 0 || index >= int64_t(ids.paths.size())) return fnfErr;
  // The length byte can say up to 255, but 63 bytes follow it.
  size_t length = std::min<size_t>(fileSpec->name[0], kSpecNameCapacity);
  if (length == 0) return bdNamErr;
  *folder = ids.paths[size_t(index)];
  *name = MacRomanToUTF8(std::string_view(reinterpret_cast<const char*>(fileSpec->name + 1), length));
  return noErr;
}
