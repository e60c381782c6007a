// VekHelper: the privileged helper tool. Its client starts it with a
// sequenced-packet socket on descriptor 3, proves it is the parent, then
// sends one request per packet until it closes the socket; then the
// deferred requests run and the tool exits.
//
// Installed set-uid root it trusts nothing from its caller: not the
// environment (its platform root comes from /etc/halvik/root), not the
// descriptors it inherited, not the requests (HelperService checks each).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/disks/DiskArbitration.h"
#include "platform/helper/HelperService.h"
#include "platform/helper/HelperWire.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/PlatformRoot.h"

extern char** environ;

namespace {

// The platform root of a tool with more rights than its caller: the first
// line of a root-owned /etc/halvik/root that nobody else may write.
std::string TrustedRoot() {
  struct stat st;
  const char* path = "/etc/halvik/root";
  if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0) return "/";
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  if (line.empty() || line[0] != '/') return "/";
  return line;
}

void CloseOtherDescriptors() {
  if (::close_range(kHelperSocketFd + 1, ~0u, 0) == 0) return;
  for (int fd = kHelperSocketFd + 1; fd < 65536; ++fd) ::close(fd);
}

bool SendReply(int sock, int32_t status, int32_t value, int fd) {
  uint8_t bytes[kHelperReplySize];
  EncodeHelperReply(status, value, bytes);
  struct iovec iov = {bytes, sizeof bytes};
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  for (;;) {
    ssize_t n = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
    if (n >= 0) return true;
    if (errno != EINTR) return false;
  }
}

void CloseReceivedDescriptors(struct msghdr* msg) {
  for (struct cmsghdr* c = CMSG_FIRSTHDR(msg); c != nullptr; c = CMSG_NXTHDR(msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      ::close(fd);
    }
  }
}

}  // namespace

int main(int, char**) {
  bool privileged = ::getuid() != ::geteuid() || ::getgid() != ::getegid();
  std::string root = privileged ? TrustedRoot() : (::getenv("HALVIK_ROOT") ? ::getenv("HALVIK_ROOT") : "/");
  ::clearenv();
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  SetPlatformRootOverride(root.empty() ? "/" : root);
  if (std::string problem = PlatformRootProblem(); !problem.empty()) {
    std::fprintf(stderr, "VekHelper: %s\n", problem.c_str());
    return 1;
  }
  ::umask(022);
  ::signal(SIGPIPE, SIG_IGN);

  struct stat st;
  if (::fstat(kHelperSocketFd, &st) != 0 || !S_ISSOCK(st.st_mode)) return 1;
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (::getsockopt(kHelperSocketFd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_SEQPACKET)
    return 1;
  CloseOtherDescriptors();
  ::fcntl(kHelperSocketFd, F_SETFD, FD_CLOEXEC);
  const int sock = kHelperSocketFd;

  // The peer must be the process that started us.
  struct ucred peer = {};
  socklen_t peerLength = sizeof peer;
  if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.pid != ::getppid()) return 1;
  // What the client unmounts to work on is held for the client.
  DiskArbSetHolder(int(peer.pid));

  uint8_t startup[kHelperStartupSize + 1];
  ssize_t n = ::recv(sock, startup, sizeof startup, 0);
  int32_t status = 0;
  if (n != ssize_t(kHelperStartupSize) || GetBE32(startup + 4) != 1 ||
      GetBE32(startup) != HelperProofWord(uint32_t(::getppid()), uint32_t(::getpid())))
    status = -darwin::kEPERM;
  uint8_t statusBytes[4];
  PutBE32(statusBytes, uint32_t(status));
  if (::send(sock, statusBytes, sizeof statusBytes, MSG_NOSIGNAL) != 4 || status != 0) return 1;

  HelperService service(::getuid(), ::getgid());
  for (;;) {
    uint8_t message[kHelperHeaderSize + kHelperMaxPath + 1];
    struct iovec iov = {message, sizeof message};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the client has gone
    bool passedDescriptors = msg.msg_controllen > 0;
    CloseReceivedDescriptors(&msg);

    HelperWireRequest request;
    int parseError = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || passedDescriptors
                         ? darwin::kEINVAL
                         : ParseHelperRequest(message, size_t(n), &request);
    HelperReply reply;
    if (parseError)
      reply.status = parseError;
    else
      reply = service.Handle(request);
    bool sent = SendReply(sock, reply.status, reply.value, reply.status == 0 ? reply.fd : -1);
    if (reply.fd >= 0) ::close(reply.fd);
    if (!sent) break;
  }
  service.RunDeferredAtExit();
  return 0;
}
