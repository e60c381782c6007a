// A back-end of the POSIX seam for a family of paths (the disk namespace,
// the private file system, suite-mounted volumes). The seam asks each route
// whether it serves a path; descriptors a route opens are remembered by the
// seam, so later descriptor calls reach the same route.
//
// Routes report failures with Linux errno values; the seam translates them.
// Every operation has a default that refuses it, so a route overrides only
// what its files support.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/posix/DarwinFiles.h"

namespace seam {

class Route {
 public:
  virtual ~Route() = default;

  virtual bool Serves(const char* path) const = 0;

  // Path calls.
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Stat(const char* path, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st) { return Stat(path, st); }
  virtual int Access(const char* path, int mode);
  virtual int Chown(const char* path, uid_t owner, gid_t group);
  virtual int Chmod(const char* path, mode_t mode);
  virtual int Unlink(const char* path);
  virtual int Mkdir(const char* path, mode_t mode);
  virtual int Rmdir(const char* path);
  virtual DIR* Opendir(const char* path);
  // Both paths are this route's (a rename between routes is EXDEV).
  virtual int Rename(const char* from, const char* to);
  // Streams this route's Opendir answered. A route whose streams are not
  // real ones (opendir's) answers its own pointers and serves them here.
  virtual struct dirent* Readdir(DIR* dir);
  virtual int Closedir(DIR* dir);

  // Descriptor calls, for descriptors this route opened or adopted.
  virtual int Close(int fd);
  virtual ssize_t Read(int fd, void* buf, size_t count);
  virtual ssize_t Write(int fd, const void* buf, size_t count);
  virtual ssize_t Pread(int fd, void* buf, size_t count, off_t offset);
  virtual ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset);
  virtual off_t Lseek(int fd, off_t offset, int whence);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Fsync(int fd);
  // seam::writeback; 0 by default (nothing to start).
  virtual int Writeback(int fd, off_t offset, off_t length, bool wait);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fcntl(int fd, int cmd, long arg);
  // Space reservation in Darwin's terms; ENOTSUP by default.
  virtual int Preallocate(int fd, darwin::Fstore* store);
  // Read-ahead advice: 0 or a Linux error number; ignored (0) by default.
  virtual int Fadvise(int fd, off_t offset, off_t length, int advice);
  // Duplicates the descriptor with its route state; the seam records the copy.
  virtual int Dup(int fd);

  // Takes over a descriptor for the path that was opened elsewhere (one
  // passed by the privileged helper). 0, or -1 with errno.
  virtual int Adopt(const char* path, int fd, int flags);
};

// Routes are consulted newest first. A route must outlive its use.
void AddRoute(Route* route);
void RemoveRoute(Route* route);

// The route serving a path, or null.
Route* RouteForPath(const char* path);
// The route that owns a descriptor, or null.
Route* RouteForDescriptor(int fd);

// Hands a descriptor received for `path` to the route serving that path, so
// that seam calls on it behave like those on a descriptor the seam opened.
// Answers 0 (also when no route serves the path: the descriptor stays an
// ordinary one), or -1 with Darwin's errno.
int AdoptDescriptor(const char* path, int fd, int flags);

}  // namespace seam
