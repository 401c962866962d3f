// Sizes of the working area and the run's work memory.
//
// Prepare measures the working area and asks the host for buffer space from
// these sizes; start takes the work memory (DoGrabbing) and runs the per-run
// set-up. The line buffer holds lineBufferColumns columns of 50 floats.
#pragma once

#include "core/Globals.h"

constexpr int32 kLineBufferColumnBytes = 200;  // 50 floats
constexpr int32 kExtraBufferSpace = 1112;

// zoomFactor = factor; the working area is the rect's size; rows 0..h-1.
void CalcTemporaryDimensions(Globals* globals, const Rect* rect, int32 factor);
// lineBufferColumns = max(2 * (max(w, h) + 4), 3 * w + 2184).
void CalcPermanentDimensions(Globals* globals);
// lineBufferBytes = 200 * columns; the host's bufferSpace = that + 1112.
void MakeBufferRequest(Globals* globals);

// The line buffer, Storage and their host buffers become null; the preview
// pyramid and the eight image slots are bound to this Globals without tiles.
void Nullify_buffers(Globals* globals);

constexpr int32 kTerrainImageSide = 512;
constexpr int32 kCraterImageSide = 384;
constexpr int16 kTerrainImageResource = 1001;
constexpr int16 kFirstCraterResource = 1002;

// Loads the terrain image and the four crater stamps from the bundle's
// resources into their image slots (allocating them); a missing resource
// loads as a black image. Gives the last load's result.
bool FillKesmaCraters(Globals* globals);

// Takes the run's work memory; true on success.
bool DoGrabbing(Globals* globals);
// The per-run set-up after the work memory was taken.
void OncePerInvocationTasksNeedingMemory(Globals* globals);
