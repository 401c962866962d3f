// The headless dialog-script parser: any text is read or refused with a
// message naming its line; no number in it may turn into an undefined
// conversion.
#include <string>

#include "platform/toolbox/HeadlessBackend.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size), error;
  if (!MakeHeadlessBackend(script, &error))
    FuzzCheck(error.rfind("dialog script line ", 0) == 0, "a refusal that does not name its line");
  return 0;
}
