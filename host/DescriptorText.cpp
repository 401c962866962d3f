/*
 * Converts scripting descriptors between text and a list of items, and reads and writes that text
 * as files. Reading goes line by line: the comment is cut off, the line is split into three words,
 * and the type word decides how the value word is parsed. Writing runs the other way through the
 * same table of type names, so a type added there also needs a case in parseValue and formatValue.
 */
#include "host/DescriptorText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/AtomicFile.h"
#include "host/BoundedInput.h"

namespace {

struct TypeName {
  DescType type;
  const char* name;
};

constexpr TypeName kTypeNames[] = {
    {typeInteger, "integer"},
    {typeFloat, "float"},
    {typeBoolean, "boolean"},
    {typeEnumerated, "enum"},
};

bool typeFromName(std::string_view name, DescType* type) {
  for (const TypeName& t : kTypeNames) {
    if (name == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

bool parseInteger(std::string_view text, int32* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parseReal(std::string_view text, double* value) {
  // strtod needs a terminated string, which a string_view does not promise. errno is cleared first
  // because strtod sets it on a range error but does not reset it; 1e999 is refused that way.
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && errno == 0 && end == copy.c_str() + copy.size();
}

bool parseFlag(std::string_view text, bool* value) {
  if (text == "true" || text == "1") return (*value = true), true;
  if (text == "false" || text == "0") return (*value = false), true;
  return false;
}

bool parseEnum(std::string_view text, DescriptorItem* item) {
  size_t colon = text.find(':');
  return colon != std::string_view::npos && ParseFourCC(text.substr(0, colon), &item->enumType) &&
         ParseFourCC(text.substr(colon + 1), &item->enumValue);
}

bool parseValue(std::string_view text, DescriptorItem* item) {
  switch (item->type) {
    case typeInteger: return parseInteger(text, &item->integer);
    case typeFloat: return parseReal(text, &item->real);
    case typeBoolean: return parseFlag(text, &item->flag);
    // parseLine sets the type from kTypeNames before it calls this, so only an enum gets here.
    default: return parseEnum(text, item);
  }
}

// Splits "KEY TYPE VALUE" (the key may not hold spaces).
bool parseLine(const std::string& line, DescriptorItem* item, std::string* why) {
  std::istringstream fields(line);
  std::string key, type, value, extra;
  // The fourth read must fail: a further word on the line makes the whole line bad.
  if (!(fields >> key >> type >> value) || (fields >> extra)) {
    *why = "expected KEY TYPE VALUE";
    return false;
  }
  if (!ParseFourCC(key, &item->key)) return (*why = "key '" + key + "' is not four characters"), false;
  if (!typeFromName(type, &item->type))
    return (*why = "type '" + type + "' is not integer, float, boolean or enum"), false;
  if (!parseValue(value, item)) return (*why = "value '" + value + "' does not fit type " + type), false;
  return true;
}

std::string formatValue(const DescriptorItem& item) {
  char text[64];
  switch (item.type) {
    case typeInteger: std::snprintf(text, sizeof text, "%d", int(item.integer)); break;
    // Seventeen significant digits bring back the same double; 0.1 is written as
    // 0.10000000000000001.
    case typeFloat: std::snprintf(text, sizeof text, "%.17g", item.real); break;
    case typeBoolean: return item.flag ? "true" : "false";
    default: return FourCCText(item.enumType) + ":" + FourCCText(item.enumValue);
  }
  return text;
}

// The line without its comment: a '#' that begins a word starts one, which
// runs to the end of the line.
std::string_view withoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

}  // namespace

std::string FourCCText(uint32 code) {
  std::string text(4, ' ');
  // The first character is the highest byte: shifts of 24, 16, 8 and 0 give the text in reading
  // order.
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char((code >> (24 - 8 * i)) & 0xFF);
  return text;
}

bool ParseFourCC(std::string_view text, uint32* code) {
  if (text.size() != 4) return false;
  *code = 0;
  // The cast to uint8 keeps a character above 127 from being sign-extended over the bytes already
  // gathered.
  for (char c : text) *code = (*code << 8) | uint8(c);
  return true;
}

bool ParseDescriptorText(std::string_view text, DescriptorItems* items, std::string* error) {
  items->clear();
  std::istringstream lines{std::string(text)};
  std::string line;
  // Skipped lines are counted too, so the number in a message is the line's place in the text.
  // After a failure items holds the lines before the bad one. Text without any item succeeds with
  // an empty list.
  for (int number = 1; std::getline(lines, line); ++number) {
    std::string content(withoutComment(line));
    if (content.find_first_not_of(" \t\r") == std::string::npos) continue;
    DescriptorItem item;
    std::string why;
    if (!parseLine(content, &item, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    items->push_back(item);
  }
  return true;
}

std::string FormatDescriptorText(const DescriptorItems& items) {
  std::string text;
  for (const DescriptorItem& item : items)
    text += FourCCText(item.key) + " " + DescriptorTypeName(item.type) + " " + formatValue(item) + "\n";
  return text;
}

bool ReadDescriptorFile(const std::string& path, DescriptorItems* items, std::string* error, InputFault* fault) {
  InputFault unused;
  // A null fault is pointed at a local, so the code below can store through it without a test.
  if (!fault) fault = &unused;
  std::string text;
  *fault = ReadBoundedInput(path, "descriptor text", FixedInputBound(kDescriptorTextMostBytes), &text, error);
  if (*fault != InputFault::kNone) return false;
  // Text that was read but does not parse also counts as kUnreadable, and its message gains the
  // path, which ParseDescriptorText does not know.
  if (ParseDescriptorText(text, items, error)) return true;
  *fault = InputFault::kUnreadable;
  *error = path + ": " + *error;
  return false;
}

bool WriteDescriptorFile(const std::string& path, const DescriptorItems& items, std::string* error) {
  return WriteFileAtomically(path, FormatDescriptorText(items), error);
}

const char* DescriptorTypeName(DescType type) {
  for (const TypeName& t : kTypeNames)
    if (t.type == type) return t.name;
  return "unknown";
}
