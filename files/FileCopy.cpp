#include "files/FileCopy.h"

#include <algorithm>

#include "files/FileRefs.h"
#include "files/FinderInfo.h"
#include "files/SafeSave.h"
#include "platform/files/Forks.h"

namespace {

constexpr int32 kCopyChunk = 2048;

OSErr keepFirst(OSErr first, OSErr next) { return first ? first : next; }

// The data fork goes into a temporary file that takes the target's place
// only when complete: a failure leaves the target as it was, and a target
// that is a link is replaced, never written through.
OSErr copyDataFork(const FSRef* source, const FSRef* target) {
  int16 from = 0;
  if (OSErr err = OpenAFileRef(source, &from, 0, kFileKindAny)) return err;
  auto copy = [from](int16 to) {
    uint8 buffer[kCopyChunk];
    return QemCopyFork(from, to, buffer, sizeof buffer);
  };
  OSErr err = SaveFileThroughTemporary(target, kFileKindData, copy);
  return keepFirst(err, QemCloseFile(from));
}

// Copies the resource fork, the source's opened first so that an
// unreadable source leaves the target's untouched.
OSErr copyResourceFork(const FSRef* source, const FSRef* target) {
  int16 from = 0, to = 0;
  if (OSErr err = OpenAFileMacRef_resfork(source, &from, 0)) return err;
  OSErr err = OpenAFileMacRef_resfork(target, &to, 1);
  if (!err) {
    uint8 buffer[kCopyChunk];
    err = QemCopyFork(from, to, buffer, sizeof buffer);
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
  FileInfo info{};
  if (OSErr err = nuGetFileInfo(source, &info)) return err;  // a damaged source sidecar stops the copy before it starts
  if (OSErr err = copyDataFork(source, target)) return err;
  if (OSErr err = copyResourceFork(source, target)) return err;
  if (OSErr err = nuSetFileInfo(target, &info)) return err;
  return MacSetModDateToNow(target);
}

OSErr MacCopyFromTo(const FSRef* source, const FSRef* target) { return crappycopy(source, target); }
