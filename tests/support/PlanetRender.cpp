/*
 * Runs the plug-in over a blank document in two steps, the parameters call and then the filter
 * run, and hands back the document. Helpers read, hash and save its samples.
 */
#include "tests/support/PlanetRender.h"

#include <cstdlib>
#include <cstring>

#include "host/ImageFiles.h"
#include "plugin/PluginMain.h"

HostImage RenderPlanet(const PlanetRequest& request, int16_t* result) {
  UseBuiltBundle();
  HostImage document = BlankImage(request.width, request.height, request.depth, request.colour, request.alpha);
  HostSession session(&PluginMain, document, request.options);
  int16_t code = session.call(filterSelectorParameters);
  // The settings can only be changed here: the parameters call must have succeeded first, and the
  // run that uses them comes next. If that call fails, the run is skipped and its code is the
  // result.
  if (code == 0 && request.settings) request.settings(*reinterpret_cast<TParameters*>(*session.record().parameters));
  if (code == 0) code = session.runFilter(false);
  if (result) *result = code;
  return document;
}

double SampleValue(const uint8_t* address, int depth) {
  if (depth == 8) return *address;
  if (depth == 16) {
    uint16_t value;
    // Copying the bytes avoids a misaligned read.
    std::memcpy(&value, address, sizeof value);
    return value;
  }
  float value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

uint64_t SampleHash(const HostImage& image) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t byte : image.samples) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

void SaveForViewing(const HostImage& image, const std::string& name) {
  const char* folder = std::getenv("KESMARA_TEST_SAVE_DIR");
  if (!folder || !*folder) return;
  std::string error;
  SaveImageFile(std::string(folder) + "/" + name + (image.depth == 32 ? ".tif" : ".png"), image, &error);
}
