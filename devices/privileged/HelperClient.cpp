/*
 * Keeps one helper process and a socket to it, and turns each request into a message and a reply.
 * The wrappers at the end fill in a HelperRequest for HelperSendRequest or
 * HelperSendDeferredRequest, which check it and pass it to HelperTransact. That calls HelperStart
 * when no tool is alive, then HelperExchange, with at most one further attempt. gTool and
 * gRequestSent are shared by all calls, so requests must go one at a time.
 */
#include "devices/privileged/HelperClient.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/helper/HelperWire.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixRoute.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// Both fields are set together once a start has succeeded, and both are -1 when there is no tool.
struct ToolState {
  pid_t pid = -1;
  int socket = -1;
};
ToolState gTool;
// Set once a request has gone out on the socket (HelperExchange).
bool gRequestSent = false;

// Reads errno, so it must run before any cleanup call that could change it.
SInt32 MinusErrno() { return -DarwinErrnoFromLinux(errno); }

// A zombie or a process that is gone counts as dead; nothing is reaped here.
bool IsAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  // The process name stands in parentheses and may itself contain one, so the last is searched
  // for. In "812 (VekHelper) S 1" it is at index 14 and the state letter at 16.
  size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

// The socket is closed before the wait: the tool ends when its connection does, so waiting first
// could block for ever. Does nothing when no tool is held.
void ForgetTool() {
  if (gTool.socket >= 0) ::close(gTool.socket);
  gTool.socket = -1;
  if (gTool.pid > 0) {
    while (::waitpid(gTool.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  gTool.pid = -1;
}

SInt32 Validate(const HelperRequest* r) {
  if (r == nullptr) return darwin::kEINVAL;
  // As unsigned, a negative code becomes a large one and fails the upper limit.
  uint32_t code = uint32_t(r->code);
  if (code == 0 || code == 8 || code == 15 || code > 25) return darwin::kEINVAL;
  // Codes 1 to 7 need no path. Codes 9 to 14 take a bare name without a slash, and 16 to 25 an
  // absolute path.
  if (code <= 7) return 0;
  if (r->path == nullptr || r->path[0] == 0) return darwin::kEINVAL;
  if (code <= 14) return std::strchr(r->path, '/') == nullptr ? 0 : darwin::kEINVAL;
  // The mode may only set bits that the mask covers: 0644 with mask 0600 leaves 0600, which
  // differs, and is refused. A mask of 0 skips this test.
  if (code == 16 && r->arg4 != 0 && (r->arg3 & r->arg4) != r->arg3) return darwin::kEINVAL;
  if (code == 17 && (r->arg1 & kHelperForbiddenOpenFlags) != 0) return darwin::kEINVAL;
  return r->path[0] == '/' ? 0 : darwin::kEINVAL;
}

// Picks out the statuses of a broken connection. They are all negative, so a positive EIO that the
// tool itself answers is returned to the caller and not retried.
bool Retryable(SInt32 status) {
  return status == -darwin::kEIO || status == -darwin::kEBADF || status == kHelperShortMessage ||
         status == -darwin::kEPIPE || status == -darwin::kECONNRESET || status == -darwin::kENOTCONN;
}

}  // namespace

SInt32 HelperCheckRequest(const HelperRequest* request) { return Validate(request); }

SInt32 HelperStart() {
  ForgetTool();
  int pair[2];
  // SOCK_SEQPACKET keeps message boundaries, so one recv takes one whole record. Close-on-exec
  // keeps the parent's end out of the tool.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return MinusErrno();

  // Everything the child needs is made before the fork.
  std::string toolPath = PlatformPath(kHelperToolPath);
  char argv0[] = "VekHelper";
  char* argv[] = {argv0, nullptr};

  pid_t pid = ::fork();
  if (pid < 0) {
    SInt32 e = MinusErrno();
    ::close(pair[0]);
    ::close(pair[1]);
    return e;
  }
  if (pid == 0) {
    ::close(pair[0]);
    int end = pair[1];
    bool moved = true;
    if (end != kHelperSocketFd) {
      moved = ::dup2(end, kHelperSocketFd) == kHelperSocketFd;  // dup2 leaves the copy open across exec
      if (moved) ::close(end);
    } else {
      // Already descriptor 3: through a spare number, to drop close-on-exec.
      int spare = ::dup2(end, kHelperSocketFd + 7);
      moved = spare >= 0 && ::dup2(spare, kHelperSocketFd) == kHelperSocketFd;
      if (spare >= 0) ::close(spare);
    }
    // execv returns only on failure, so everything below reports a failed start, whether the exec
    // or the descriptor move went wrong.
    if (moved) ::execv(toolPath.c_str(), argv);
    uint8_t status[4];
    // errno is saved in the message before recv can change it. It goes out negated, so the
    // parent's HelperStart returns it as a local failure.
    PutBE32(status, uint32_t(-DarwinErrnoFromLinux(errno)));
    const int fd = moved ? kHelperSocketFd : end;
    // The start-up record is taken first: a socket closed with it unread
    // would reset the connection, and the parent would read the reset
    // instead of the status.
    uint8_t record[kHelperStartupSize];
    while (::recv(fd, record, sizeof record, 0) < 0 && errno == EINTR) {
    }
    ::send(fd, status, sizeof status, MSG_NOSIGNAL);
    ::_exit(0);
  }

  ::close(pair[1]);
  // With the child's end closed in the parent, a child that dies makes the recv below return
  // instead of waiting for ever.
  int sock = pair[0];
  uint8_t startup[kHelperStartupSize];
  // The proof needs both process IDs, so it can be made only after the fork.
  PutBE32(startup, HelperProofWord(uint32_t(::getpid()), uint32_t(pid)));
  PutBE32(startup + 4, 1);
  // A child whose exec failed may have written its status and gone before
  // the record arrives, so the status is read whatever the send did.
  ::send(sock, startup, sizeof startup, MSG_NOSIGNAL);
  uint8_t reply[4];
  ssize_t got;
  do {
    got = ::recv(sock, reply, sizeof reply, 0);
  } while (got < 0 && errno == EINTR);
  // A lost connection and a reply of the wrong size both become kHelperShortMessage, which
  // HelperTransact answers with one more start.
  SInt32 status = got == 4 ? GetBES32(reply) : kHelperShortMessage;
  if (status == 0) {
    gTool.pid = pid;
    gTool.socket = sock;
    return 0;
  }
  ::close(sock);
  // gTool never received this pid, so ForgetTool could not reap the child later.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Sends one request and waits for its reply. gTool must hold a running tool, and r must not be
// null.
SInt32 HelperExchange(HelperRequest* r, bool deferred, SInt32* value) {
  if (value) *value = 0;
  HelperWireRequest wire;
  wire.code = uint32_t(r->code);
  wire.deferred = deferred;
  wire.arg1 = r->arg1;
  wire.arg2 = r->code == kHelperOpen ? 0 : r->arg2;  // the client's own value stays here
  wire.arg3 = r->arg3;
  wire.arg4 = r->arg4;
  if (HelperCodeTakesPath(wire.code) && r->path) wire.path = r->path;
  uint8_t message[kHelperHeaderSize + kHelperMaxPath];
  size_t length = EncodeHelperRequest(wire, message, sizeof message);
  // Nothing has been sent yet, and the positive status keeps HelperTransact from trying again.
  if (length == 0) return darwin::kENAMETOOLONG;
  ssize_t sent = ::send(gTool.socket, message, length, MSG_NOSIGNAL);
  if (sent != ssize_t(length)) return sent < 0 ? MinusErrno() : kHelperShortMessage;
  // From here the tool may act on the request, so HelperTransact must not send it a second time,
  // even if the reply is lost.
  gRequestSent = true;

  uint8_t reply[kHelperReplySize];
  struct iovec iov = {reply, sizeof reply};
  // Room for more than one descriptor, so that extra ones are seen and closed.
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = ::recvmsg(gTool.socket, &msg, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);

  int descriptors[4];
  int count = 0;
  for (struct cmsghdr* c = got >= 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len counts the header too. With a 16-byte header and one descriptor it is 20, and (20 -
    // 16) / 4 gives 1.
    size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < n; ++i) {
      int fd;
      // Copied bytewise, since the control data need not be aligned for an int.
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (count < 4)
        descriptors[count++] = fd;
      else
        ::close(fd);
    }
  }
  // Received descriptors are already open in this process, so each exit that does not hand one
  // over must close them.
  auto closeAll = [&] {
    for (int i = 0; i < count; ++i) ::close(descriptors[i]);
    count = 0;
  };
  if (got < 0) {
    SInt32 e = MinusErrno();
    closeAll();
    return e;
  }
  if (got < 4) {
    closeAll();
    return kHelperShortMessage;
  }
  SInt32 status = GetBES32(reply);
  if (status != 0) {
    closeAll();
    return status;
  }
  // The second word is optional; a reply of only four bytes counts as value 0.
  if (value) *value = got >= 8 ? GetBES32(reply + 4) : 0;
  if (r->code == kHelperOpen && !deferred) {
    // An immediate open must bring exactly one descriptor. MSG_CTRUNC means that control data was
    // cut off, so the set cannot be relied on.
    if (count != 1 || (msg.msg_flags & MSG_CTRUNC)) {
      closeAll();
      return darwin::kEMFILE;  // 24: the open succeeded without a descriptor
    }
    // Ownership passes to the request; the caller must now close the descriptor.
    r->arg2 = descriptors[0];
    count = 0;
  } else {
    closeAll();
  }
  return 0;
}

// Makes up to two attempts. If the send fails with EPIPE, the tool is dropped and the second
// attempt starts a new one. If the connection resets after the send, the tool is dropped too, but
// the status goes back at once.
SInt32 HelperTransact(HelperRequest* r, bool deferred, SInt32* value) {
  SInt32 status = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Catches a tool that ended since the last request, before anything is sent to it.
    if (gTool.pid > 0 && !IsAlive(gTool.pid)) ForgetTool();
    if (gTool.pid <= 0) {
      status = HelperStart();
      // A start that ended short reached no tool: one more try.
      if (status == kHelperShortMessage && attempt == 0) continue;
      if (status != 0) return status;
    }
    // Cleared for each attempt, so that a flag left by an earlier request cannot prevent the
    // retry.
    gRequestSent = false;
    status = HelperExchange(r, deferred, value);
    if (status == 0 || !Retryable(status)) return status;
    // The connection is broken: the next request starts a new tool. The
    // request is sent again only when it never reached this one, since a
    // restart, an eject or a registration must not happen twice.
    ForgetTool();
    if (gRequestSent) return status;
  }
  return status;
}

SInt32 HelperSendRequest(HelperRequest* request) {
  // A malformed request ends here with a positive EINVAL, before any tool is started.
  if (SInt32 e = Validate(request)) return e;
  SInt32 value = 0;
  SInt32 status = HelperTransact(request, false, &value);
  // Request 25 answers the number of the disk it attached.
  if (status == 0 && request->code == 25) request->arg2 = value;
  if (status == 0 && request->code == kHelperOpen) {
    // The seam shows the descriptor as the node or file it was opened for
    // (a partition's window of its disk, a special file of a volume).
    int hostFlags = 0;
    HostOpenFlagsFromWire(request->arg1, &hostFlags);
    if (seam::AdoptDescriptor(request->path, request->arg2, hostFlags & O_ACCMODE) != 0) {
      // Saved first, because close may change errno.
      SInt32 e = errno;
      ::close(request->arg2);
      request->arg2 = -1;
      return e;
    }
  }
  return status;
}

SInt32 HelperSendDeferredRequest(HelperRequest* request) {
  if (request == nullptr) return darwin::kEINVAL;
  SInt32 code = request->code;
  // These codes are refused in deferred form. Request 5 is itself what runs a deferred request,
  // and 17 must return a descriptor, which HelperExchange keeps only for an immediate request.
  if (code == 5 || code == 6 || code == 7 || code == 17) return darwin::kEINVAL;
  if (SInt32 e = Validate(request)) return e;
  SInt32 token = 0;
  SInt32 status = HelperTransact(request, true, &token);
  // The token replaces the request's own arg1, so set arg1 again before reusing the struct. It is
  // 0 after a failure.
  request->arg1 = status == 0 ? token : 0;
  return status;
}

int HelperToolPid() { return gTool.pid; }

void HelperShutdown() { ForgetTool(); }

namespace {

// The request is local, so anything answered in arg2 is lost. Calls that need it, such as
// HelperOpenFile, build their own request.
SInt32 Send(SInt32 code, SInt32 arg1, SInt32 arg2, UInt16 arg3, UInt16 arg4, const char* path) {
  HelperRequest r = {code, arg1, arg2, arg3, arg4, path};
  return HelperSendRequest(&r);
}

// token may be null; otherwise it is written on failure too, as 0.
SInt32 Defer(SInt32 code, SInt32 arg1, SInt32 arg2, UInt16 arg3, UInt16 arg4, const char* path, SInt32* token) {
  HelperRequest r = {code, arg1, arg2, arg3, arg4, path};
  SInt32 status = HelperSendDeferredRequest(&r);
  if (token) *token = status == 0 ? r.arg1 : 0;
  return status;
}

}  // namespace

// The token goes out as arg1, the field in which the deferral returned it.
SInt32 HelperRunDeferred(SInt32 token) { return Send(5, token, 0, 0, 0, nullptr); }
SInt32 HelperRequestCode3(SInt32 a, SInt32 b) { return Send(3, a, b, 0, 0, nullptr); }
SInt32 HelperDeferRequestCode3(SInt32 a, SInt32 b, SInt32* token) { return Defer(3, a, b, 0, 0, nullptr, token); }
SInt32 HelperRequestCode6(SInt32 value) { return Send(6, value, 0, 0, 0, nullptr); }
SInt32 HelperRequestCode7() { return Send(7, 0, 0, 0, 0, nullptr); }
SInt32 HelperUnmountDisk(const char* bsdName, SInt32 flags) { return Send(9, flags, 0, 0, 0, bsdName); }
SInt32 HelperUnmountAndEjectDisk(const char* bsdName, SInt32 flags) { return Send(10, flags, 0, 0, 0, bsdName); }
SInt32 HelperMountDisk(const char* bsdName, bool readOnly) { return Send(11, readOnly ? 1 : 0, 0, 0, 0, bsdName); }
// A deferred mount offers no read-only choice; arg1 is fixed at 0.
SInt32 HelperDeferMountDisk(const char* bsdName, SInt32* token) { return Defer(11, 0, 0, 0, 0, bsdName, token); }
SInt32 HelperSetOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask) {
  return Send(16, owner, group, mode, mask, path);
}
SInt32 HelperDeferSetOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask,
                                  SInt32* token) {
  return Defer(16, owner, group, mode, mask, path, token);
}

SInt32 HelperOpenFile(const char* path, int openFlags, int* fd) {
  if (fd) *fd = -1;
  int32_t darwinFlags = 0;
  // Flags that cannot be translated are refused before the tool is involved.
  if (!WireOpenFlagsFromHost(openFlags, &darwinFlags)) return darwin::kEINVAL;
  HelperRequest r = {17, darwinFlags, 0, 0, 0, path};
  SInt32 status = HelperSendRequest(&r);
  if (status != 0) return status;
  // A caller that passes no fd only learns whether the open works. The descriptor is then closed
  // through the seam, which adopted it in HelperSendRequest.
  if (fd)
    *fd = r.arg2;
  else
    seam::close(r.arg2);
  return 0;
}

SInt32 HelperRequestCode18(const char* path, SInt32 value) { return Send(18, value, 0, 0, 0, path); }
SInt32 HelperDeferRequestCode18(const char* path, SInt32 value, SInt32* token) {
  return Defer(18, value, 0, 0, 0, path, token);
}
// The cast keeps all 32 bits, so a date above 0x7FFFFFFF travels as a negative number.
SInt32 HelperSetModificationDate(const char* path, UInt32 date) { return Send(19, SInt32(date), 0, 0, 0, path); }
SInt32 HelperDeferSetModificationDate(const char* path, UInt32 date, SInt32* token) {
  return Defer(19, SInt32(date), 0, 0, 0, path, token);
}
SInt32 HelperRequestCode20(const char* path, SInt32 value) { return Send(20, value, 0, 0, 0, path); }
SInt32 HelperDeferRequestCode20(const char* path, SInt32 value, SInt32* token) {
  return Defer(20, value, 0, 0, 0, path, token);
}
SInt32 HelperRequestCode21(const char* path, SInt32 value) { return Send(21, value, 0, 0, 0, path); }
SInt32 HelperDeferRequestCode21(const char* path, SInt32 value, SInt32* token) {
  return Defer(21, value, 0, 0, 0, path, token);
}
SInt32 HelperRequestCode22(const char* path, SInt32 value) { return Send(22, value, 0, 0, 0, path); }
SInt32 HelperDeferRequestCode22(const char* path, SInt32 value, SInt32* token) {
  return Defer(22, value, 0, 0, 0, path, token);
}
SInt32 HelperSetFinderFlags(const char* path, UInt16 flags) { return Send(23, flags, 0, 0, 0, path); }
SInt32 HelperDeferSetFinderFlags(const char* path, UInt16 flags, SInt32* token) {
  return Defer(23, flags, 0, 0, 0, path, token);
}
SInt32 HelperSetFileFlags(const char* path, UInt32 flags) { return Send(24, SInt32(flags), 0, 0, 0, path); }
SInt32 HelperDeferSetFileFlags(const char* path, UInt32 flags, SInt32* token) {
  return Defer(24, SInt32(flags), 0, 0, 0, path, token);
}
SInt32 HelperAttachDiskImage(const char* path) { return Send(25, 0, 0, 0, 0, path); }
SInt32 HelperAttachDiskImage(const char* path, SInt32* diskNumber) {
  HelperRequest r = {25, 0, 0, 0, 0, path};
  SInt32 status = HelperSendRequest(&r);
  // The number is 0 on failure, so test the status and not the number.
  if (diskNumber != nullptr) *diskNumber = status == 0 ? r.arg2 : 0;
  return status;
}
// Takes a bare disk name, not the image's path: Validate refuses a slash for code 12.
SInt32 HelperEjectDiskImage(const char* bsdName) { return Send(12, 0, 0, 0, 0, bsdName); }
SInt32 HelperDeferEjectDiskImage(const char* bsdName, SInt32* token) { return Defer(12, 0, 0, 0, 0, bsdName, token); }
SInt32 HelperRestartComputer() { return Send(4, 0, 0, 0, 0, nullptr); }
SInt32 HelperDeferRestartComputer(SInt32* token) { return Defer(4, 0, 0, 0, 0, nullptr, token); }
