// The layered export as the dialog asks for it: the file kind, the host's
// request state saved around the export, and the eleven layers rendered
// off-screen into the export pyramid (OffscreenRender.h) while the document
// is written (files/PsdWriter.h).
//
// The caller owns the cancelled flag and tests it after the call; a
// cancelled export answers userCanceledErr and leaves the old file. A
// document too large for the format is refused with an alert before
// anything is rendered.
#pragma once

#include "core/Globals.h"
#include "platform/files/FileTypes.h"
#include "pyramids/PyramidDescriptor.h"

// Renders layer table entry index (0..10) into the export pyramid.
void GenerateOneLayer(Globals* globals, PyramidDescriptor* exportPyramid, int32 index, uint8* cancelled);

// Saves the request state, writes the layered document over target (an
// existing file) and restores the state; the writer's result.
int16 ReallyWritePSDFile(Globals* globals, const FSRef* target, uint8* cancelled);

// Clears *cancelled and writes the file of that kind; kind 2 (the layered
// document) is the only one written, any other kind writes nothing and is
// answered as the result.
int16 WriteImageFile(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind);
int16 WriteImageFile_Mac(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind);
