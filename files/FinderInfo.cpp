/*
 * Answers questions about a file reference (name, path, FSSpec, parent, Finder information) and
 * sets its Finder information and modification date. Nearly all of it goes through the catalog
 * calls, where a mask selects the fields to read or write and the rest of the record is ignored.
 */
#include "files/FinderInfo.h"

#include <cstring>
#include <string>

#include "files/FileResultCodes.h"
#include "files/StringHelpers.h"
#include "platform/cf/MacRoman.h"
#include "platform/files/FileManager.h"
#include "platform/files/Sidecar.h"
#include "platform/files/UTCDateTime.h"

namespace {

constexpr int32 kCNameBufferSize = 256;

}  // namespace

// name must have room for 256 bytes. The result is dropped, so a failure shows only as an empty
// name.
void RefToCname(const FSRef* ref, char* name) { MacRefToCString(ref, name, kCNameBufferSize); }

Boolean MacRefToCString(const FSRef* ref, char* name, int32 size) {
  if (!ref || !name) return false;
  // Emptied before the lookup, so that each later failure leaves a valid empty string.
  if (size > 0) name[0] = '\0';
  std::string unicode, macRoman;
  if (FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, &unicode, nullptr, nullptr) != noErr) return false;
  // The terminator needs a byte too: with size 256, 255 characters fit and 256 fail. The signed
  // comparison also makes a zero or negative size fail.
  if (!UTF8ToMacRoman(unicode, &macRoman) || int64_t(macRoman.size()) >= int64_t(size)) return false;
  std::memcpy(name, macRoman.c_str(), macRoman.size() + 1);
  return true;
}

OSErr OSX_MakeCompletePathnameFromRef(char* path, int32 maxLength, const FSRef* ref) {
  // Must come before the conversion to uint32, which would turn -1 into 4294967295.
  if (maxLength <= 0) return paramErr;
  return FSRefMakePath(ref, path, uint32(maxLength));
}

OSErr MacGetSpecFromRef(FSSpec* fileSpec, const FSRef* ref) {
  if (!fileSpec) return paramErr;
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, fileSpec, nullptr);
}

OSErr GetParentDirectory(const FSRef* ref, FSRef* parent) {
  if (!ref || !parent) return kNullParentArgumentErr;
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, parent);
}

OSErr nuGetFileInfo(const FSRef* ref, FileInfo* info) {
  if (!info) return paramErr;
  FSCatalogInfo catalog{};
  OSErr err = FSGetCatalogInfo(ref, kFSCatInfoFinderInfo, &catalog, nullptr, nullptr, nullptr);
  if (!err) std::memcpy(info, catalog.finderInfo, sizeof *info);
  return err;
}

OSErr nuSetFileInfo(const FSRef* ref, const FileInfo* info) {
  if (!info) return paramErr;
  FSCatalogInfo catalog{};
  std::memcpy(catalog.finderInfo, info, sizeof *info);
  // The mask limits the change to the Finder information; the zeroed dates and other fields of
  // catalog are not stored.
  return FSSetCatalogInfo(ref, kFSCatInfoFinderInfo, &catalog);
}

OSErr CatalogInfo_to_FileInfo(const FSCatalogInfo* catalogInfo, FileInfo* info) {
  if (!catalogInfo || !info) return kNullCatalogInfoErr;
  std::memcpy(info, catalogInfo->finderInfo, sizeof *info);
  return noErr;
}

OSErr MacSetModDateToNow(const FSRef* ref) {
  FSCatalogInfo catalog{};
  GetUTCDateTime(&catalog.contentModDate);
  return FSSetCatalogInfo(ref, kFSCatInfoContentMod, &catalog);
}

Boolean MacFileKindMatches(const char* name, OSType type, const char* wantedExtension, OSType wantedType) {
  // A sidecar is refused before its type is looked at, so even a matching type cannot let it
  // through. A null name skips this test and can still match by type.
  if (name && IsSidecarName(name)) return false;
  return type == wantedType || findAinB(wantedExtension, name, true) >= 0;
}
