/*
 * Records painted rectangles into a picture and replays them scaled. While a picture is open, the
 * port code's paint recorder appends to it through one shared handle, so a second cannot be opened
 * until it is closed. Playback sets the port's foreground colour and leaves it at the last
 * rectangle's.
 */
#include "platform/quickdraw/QDPictures.h"

#include <new>
#include <vector>

struct OpaquePicture {
  Rect frame;
  std::vector<PaintedRect> painted;
};

namespace {

PicHandle recording = nullptr;
int livePictures = 0;

void record(const PaintedRect& painted) { (*recording)->painted.push_back(painted); }

}  // namespace

PicHandle OpenPicture(const Rect* frame) {
  if (recording || !frame) return nullptr;
  auto* picture = new (std::nothrow) OpaquePicture{*frame, {}};
  auto* handle = picture ? new (std::nothrow) OpaquePicture*(picture) : nullptr;
  // Either allocation may have failed; deleting a null picture does nothing.
  if (!handle) {
    delete picture;
    return nullptr;
  }
  ++livePictures;
  recording = handle;
  SetPaintRecorder(&record);
  return handle;
}

void ClosePicture() {
  SetPaintRecorder(nullptr);
  recording = nullptr;
}

void DrawPicture(PicHandle picture, const Rect* dst) {
  if (!picture || !*picture || !dst) return;
  const OpaquePicture& p = **picture;
  int32 fw = p.frame.right - p.frame.left, fh = p.frame.bottom - p.frame.top;
  if (fw <= 0 || fh <= 0) return;
  int32 dw = dst->right - dst->left, dh = dst->bottom - dst->top;
  // Edges are mapped one by one, so rectangles that touch still touch after scaling. With a frame
  // from 0 to 100 and dst from 10 to 60, x = 25 gives 10 + 25 * 50 / 100 = 22.
  auto across = [&](int32 x) { return int16(dst->left + (x - p.frame.left) * dw / fw); };
  auto down = [&](int32 y) { return int16(dst->top + (y - p.frame.top) * dh / fh); };
  for (const PaintedRect& painted : p.painted) {
    RGBForeColor(&painted.color);
    Rect r{down(painted.rect.top), across(painted.rect.left), down(painted.rect.bottom), across(painted.rect.right)};
    PaintRect(&r);
  }
}

Rect* QDGetPictureBounds(PicHandle picture, Rect* outFrame) {
  if (picture && *picture && outFrame) *outFrame = (*picture)->frame;
  return outFrame;
}

void KillPicture(PicHandle picture) {
  if (!picture) return;
  // Otherwise the next PaintRect would append to a deleted picture.
  if (picture == recording) ClosePicture();
  --livePictures;
  delete *picture;
  delete picture;
}

int LivePictureCount() { return livePictures; }
