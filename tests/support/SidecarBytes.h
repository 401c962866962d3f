// AppleDouble sidecars made byte by byte for tests, with any entry table:
// sound ones, and ones whose table lies.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files/AppleDouble.h"

// A sidecar with the given entry table over a body of bodyBytes bytes (0x5A
// each) that begins right after the table.
std::string SidecarBytes(const std::vector<AppleDoubleEntry>& entries, size_t bodyBytes);

// Where the body begins: the end of a table of count entries.
uint32 SidecarTableEnd(size_t count);
