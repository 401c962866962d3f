// File Manager records: references to files and folders, the classic file
// classic reference, Finder information, catalog information and dates.
//
// An FSRef names an item by its absolute POSIX path, kept whole (names are
// not cut to 63 characters); renaming an item through its reference updates
// that reference (FileManager.h). All records are plain bytes, so they can
// live in zero-filled handles and be copied freely.
// Names that cross the File Manager's calls are Unicode, as UTF-8.
#pragma once

#include <cstddef>

#include "platform/mactypes/MacTypes.h"

using FSIORefNum = int16;  // an open fork, 1 and up

constexpr size_t kFSRefPathCapacity = 4096;  // the longest path a system call takes, NUL included

struct FSRef {
  char path[kFSRefPathCapacity];  // absolute path, NUL-terminated
};

// The classic file reference: volume, parent folder's directory ID and the
// item's name (a Str63 in Mac Roman). 70 bytes, as drag flavours carry it.
#pragma pack(push, 2)
struct FSSpec {
  int16 vRefNum;
  int32 parID;
  unsigned char name[64];
};
#pragma pack(pop)
static_assert(sizeof(FSSpec) == 70, "FSSpec is 70 bytes");

constexpr int16 kOnlyVolumeRefNum = -1;  // every path lies on one volume here

// The 16 bytes of a file's Finder information, in the byte order of the
// machine (the sidecar stores them big-endian).
struct FileInfo {
  OSType fileType;
  OSType fileCreator;
  uint16 finderFlags;
  Point location;  // the icon's place in its folder's window
  uint16 reservedField;
};
static_assert(sizeof(FileInfo) == 16, "Finder information is 16 bytes");

constexpr uint16 kHasCustomIcon = 0x0400;  // Finder flag: the resource fork holds the file's icon

// Seconds since 1 January 1904 UTC (48 bits) and a fraction in 1/65536 s.
#pragma pack(push, 2)
struct UTCDateTime {
  uint16 highSeconds;
  uint32 lowSeconds;
  uint16 fraction;
};
#pragma pack(pop)

// Which fields of FSCatalogInfo a call reads or writes.
using FSCatalogInfoBitmap = uint32;
constexpr FSCatalogInfoBitmap kFSCatInfoNone = 0;
constexpr FSCatalogInfoBitmap kFSCatInfoNodeFlags = 0x00000002;
constexpr FSCatalogInfoBitmap kFSCatInfoContentMod = 0x00000040;
constexpr FSCatalogInfoBitmap kFSCatInfoFinderInfo = 0x00000800;
constexpr FSCatalogInfoBitmap kFSCatInfoDataSizes = 0x00004000;
constexpr FSCatalogInfoBitmap kFSCatInfoRsrcSizes = 0x00008000;

constexpr uint16 kFSNodeIsDirectoryMask = 0x0010;

struct FSCatalogInfo {
  uint16 nodeFlags;             // kFSNodeIsDirectoryMask for a folder
  UTCDateTime contentModDate;   // when the data last changed
  uint64_t dataLogicalSize;     // bytes in the data fork
  uint64_t rsrcLogicalSize;     // bytes in the resource fork
  uint8 finderInfo[16];         // a FileInfo
};
