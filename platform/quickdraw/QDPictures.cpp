#include "platform/quickdraw/QDPictures.h"

PicHandle OpenPicture(const Rect*) { return nullptr; }
void ClosePicture() {}
void DrawPicture(PicHandle, const Rect*) {}
Rect* QDGetPictureBounds(PicHandle, Rect* outFrame) { return outFrame; }
void KillPicture(PicHandle) {}
int LivePictureCount() { return 0; }
