/*
 * Walks a folder from a snapshot. Opening reads and sorts the names at once, while each bulk call
 * looks up entries only as it reaches them, carrying on from the name where the last call stopped.
 * An entry added after the open is therefore not seen, though the information given for the others
 * is current. The caller owns the iterator from a successful open until it closes it.
 */
#include "platform/files/FolderIterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/FileManager.h"
#include "platform/files/PosixErrors.h"
#include "platform/files/Sidecar.h"

struct OpaqueFSIterator {
  std::string folder;
  std::vector<std::string> names;  // as stored on disk
  size_t next = 0;
};

namespace {

OSErr listFolder(const std::string& folder, std::vector<std::string>* names) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return errno == ENOTDIR ? errFSNotAFolder : OSErrFromErrno(errno);
  // readdir returns null both at the end and on a failure, and only errno tells them apart, so it
  // must be zero before the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && !IsSidecarName(name)) names->push_back(name);
  }
  if (errno != 0) return OSErrFromErrno(errno);
  std::sort(names->begin(), names->end());
  return noErr;
}

// One entry's reference and catalog information; false when it has gone.
// What lives in the sidecar stays zero when the sidecar cannot be read.
bool describeEntry(const std::string& path, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info, FSRef* ref) {
  constexpr FSCatalogInfoBitmap kFromSidecar = kFSCatInfoFinderInfo | kFSCatInfoRsrcSizes;
  FSRef found;
  if (FSRefForPath(path, &found) != noErr) return false;
  if (info) {
    *info = FSCatalogInfo{};
    // The sidecar's fields are left out here and asked for on their own below, so that a bad
    // sidecar cannot make the whole entry look gone.
    if (FSGetCatalogInfo(&found, whichInfo & ~kFromSidecar, info, nullptr, nullptr, nullptr) != noErr) return false;
    FSCatalogInfo sidecar{};
    if ((whichInfo & kFromSidecar) &&
        FSGetCatalogInfo(&found, whichInfo & kFromSidecar, &sidecar, nullptr, nullptr, nullptr) == noErr) {
      std::memcpy(info->finderInfo, sidecar.finderInfo, sizeof info->finderInfo);
      info->rsrcLogicalSize = sidecar.rsrcLogicalSize;
    }
  }
  if (ref) *ref = found;
  return true;
}

}  // namespace

OSErr FSOpenIterator(const FSRef* container, uint32 iteratorFlags, FSIterator* iterator) {
  if (!iterator || iteratorFlags != kFSIterateFlat) return paramErr;
  auto walk = std::make_unique<OpaqueFSIterator>();
  if (OSErr err = ResolveFSRef(container, &walk->folder)) return err;
  if (OSErr err = listFolder(walk->folder, &walk->names)) return err;
  *iterator = walk.release();
  return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, uint32 maximumObjects, uint32* actualObjects,
                           FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos, FSRef* refs) {
  if (!iterator || !actualObjects) return paramErr;
  *actualObjects = 0;
  // next moves on for every name, the count only for entries described, so the output has no gaps.
  // With a, b, c where b has gone and room for two, a fills slot 0 and c slot 1.
  while (*actualObjects < maximumObjects && iterator->next < iterator->names.size()) {
    std::string path = JoinItemPath(iterator->folder, iterator->names[iterator->next++]);
    FSCatalogInfo* info = catalogInfos ? catalogInfos + *actualObjects : nullptr;
    FSRef* ref = refs ? refs + *actualObjects : nullptr;
    if (describeEntry(path, whichInfo, info, ref)) ++*actualObjects;
  }
  // A partly filled batch is still noErr; the end shows only in a later call that finds nothing.
  return *actualObjects == 0 && maximumObjects > 0 ? errFSNoMoreItems : noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
  if (!iterator) return paramErr;
  delete iterator;
  return noErr;
}
