// Settings of TParameters named by their byte offset, so that the settings
// file and the scripting descriptor can each keep one table of what they
// carry instead of code per field.
//
// TParameters is standard-layout, so offsetof names any field, an element of
// the two vectors or one channel of a colour. Each table says which type
// sits at each offset; ParameterAt trusts it.
#pragma once

#include <cstddef>

#include "core/TParameters.h"

// The offset of a field of TParameters ("landColor.red", "planetAxis[1]").
#define PARAMETER_FIELD(name) offsetof(TParameters, name)

template <typename T>
T& ParameterAt(TParameters* parameters, size_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(parameters) + offset);
}

template <typename T>
const T& ParameterAt(const TParameters* parameters, size_t offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(parameters) + offset);
}
