// The preview blocks of settings files, as far as they can be handled before
// pictures are compressed and decoded: a written file ends with the word 0
// ("no preview"), and the pictures of files read are passed over.
//
// A version-40 file ends with a block: kind (0 none, 1 JPEG, more: a block
// to skip), width, height, byte count n, then n bytes. Files of versions 22
// to 39 hold at word 66 a flag (0 none), then width w, height h and w x h
// red, green, blue bytes. Both readers set Globals.previewWidth and
// previewHeight to the stored size clamped to 0..128 (0 when the block holds
// no picture) and consume exactly the block's bytes, so that the words after
// it read in their places. The live preview is never changed and no picture
// counts as loaded. Every routine answers the status of its last read or
// write.
#pragma once

#include "core/Globals.h"

constexpr int32 kPreviewSideLimit = 128;

// Writes the block of a file that carries no preview: the word 0.
OSErr WriteSettingsPreview(int16 refNum);

// Passes over the preview block at the end of a version-40 file.
OSErr ReadSettingsPreview(Globals* globals, int16 refNum);

// Passes over the legacy picture at word 66 of a file of version 22 to 39.
OSErr ReadLegacySettingsPreview(Globals* globals, int16 refNum);
