/*
 * Records the current origin and latches any step to plain http from another scheme.
 */
#include "platform/urlaccess/CredentialScope.h"

namespace {

bool isPlainHttp(const std::string& origin) { return origin.rfind("http://", 0) == 0; }

}  // namespace

void CredentialScope::enter(const std::string& origin) {
  current_ = origin;
  if (isPlainHttp(origin) && !isPlainHttp(asked_)) downgraded_ = true;
}
