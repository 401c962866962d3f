// The marks that prove an item was made by this program, which the sweep
// of ended runs' leftovers (TemporaryNames.h) asks for before it removes
// anything.
//
// A run's private temporary folder holds a mark file, kRunMarkName, made
// with the folder and locked (flock) for as long as the run lives; a lock
// goes with the process, so a run that was killed holds none, whichever
// pid namespace or machine it ran in. The mark names the folder's inode,
// so a copy of the mark, or a folder renamed over another, proves nothing;
// below it, one entry per named temporary file the run made elsewhere (its
// absolute path with its folder's links resolved, written before the file
// is made), so that what a killed save left beside the user's file can be
// found without trusting a name that the program did not give. A mark is
// never trusted with more than the run's own temporaries: the sweep
// removes only entries of their name form (TemporaryNames.h).
//
// A file handed to another application outlives the run; it gets a kept
// record beside it (kKeptRecordPrefix + six characters), naming it and
// saying what it is (its device, inode, size and time of last change),
// which the sweep reads to remove the file once it is old: a file that
// later took the name and the freed inode is not it.
//
// Marks are read as hostile input: bounded in size and entry count, every
// field checked, and anything that does not parse proves nothing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kRunMarkName[] = ".Kesmara-run";
inline constexpr char kKeptRecordPrefix[] = ".Kesmara-kept-";
constexpr size_t kKeptRecordLetters = 6;  // random letters after the prefix
constexpr size_t kMostMarkBytes = 1 << 20;
constexpr size_t kMostMarkEntries = 100000;

// What a run mark says: the inode of the folder it is in, and the absolute
// paths of the temporary files the run named (listed before the file was
// made, so that a kill leaves none unlisted) less those it could not make.
struct RunMark {
  ino_t folder = 0;
  std::vector<std::string> temporaries;
};

// Makes the mark in the private folder open on folderFd and takes its lock
// for the life of the process; the mark's descriptor (close-on-exec), or
// -1 with errno set when it cannot be made or locked (a file system
// without locks: the folder then carries no proof and is never swept).
int MarkPrivateFolder(int folderFd);

// Appends to the mark open on markFd the absolute path of a temporary file
// about to be made, or (made false) of one that could not be made as its
// name was taken; 0 or an errno value (EFBIG once the mark would pass
// kMostMarkBytes).
int AddTemporaryToMark(int markFd, const std::string& path, bool made);

// Reads the mark open on markFd; false when it is not a whole mark.
bool ReadRunMark(int markFd, RunMark* mark);

// What a kept record says of its item: the name in the record's folder,
// and what the file was when it was kept.
struct KeptItem {
  std::string name;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
};

// The record of the file name whose status is info.
KeptItem KeptItemOf(const std::string& name, const struct stat& info);

// Whether info is exactly the file the record describes.
bool IsKeptItem(const KeptItem& item, const struct stat& info);

// Writes a kept record for the item into the folder open on folderFd; its
// descriptor, locked until the caller closes it (on a file system without
// locks, unlocked: never swept), and its name, or -1 with errno set.
int WriteKeptRecord(int folderFd, const KeptItem& item, std::string* recordName);

// Reads a kept record open on fd; false when it is not one.
bool ReadKeptRecord(int fd, KeptItem* item);

// kKeptRecordLetters random letters or digits for a new name; empty when
// the system gives no random bytes.
std::string RandomNameLetters();
