// Finder custom icons: a picture drawn as an icon (IconPicture.h) and kept
// as an icon family in the file's resource fork, with the Finder flag that
// tells the Finder to show it.
//
// Icon family resource ('icns' -16455, named "custom icon"), 81944 bytes,
// every number big-endian:
//       0  'icns', then the total length 81944
//       8  'it32', then its element length 65544 (8 + 128 x 128 x 4)
//      16  128 rows from the top, 128 pixels each: FF, red, green, blue
//   65552  't8mk', then its element length 16392 (8 + 128 x 128)
//   65560  the mask: the canvas's alpha, one byte a pixel, rows from the top
// The file is worked on in place: only its resource fork (in its sidecar)
// and its Finder information change, so a failure at any point leaves the
// file where and as it was.
#pragma once

#include "platform/files/FileTypes.h"
#include "pyramids/PyramidDescriptor.h"

constexpr ResType kCustomIconType = FourCC("icns");
constexpr int16 kCustomIconID = -16455;
constexpr char kCustomIconName[] = "custom icon";
constexpr int32 kIconFamilyBytes = 81944;

// Gives the file a custom icon made from level 0 of the picture (a colour
// pyramid bound to an owner with filter tables), then sets the file's
// modification date to now. The first error: the icon's, else the date's.
OSErr MaybeAddOSXIcon(PyramidDescriptor* picture, const FSRef* file);

// Builds the icon and stores it: any old 'icns' -16455 is replaced, and the
// custom-icon flag is set in the Finder information as read from the file,
// only when the resource fork was written and closed without error and that
// information could be read. memFullErr when the canvas or the icon memory
// cannot be had, else the first Resource Manager or File Manager error.
OSErr MaybeAddOSXIconCore(PyramidDescriptor* picture, const FSRef* file);

// The icon family of a 128 x 128 canvas into kIconFamilyBytes bytes.
void WriteIconFamily(const PyramidDescriptor* canvas, uint8* bytes);
