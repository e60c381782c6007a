/*
 * Passes socket, poll and folder-relative calls straight to Linux, each through one helper that
 * rewrites errno in Darwin's numbering when the call fails. Arguments go through as they come,
 * except that sending adds a flag. No state is kept here.
 */
#include "platform/posix/PosixSockets.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/DarwinErrno.h"

namespace {

template <typename T>
T WithDarwinErrno(T result) {
  // Success leaves errno alone. A failure must be translated just once: Linux's EAGAIN, 11,
  // becomes 35, and 35 taken for a Linux number again is EDEADLK, which would become 11.
  if (result == T(-1)) errno = DarwinErrnoFromLinux(errno);
  return result;
}

}  // namespace

namespace seam {

int socket(int domain, int type, int protocol) { return WithDarwinErrno(::socket(domain, type, protocol)); }
int bind(int fd, const struct sockaddr* address, socklen_t length) {
  return WithDarwinErrno(::bind(fd, address, length));
}
int connect(int fd, const struct sockaddr* address, socklen_t length) {
  // A non-blocking connect still under way also answers -1, so callers compare errno with Darwin's
  // EINPROGRESS, 36.
  return WithDarwinErrno(::connect(fd, address, length));
}
int listen(int fd, int backlog) { return WithDarwinErrno(::listen(fd, backlog)); }
int accept4(int fd, struct sockaddr* address, socklen_t* length, int flags) {
  return WithDarwinErrno(::accept4(fd, address, length, flags));
}
int getsockopt(int fd, int level, int name, void* value, socklen_t* length) {
  return WithDarwinErrno(::getsockopt(fd, level, name, value, length));
}
ssize_t send(int fd, const void* buf, size_t count, int flags) {
  return WithDarwinErrno(::send(fd, buf, count, flags | MSG_NOSIGNAL));
}
ssize_t recv(int fd, void* buf, size_t count, int flags) { return WithDarwinErrno(::recv(fd, buf, count, flags)); }
// A timeout answers 0, not -1, so errno keeps its old value then.
int poll(struct pollfd* fds, nfds_t count, int timeoutMs) { return WithDarwinErrno(::poll(fds, count, timeoutMs)); }

int openat(int dirfd, const char* path, int flags, mode_t mode) {
  return WithDarwinErrno(::openat(dirfd, path, flags, mode));
}
int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  return WithDarwinErrno(::fstatat(dirfd, path, st, flags));
}
int mkdirat(int dirfd, const char* path, mode_t mode) { return WithDarwinErrno(::mkdirat(dirfd, path, mode)); }
int unlinkat(int dirfd, const char* path, int flags) { return WithDarwinErrno(::unlinkat(dirfd, path, flags)); }

}  // namespace seam
