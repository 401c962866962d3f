// Scripting descriptors as text, one key a line: "KEY TYPE VALUE".
//
// KEY is a four-character code; TYPE one of integer, float, boolean, enum;
// an enum's VALUE is written TYPE:VALUE with two four-character codes (for
// instance "VQky enum VQty:VQ04"). Booleans read true/false or 1/0 and are
// written true/false; floats are written with enough digits to read back
// exactly. A '#' that begins a word starts a comment, to the end of the
// line; blank lines and lines of a comment alone are passed over. Items
// keep the order of the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/BoundedInput.h"
#include "platform/psapi/PIFilter.h"

struct DescriptorItem {
  DescriptorKeyID key = 0;
  DescType type = typeInteger;  // typeInteger, typeFloat, typeBoolean or typeEnumerated
  int32 integer = 0;
  double real = 0.0;
  bool flag = false;
  DescriptorEnumTypeID enumType = 0;
  DescriptorEnumID enumValue = 0;
};

using DescriptorItems = std::vector<DescriptorItem>;

// Parses descriptor text; on failure gives false and a message naming the line.
bool ParseDescriptorText(std::string_view text, DescriptorItems* items, std::string* error);
std::string FormatDescriptorText(const DescriptorItems& items);

// The most a descriptor text may hold: far more lines than the plug-in has
// keys, each far longer than "KEY float VALUE" with every digit of a double.
constexpr size_t kDescriptorTextMostLines = 4096;
constexpr size_t kDescriptorTextLongestLine = 256;
constexpr size_t kDescriptorTextMostBytes = kDescriptorTextMostLines * kDescriptorTextLongestLine;

// Reads the file (which may be a pipe) bounded by kDescriptorTextMostBytes;
// fault (may be null) tells a file refused by that bound or an interrupted
// read from one that could not be read or parsed.
bool ReadDescriptorFile(const std::string& path, DescriptorItems* items, std::string* error,
                        InputFault* fault = nullptr);
// Writes through a temporary file and a rename; the old file survives a failure.
bool WriteDescriptorFile(const std::string& path, const DescriptorItems& items, std::string* error);

// The TYPE word of a descriptor type ("integer", "float", ...).
const char* DescriptorTypeName(DescType type);

// Four-character codes to and from text.
std::string FourCCText(uint32 code);
bool ParseFourCC(std::string_view text, uint32* code);
