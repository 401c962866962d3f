/*
 * Looks up cairo's entries and fontconfig's FcFini once per run and hands the filled table to the
 * drawing code. The functions that may open the libraries all go through CairoEntries(), whose
 * result, success or failure, stands for the rest of the run.
 */
#include "platform/toolbox/CairoLibrary.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/services/SharedLibraries.h"

namespace {

// The libraries' names, by the major versions of their interfaces.
constexpr const char* kCairoLibrary = "libcairo.so.2";
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";

std::atomic<const CairoLibrary*> opened{nullptr};

// The first missing entry ends the lookups, since found is tested before each one; lookUpOnce()
// then keeps the partly filled table to itself.
bool lookUpAll(CairoLibrary* cairo) {
  bool found = true;
#define KESMARA_CAIRO_LOOK_UP(name) \
  found = found && LookUpSharedLibraryEntry(kCairoLibrary, "cairo_" #name, &cairo->name);
  KESMARA_CAIRO_ENTRIES(KESMARA_CAIRO_LOOK_UP)
#undef KESMARA_CAIRO_LOOK_UP
  return found && LookUpSharedLibraryEntry(kFontconfigLibrary, "FcFini", &cairo->fontconfigFini);
}

const CairoLibrary* lookUpOnce() {
  static CairoLibrary entries{};
  if (!lookUpAll(&entries)) return nullptr;
  // Stored only once the table is full: release here, paired with acquire in
  // CairoEntriesIfOpened(), lets another thread see complete entries.
  opened.store(&entries, std::memory_order_release);
  return &entries;
}

}  // namespace

const CairoLibrary* CairoEntries() {
  static const CairoLibrary* const entries = lookUpOnce();
  return entries;
}

bool DrawingLibraryOpened() {
  static const bool found = [] {
    if (CairoEntries()) return true;
    std::fprintf(stderr, "Kesmara: cannot draw: the drawing library %s cannot be opened\n", kCairoLibrary);
    return false;
  }();
  return found;
}

const CairoLibrary& Cairo() {
  const CairoLibrary* entries = CairoEntries();
  if (!entries) {
    std::fprintf(stderr, "Kesmara: drawing without the drawing library %s\n", kCairoLibrary);
    std::abort();
  }
  return *entries;
}

const CairoLibrary* CairoEntriesIfOpened() { return opened.load(std::memory_order_acquire); }
