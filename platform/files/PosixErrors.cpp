/*
 * Maps errno values to File Manager codes; several causes can share one code.
 */
#include "platform/files/PosixErrors.h"

#include <cerrno>

OSErr OSErrFromErrno(int error) {
  switch (error) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EEXIST: return dupFNErr;
    case ENAMETOOLONG: return bdNamErr;
    case EACCES: case EPERM: return afpAccessDenied;
    case EROFS: return wPrErr;
    case ENOSPC: case EFBIG: case EDQUOT: return dskFulErr;
    case EISDIR: return notAFileErr;
    case ENOTEMPTY: case EBUSY: return fBsyErr;
    case EMFILE: case ENFILE: return tmfoErr;
    // Values without a case, negative ones included, become ioErr, so an unforeseen failure never
    // passes for success.
    default: return ioErr;
  }
}
