// A renderer instance made by hand for unit tests: the factory settings, a
// zeroed Storage, a host record describing a document and a line buffer,
// without a host run around them. One instance at a time (see
// HandMadeInstance).
#pragma once

#include <memory>

#include "core/Storage.h"
#include "tests/support/HandMadeInstance.h"

struct RenderInstance : HandMadeInstance {
  // A width x height document of the given image mode and depth.
  RenderInstance(int32 width = 64, int32 height = 48, int16 imageMode = plugInModeRGBColor, int32 depth = 8);
  ~RenderInstance();

  TParameters& settings() { return parameters; }

  std::unique_ptr<Storage> storage = std::make_unique<Storage>();
};
