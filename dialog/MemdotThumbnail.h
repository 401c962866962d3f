// The memory well's thumbnail.
//
// The well (item 119) shows the picture kept in its 'BUTT' property: the
// 88 x 88 thumbnail (Storage.memdotThumbnail, made from the canvas
// Storage.memdotPyramid) of the dot named by Storage.shownMemdot, read from
// the preview of that dot's file. The thumbnail belongs to Storage: it is
// released when the well is cleared, when a new one replaces it and when the
// dialog closes. The memory dots' hover timer (MemoryDots.h) shows the
// thumbnail of the dot under the mouse.
#pragma once

#include "core/Globals.h"

constexpr int16 kMemdotThumbnailSide = 88;

// Loads dot slot's preview into the well (0..24, else nothing); shown and
// hovered become the slot even when there is no preview to load.
void ShowThumbnailForMemdot(Globals* globals, WindowRef window, int32 slot);
// Reads dot slot's preview into the canvas, makes the thumbnail of it and
// puts it in the well; false, with the well unchanged, when the file is
// missing, holds no preview or no picture can be made.
bool LoadMemoryDotGraphicsIntoMemdotThumbnail(Globals* globals, int32 slot, WindowRef window);

// The mouse rests on a dot: a full or current one not yet hovered shows its
// thumbnail; an empty one clears the well.
void ReactToHoverOverMemoryDot(Globals* globals, WindowRef window, bool full, int32 slot);
// Clears the well, releases the thumbnail; nothing is hovered or shown.
void ReactToHoverOverEmptyMemoryDot(Globals* globals, WindowRef window);

// Puts the picture in (or clears) the item's 'BUTT' property as picture
// content and, when redraw is set, marks the view for redisplay; nothing
// when the window lacks the item. The picture stays the caller's.
void AttachPICTHandleToBevelButton(PicHandle picture, int16 item, WindowRef window, bool redraw);
void DetachPICTHandleFromBevelButton(int16 item, WindowRef window, bool redraw);
// Clears the well and releases the thumbnail.
void DetachAndDumpPICT_Memdot_Thumbnail(WindowRef window, Globals* globals);
