// A renderer instance ready for the layered export, as the dialog holds
// one: an RGB document of 8, 16 or 32 bits, its image pyramids allocated,
// and a small fixed ICC profile handed by the host.
#pragma once

#include <vector>

#include "tests/support/RenderInstance.h"

struct ExportInstance : RenderInstance {
  ExportInstance(int32 width, int32 height, int depth);

  std::vector<uint8> profile;
  char* profileBytes = nullptr;  // the host's handle to the profile points here
};

// A minimal valid ICC v2 display profile whose description is "Kesmara test profile".
std::vector<uint8> TestIccProfile();
