// The 5 x 5 windowed-sinc filter tables of the pyramid samplers.
//
// Each phase p (the sample point's position inside its pixel in 1/128ths)
// has five tap weights from the radius-2 Lanczos window, averaged over 20
// sub-positions across the phase and normalised to sum to one; tap t weighs
// the pixel at offset 2 - t from the centre. The tables live in the run's
// Storage and depend on nothing but these constants.
#pragma once

#include "core/Globals.h"
#include "core/Storage.h"

// Fills the three tables of globals' Storage.
void initGaussianPyrTable(Globals* globals);

// The same tables into a given Storage (also for tests).
void FillGaussianPyrTables(Storage* storage);
