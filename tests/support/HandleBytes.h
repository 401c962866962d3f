// Memory Manager handles made from a byte string and read back as one, for
// tests that hand data to the Resource Manager and look at what it gives.
#pragma once

#include <string>

#include "platform/memory/MacMemory.h"

// A new handle holding the bytes; null when the memory cannot be had.
Handle HandleOfBytes(const std::string& bytes);
// The bytes a handle holds; empty for a null handle.
std::string BytesOfHandle(Handle handle);
