// CoreFoundation string stand-in: immutable strings held by reference.
//
// A CFStringRef holds UTF-8 text. Strings made by a Create call start with
// one reference and are freed by the last CFRelease; CFSTR gives constant
// strings that live for the whole process and ignore retain and release.
// Conversion to and from C strings knows Mac Roman (the program's own
// encoding) and UTF-8; a character Mac Roman cannot hold fails the
// conversion rather than being dropped silently.
#pragma once

#include <string>

#include "platform/mactypes/MacTypes.h"

struct OpaqueCFString;
using CFStringRef = const OpaqueCFString*;
using CFStringEncoding = UInt32;
using CFIndex = long;

constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

struct OpaqueCFAllocator;
using CFAllocatorRef = const OpaqueCFAllocator*;
constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

// A constant string for a literal; the same text gives the same reference.
CFStringRef CFSTR(const char* literal);

// A new string from a null-terminated C string in the given encoding; null
// for a null text or an unknown encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding);

// Copies the string into buffer (bufferSize bytes, terminator included);
// false when it does not fit or a character has no place in the encoding.
bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// Number of Unicode characters.
CFIndex CFStringGetLength(CFStringRef string);

CFStringRef CFRetain(CFStringRef string);
void CFRelease(CFStringRef string);

// The UTF-8 text of a string (empty for null); for the toolkit and tests.
const std::string& CFStringUTF8(CFStringRef string);

// Test support: strings made by Create calls and not yet released.
int CFStringLiveCount();
