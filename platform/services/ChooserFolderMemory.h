// The folder the file choosers last looked at, kept across runs, so that a
// chooser starts where the last one ended, in this run or an earlier one.
//
// The folder is kept in a small file of the Preferences folder ("Kesmara
// chooser folder": the absolute path's bytes and nothing else), written
// whole through a temporary file, never through a link. A file that is
// missing, not a plain file, longer than a path can be, or holds anything
// but an absolute path without NUL or line breaks gives no folder, and so
// does a folder that is gone. Where the file cannot be written the folder
// is kept for the rest of this run, and the failure is said on the error
// output.
#pragma once

#include <string>

// The folder to start in: the one kept in the Preferences folder, else the
// one this run could not keep there; empty when there is none.
std::string LastChooserFolder();

// Keeps the folder (absolute) as the one the next chooser starts in.
void RememberChooserFolder(const std::string& folder);
