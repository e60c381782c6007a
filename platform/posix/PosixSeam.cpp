#include "platform/posix/PosixSeam.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/posix/PosixRoute.h"

// Each call goes to the route serving its path or owning its descriptor, or
// straight to Linux. Each failing call leaves Darwin's errno behind.

namespace {

template <typename T>
T Translated(T result) {
  if (result == T(-1)) errno = DarwinErrnoFromLinux(errno);
  return result;
}

struct Routing {
  std::mutex mutex;
  std::vector<seam::Route*> routes;
  std::unordered_map<int, seam::Route*> descriptors;
  std::unordered_map<DIR*, seam::Route*> streams;
  // Lets the common case (no routes, or no routed descriptors) skip the lock.
  std::atomic<int> routeCount{0};
  std::atomic<int> descriptorCount{0};
};

Routing& TheRouting() {
  static Routing* r = new Routing;  // never destroyed: routes may be used at exit
  return *r;
}

void Remember(int fd, seam::Route* route) {
  if (fd < 0 || route == nullptr) return;
  Routing& r = TheRouting();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.descriptors.insert_or_assign(fd, route).second) r.descriptorCount.fetch_add(1);
}

void Forget(int fd) {
  Routing& r = TheRouting();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.descriptors.erase(fd) != 0) r.descriptorCount.fetch_sub(1);
}

}  // namespace

namespace seam {

int Route::Open(const char*, int, mode_t) { errno = ENOENT; return -1; }
int Route::Stat(const char*, struct stat*) { errno = ENOENT; return -1; }
int Route::Access(const char* path, int) {
  struct stat st;
  return Stat(path, &st);
}
int Route::Chown(const char*, uid_t, gid_t) { errno = EROFS; return -1; }
int Route::Chmod(const char*, mode_t) { errno = EROFS; return -1; }
int Route::Unlink(const char*) { errno = EROFS; return -1; }
int Route::Mkdir(const char*, mode_t) { errno = EROFS; return -1; }
int Route::Rmdir(const char*) { errno = EROFS; return -1; }
DIR* Route::Opendir(const char*) { errno = ENOTDIR; return nullptr; }
int Route::Rename(const char*, const char*) { errno = EXDEV; return -1; }
struct dirent* Route::Readdir(DIR* dir) { return ::readdir(dir); }
int Route::Closedir(DIR* dir) { return ::closedir(dir); }
int Route::Preallocate(int, darwin::Fstore*) { errno = EOPNOTSUPP; return -1; }
int Route::Fadvise(int, off_t, off_t, int) { return 0; }
int Route::Close(int fd) { return ::close(fd); }
ssize_t Route::Read(int, void*, size_t) { errno = EBADF; return -1; }
ssize_t Route::Write(int, const void*, size_t) { errno = EBADF; return -1; }
ssize_t Route::Pread(int, void*, size_t, off_t) { errno = EBADF; return -1; }
ssize_t Route::Pwrite(int, const void*, size_t, off_t) { errno = EBADF; return -1; }
off_t Route::Lseek(int, off_t, int) { errno = EBADF; return -1; }
int Route::Fstat(int, struct stat*) { errno = EBADF; return -1; }
int Route::Fsync(int) { return 0; }
int Route::Writeback(int, off_t, off_t, bool) { return 0; }
int Route::Ftruncate(int, off_t) { errno = EINVAL; return -1; }
int Route::Fchown(int, uid_t, gid_t) { errno = EPERM; return -1; }
int Route::Fchmod(int, mode_t) { errno = EPERM; return -1; }
int Route::Fcntl(int fd, int cmd, long arg) { return ::fcntl(fd, cmd, arg); }
int Route::Dup(int) { errno = EBADF; return -1; }
int Route::Adopt(const char*, int, int) { errno = EINVAL; return -1; }

void AddRoute(Route* route) {
  Routing& r = TheRouting();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (std::find(r.routes.begin(), r.routes.end(), route) != r.routes.end()) return;
  r.routes.insert(r.routes.begin(), route);
  r.routeCount.fetch_add(1);
}

void RemoveRoute(Route* route) {
  Routing& r = TheRouting();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = std::find(r.routes.begin(), r.routes.end(), route);
  if (it == r.routes.end()) return;
  r.routes.erase(it);
  r.routeCount.fetch_sub(1);
  for (auto d = r.descriptors.begin(); d != r.descriptors.end();) {
    if (d->second == route) {
      d = r.descriptors.erase(d);
      r.descriptorCount.fetch_sub(1);
    } else {
      ++d;
    }
  }
  for (auto d = r.streams.begin(); d != r.streams.end();) d = d->second == route ? r.streams.erase(d) : std::next(d);
}

Route* RouteForPath(const char* path) {
  Routing& r = TheRouting();
  if (path == nullptr || r.routeCount.load() == 0) return nullptr;
  std::vector<Route*> routes;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    routes = r.routes;
  }
  // Asked outside the lock: a route may call the seam itself.
  for (Route* route : routes)
    if (route->Serves(path)) return route;
  return nullptr;
}

Route* RouteForDescriptor(int fd) {
  Routing& r = TheRouting();
  if (r.descriptorCount.load() == 0) return nullptr;
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.descriptors.find(fd);
  return it == r.descriptors.end() ? nullptr : it->second;
}

int AdoptDescriptor(const char* path, int fd, int flags) {
  Route* route = RouteForPath(path);
  if (route == nullptr) return 0;
  if (route->Adopt(path, fd, flags) != 0) return Translated(-1);
  Remember(fd, route);
  return 0;
}

int open(const char* path, int flags, mode_t mode) {
  if (Route* route = RouteForPath(path)) {
    int fd = Translated(route->Open(path, flags, mode));
    Remember(fd, route);
    return fd;
  }
  return Translated(::open(path, flags, mode));
}

int close(int fd) {
  if (Route* route = RouteForDescriptor(fd)) {
    Forget(fd);
    return Translated(route->Close(fd));
  }
  return Translated(::close(fd));
}

ssize_t read(int fd, void* buf, size_t count) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Read(fd, buf, count));
  return Translated(::read(fd, buf, count));
}
ssize_t write(int fd, const void* buf, size_t count) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Write(fd, buf, count));
  return Translated(::write(fd, buf, count));
}
ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Pread(fd, buf, count, offset));
  return Translated(::pread(fd, buf, count, offset));
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Pwrite(fd, buf, count, offset));
  return Translated(::pwrite(fd, buf, count, offset));
}
off_t lseek(int fd, off_t offset, int whence) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Lseek(fd, offset, whence));
  return Translated(::lseek(fd, offset, whence));
}
int fstat(int fd, struct stat* st) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Fstat(fd, st));
  return Translated(::fstat(fd, st));
}
int stat(const char* path, struct stat* st) {
  if (Route* route = RouteForPath(path)) return Translated(route->Stat(path, st));
  return Translated(::stat(path, st));
}
int lstat(const char* path, struct stat* st) {
  if (Route* route = RouteForPath(path)) return Translated(route->Lstat(path, st));
  return Translated(::lstat(path, st));
}
int fcntl(int fd, int cmd, long arg) {
  if (Route* route = RouteForDescriptor(fd)) {
    if (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC) {
      errno = EINVAL;  // routed descriptors are copied with dup only
      return Translated(-1);
    }
    return Translated(route->Fcntl(fd, cmd, arg));
  }
  return Translated(::fcntl(fd, cmd, arg));
}
int fcntl(int fd, int cmd, struct flock* lock) {
  if (RouteForDescriptor(fd) != nullptr) {
    errno = EINVAL;  // no record locks on routed descriptors
    return Translated(-1);
  }
  return Translated(::fcntl(fd, cmd, lock));
}
int fsync(int fd) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Fsync(fd));
  return Translated(::fsync(fd));
}
int fdatasync(int fd) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Fsync(fd));
  return Translated(::fdatasync(fd));
}
int writeback(int fd, off_t offset, off_t length, bool wait) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Writeback(fd, offset, length, wait));
  const unsigned flags =
      wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER : SYNC_FILE_RANGE_WRITE;
  return Translated(::sync_file_range(fd, offset, length, flags));
}
int ftruncate(int fd, off_t length) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Ftruncate(fd, length));
  return Translated(::ftruncate(fd, length));
}
int preallocate(int fd, off_t offset, off_t length) {
  if (Route* route = RouteForDescriptor(fd)) {
    // What the range needs beyond the file's space, from its physical end.
    struct stat st;
    if (route->Fstat(fd, &st) != 0) return Translated(-1);
    off_t physical = off_t(st.st_blocks) * 512;
    if (offset < 0 || length < 0) {
      errno = EINVAL;
      return Translated(-1);
    }
    if (offset + length <= physical) return 0;
    darwin::Fstore store{darwin::kF_ALLOCATEALL, darwin::kF_PEOFPOSMODE, 0, offset + length - physical, 0};
    return Translated(route->Preallocate(fd, &store));
  }
  return Translated(::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length));
}

int posix_fadvise(int fd, off_t offset, off_t length, int advice) {
  const int result = [&] {
    if (Route* route = RouteForDescriptor(fd)) return route->Fadvise(fd, offset, length, advice);
    return ::posix_fadvise(fd, offset, length, advice);
  }();
  return result == 0 ? 0 : DarwinErrnoFromLinux(result);
}

int fcntl(int fd, int cmd, darwin::Fstore* store) {
  if (cmd != darwin::kF_PREALLOCATE || store == nullptr || store->fst_length < 0) {
    errno = EINVAL;
    return Translated(-1);
  }
  store->fst_bytesalloc = 0;
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Preallocate(fd, store));
  struct stat st;
  if (::fstat(fd, &st) != 0) return Translated(-1);
  if (store->fst_length == 0) return 0;
  // Linux places nothing: the space follows what the file has, in as many
  // runs as the file system likes, so one run cannot be promised.
  if (store->fst_flags & darwin::kF_ALLOCATECONTIG) {
    errno = ENOTSUP;
    return Translated(-1);
  }
  off_t physical = off_t(st.st_blocks) * 512;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, physical, store->fst_length) != 0) return Translated(-1);
  store->fst_bytesalloc = store->fst_length;
  return 0;
}
int chown(const char* path, uid_t owner, gid_t group) {
  if (Route* route = RouteForPath(path)) return Translated(route->Chown(path, owner, group));
  return Translated(::chown(path, owner, group));
}
int lchown(const char* path, uid_t owner, gid_t group) {
  if (Route* route = RouteForPath(path)) return Translated(route->Chown(path, owner, group));
  return Translated(::lchown(path, owner, group));
}
int fchown(int fd, uid_t owner, gid_t group) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Fchown(fd, owner, group));
  return Translated(::fchown(fd, owner, group));
}
int chmod(const char* path, mode_t mode) {
  if (Route* route = RouteForPath(path)) return Translated(route->Chmod(path, mode));
  return Translated(::chmod(path, mode));
}
int fchmod(int fd, mode_t mode) {
  if (Route* route = RouteForDescriptor(fd)) return Translated(route->Fchmod(fd, mode));
  return Translated(::fchmod(fd, mode));
}
int unlink(const char* path) {
  if (Route* route = RouteForPath(path)) return Translated(route->Unlink(path));
  return Translated(::unlink(path));
}
int rename(const char* from, const char* to) {
  Route* source = RouteForPath(from);
  Route* target = RouteForPath(to);
  if (source != nullptr || target != nullptr) {
    if (source == target) return Translated(source->Rename(from, to));
    errno = EXDEV;  // nothing is renamed into or out of a routed name space
    return Translated(-1);
  }
  return Translated(::rename(from, to));
}
int mkdir(const char* path, mode_t mode) {
  if (Route* route = RouteForPath(path)) return Translated(route->Mkdir(path, mode));
  return Translated(::mkdir(path, mode));
}
int rmdir(const char* path) {
  if (Route* route = RouteForPath(path)) return Translated(route->Rmdir(path));
  return Translated(::rmdir(path));
}
int access(const char* path, int mode) {
  if (Route* route = RouteForPath(path)) return Translated(route->Access(path, mode));
  return Translated(::access(path, mode));
}
int dup(int fd) {
  if (Route* route = RouteForDescriptor(fd)) {
    int copy = Translated(route->Dup(fd));
    Remember(copy, route);
    return copy;
  }
  return Translated(::dup(fd));
}

namespace {

Route* RouteForStream(DIR* dir) {
  Routing& r = TheRouting();
  if (r.routeCount.load() == 0) return nullptr;
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.streams.find(dir);
  return it == r.streams.end() ? nullptr : it->second;
}

}  // namespace

DIR* opendir(const char* path) {
  DIR* d;
  if (Route* route = RouteForPath(path)) {
    d = route->Opendir(path);
    if (d != nullptr) {
      Routing& r = TheRouting();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.streams[d] = route;
    }
  } else {
    d = ::opendir(path);
  }
  if (d == nullptr) errno = DarwinErrnoFromLinux(errno);
  return d;
}
struct dirent* readdir(DIR* dir) {
  int saved = errno;
  errno = 0;
  Route* route = RouteForStream(dir);
  struct dirent* e = route ? route->Readdir(dir) : ::readdir(dir);
  if (e == nullptr && errno != 0)
    errno = DarwinErrnoFromLinux(errno);
  else if (e == nullptr)
    errno = saved;
  return e;
}
int closedir(DIR* dir) {
  if (Route* route = RouteForStream(dir)) {
    {
      Routing& r = TheRouting();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.streams.erase(dir);
    }
    return Translated(route->Closedir(dir));
  }
  return Translated(::closedir(dir));
}

}  // namespace seam
