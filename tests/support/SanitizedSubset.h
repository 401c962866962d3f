// Which cases of a large case table a test runs. The plain build runs every
// case. The sanitizer build, where a render costs many times as much, runs a
// representative subset that still reaches every code path of the table: every
// stride-th case plus the first and the last, or, for a table of rows by
// columns, each row once in a column that turns with the row. The subsets
// only shorten tables whose cases repeat the same paths with other values; a
// test never checks less in the plain build.
#pragma once

#include <cstddef>
#include <iterator>

#ifdef KESMARA_SANITIZED
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Case index (from 0) of count: every case, or in the sanitizer build every
// stride-th one plus the last.
inline bool RunsCase(size_t index, size_t count, size_t stride) {
  return !kSanitizedBuild || index % stride == 0 || index + 1 == count;
}

// Row by column of a table with the given number of columns: every pairing,
// or in the sanitizer build one column per row, turning with the row.
inline bool RunsPairing(size_t row, size_t column, size_t columns) {
  return !kSanitizedBuild || row % columns == column;
}
