// The File Manager's answer for a failed system call.
//
// missing item fnfErr, a path through something not a folder dirNFErr, name
// taken dupFNErr, name too long bdNamErr, refused access afpAccessDenied,
// read-only volume wPrErr, full disk or file size limit dskFulErr, a folder
// where a file was expected notAFileErr, a folder that is not empty fBsyErr,
// too many open files tmfoErr; anything else ioErr.
#pragma once

#include "platform/mactypes/MacErrors.h"

OSErr OSErrFromErrno(int error);
