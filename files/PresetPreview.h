// The preset preview: the live 128 x 128 picture of the planet that every
// preset carries (Globals.previewPyramid, kPyrColor32bit, alpha 255).
//
// It is made from the largest centred square of the host's output buffer,
// which after a dialog preview holds the last rendered proxy, scaled to
// 128 x 128; before a preset's picture is read, or when there is none, it is
// painted blank (a vertical grey ramp from white in row 0 to 128 in row
// 127). The preview counts as present while its tile table exists; every
// operation here does nothing without it. Whatever changes its level 0 also
// rebuilds its smaller levels.
#pragma once

#include "core/Globals.h"

constexpr int32 kPreviewSide = 128;

bool PreviewIsPresent(const Globals* globals);

// Paints the blank ramp: pixel (x, y) is (255 - y, 255 - y, 255 - y, 255).
void Build_blank_preview(Globals* globals);

// Makes the preview from the host's output buffer over outRect. Nothing
// without a preview or an advance-state callback; the preview stays blank
// when the temporary square cannot be had.
void Build_preview(Globals* globals);

// Copies the part rect (relative to the output buffer's top-left corner) of
// the host's output buffer into level 0 of a kPyrColor32bit pyramid, rect's
// corner at (0, 0), converting 8-bit, 16-bit (0..32768) and 32-bit float
// samples to bytes; one or two planes give grey. Nothing for an empty rect.
void CopyPartOfOutrectIntoPyr(const Globals* globals, const Rect* rect, PyramidDescriptor* pyramid);

// Copies or scales a pyramid into the preview, or the preview into a pyramid.
void CopyPyramidIntoPreview(Globals* globals, const PyramidDescriptor* pyramid);
void CopyPreviewIntoPyramid(const Globals* globals, PyramidDescriptor* pyramid);
