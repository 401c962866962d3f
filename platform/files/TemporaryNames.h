// The names of the program's temporary files and private folders, and the
// sweep that clears those a process left when it was killed.
//
// Every temporary the program makes carries the id of the process that
// makes it: a file ".Kesmara-<pid>-XXXXXX.tmp" beside the file it will
// become, the private temporary folder "Kesmara-<pid>-XXXXXX" (XXXXXX six
// letters or digits, as mkstemp picks them). A sweep removes only entries
// of exactly these forms, owned by this user, whose process no longer runs;
// a file's "._" sidecar goes with it, and nothing is followed through a
// symbolic link. Anything else in the folder, and the temporaries of
// processes that still run (this one included), are left alone. A sweep
// looks at no more than kMostEntriesSwept entries of a folder.
#pragma once

#include <string>

constexpr int kMostEntriesSwept = 100000;

// mkstemp patterns for this process: the file name (its 4-byte ".tmp"
// suffix after the XXXXXX) and the private folder's name.
std::string TemporaryFilePattern();
std::string PrivateFolderPattern();

// True when no process of that id runs.
bool ProcessIsGone(long pid);

// Removes the temporary files of gone processes from folder; how many.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Removes the private folders of gone processes, with what they hold, from
// parent; how many.
int RemoveStalePrivateFolders(const std::string& parent);
