// The POSIX seam's socket, poll and folder-relative calls.
//
// These reach Linux directly (no route serves sockets, and the folders
// taken by descriptor here are real folders of the host); like the rest of
// the seam, a failing call leaves Darwin's errno behind.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/posix/PosixSeam.h"

namespace seam {

int socket(int domain, int type, int protocol);
int bind(int fd, const struct sockaddr* address, socklen_t length);
int connect(int fd, const struct sockaddr* address, socklen_t length);
int listen(int fd, int backlog);
int accept4(int fd, struct sockaddr* address, socklen_t* length, int flags);
int getsockopt(int fd, int level, int name, void* value, socklen_t* length);
// Never raises SIGPIPE: a peer that went away is EPIPE.
ssize_t send(int fd, const void* buf, size_t count, int flags);
ssize_t recv(int fd, void* buf, size_t count, int flags);
int poll(struct pollfd* fds, nfds_t count, int timeoutMs);

int openat(int dirfd, const char* path, int flags, mode_t mode = 0);
int fstatat(int dirfd, const char* path, struct stat* st, int flags);
int mkdirat(int dirfd, const char* path, mode_t mode);
int unlinkat(int dirfd, const char* path, int flags);

}  // namespace seam
