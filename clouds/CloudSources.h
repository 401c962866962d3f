// The twelve real-cloud sources: the built-in table of ten, and the source
// list file "Kesmara URLs v3" in the Preferences folder that replaces the
// table whole once it has been read in a run.
//
// List file, big-endian int32 throughout ("fixed": trunc(v x 100000)):
//   magic 0xFEDCABB0, version (6 when written here), then 12 entries:
//   marker (0 present; anything else absent, and the entry ends), fixed
//   disk left, width, top, height, black and white level; heal index A and
//   B, image format, time mode, flags; fixed dark threshold; 8 reserved;
//   URL length n (0..259), n bytes and a zero; name length m, m bytes, zero.
// The reader refuses what the 260-byte fields cannot hold and keeps a list
// only when it was read whole: a list that fails part way changes nothing.
// An entry whose URL is not http or https stays absent.
#pragma once

#include "clouds/CloudDescriptor.h"
#include "core/Globals.h"

constexpr int32 kCloudListMagic = int32(0xFEDCABB0);
constexpr int32 kCloudListVersion = 6;
constexpr int32 kBuiltInCloudSources = 10;

// GetCloudInfo results.
constexpr int kCloudInfoFound = 0;
constexpr int kCloudInfoNoDestination = 1;
constexpr int kCloudInfoNoSuchSource = 3;

// The source's entry with its URL completed for now (UrlCompletion.h). The
// list file is tried while none has loaded in this run; without a list the
// built-in table serves and the list version reads 6. A URL that cannot be
// completed within its field answers kCloudInfoNoSuchSource.
int GetCloudInfo(int32 source, CloudDescriptor* destination, Globals* globals);
// The defaults, then built-in source 0..9 (kCloudInfoFound), or only the
// defaults (kCloudInfoNoSuchSource). The valid byte is left alone.
int GetCloudInfoHardcoded(int32 source, CloudDescriptor* destination);

// Writes the built-in table (URL templates, not completed) as the list file;
// the first error, or noErr, leaving the previous file on failure.
OSErr WriteKesmaURLs();
// Reads the list file into Storage.cloudSlots when it is whole; a missing,
// foreign or damaged file leaves the slots, the version and the loaded flag
// as they were.
void ReadKesmaURLs(Globals* globals);

// One entry each way at the fork's mark. Read1URL fills the destination
// only when the entry was read whole (absent entries: valid 0); it answers
// the first failure, or noErr.
OSErr Write1URL(const CloudDescriptor* descriptor, int16 refNum);
OSErr Read1URL(CloudDescriptor* destination, int16 refNum);

// True for a URL that starts with http:// or https:// (any letter case).
bool IsWebURL(const char* url);
