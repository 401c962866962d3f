// Where a pixel lies on the planet and how the sun falls on it.
//
// The sphere is seen from the front (x grows to the left of the image, y
// upward, z toward the viewer) and its frame is the view frame; flat maps
// cover the whole globe, north up, their centre showing the side the
// sphere view shows, turned with the planet axis. The light gives a day
// factor with a soft terminator, the lighting contrast, night factors that
// let red outlast green and green outlast blue at dusk, a point just beside
// the surface point for the relief, and the number of fractal octaves the
// pixel size allows.
#pragma once

#include "render/ShadingState.h"

// The light of the current row, from the settings and Storage.
void ComputeRowLight(Globals* globals, RowLight* light);

// The sphere's point under pixel (x, row); false when the pixel lies
// outside the disk (the record's centre offsets and distance are set).
bool SpherePoint(const twirlies& v, int32 x, int32 row, PixelShade* pixel);

// Whether SpherePoint finds pixel (x, row) on the disk, computing nothing
// else. Along a row (and along a column) the disk's pixels are those whose
// offset from the centre is at most some bound: the test only grows with
// the offset's size.
bool OnSphereDisk(const twirlies& v, int32 x, int32 row);

// The flat map's point under pixel (x, row), and in the local-light maps the
// pixel's own light.
void FlatMapPoint(Globals* globals, const twirlies& v, int32 x, int32 row, const RowLight& rowLight, PixelShade* pixel);

// The point of pixel (x, row) on the sphere or the map; false off the sphere's disk.
bool PlanetPoint(Globals* globals, const twirlies& v, int32 x, int32 row, const RowLight& rowLight, PixelShade* pixel);

// Latitude, logZ, limb coverage, day and night factors, offset point,
// Lambert term and octaves of a pixel whose point is set.
void LightThePixel(Globals* globals, const twirlies& v, const RowLight& rowLight, PixelShade* pixel);
