// Small routines on the two kinds of text the plug-in handles, both in Mac
// Roman: C strings (NUL-terminated) and Str255 strings (a length byte 0..255,
// then the characters).
//
// Lengths are 16-bit: counting stops at 32767, so a longer or unterminated
// text counts as 32767 characters and nothing past them is read. Letter
// case is folded for ASCII letters only. Everything works in place or into
// a buffer the caller provides (sizes below); nothing allocates. Number
// parsing does not depend on the C locale: '.' is always the decimal mark.
#pragma once

#include "platform/mactypes/MacTypes.h"

constexpr int16 kMaxCountedLength = 32767;

// Length of a C string, at most 32767; 0 for a null pointer.
int16 qem_PIstrlen(const char* text);

// Copy or append a C string; the destination must have room (no bound).
void PIstrcpy(char* destination, const char* source);
void PIstrcat(char* destination, const char* source);

// Appends one character; nothing for a null string.
void AppendCharToCString(char* text, char c);

// Keep only the digits, '+' and '-' (and '.' when keeping decimals), in
// order, in place. Texts of more than 255 characters are cut to 255 first.
void deSpaceCString(char* text);
void deSpaceCString_keeping_decimal(char* text);
void deSpaceCString_core(char* text, Boolean keepDecimal);

// The number a C string starts with (after white space and a sign); 0 for
// a null pointer or a text that starts with no number.
int32 MacCStringToNum(const char* text);
double MacCStringToFloat(const char* text);

// Str255 and C string in place; the buffer holds 256 bytes. Cstring2Str255
// cuts a longer text at 255 characters. Nothing for a null pointer.
void QemStr2552Cstring(unsigned char* buffer);
void Cstring2Str255(unsigned char* buffer);

// Copies a Str255's text and a NUL into a C string of 256 bytes; its length,
// or 0 and nothing written when either pointer is null.
int16 CopyPascalToC(const unsigned char* pascal, char* text);

// The number in decimal as a Str255; nothing for a null destination.
void NumToPascalString(int32 number, unsigned char* destination);

// True when n <= 0, or when the n characters of a equal the n characters of
// b that start at position (exact case, or ASCII case folded). False when
// either text is null or too short to hold them.
Boolean AMatchesB(const char* a, const char* b, int16 n, int16 position);
Boolean AMatchesB_nocase(const char* a, const char* b, int16 n, int16 position);

// Index in b of the first occurrence of a; -1 when either is null or
// empty, or a is longer than b.
int16 findAinB(const char* a, const char* b, Boolean foldCase);

// True when the name contains ".jpg" or ".jpeg" (".gif"), in any case.
Boolean IsJPEGFile(const char* name);
Boolean IsGIFFile(const char* name);

// Append ".gif" or ".jpg"; the string must have room.
void AppendGIF(char* text);
void AppendJPG(char* text);

// Rewrites a file name's characters for the gallery page: control
// characters become spaces; characters 128 and up become (c AND 127) + 32,
// and a '.' made so becomes '_'; '/', ':' and '\' become '_'.
void MakeCFilenameNonWeirdForHTMLDisplay(char* name);
