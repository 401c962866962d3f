// Wiping secrets from memory before it is given back.
//
// A password typed by the user or kept for a download is overwritten with
// zeros, all of its buffer (the unused tail that earlier, longer contents
// may have left included), in a way the compiler may not drop as a dead
// store. Not a guard against copies made elsewhere: callers keep secrets
// in few places and wipe each one.
#pragma once

#include <string.h>

#include <cstddef>
#include <string>

inline void WipeBytes(void* bytes, size_t size) {
  if (bytes && size) explicit_bzero(bytes, size);
}

// Zeroes the whole buffer of text and leaves it empty.
inline void WipeString(std::string* text) {
  text->resize(text->capacity());
  WipeBytes(text->data(), text->size());
  text->clear();
}
