#include "platform/files/RunMarks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <string_view>

#include "platform/files/AtomicFile.h"

namespace {

constexpr std::string_view kRunMarkHeader = "Kesmara private folder mark 1\nfolder ";
constexpr std::string_view kTemporaryEntry = "temporary ";
constexpr std::string_view kUnmadeEntry = "not made ";
constexpr std::string_view kKeptHeader = "Kesmara kept file 2\n";
constexpr size_t kMostPathBytes = 4096;
constexpr size_t kMostNameBytes = 255;
constexpr int kMostRecordNameTries = 100;

// "<length> <text>\n": how a path or name is written.
std::string sizedText(const std::string& text) { return std::to_string(text.size()) + " " + text + "\n"; }

// "<device> <inode> <size> <seconds> <nanoseconds> <length> <name>\n":
// how a kept item is written.
std::string keptItemText(const KeptItem& item) {
  return std::to_string(item.device) + " " + std::to_string(item.inode) + " " + std::to_string(item.size) + " " +
         std::to_string(item.modifiedSeconds) + " " + std::to_string(item.modifiedNanoseconds) + " " +
         sizedText(item.name);
}

// Reads what follows in a mark, never past its end.
class MarkReader {
 public:
  explicit MarkReader(std::string_view text) : text_(text) {}
  bool atEnd() const { return text_.empty(); }
  bool literal(std::string_view expected) {
    if (text_.substr(0, expected.size()) != expected) return false;
    text_.remove_prefix(expected.size());
    return true;
  }
  // A decimal number up to limit, then the separator.
  bool number(uint64_t limit, char separator, uint64_t* value) {
    uint64_t read = 0;
    size_t digits = 0;
    while (digits < text_.size() && text_[digits] >= '0' && text_[digits] <= '9') {
      unsigned digit = unsigned(text_[digits] - '0');
      if (digit > limit || read > (limit - digit) / 10) return false;
      read = read * 10 + digit;
      ++digits;
    }
    if (digits == 0 || digits >= text_.size() || text_[digits] != separator) return false;
    text_.remove_prefix(digits + 1);
    *value = read;
    return true;
  }
  // "<length> <text>\n" with a text of at most mostBytes holding no NUL.
  bool sizedText(size_t mostBytes, std::string* text) {
    uint64_t length = 0;
    if (!number(mostBytes, ' ', &length) || length == 0 || length >= text_.size() || text_[length] != '\n')
      return false;
    std::string_view read = text_.substr(0, length);
    if (read.find('\0') != std::string_view::npos) return false;
    text->assign(read);
    text_.remove_prefix(length + 1);
    return true;
  }
  // What keptItemText writes.
  bool keptItem(size_t mostNameBytes, KeptItem* item) {
    uint64_t seconds = 0, nanoseconds = 0;
    if (!number(UINT64_MAX, ' ', &item->device) || !number(UINT64_MAX, ' ', &item->inode) || item->inode == 0 ||
        !number(INT64_MAX, ' ', &item->size) || !number(INT64_MAX, ' ', &seconds) ||
        !number(999999999, ' ', &nanoseconds))
      return false;
    item->modifiedSeconds = int64_t(seconds);
    item->modifiedNanoseconds = int64_t(nanoseconds);
    return sizedText(mostNameBytes, &item->name);
  }

 private:
  std::string_view text_;
};

// A name of an entry of a folder: no path, not "." or "..".
bool isPlainName(const std::string& name) {
  return !name.empty() && name.size() <= kMostNameBytes && name.find('/') == std::string::npos && name != "." &&
         name != "..";
}

// The whole of a small file open on fd; false when it holds more than mostBytes.
bool readSmallFile(int fd, size_t mostBytes, std::string* text) {
  text->clear();
  char buffer[4096];
  for (off_t at = 0; text->size() <= mostBytes;) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text->append(buffer, size_t(got));
    at += got;
  }
  return false;
}

// A new file of a free name made of the prefix and random letters in the
// folder; its descriptor, or -1 with errno set.
int createRecordFile(int folderFd, const std::string& prefix, std::string* name) {
  for (int tries = 0; tries < kMostRecordNameTries; ++tries) {
    std::string letters = RandomNameLetters();
    if (letters.empty()) return -1;
    *name = prefix + letters;
    int fd = ::openat(folderFd, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Locks the new file fd of that name in the folder and writes the text;
// fd, or -1 with errno set and the file removed. The lock is waited for: a
// sweep that found the file before it was locked holds it for a moment.
// Without lockRequired, a file system without locks (ENOLCK) gets the file
// unlocked: a sweep, which never reads a file it cannot lock, leaves it.
int lockAndWrite(int folderFd, const std::string& name, int fd, const std::string& text, bool lockRequired) {
  int err = 0;
  while (::flock(fd, LOCK_EX) != 0 && (err = errno) == EINTR) err = 0;
  if (err == ENOLCK && !lockRequired) err = 0;
  if (err == 0) err = WriteAllBytesUncounted(fd, text.data(), text.size());
  if (err == 0) return fd;
  ::unlinkat(folderFd, name.c_str(), 0);
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace

int MarkPrivateFolder(int folderFd) {
  struct stat folder;
  if (::fstat(folderFd, &folder) != 0) return -1;
  int fd = ::openat(folderFd, kRunMarkName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  return lockAndWrite(folderFd, kRunMarkName, fd,
                      std::string(kRunMarkHeader) + std::to_string(uint64_t(folder.st_ino)) + "\n", true);
}

int AddTemporaryToMark(int markFd, const std::string& path, bool made) {
  if (path.empty() || path.size() > kMostPathBytes || path.front() != '/') return EINVAL;
  struct stat mark;
  if (::fstat(markFd, &mark) != 0) return errno;
  std::string entry = std::string(made ? kTemporaryEntry : kUnmadeEntry) + sizedText(path);
  if (size_t(mark.st_size) + entry.size() > kMostMarkBytes) return EFBIG;
  return WriteAllBytesUncounted(markFd, entry.data(), entry.size());
}

bool ReadRunMark(int markFd, RunMark* mark) {
  std::string text;
  if (!readSmallFile(markFd, kMostMarkBytes, &text)) return false;
  MarkReader reader(text);
  uint64_t folder = 0;
  if (!reader.literal(kRunMarkHeader) || !reader.number(UINT64_MAX, '\n', &folder) || folder == 0) return false;
  mark->folder = ino_t(folder);
  mark->temporaries.clear();
  std::set<std::string> unmade;
  for (size_t entries = 0; !reader.atEnd() && entries < kMostMarkEntries; ++entries) {
    bool made = reader.literal(kTemporaryEntry);
    std::string path;
    if ((!made && !reader.literal(kUnmadeEntry)) || !reader.sizedText(kMostPathBytes, &path))
      break;  // an entry cut short by a kill: the whole ones before it stand
    if (path.front() != '/') continue;
    if (made) mark->temporaries.push_back(path);
    else unmade.insert(path);
  }
  std::erase_if(mark->temporaries, [&unmade](const std::string& path) { return unmade.count(path) != 0; });
  return true;
}

KeptItem KeptItemOf(const std::string& name, const struct stat& info) {
  return KeptItem{name,
                  uint64_t(info.st_dev),
                  uint64_t(info.st_ino),
                  uint64_t(info.st_size),
                  int64_t(info.st_mtim.tv_sec),
                  int64_t(info.st_mtim.tv_nsec)};
}

bool IsKeptItem(const KeptItem& item, const struct stat& info) {
  KeptItem found = KeptItemOf(item.name, info);
  return S_ISREG(info.st_mode) && found.device == item.device && found.inode == item.inode &&
         found.size == item.size && found.modifiedSeconds == item.modifiedSeconds &&
         found.modifiedNanoseconds == item.modifiedNanoseconds;
}

int WriteKeptRecord(int folderFd, const KeptItem& item, std::string* recordName) {
  if (!isPlainName(item.name) || item.inode == 0 || item.modifiedSeconds < 0) {
    errno = EINVAL;
    return -1;
  }
  int fd = createRecordFile(folderFd, kKeptRecordPrefix, recordName);
  if (fd < 0) return -1;
  return lockAndWrite(folderFd, *recordName, fd, std::string(kKeptHeader) + keptItemText(item), false);
}

std::string RandomNameLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kKeptRecordLetters] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return "";
  std::string letters;
  for (unsigned char byte : bytes) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

bool ReadKeptRecord(int fd, KeptItem* item) {
  std::string text;
  if (!readSmallFile(fd, kMostNameBytes + 160, &text)) return false;
  MarkReader reader(text);
  return reader.literal(kKeptHeader) && reader.keptItem(kMostNameBytes, item) && reader.atEnd() &&
         isPlainName(item->name);
}
