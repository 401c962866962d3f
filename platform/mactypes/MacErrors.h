// The platform's result codes that the stand-ins answer with.
//
// The values are the platform's own, so code written against the platform
// compares against the numbers it always has. File-system failures from the
// system are reported as the nearest of these (see platform/resources):
// missing file fnfErr, refused access permErr, full disk or size limit
// dskFulErr, anything else ioErr. A file too short for its header answers
// eofErr; any other inconsistency in a file answers mapReadErr.
#pragma once

#include <cstdint>

using OSErr = int16_t;

constexpr OSErr noErr = 0;
constexpr OSErr paramErr = -50;
constexpr OSErr memFullErr = -108;
constexpr OSErr userCanceledErr = -128;

constexpr OSErr dskFulErr = -34;      // disk full, or the file size limit reached
constexpr OSErr ioErr = -36;          // any other input/output failure
constexpr OSErr eofErr = -39;         // the file ends before its header does
constexpr OSErr tmfoErr = -42;        // too many resource files open
constexpr OSErr fnfErr = -43;         // no such file or folder
constexpr OSErr opWrErr = -49;        // open read-only already, asked for writing
constexpr OSErr permErr = -54;        // the system refused access
constexpr OSErr wrPermErr = -61;      // a change asked of a file opened read-only
constexpr OSErr resNotFound = -192;   // no such resource, or not a resource handle
constexpr OSErr resFNotFound = -193;  // no such open resource file
constexpr OSErr addResFailed = -194;  // AddResource refused (see Resources.h)
constexpr OSErr rmvResFailed = -196;  // RemoveResource given something not a resource
constexpr OSErr resAttrErr = -198;    // a changed resource cannot be released
constexpr OSErr mapReadErr = -199;    // the file is damaged
constexpr OSErr notAFileErr = -1302;  // the path names a folder or device
