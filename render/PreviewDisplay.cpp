#include "render/PreviewDisplay.h"

void MultiDepthDisplayPixels(Globals*, const PSPixelMap*, const VRect*, int32, int32) {}

OSErr HostDisplayPixels(DisplayPixelsProc displayPixels, const PSPixelMap* map, const VRect* rect, int32 dstRow,
                        int32 dstCol, void* platformContext) {
  return displayPixels ? displayPixels(map, rect, dstRow, dstCol, platformContext) : noErr;
}

void MaybeUpdateProgressivePreview(Globals*, int32) {}
void Xarvox(Globals*, int32, int16) {}
void Xarvox_core(Globals*, int32, Rect) {}
void DuplicateSource(Globals*) {}
void DuplicateSource1Line(Globals*) {}
