// What the output layer replaces the shaded colour with.
//
// Masks and bump layers are grey values on the channel scale; the cities
// layer is the city light alone; the air-colour layer is black without an
// atmosphere; the cloud layers are black when clouds are off. Every other
// layer keeps the shaded colour.
#pragma once

#include "render/ShadingState.h"

void ApplyLayerOutput(const Globals* globals, const twirlies& vort, const RowConstants& constants, PixelShade* pixel);
