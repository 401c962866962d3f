/*
 * Holds one writer pointer for the whole program; installing another replaces it, and writing
 * passes the call on.
 */
#include "files/ImageFileWriter.h"

namespace {
ImageFileWriter gWriter = nullptr;
}

void InstallImageFileWriter(ImageFileWriter writer) { gWriter = writer; }

int16 WriteImageFileThroughWriter(Globals* globals, const FSRef* target, uint8* cancelled, int32 kind) {
  if (cancelled) *cancelled = 0;
  if (!gWriter || !cancelled) return paramErr;
  return gWriter(globals, target, cancelled, kind);
}
