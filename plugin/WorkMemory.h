// The working area's sizes and the run's work memory.
//
// Prepare measures the working area and asks the host for buffer space;
// start takes the work memory (DoGrabbing: the line buffer, the preset
// preview and Storage), runs the per-run set-up and loads the stamp
// images; the shutdown releases everything (dump_Storage). Every block
// comes from RobustNewPtr, so it is the host's when the host offers a
// buffer suite. The line buffer holds lineBufferColumns columns of 50
// floats; the renderer keeps output column x in column x + 1.
#pragma once

#include "core/Globals.h"

constexpr int32 kExtraBufferSpace = 1112;
constexpr int32 kPreviewPyramidSide = 128;

// lineBufferColumns = max(2 * (max(w, h) + 4), 3 * w + 2184).
void CalcPermanentDimensions(Globals* globals);
// lineBufferBytes = 200 * columns; the host's bufferSpace = that + 1112.
void MakeBufferRequest(Globals* globals);

// The line buffer, Storage and their host buffers become null; the preview
// pyramid and the eight image slots are bound to this Globals without tiles.
void Nullify_buffers(Globals* globals);

// Takes the run's work memory; false (everything released, the request
// rectangles zeroed) when the line buffer or Storage cannot be had.
bool DoGrabbing(Globals* globals);
// Records a failed start: the request rectangles become zero.
void die(Globals* globals);
// Releases the run's work memory; null-safe, so it also cleans up after a
// partial DoGrabbing.
void dump_Storage(Globals* globals);

// The per-run set-up after the work memory was taken.
void OncePerInvocationTasksNeedingMemory(Globals* globals);
