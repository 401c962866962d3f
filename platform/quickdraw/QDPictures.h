// QuickDraw pictures: recording drawing and playing it back.
//
// Between OpenPicture and ClosePicture every rectangle painted into the
// current port is recorded (colour and rectangle) as well as drawn. The
// picture keeps its frame; DrawPicture plays it back into the current port
// scaled from the frame onto a destination rectangle. Only the painting the
// program's pictures hold (filled rectangles in a colour) is recorded.
#pragma once

#include "platform/quickdraw/QDPorts.h"
#include "platform/toolbox/ToolboxTypes.h"

// Starts recording into a new picture with the frame; null when a picture
// is already being recorded.
PicHandle OpenPicture(const Rect* frame);
// Ends the recording of the picture OpenPicture gave.
void ClosePicture();
// Plays the picture back into the current port, its frame mapped onto dst.
void DrawPicture(PicHandle picture, const Rect* dst);
// The picture's frame.
Rect* QDGetPictureBounds(PicHandle picture, Rect* outFrame);
void KillPicture(PicHandle picture);
int LivePictureCount();
