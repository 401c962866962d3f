#include "files/FileCopy.h"

#include <algorithm>

#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "platform/files/Forks.h"

namespace {

constexpr int32 kCopyChunk = 2048;

using ForkOpener = OSErr (*)(const FSRef* ref, int16* refNum, int16 writable);

OSErr openDataFork(const FSRef* ref, int16* refNum, int16 writable) {
  return OpenAFileRef(ref, refNum, writable, writable ? kFileKindData : kFileKindAny);
}

OSErr keepFirst(OSErr first, OSErr next) { return first ? first : next; }

// Copies one fork, source opened first so that an unreadable source leaves
// the target untouched; a data fork that fails part way is cut back to empty.
OSErr copyFork(const FSRef* source, const FSRef* target, ForkOpener open, bool cutOnFailure) {
  int16 from = 0, to = 0;
  if (OSErr err = open(source, &from, 0)) return err;
  OSErr err = open(target, &to, 1);
  if (!err) {
    uint8 buffer[kCopyChunk];
    err = QemCopyFork(from, to, buffer, sizeof buffer);
    if (err && cutOnFailure) FSSetForkSize(to, fsFromStart, 0);
    err = keepFirst(err, QemCloseFile(to));
  }
  return keepFirst(err, QemCloseFile(from));
}

}  // namespace

OSErr QemCopyFork(int16 sourceRefNum, int16 targetRefNum, void* buffer, int32 bufferSize) {
  if (!buffer || bufferSize <= 0) return paramErr;
  int64_t left = 0;
  if (OSErr err = FSGetForkSize(sourceRefNum, &left)) return err;
  if (OSErr err = FSSetForkPosition(sourceRefNum, fsFromStart, 0)) return err;
  if (OSErr err = FSSetForkPosition(targetRefNum, fsFromStart, 0)) return err;
  while (left > 0) {
    auto chunk = uint32(std::min<int64_t>(left, bufferSize));
    if (OSErr err = FSReadFork(sourceRefNum, fsAtMark, 0, chunk, buffer, nullptr)) return err;
    if (OSErr err = FSWriteFork(targetRefNum, fsAtMark, 0, chunk, buffer, nullptr)) return err;
    left -= chunk;
  }
  return TruncateFile(targetRefNum);
}

OSErr crappycopy(const FSRef* source, const FSRef* target) {
  if (OSErr err = copyFork(source, target, openDataFork, true)) return err;
  if (OSErr err = copyFork(source, target, OpenAFileMacRef_resfork, false)) return err;
  FileInfo info{};
  if (OSErr err = nuGetFileInfo(source, &info)) return err;
  if (OSErr err = nuSetFileInfo(target, &info)) return err;
  return MacSetModDateToNow(target);
}

OSErr MacCopyFromTo(const FSRef* source, const FSRef* target) { return crappycopy(source, target); }
