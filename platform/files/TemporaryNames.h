// The names of the program's temporary files and private folders, and the
// sweep that clears what runs that ended left behind.
//
// Every temporary the program makes carries the id of the process that
// makes it: a file ".Kesmara-<pid>-XXXXXX.tmp" beside the file it will
// become, the private temporary folder "Kesmara-<pid>-XXXXXX" (XXXXXX six
// random letters or digits). A name is never proof: the
// sweep removes only what a mark (RunMarks.h) proves this program made and
// no run holds.
//
// - A private folder goes, with what it holds and the named temporaries its
//   mark lists, when its mark is a whole mark naming that very folder, and
//   its lock can be had at once: no run, in any pid namespace, holds it. A
//   mark whose lock cannot be had (held, or a file system without locks)
//   keeps the folder.
// - A kept item (handed to another application) goes with its record once
//   its last change is kKeptItemLifeSeconds old; a record whose item is
//   gone or was replaced goes alone.
//
// Every entry removed, and every folder looked into, is owned by this
// user (the effective id); nothing is followed through a symbolic link
// (entries are looked at and removed relative to descriptors of their
// folders). A temporary is a path the run listed before it made the file
// (whichever of its temporaries was renamed over it since) that bears the
// name of a temporary of the pid the private folder's name carries, in a
// folder reached from the root one name at a time through no link, "." or
// ".." (the run lists its folders so, links resolved); whatever else a mark
// lists stays. A kept item must still be exactly the file its record
// describes (device, inode, size and time of last change). A sweep looks
// at no more than kMostEntriesSwept entries of a folder and goes no deeper
// than kMostFolderDepth folders.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "platform/files/RunMarks.h"

constexpr int kMostEntriesSwept = 100000;
constexpr int kMostFolderDepth = 32;
constexpr time_t kKeptItemLifeSeconds = 24 * 60 * 60;

// The name of a temporary file of this process with those random letters,
// and the mkdtemp pattern of the private folder's name.
std::string TemporaryFileName(const std::string& letters);
std::string PrivateFolderPattern();

// Removes from parent the private folders of runs that ended, with what
// they hold and the temporaries their marks list; how many folders.
int RemoveStalePrivateFolders(const std::string& parent);

// Removes this run's own private folder at path, whose mark is open (and
// locked) on markFd, with the temporaries the mark lists; markFd -1 for a
// folder that could not be marked. False when something stayed.
bool RemoveOwnPrivateFolder(const std::string& path, int markFd);

// Removes the kept items in folder whose last change is at least
// kKeptItemLifeSeconds before now, with their records; how many items.
int RemoveOldKeptItems(const std::string& folder, time_t now);
