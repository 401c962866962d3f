// File Manager stand-in: the data and resource forks of a file, opened by
// reference and read and written through a fork reference number.
//
// The data fork is the file itself; the resource fork lives in the file's
// sidecar (Sidecar.h). Opening never truncates and never creates the file;
// a fork's length changes only by writing past its end or by FSSetForkSize.
// A resource fork that does not exist opens read-only as an empty fork;
// opening it for writing makes it. Only plain files have forks: a folder,
// FIFO, device or socket answers notAFileErr, and opening never waits on
// one. A resource fork holds at most kResourceMostFileBytes
// (ResourceFileFormat.h): a sidecar that declares more is damaged (ioErr),
// and writing past that length answers dskFulErr.
// Each open fork has its own mark (the position where reads and writes
// happen), starting at 0. Reads that find fewer bytes than asked for hand out
// what there was and answer eofErr; writes to a fork opened read-only answer
// wrPermErr; positions before the start answer posErr; unknown reference
// numbers rfNumErr. Not thread-safe: the plug-in runs on one thread.
#pragma once

#include "platform/files/AtomicFile.h"
#include "platform/files/FileTypes.h"
#include "platform/files/Permissions.h"
#include "platform/mactypes/MacErrors.h"

enum class ForkKind { data, resource };

// Where a read, a write or a new mark or size is counted from.
constexpr uint16 fsAtMark = 0;     // the mark (the offset is ignored)
constexpr uint16 fsFromStart = 1;  // the start of the fork
constexpr uint16 fsFromLEOF = 2;   // the end of the fork
constexpr uint16 fsFromMark = 3;   // the mark

// Opens a fork with fsRdPerm, fsWrPerm or fsRdWrPerm (any write permission
// can also read). The reference number is 1 or more.
OSErr FSOpenFork(const FSRef* ref, ForkKind fork, int8 permissions, FSIORefNum* refNum);

// Opens the data fork of a new file in folder that has no name yet (a
// pending file, AtomicFile.h), read/write. It is read and written as any
// fork; FSReplaceFileDataFromFork (FileReplacement.h) puts it in a file's
// place, and closing it before that discards it: nothing is left on disk.
OSErr FSOpenNewFileFork(const FSRef* folder, FSIORefNum* refNum);

// For the other stand-ins: the pending file behind a fork that
// FSOpenNewFileFork opened, null for any other fork.
PendingFile* PendingFileOfFork(FSIORefNum refNum);

// Makes an empty resource fork; errFSForkExists when the file has one.
OSErr FSCreateResourceFork(const FSRef* ref);

// Reads or writes requestCount bytes at the position given and moves the
// mark past them; actualCount (may be null) receives how many moved.
OSErr FSReadFork(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset, uint32 requestCount, void* buffer,
                 uint32* actualCount);
OSErr FSWriteFork(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset, uint32 requestCount,
                  const void* buffer, uint32* actualCount);

OSErr FSGetForkPosition(FSIORefNum refNum, int64_t* position);
OSErr FSSetForkPosition(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset);

OSErr FSGetForkSize(FSIORefNum refNum, int64_t* size);
// Sets the fork's length (cutting or zero-extending); the mark stays,
// unless it was past the new end, when it moves to the end.
OSErr FSSetForkSize(FSIORefNum refNum, uint16 positionMode, int64_t positionOffset);

OSErr FSCloseFork(FSIORefNum refNum);

// Test support: how many FSWriteFork calls reached the fork since it was
// opened (0 for an unknown reference number), and how many forks are open.
uint32 ForkWriteCount(FSIORefNum refNum);
size_t OpenForkCount();
