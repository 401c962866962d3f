// The "._name" sidecar beside a file or folder: where its Finder information
// and its resource fork live on this system (AppleDouble.h gives the format).
//
// An item without a sidecar has zero Finder information and an empty
// resource fork; a sidecar is made only when something non-zero is stored.
// Small changes are made in place (the 16 bytes of Finder information, the
// resource fork's bytes and its length field); whenever the sidecar must be
// laid out anew (made, or given a Finder information entry or its resource
// fork moved to the end), the new one replaces the old whole or not at all
// (AtomicFile.h), keeping every entry it does not know. A sidecar that is
// not AppleDouble version 2, or whose table points outside it, is damaged:
// every call answers ioErr and leaves it as it is; so is a sidecar that is
// not a plain file (a symbolic link, a FIFO, a device), which is never
// opened through, waited on or written, and one whose entries are longer
// than their bounds (AppleDouble.h): a resource fork never grows past
// kResourceMostFileBytes (dskFulErr). Paths are absolute item paths;
// results are File Manager codes (PosixErrors.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileTypes.h"
#include "platform/mactypes/MacErrors.h"

// The sidecar's path for an item's path.
std::string SidecarPath(const std::string& itemPath);

// True for a name that sidecars take ("._" and more): such names are never
// shown as items of their own.
bool IsSidecarName(std::string_view name);

// The item's Finder information; zeros when it has no sidecar.
OSErr ReadSidecarFinderInfo(const std::string& itemPath, FileInfo* info);

// Stores the item's Finder information.
OSErr WriteSidecarFinderInfo(const std::string& itemPath, const FileInfo& info);

// Opens the sidecar that holds the item's resource fork, read-only or
// read/write. Read-only without a sidecar gives fd -1 (an empty fork); a
// damaged one is refused at once, as it is for writing.
// Read/write first makes sure there is a sidecar whose resource fork is its
// last entry, so that the fork can grow and shrink at the end of the file.
OSErr OpenResourceForkSidecar(const std::string& itemPath, bool forWriting, int* fd);

// Where the resource fork lies in an open sidecar: its bytes and the table
// field that holds its length. present is false (length 0) when the sidecar
// has no resource fork entry.
struct ResourceForkExtent {
  uint64_t offset;
  uint64_t length;
  uint64_t lengthField;
  bool present;
};
OSErr GetResourceForkExtent(int fd, ResourceForkExtent* extent);

// Makes the resource fork (the sidecar's last entry) length bytes long.
OSErr SetResourceForkLength(int fd, const ResourceForkExtent& extent, uint64_t length);

// Replaces the item's resource fork whole with bytes, keeping the rest of
// its sidecar (made when missing): the new sidecar takes the old one's place
// in one step, so a failure leaves the old fork as it was.
OSErr ReplaceResourceFork(const std::string& itemPath, const std::vector<uint8>& bytes);

// Carries an item's sidecar along when the item is renamed: a stale sidecar
// at the new name goes when the item has none.
OSErr MoveSidecar(const std::string& fromItem, const std::string& toItem);

// Removes the item's sidecar; none is fine.
OSErr RemoveSidecar(const std::string& itemPath);
