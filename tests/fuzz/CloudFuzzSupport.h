// What the real-cloud fuzz targets share: one instance for the whole run
// whose Preferences folder is a fuzz scratch folder, with a bound cloud map.
#pragma once

#include <cstdlib>

#include "core/Storage.h"
#include "pyramids/PyramidAllocation.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/JpegTestSupport.h"

struct CloudFuzzInstance {
  CloudFuzzInstance() {
    setenv("KESMARA_PREFS_DIR", files.pathOf("").c_str(), 1);
    InitPyramidProcs(CloudPyramid(instance.g()), instance.g());
  }
  Globals* g() { return instance.g(); }
  Storage& s() { return *instance.storage; }
  // The cloud map's level 0 agrees with the size the store records.
  void checkLoadedMap() {
    const PyramidDescriptor* clouds = CloudPyramid(g());
    if (!s().realCloudsLoaded) return;
    FuzzCheck(clouds->tileTable != nullptr, "clouds marked loaded without a map");
    FuzzCheck(clouds->levelWidth[0] == s().cloudWidth && clouds->levelHeight[0] == s().cloudHeight,
              "the recorded picture size differs from the map's");
  }

  FuzzFiles files;
  PreviewInstance instance;
};
