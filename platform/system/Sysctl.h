// The kernel-information call, for the names the suite asks.
//
// {CTL_KERN, KERN_OSRELEASE} answers the kernel release that belongs to the
// platform's system release (the 'sysv' setting, Gestalt.h), not the Linux
// kernel's: a system release 10.M.F runs the kernel release "(M+4).F.0", so
// 10.2.8 gives "6.8.0" and the default 10.3.9 gives "7.9.0".
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>

enum { CTL_KERN = 1 };
enum { KERN_OSRELEASE = 2 };

// As the system call: with `oldp` null only the size is answered in
// *oldlenp; a buffer too small answers -1 with errno ENOMEM and copies
// nothing. The release is copied with its terminating NUL, which the
// answered length counts. Setting values (`newp`) is refused with EPERM and
// unknown names with ENOENT.
int sysctl(int* name, u_int namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen);

// The kernel release for a 'sysv' value (0x1039 gives "7.9.0").
std::string KernelReleaseForSystemVersion(long systemVersion);
