// Setting a new file's permission bits where the file system may keep none.
//
// FAT volumes (through FUSE or the kernel) and some network mounts keep no
// POSIX permission bits: changing them fails there with ENOSYS, EOPNOTSUPP
// or EPERM, even on a file of one's own. On such a file system the file
// simply has the bits the mount gives every file, and a write that asked
// for other bits has not failed. Every other failure is reported.
#pragma once

#include <sys/types.h>

// Gives the file open on fd the permission bits mode; 0 when it has them or
// its file system keeps none, otherwise an errno value.
int SetPermissionBits(int fd, mode_t mode);
