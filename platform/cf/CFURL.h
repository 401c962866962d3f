// CoreFoundation URL stand-in: an absolute address held by reference.
//
// A URL is made only from text that has the form of an absolute address: a
// scheme (a letter, then letters, digits, '+', '-' or '.') and a colon,
// followed by printable ASCII without spaces. Anything else makes no URL,
// as the platform answers text it cannot parse. URLs start with one
// reference and are freed by CFURLRelease.
#pragma once

#include <string>

#include "platform/cf/CFString.h"

struct OpaqueCFURL;
using CFURLRef = const OpaqueCFURL*;

// A new URL from the text; null when it is not an absolute address or base
// is given (relative URLs are not made here).
CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef base);
void CFURLRelease(CFURLRef url);
// The URL's text (empty for null).
const std::string& CFURLText(CFURLRef url);
