// The host's descriptor text: whatever parses must format and parse again
// to the same items, and nothing else may crash or hang the parser.
#include <cstring>
#include <string>

#include "host/DescriptorText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool sameItem(const DescriptorItem& a, const DescriptorItem& b) {
  bool sameReal = std::memcmp(&a.real, &b.real, sizeof a.real) == 0 || (a.real != a.real && b.real != b.real);
  return a.key == b.key && a.type == b.type && a.integer == b.integer && sameReal && a.flag == b.flag &&
         a.enumType == b.enumType && a.enumValue == b.enumValue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size), error;
  DescriptorItems items, again;
  if (!ParseDescriptorText(text, &items, &error)) {
    FuzzCheck(!error.empty(), "a refusal without a message");
    return 0;
  }
  FuzzCheck(ParseDescriptorText(FormatDescriptorText(items), &again, &error), "formatted text does not parse");
  FuzzCheck(again.size() == items.size(), "formatted text gives another number of items");
  for (size_t i = 0; i < items.size(); ++i) FuzzCheck(sameItem(items[i], again[i]), "an item changed on the way");
  return 0;
}
