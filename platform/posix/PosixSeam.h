// The POSIX seam: the one way product code calls these POSIX functions.
//
// Each call is routed by path or descriptor: paths of the disk namespace,
// of the private file system and of suite-mounted HFS volumes go to their
// platform back-ends; everything else goes straight to Linux. Flags and
// modes are the host's constants. On failure errno holds Darwin's number
// for the error (DarwinErrno.h), so it can go to ErrnoToOSErr as it is.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/posix/DarwinErrno.h"
#include "platform/posix/DarwinFiles.h"

namespace seam {

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buf, size_t count);
ssize_t write(int fd, const void* buf, size_t count);
ssize_t pread(int fd, void* buf, size_t count, off_t offset);
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct stat* st);
int stat(const char* path, struct stat* st);
int lstat(const char* path, struct stat* st);
int fcntl(int fd, int cmd, long arg = 0);
int fcntl(int fd, int cmd, struct flock* lock);
int fsync(int fd);
// Data and the size that reaches it; routed descriptors get their route's sync.
int fdatasync(int fd);
int ftruncate(int fd, off_t length);
// Starts writing the cached bytes of [offset, offset + length) to the
// medium and, with `wait`, waits until they are written (Linux's
// sync_file_range): nothing of the medium's own cache nor of the file's
// size, so it makes nothing durable. A writer of long runs keeps its
// cached bytes few this way, moving at the medium's pace, and its flush at
// the end is short. Routes that cannot tell do nothing and answer 0.
int writeback(int fd, off_t offset, off_t length, bool wait);
// Reserves space for [offset, offset + length) without changing the file's
// length (the file system's own preallocation). ENOTSUP where the file or its
// route cannot reserve space.
int preallocate(int fd, off_t offset, off_t length);
// Darwin's F_PREALLOCATE (the only command taken here; others are EINVAL).
// On Linux files the space is reserved from the physical end whatever the
// position mode; files of suite-mounted volumes honour a volume position
// when the space there is free.
int fcntl(int fd, int cmd, darwin::Fstore* store);
// Advice on how a file will be read (POSIX_FADV_*): 0 or an error number,
// as posix_fadvise answers, Darwin's. A routed descriptor takes it as its
// route does; by default advice is taken and changes nothing.
int posix_fadvise(int fd, off_t offset, off_t length, int advice);
int chown(const char* path, uid_t owner, gid_t group);
int lchown(const char* path, uid_t owner, gid_t group);
int fchown(int fd, uid_t owner, gid_t group);
int chmod(const char* path, mode_t mode);
int fchmod(int fd, mode_t mode);
int unlink(const char* path);
int rename(const char* from, const char* to);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int access(const char* path, int mode);
int dup(int fd);
DIR* opendir(const char* path);
struct dirent* readdir(DIR* dir);
int closedir(DIR* dir);

}  // namespace seam
