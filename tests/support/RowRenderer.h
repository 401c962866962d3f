// Rendering a hand-made instance row by row into an 8-bit RGB image, for
// tests that set up Storage or the image slots directly.
#pragma once

#include <vector>

#include "tests/support/RenderInstance.h"

// Prepares and shades every row of the instance's working area; the
// result is width x height x 3 bytes.
std::vector<uint8> RenderRows(RenderInstance& instance);
