// Failure injection for the file layer's writes, for tests.
//
// Every call that puts bytes into a file asks here first: the positioned
// writes of the File Manager's forks and sidecars (PositionedIO.h) and the
// whole-file writes of atomic replacements (AtomicFile.h). The chosen call
// fails with EIO, as a failing disk would, before anything reaches the
// file. Calls are counted always, so a test can first learn how many
// writes an operation makes and then fail each in turn. Not thread-safe:
// the plug-in and its tests write from one thread.
#pragma once

// The nth write call from now fails (1 = the next one); 0 switches off.
void FileWritesFailAt(int nth);

// Write calls made since the program started.
long FileWriteCalls();

// Counts one write call; true when it is the one that must fail.
bool FileWriteMustFail();
