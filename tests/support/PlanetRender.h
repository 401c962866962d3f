// Renders a planet in-process through the substitute host, with settings
// changed from the factory ones, for tests of the renderer's output.
#pragma once

#include <functional>
#include <string>

#include "core/TParameters.h"
#include "host/HostImage.h"
#include "host/HostSession.h"
#include "tests/support/BuiltBundle.h"

// The six document shapes renders are tested in.
struct DocumentShape {
  int depth;
  bool colour;
  const char* name;
};

inline constexpr DocumentShape kDocumentShapes[] = {{8, true, "rgb8"},   {16, true, "rgb16"},   {32, true, "rgb32"},
                                                    {8, false, "grey8"}, {16, false, "grey16"}, {32, false, "grey32"}};

struct PlanetRequest {
  int32_t width = 64;
  int32_t height = 48;
  int depth = 8;
  bool colour = true;
  bool alpha = false;
  std::function<void(TParameters&)> settings;  // applied to the factory settings
  HostOptions options;
};

// The rendered document; *result receives the run's result code.
HostImage RenderPlanet(const PlanetRequest& request, int16_t* result = nullptr);

// One sample at a depth of 8, 16 (native uint16) or 32 (float) bits.
double SampleValue(const uint8_t* address, int depth);

// FNV-1a 64 of the samples, for pinning renders that have been looked at.
uint64_t SampleHash(const HostImage& image);

// Writes the image as NAME.png (or .tif for floats) into $KESMARA_TEST_SAVE_DIR
// when that is set, so that renders can be looked at; otherwise nothing.
void SaveForViewing(const HostImage& image, const std::string& name);
