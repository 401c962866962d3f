// Shading the planet one row at a time.
//
// DoSolarRect shades row Globals.shadingRow and stores its pixels by render
// mode: on row 0 it first fills the render's record (DoRowZeroSetup) and
// starts the shading (ShadingPipeline), which may shade the rows below on
// other cores ahead of the host. Rows come in order from 0 within one
// render, after PrerollManipulation.
//
// A row is shaded in two passes: ShadeRow does everything that depends on
// the pixel and the line-buffer cells alone; DeliverShadedRow then, in scan
// order on the host's thread, draws the flicker of the city lights that
// burn, finishes those pixels and stores the row. CarryRowIntoCells runs
// only the part of a row that leaves values in the cells for the row below.
#pragma once

#include <vector>

#include "render/PixelOutput.h"
#include "render/ShadingState.h"

// A pixel ready for the pixel output: red, green, blue (over the channel
// maximum) and alpha 1, with its extras.
struct FinishedPixel {
  float value[4];
  PixelOutputExtras extras;
};

// One shaded row waiting for its hand-over.
struct ShadedRow {
  RowConstants constants;
  std::vector<FinishedPixel> pixels;         // one per pixel of the row
  std::vector<int32> flickerColumns;         // pixels waiting for their flicker, left to right
  std::vector<PixelShade> flickerPixels;     // their shading so far
};

void DoSolarRect(Globals* globals);
void DoRowZeroSetup(Globals* globals, twirlies* v);

// The row's constants (light, colours, atmosphere, the city counter).
void SetUpRow(Globals* globals, const twirlies& v, int32 row, RowConstants* constants);

// Shades row into out (sized here); the band's cells must hold what the
// rows above left, and receive this row's. In the hypsometric map the
// contour accumulators of the row below start empty.
void ShadeRow(ShadingBand* band, int32 row, ShadedRow* out);

// What row leaves in the band's cells (heights, ice fields, contour lines),
// without shading its pixels; both contour slots start empty.
void CarryRowIntoCells(ShadingBand* band, int32 row);

// Draws the flicker of the row's waiting city lights in scan order,
// finishes those pixels and stores every pixel of the row.
void DeliverShadedRow(Globals* globals, const twirlies& v, int32 row, ShadedRow* shaded);

// Whether pixel (x, row) lies on the planet: every map pixel, sphere pixels on the disk.
bool PixelOnPlanet(const twirlies& v, int32 x, int32 row);

// Height and sea-ice field that pixel (x, row) of the planet leaves in the cells.
void NeighbourValuesOf(ShadingBand* band, const RowConstants& constants, int32 x, int32 row, float* height,
                       float* iceField);
