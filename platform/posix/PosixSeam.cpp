#include "PosixSeam.h"

#include <errno.h>

// Routes for the disk namespace, the private file system and mounted HFS
// volumes are added by the layers that own them; until then every call
// goes to Linux. Each failing call leaves Darwin's errno behind.

namespace {
template <typename T>
T Translated(T result) {
  if (result == T(-1)) errno = DarwinErrnoFromLinux(errno);
  return result;
}
}  // namespace

namespace seam {

int open(const char* path, int flags, mode_t mode) { return Translated(::open(path, flags, mode)); }
int close(int fd) { return Translated(::close(fd)); }
ssize_t read(int fd, void* buf, size_t count) { return Translated(::read(fd, buf, count)); }
ssize_t write(int fd, const void* buf, size_t count) { return Translated(::write(fd, buf, count)); }
ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  return Translated(::pread(fd, buf, count, offset));
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  return Translated(::pwrite(fd, buf, count, offset));
}
off_t lseek(int fd, off_t offset, int whence) { return Translated(::lseek(fd, offset, whence)); }
int fstat(int fd, struct stat* st) { return Translated(::fstat(fd, st)); }
int stat(const char* path, struct stat* st) { return Translated(::stat(path, st)); }
int lstat(const char* path, struct stat* st) { return Translated(::lstat(path, st)); }
int fcntl(int fd, int cmd, long arg) { return Translated(::fcntl(fd, cmd, arg)); }
int fcntl(int fd, int cmd, struct flock* lock) { return Translated(::fcntl(fd, cmd, lock)); }
int fsync(int fd) { return Translated(::fsync(fd)); }
int ftruncate(int fd, off_t length) { return Translated(::ftruncate(fd, length)); }
int chown(const char* path, uid_t owner, gid_t group) { return Translated(::chown(path, owner, group)); }
int lchown(const char* path, uid_t owner, gid_t group) { return Translated(::lchown(path, owner, group)); }
int fchown(int fd, uid_t owner, gid_t group) { return Translated(::fchown(fd, owner, group)); }
int chmod(const char* path, mode_t mode) { return Translated(::chmod(path, mode)); }
int fchmod(int fd, mode_t mode) { return Translated(::fchmod(fd, mode)); }
int unlink(const char* path) { return Translated(::unlink(path)); }
int rename(const char* from, const char* to) { return Translated(::rename(from, to)); }
int mkdir(const char* path, mode_t mode) { return Translated(::mkdir(path, mode)); }
int rmdir(const char* path) { return Translated(::rmdir(path)); }
int access(const char* path, int mode) { return Translated(::access(path, mode)); }
int dup(int fd) { return Translated(::dup(fd)); }

DIR* opendir(const char* path) {
  DIR* d = ::opendir(path);
  if (d == nullptr) errno = DarwinErrnoFromLinux(errno);
  return d;
}
struct dirent* readdir(DIR* dir) {
  int saved = errno;
  errno = 0;
  struct dirent* e = ::readdir(dir);
  if (e == nullptr && errno != 0)
    errno = DarwinErrnoFromLinux(errno);
  else if (e == nullptr)
    errno = saved;
  return e;
}
int closedir(DIR* dir) { return Translated(::closedir(dir)); }

}  // namespace seam
