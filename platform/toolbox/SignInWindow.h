// The sign-in window: asks the user for the name and password a server
// wants before it hands over a file.
//
// A modal window of the toolkit names the host that asks and holds a name
// field, a password field (bullets on the screen, Controls.h) and Cancel
// and OK; the name field has the focus and Tab moves to the password.
// What was typed leaves the window only through the caller's buffers, as
// UTF-8; the window's own copies are wiped when it goes. With no input to
// come (a headless run whose script has ended) no window is shown. The
// input ending while the window is up cancels it. Not the place for where
// the credentials go or how long they are kept: the caller does that.
#pragma once

#include <cstddef>

enum class SignInAnswer { given, cancelled, nobodyToAsk };

// Each field's 255 Mac Roman bytes take at most 765 bytes of UTF-8.
constexpr size_t kSignInTextBytes = 768;

// host is UTF-8 (shown shortened when long). With given, name and password
// hold NUL-terminated UTF-8; otherwise they are left zeroed.
SignInAnswer AskForSignIn(const char* host, char (&name)[kSignInTextBytes], char (&password)[kSignInTextBytes]);
