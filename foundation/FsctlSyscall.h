// The file-system control call the wipe program addresses to the suite's
// private file system.
#pragma once

#include <cstddef>

// The private file system of this platform answers no control requests, so
// every call fails with ENOTSUP (Darwin's numbering in errno). It never
// reaches the kernel: Linux's system call numbers mean other calls.
int FsctlSyscall(const char* path, unsigned long request, void* data, unsigned int options);
