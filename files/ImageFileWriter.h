// The layered-document writer as the file code reaches it: the plug-in's
// run installs its writer here when it starts, so that the save dialog and
// the photo-library hand-off, which sit below the plug-in's run, can write
// a layered document without knowing how it is rendered.
#pragma once

#include "core/Globals.h"

// Writes the file of that kind over target (an existing file), clearing and
// then setting *cancelled as the export is cancelled; the writer's result.
using ImageFileWriter = int16 (*)(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind);

void InstallImageFileWriter(ImageFileWriter writer);

// The installed writer's result; paramErr, with nothing written, when none
// is installed.
int16 WriteImageFileThroughWriter(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind);
