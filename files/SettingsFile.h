// The ".q1q" settings file: one complete set of the user's settings, used by
// presets, memory dots, undo snapshots and the cached settings.
//
// The file has no signature. It is a sequence of big-endian int32 words
// (71, 284 bytes, at version 40) followed by the preview block
// (PreviewBlock.h). Word 1 is the version; every later word belongs to
// one setting and has the first version whose files hold it, so an older
// file is a prefix of the current word order with the newer words left out.
// Colour channels travel as 0..65535, the light direction and planet axis as
// trunc(v x 100), the planet centre as trunc(f x 65536), check boxes as 0 or
// 1, everything else as the integer it is. The writer always writes version
// 40; the reader takes versions 1 to 40 (a version above 40 reads as 40,
// below 1 as 1) and brings the values of older versions up to date.
//
// A number that a slider pair shows is held to the pair's range as it is
// read, before an older version's conversion.
//
// Not in the file: the preset name, the show-dialog flag, zoom, pan, render
// mode, the clicked point and the per-run cloud words. Readers never apply
// the factory settings first: what a file does not hold keeps its value.
#pragma once

#include "core/Globals.h"
#include "files/PreviewBlock.h"
#include "platform/files/FileTypes.h"

constexpr int32 kSettingsFileVersion = 40;
constexpr int32 kSettingsFileWordCount = 71;
// The longest settings file: every word, then the largest preview block a
// reader keeps (a 16-byte header and a JPEG of kPreviewJPEGBufferBytes; an
// older file's 128 x 128 uncompressed picture, 12 + 49152 bytes, is
// shorter).
constexpr size_t kSettingsFileMostBytes = kSettingsFileWordCount * 4 + 16 + kPreviewJPEGBufferBytes;

// Whether a file's first word is a version this program's files carry.
// The reader takes any version, but a file with another first word is not
// taken for a preset: the preset-folder rebuild leaves it alone, and the
// host's --preset refuses it (the format has no other signature).
constexpr bool IsReadableSettingsVersion(int32 version) { return version >= 1 && version <= kSettingsFileVersion; }

// ParametersOut's modes.
constexpr int16 kParametersToDescriptor = 0;
constexpr int16 kParametersToFile = 1;

// ReadSettingsFileSwitchably's modes.
constexpr int16 kReadSettingsAndPreview = 0;
constexpr int16 kReadPreviewOnly = 1;

// ReadSettingsFileSwitchably's answer for a 0-byte file.
constexpr OSErr kSettingsFileEmpty = 2;

// Mode 1: writes the whole file (every word, then the preview block) to the
// open fork refNum and answers the first write error, or noErr. Mode 0: puts
// every setting into the descriptor writer (ScriptingDescriptor.h) and
// answers noErr. TParameters.scratch holds 0 afterwards.
OSErr ParametersOut(Globals* globals, int16 refNum, int16 mode, PIWriteDescriptor writer);

// Writes the settings as the file ref, which must exist and open for
// writing (else that open error is the answer). The new file is written
// under a temporary name in the same folder and takes the old one's place
// only when complete, keeping its Finder information and resource fork: a
// save that fails answers its first error and leaves the old file as it
// was.
OSErr WriteSettingsFile_ref(Globals* globals, const FSRef* ref);
OSErr WriteSettingsFile(Globals* globals, const FSRef* ref);

// Reads a settings file of any version. Mode 0 loads the settings and the
// preview, mode 1 only the preview (every setting stays as it was).
// previewLoaded (may be null) is cleared first and set when a preview was
// loaded. Answers the open's error, kSettingsFileEmpty for a 0-byte file,
// else the close status. A file that ends early, or whose reading fails,
// loads the words before that point; every later setting keeps its value.
OSErr ReadSettingsFileSwitchably(Globals* globals, const FSRef* ref, int16 mode, uint8* previewLoaded);
OSErr ReadSettingsFileSwitchably_ref(Globals* globals, const FSRef* ref, int16 mode, uint8* previewLoaded);

// Mode 0 of the reader.
OSErr ReadSettingsFile(Globals* globals, const FSRef* ref);
OSErr ReadSettingsFile_ref(Globals* globals, const FSRef* ref);
