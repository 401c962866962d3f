// State files in the Preferences folder that outlive a run: the cached
// settings the next run starts from, the 25 memory-dot files, the map of
// persistent memory dots and the two undo files.
//
// All but the map are settings files (SettingsFile.h); every one of them is
// written through a temporary file (SafeSave.h), so a write that fails
// answers its error and leaves the previous file as it was. A missing file
// is the normal first-run case: nothing is read and nothing changes. None
// of these routines shows an alert.
//
// Memory-dot map ("Kesmara memdot map 3"), 104 bytes, big-endian int32:
//   0  version, written 40, ignored on reading
//   4  25 persistent flags of dots 0..24 (Storage.memdotPersistent), 0 or 1
#pragma once

#include "core/Globals.h"
#include "core/Storage.h"
#include "platform/files/FileTypes.h"

// The cached settings' Finder type and creator.
constexpr OSType kCachedSettingsType = 0x29E4B75D;
constexpr OSType kCachedSettingsCreator = FourCC("pref");

constexpr int32 kMemoryDotMapVersion = 40;
constexpr int32 kMemoryDotMapBytes = 4 + 4 * kMemoryDotCount;

// Gives the cached settings file its type and creator, then saves the
// settings (with the live preview) into it; the first error, or noErr. A
// save that fails at either step leaves the previous settings (or, on a
// first save, no file).
OSErr Settings2Cache(Globals* globals);
// Loads the cached settings over the current ones (values and preview),
// when the file exists; the factory settings are not applied first.
void Cache2Settings(Globals* globals);

// The reference of memory dot n's file (n 0..24, else paramErr). For
// writing the file is made when missing; else fnfErr when it is missing.
OSErr GetMemoryDotsFileRef(FSRef* ref, int32 n, int16 forWriting);
// Saves the settings with the live preview (built by the caller) as memory
// dot n; the first error, or noErr.
OSErr SaveToMemoryDot(Globals* globals, int32 n);
// Loads memory dot n whole (values and preview): fnfErr, with nothing
// changed, when it was never stored; else the reader's answer.
OSErr LoadFromMemoryDot(Globals* globals, int32 n);

// Paints the blank preview into the live preview, then reads only the
// file's preview. When one was loaded, the caller's canvas (bound to its
// owner) becomes a size x size kPyrColor32bit copy of it and the answer is
// true; false when the file holds no preview or the canvas cannot be made.
// The live preview keeps the picture read (or the blank one).
bool LoadPresetPreviewIntoPyr(const FSRef* ref, PyramidDescriptor* canvas, Globals* globals, int32 size);
// Gives a settings file its preview as its Finder custom icon (FinderIcon.h);
// noErr, with nothing done, when it holds no preview.
OSErr ApplyOSXIconToPresetFile(const FSRef* ref, Globals* globals);

// Reads the persistent flags into Storage when the map exists; flags the
// map does not hold keep their values. Any non-zero flag reads as 1. The
// flags read are kept (Storage.memdotPersistentRead) to tell this run's
// changes at the end.
void ReadInvocationBracketingSettingsFile(Globals* globals);
// Writes the map of the persistent flags: under a lock on the Preferences
// folder (waited for at most 5 s, fBsyErr then), the map is read again and only
// the dots whose persistence this run changed (stored or cleared) take this
// run's flags, so that runs sharing the Preferences folder keep each
// other's dots. The first error, or noErr.
OSErr WriteInvocationBracketingSettingsFile(Globals* globals);

// Saves the settings (with the live preview) as undo slot s's file, or
// loads that file whole (fnfErr when it is missing); s is 0 or 1, else
// paramErr.
OSErr WriteUndoFile(Globals* globals, int32 slot);
OSErr ReadUndoFile(Globals* globals, int32 slot);
