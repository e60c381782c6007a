#include "platform/posix/DarwinFiles.h"

#include <errno.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixRoute.h"

namespace {

struct FlagPair {
  int32_t darwin;
  int host;
};

// The access mode (low two bits) is the same on both systems.
const FlagPair kOpenFlags[] = {
    {darwin::kO_NONBLOCK, O_NONBLOCK},   {darwin::kO_APPEND, O_APPEND},     {darwin::kO_ASYNC, O_ASYNC},
    {darwin::kO_FSYNC, O_SYNC},          {darwin::kO_NOFOLLOW, O_NOFOLLOW}, {darwin::kO_CREAT, O_CREAT},
    {darwin::kO_TRUNC, O_TRUNC},         {darwin::kO_EXCL, O_EXCL},         {darwin::kO_NOCTTY, O_NOCTTY},
    {darwin::kO_DIRECTORY, O_DIRECTORY}, {darwin::kO_DSYNC, O_DSYNC},       {darwin::kO_CLOEXEC, O_CLOEXEC},
};

const FlagPair kCommands[] = {
    {darwin::kF_DUPFD, F_DUPFD}, {darwin::kF_GETFD, F_GETFD}, {darwin::kF_SETFD, F_SETFD},
    {darwin::kF_GETFL, F_GETFL}, {darwin::kF_SETFL, F_SETFL}, {darwin::kF_GETOWN, F_GETOWN},
    {darwin::kF_SETOWN, F_SETOWN}, {darwin::kF_GETLK, F_GETLK}, {darwin::kF_SETLK, F_SETLK},
    {darwin::kF_SETLKW, F_SETLKW},
};

const FlagPair kLockTypes[] = {
    {darwin::kF_RDLCK, F_RDLCK},
    {darwin::kF_UNLCK, F_UNLCK},
    {darwin::kF_WRLCK, F_WRLCK},
};

int Fail(int darwinErrno) {
  errno = darwinErrno;
  return -1;
}

darwin::Timespec ToTimespec(const struct timespec& t) { return darwin::Timespec{int64_t(t.tv_sec), int64_t(t.tv_nsec)}; }

// Only plain Linux descriptors carry Linux's flags.
bool IsPlainDescriptor(int fd) { return fd >= 0 && seam::RouteForDescriptor(fd) == nullptr; }

}  // namespace

bool HostOpenFlagsFromDarwin(int32_t darwinFlags, int* hostFlags) {
  int out = darwinFlags & darwin::kO_ACCMODE;
  if (out == darwin::kO_ACCMODE) return false;
  int32_t rest = darwinFlags & ~int32_t(darwin::kO_ACCMODE);
  for (const FlagPair& f : kOpenFlags) {
    if (rest & f.darwin) {
      out |= f.host;
      rest &= ~f.darwin;
    }
  }
  if (rest != 0) return false;
  *hostFlags = out;
  return true;
}

bool DarwinOpenFlagsFromHost(int hostFlags, int32_t* darwinFlags) {
  int32_t out = hostFlags & O_ACCMODE;
  if (out == O_ACCMODE) return false;
  int rest = hostFlags & ~O_ACCMODE;
  // O_SYNC includes O_DSYNC's bit on Linux: take the wider flag first.
  if ((rest & O_SYNC) == O_SYNC) {
    out |= darwin::kO_FSYNC;
    rest &= ~O_SYNC;
  }
  for (const FlagPair& f : kOpenFlags) {
    if (f.darwin == darwin::kO_FSYNC) continue;
    if ((rest & f.host) == f.host) {
      out |= f.darwin;
      rest &= ~f.host;
    }
  }
  if (rest != 0) return false;
  *darwinFlags = out;
  return true;
}

bool HostFcntlCommandFromDarwin(int32_t darwinCommand, int* hostCommand) {
  for (const FlagPair& c : kCommands) {
    if (c.darwin == darwinCommand) {
      *hostCommand = c.host;
      return true;
    }
  }
  return false;
}

bool HostFlockFromDarwin(const darwin::Flock& in, struct flock* out) {
  std::memset(out, 0, sizeof *out);
  bool known = false;
  for (const FlagPair& t : kLockTypes) {
    if (t.darwin == in.l_type) {
      out->l_type = short(t.host);
      known = true;
    }
  }
  if (!known) return false;
  out->l_whence = in.l_whence;  // SEEK_SET, SEEK_CUR and SEEK_END agree
  out->l_start = off_t(in.l_start);
  out->l_len = off_t(in.l_len);
  out->l_pid = pid_t(in.l_pid);
  return true;
}

bool DarwinFlockFromHost(const struct flock& in, darwin::Flock* out) {
  std::memset(out, 0, sizeof *out);
  bool known = false;
  for (const FlagPair& t : kLockTypes) {
    if (t.host == in.l_type) {
      out->l_type = int16_t(t.darwin);
      known = true;
    }
  }
  if (!known) return false;
  out->l_whence = int16_t(in.l_whence);
  out->l_start = int64_t(in.l_start);
  out->l_len = int64_t(in.l_len);
  out->l_pid = int32_t(in.l_pid);
  return true;
}

void DarwinStatFromHost(const struct stat& in, darwin::Stat* out) {
  std::memset(out, 0, sizeof *out);
  out->st_dev = int32_t(in.st_dev);
  out->st_mode = uint16_t(in.st_mode);
  out->st_nlink = uint16_t(in.st_nlink > 0xFFFF ? 0xFFFF : in.st_nlink);
  out->st_ino = uint64_t(in.st_ino);
  out->st_uid = uint32_t(in.st_uid);
  out->st_gid = uint32_t(in.st_gid);
  out->st_rdev = int32_t(in.st_rdev);
  out->st_atimespec = ToTimespec(in.st_atim);
  out->st_mtimespec = ToTimespec(in.st_mtim);
  out->st_ctimespec = ToTimespec(in.st_ctim);
  out->st_size = int64_t(in.st_size);
  out->st_blocks = int64_t(in.st_blocks);
  out->st_blksize = int32_t(in.st_blksize);
}

int GetDarwinFileFlags(int fd, uint32_t* flags) {
  if (!IsPlainDescriptor(fd)) return Fail(darwin::kENOTSUP);
  int current = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &current) != 0)
    return Fail(errno == ENOTTY ? darwin::kENOTSUP : DarwinErrnoFromLinux(errno));
  uint32_t out = 0;
  if (current & FS_NODUMP_FL) out |= darwin::kUF_NODUMP;
  if (current & FS_IMMUTABLE_FL) out |= darwin::kUF_IMMUTABLE;
  if (current & FS_APPEND_FL) out |= darwin::kUF_APPEND;
  *flags = out;
  return 0;
}

int SetDarwinFileFlags(int fd, uint32_t flags) {
  if (!IsPlainDescriptor(fd)) return Fail(darwin::kENOTSUP);
  const uint32_t known = darwin::kUF_NODUMP | darwin::kUF_IMMUTABLE | darwin::kUF_APPEND | darwin::kSF_IMMUTABLE |
                         darwin::kSF_APPEND;
  if (flags & ~known) return Fail(darwin::kENOTSUP);
  int current = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &current) != 0)
    return Fail(errno == ENOTTY ? darwin::kENOTSUP : DarwinErrnoFromLinux(errno));
  int wanted = 0;
  if (flags & darwin::kUF_NODUMP) wanted |= FS_NODUMP_FL;
  if (flags & (darwin::kUF_IMMUTABLE | darwin::kSF_IMMUTABLE)) wanted |= FS_IMMUTABLE_FL;
  if (flags & (darwin::kUF_APPEND | darwin::kSF_APPEND)) wanted |= FS_APPEND_FL;
  // Linux's other flags (compression, no-copy-on-write...) stay as they are.
  int next = (current & ~(FS_NODUMP_FL | FS_IMMUTABLE_FL | FS_APPEND_FL)) | wanted;
  if (next == current) return 0;
  if (::ioctl(fd, FS_IOC_SETFLAGS, &next) != 0)
    return Fail(errno == ENOTTY ? darwin::kENOTSUP : DarwinErrnoFromLinux(errno));
  return 0;
}

int SetDescriptorModificationTime(int fd, int64_t seconds, long nanoseconds) {
  if (!IsPlainDescriptor(fd)) return Fail(darwin::kENOTSUP);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(seconds);
  times[1].tv_nsec = nanoseconds;
  // Through the descriptor's own /proc entry, which works for O_PATH
  // descriptors too and names exactly the open file.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::utimensat(AT_FDCWD, self.c_str(), times, 0) != 0) return Fail(DarwinErrnoFromLinux(errno));
  return 0;
}
