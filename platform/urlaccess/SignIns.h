// The sign-ins URL Access holds for a run: a name and password per origin
// (scheme, host and port), given by the user in the sign-in window.
//
// They live in memory only, in fixed buffers that are zeroed when an entry
// is replaced or forgotten, when the run ends (URLAccessForgetSignIns) and
// when the process ends; nothing here writes, prints or logs them. At most
// kSignInSlots origins are held; a new one takes the place of the oldest.
// Not the place for ~/.netrc, which the transfer library reads itself.
#pragma once

#include <string>

#include "platform/toolbox/SignInWindow.h"

struct SignIn {
  char name[kSignInTextBytes];      // UTF-8, NUL-terminated
  char password[kSignInTextBytes];  // UTF-8, NUL-terminated
};

constexpr int kSignInSlots = 8;

// Zeroes a sign-in held elsewhere (a caller's local copy).
void WipeSignIn(SignIn* signIn);

// The sign-in held for origin into out; false (out zeroed) when none is.
bool RecallSignIn(const std::string& origin, SignIn* out);
void RememberSignIn(const std::string& origin, const SignIn& signIn);
void ForgetSignIn(const std::string& origin);
