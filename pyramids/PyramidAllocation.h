// Binding, allocating, measuring and freeing pyramids.
//
// A pyramid is bound to its owner (InitPyramidProcs) before its first
// allocation; allocation frees any old tiles, works out every level's size
// and tiles, and takes the tile table and every tile through the host's
// buffer suite, all or nothing. Level sizes halve rounding up, and a halved
// size above 2 that is odd gets 1 added; the chain ends at the first level
// after level 0 that is 1 x 1. Widths and heights are 1..32767.
#pragma once

#include "pyramids/PyramidDescriptor.h"

// Binds to the owner's host buffer suite; forgets tiles without freeing them.
void InitPyramidProcs(PyramidDescriptor* pyramid, Globals* globals);
void InitPyramidProcs_from_another_pyr(PyramidDescriptor* pyramid, const PyramidDescriptor* other);

// (Re)allocates a bound pyramid; false, with no tiles held, when the memory
// cannot be had. A null pyramid, a size outside 1..32767 or an unknown kind
// gives false and changes nothing. apron must be false.
bool TryToAllocatePyramid_2006(PyramidDescriptor* pyramid, int32 width, int32 height, int32 pyrkind,
                               uint8 edgeMode, bool apron);
bool TryToAllocatePyramid_new(PyramidDescriptor* pyramid, int32 width, int32 height, int32 pyrkind, uint8 edgeMode);
bool TryToAllocateCanvas_new(PyramidDescriptor* pyramid, int32 width, int32 height, int32 pyrkind, uint8 edgeMode);
// Old type codes: 1 kPyrGray8bit, 2 kPyrGray16bitUnit, anything else kPyrColor32bit.
bool TryToAllocatePyramid_old(PyramidDescriptor* pyramid, int32 width, int32 height, int32 oldType, uint8 edgeMode);
bool TryToAllocateCanvas_old(PyramidDescriptor* pyramid, int32 width, int32 height, int32 oldType, uint8 edgeMode);

// The eight one-channel image slots of Globals, in slot order; stops at the
// first failure (earlier slots stay allocated until the run's clean-up).
// Slots below firstSlot are left as they are.
bool AllocateColorPyramids(int32 width, int32 height, Globals* globals, int32 firstSlot = 0);

// Frees every tile and the table; the binding stays. Null-safe.
void DisposePyramidData(PyramidDescriptor* pyramid);

// (0, 0, levelHeight, levelWidth); all zero for a null pyramid or a level past the last.
void GetBoundingRectOfPyrLevel(const PyramidDescriptor* pyramid, int32 level, Rect* rect);
bool PyramidsAreSimilarSizeAtLevel0(const PyramidDescriptor* a, const PyramidDescriptor* b);
bool PyramidsAreSimilar(const PyramidDescriptor* a, const PyramidDescriptor* b);
// Pixels of one tile; 0 past the end of the table.
int32 PixelsInTile(const PyramidDescriptor* pyramid, int32 index);

// True for the sample-kind codes that exist.
bool PyrKindIsValid(int32 pyrkind);
