/*
 * Both routines search for the last '.', so "a.b.psd" is cut to "a.b" or yields ".psd".
 */
#include "files/FileNameExtensions.h"

#include <cstring>

#include "files/StringHelpers.h"

void StripAnyExtender(char* name) {
  if (!name) return;
  if (char* dot = std::strrchr(name, '.')) *dot = '\0';
}

void get_extender_with_dot(char* out, const char* name) {
  if (!out) return;
  out[0] = '\0';
  if (!name || qem_PIstrlen(name) < 2) return;
  if (const char* dot = std::strrchr(name, '.')) PIstrcpy(out, dot);
}
