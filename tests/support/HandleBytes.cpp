/*
 * Copies a byte string into a new handle and back, taking the length from the handle itself.
 */
#include "tests/support/HandleBytes.h"

#include <cstring>

Handle HandleOfBytes(const std::string& bytes) {
  Handle handle = NewHandle(int32(bytes.size()));
  if (handle) std::memcpy(*handle, bytes.data(), bytes.size());
  return handle;
}

std::string BytesOfHandle(Handle handle) { return handle ? std::string(*handle, size_t(GetHandleSize(handle))) : ""; }
