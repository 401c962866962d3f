// The program's own result codes for null arguments to its file routines.
//
// They are positive, so they never collide with the File Manager's errors
// (all negative); each routine's header says which one it answers.
#pragma once

#include "platform/mactypes/MacErrors.h"

constexpr OSErr kNullTextErr = 99;        // a null text or buffer
constexpr OSErr kNullCatalogInfoErr = 394;  // CatalogInfo_to_FileInfo without its records
constexpr OSErr kNullFolderArgumentErr = 396;  // QemDirCreate without its folder, name or output
constexpr OSErr kNullParentArgumentErr = 398;  // GetParentDirectory without its references
constexpr OSErr kNullCreateArgumentErr = 399;  // RefCreateCore without its folder, name or output
