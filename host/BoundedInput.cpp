#include "host/BoundedInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/InputMemory.h"
#include "host/Interrupt.h"
#include "host/OwnedDescriptor.h"

namespace {

// How long one wait for bytes lasts before the interrupt flag is looked at
// again.
constexpr int kPollMilliseconds = 100;
constexpr size_t kPieceBytes = 1 << 16;

std::string systemReason(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

// Waits until the descriptor has bytes or its writer has gone; false when
// an interrupt came first.
bool awaitBytes(int fd) {
  pollfd watch{fd, POLLIN, 0};
  while (!InterruptRequested()) {
    int ready = ::poll(&watch, 1, kPollMilliseconds);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read that follows reports the failure
  }
  return false;
}

// One read into the piece; the byte count, 0 at the end, -1 on failure
// (errno set). A non-blocking descriptor with nothing yet waits first.
ssize_t readPiece(int fd, char* piece, bool* interrupted) {
  for (;;) {
    if (InterruptRequested()) return (*interrupted = true), -1;
    ssize_t got = ::read(fd, piece, kPieceBytes);
    if (got >= 0 || (errno != EAGAIN && errno != EINTR)) return got;
    if (errno == EAGAIN && !awaitBytes(fd)) return (*interrupted = true), -1;
  }
}

// The refusal of a file of more bytes than memory can hold for it.
std::string memoryRefusal(const std::string& path, size_t most) {
  return path + ": more than " + std::to_string(most) + " bytes, " + MemoryRefusalReason();
}

// A plain file's size, known before its bytes are read; 0 for anything else.
uint64_t plainFileBytes(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 ? uint64_t(status.st_size) : 0;
}

// Makes room for one more piece: the buffer doubles, but never past the
// bound and a piece, so that it and its copy while it grows stay within
// twice the bound.
void makeRoom(std::string* bytes, size_t most) {
  size_t needed = bytes->size() + kPieceBytes;
  if (needed <= bytes->capacity()) return;
  size_t ceiling = most > SIZE_MAX - kPieceBytes ? SIZE_MAX : most + kPieceBytes;
  bytes->reserve(std::max(needed, std::min(2 * bytes->capacity(), ceiling)));
}

}  // namespace

InputBound FixedInputBound(size_t most) {
  return [most](std::string_view) { return most; };
}

InputFault ReadBoundedInput(const std::string& path, const char* kind, const InputBound& bound, std::string* bytes,
                            std::string* error) {
  // Non-blocking, so that a FIFO without a writer opens at once; its reads
  // then wait in awaitBytes, where an interrupt can end them.
  OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd() < 0) return (*error = systemReason(path, "cannot open it")), InputFault::kUnreadable;
  // A FIFO whose writer has not come yet reads as ended: wait for it first.
  if (!awaitBytes(file.fd())) return (*error = path + ": interrupted while reading it"), InputFault::kInterrupted;
  const size_t memory = InputMemoryBound();
  if (plainFileBytes(file.fd()) > memory) return (*error = memoryRefusal(path, memory)), InputFault::kRefused;
  bytes->clear();
  std::string piece(kPieceBytes, '\0');
  for (size_t most = memory;;) {
    bool interrupted = false;
    ssize_t got = readPiece(file.fd(), piece.data(), &interrupted);
    if (interrupted) return (*error = path + ": interrupted while reading it"), InputFault::kInterrupted;
    if (got < 0) return (*error = systemReason(path, "cannot read it")), InputFault::kUnreadable;
    if (got == 0) return InputFault::kNone;
    makeRoom(bytes, std::min(most, memory));
    bytes->append(piece.data(), size_t(got));
    most = bound(*bytes);
    if (most == 0) return (*error = path + ": not a " + kind), InputFault::kRefused;
    if (bytes->size() > memory && most > memory) return (*error = memoryRefusal(path, memory)), InputFault::kRefused;
    if (bytes->size() > most) {
      *error = path + ": more than " + std::to_string(most) + " bytes, more than a " + kind + " can hold";
      return InputFault::kRefused;
    }
  }
}
