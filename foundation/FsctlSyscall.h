// The file-system control call the wipe program addresses to the suite's
// private file system.
#pragma once

#include <cstddef>

// The private file system's folder, to which its requests are addressed.
constexpr const char* kPrivateFsFolderPath = "/.com_calverin_vekfs_private";
// Whether a fork of the file whose POSIX path (a C string) is the data is
// open in any program of the suite: 0 when not; -1 with EBUSY when it is,
// EACCES when the caller may not see it, ENOENT when there is no such file,
// ENOTSUP when its volume keeps no record of open files.
constexpr unsigned long kPrivateFsInUseRequest = 0x84000001;

// Answers the in-use request addressed to the private folder; every other
// call fails with ENOTSUP. Errors are Darwin's numbers in errno. Nothing
// reaches the kernel: Linux's system call numbers mean other calls.
int FsctlSyscall(const char* path, unsigned long request, void* data, unsigned int options);
