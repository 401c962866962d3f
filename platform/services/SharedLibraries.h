// Shared libraries opened when a rarely taken path first needs them.
//
// Every library a process links is mapped and relocated at start-up, with
// every library it depends on in turn; a decoder only one kind of download
// needs is better opened then. SharedLibrarySymbol opens a library by its
// file name once (thread-safe; it stays open for the life of the process)
// and looks up one of its entries. It is not a way to load plug-ins: no
// library is ever closed, and nothing is said about why one is missing.
#pragma once

// The entry named symbol of the library, or null when the library cannot be
// opened or has no such entry.
void* SharedLibrarySymbol(const char* library, const char* symbol);

// Sets *entry to the entry named symbol, typed as the caller declares it;
// whether it was found.
template <typename Entry>
bool LookUpSharedLibraryEntry(const char* library, const char* symbol, Entry* entry) {
  *entry = reinterpret_cast<Entry>(SharedLibrarySymbol(library, symbol));
  return *entry != nullptr;
}

// The entry table LookUpAll fills, looked up at the first call only
// (thread-safe) and kept for the life of the process; null when any of its
// entries is missing.
template <typename Entries, bool (*LookUpAll)(Entries*)>
const Entries* SharedLibraryEntriesOnce() {
  static Entries entries{};
  static const bool found = LookUpAll(&entries);
  return found ? &entries : nullptr;
}
