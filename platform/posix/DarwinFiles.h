// Darwin's file-call numbers and records, and their translation to and from
// Linux: open flags, fcntl commands, the advisory lock record, the stat
// record, and the file flags that chflags sets. Code that speaks Darwin's
// values (tables of wrapped calls, the helper protocol) keeps them, and only
// this module knows Linux's.
//
// Functions that answer -1 leave Darwin's errno behind, as the seam does.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace darwin {

// Open flags.
enum OpenFlag : int32_t {
  kO_RDONLY = 0x0000,
  kO_WRONLY = 0x0001,
  kO_RDWR = 0x0002,
  kO_ACCMODE = 0x0003,
  kO_NONBLOCK = 0x0004,
  kO_APPEND = 0x0008,
  kO_SHLOCK = 0x0010,
  kO_EXLOCK = 0x0020,
  kO_ASYNC = 0x0040,
  kO_FSYNC = 0x0080,
  kO_NOFOLLOW = 0x0100,
  kO_CREAT = 0x0200,
  kO_TRUNC = 0x0400,
  kO_EXCL = 0x0800,
  kO_NOCTTY = 0x20000,
  kO_DIRECTORY = 0x100000,
  kO_SYMLINK = 0x200000,
  kO_DSYNC = 0x400000,
  kO_CLOEXEC = 0x1000000,
};

// fcntl commands.
enum FcntlCommand : int32_t {
  kF_DUPFD = 0,
  kF_GETFD = 1,
  kF_SETFD = 2,
  kF_GETFL = 3,
  kF_SETFL = 4,
  kF_GETOWN = 5,
  kF_SETOWN = 6,
  kF_GETLK = 7,
  kF_SETLK = 8,
  kF_SETLKW = 9,
  kF_PREALLOCATE = 42,
};

// Space reservation (F_PREALLOCATE): its flags, position modes and record.
enum PreallocateFlag : uint32_t {
  kF_ALLOCATECONTIG = 0x2,  // in one run
  kF_ALLOCATEALL = 0x4,     // all of it or nothing
};
enum PreallocateMode : int32_t {
  kF_PEOFPOSMODE = 3,  // from the file's physical end
  kF_VOLPOSMODE = 4,   // at fst_offset bytes into the volume, when that space is free
};
struct Fstore {
  uint32_t fst_flags;
  int32_t fst_posmode;
  int64_t fst_offset;
  int64_t fst_length;
  int64_t fst_bytesalloc;  // out: bytes reserved
};

// Lock types of the lock record.
enum LockType : int16_t {
  kF_RDLCK = 1,
  kF_UNLCK = 2,
  kF_WRLCK = 3,
};

// The advisory lock record, in Darwin's field order.
struct Flock {
  int64_t l_start;
  int64_t l_len;
  int32_t l_pid;
  int16_t l_type;
  int16_t l_whence;
};

struct Timespec {
  int64_t tv_sec;
  int64_t tv_nsec;
};

// The stat record with 64-bit inode numbers and times (144 bytes), in
// Darwin's field order. File type and permission bits have the same values
// on both systems.
struct Stat {
  int32_t st_dev;
  uint16_t st_mode;
  uint16_t st_nlink;
  uint64_t st_ino;
  uint32_t st_uid;
  uint32_t st_gid;
  int32_t st_rdev;
  Timespec st_atimespec;
  Timespec st_mtimespec;
  Timespec st_ctimespec;
  Timespec st_birthtimespec;
  int64_t st_size;
  int64_t st_blocks;
  int32_t st_blksize;
  uint32_t st_flags;
  uint32_t st_gen;
  int32_t st_lspare;
  int64_t st_qspare[2];
};

// File flags (chflags).
enum FileFlag : uint32_t {
  kUF_NODUMP = 0x00000001,
  kUF_IMMUTABLE = 0x00000002,
  kUF_APPEND = 0x00000004,
  kSF_IMMUTABLE = 0x00020000,
  kSF_APPEND = 0x00040000,
};

}  // namespace darwin

// Open flags. False when a flag has no counterpart on the other side
// (Darwin's open-time locks, Linux's O_PATH and O_TMPFILE...).
bool HostOpenFlagsFromDarwin(int32_t darwinFlags, int* hostFlags);
bool DarwinOpenFlagsFromHost(int hostFlags, int32_t* darwinFlags);

// fcntl commands; false for a command this module does not translate.
bool HostFcntlCommandFromDarwin(int32_t darwinCommand, int* hostCommand);

// Lock records; false for an unknown lock type.
bool HostFlockFromDarwin(const darwin::Flock& in, struct flock* out);
bool DarwinFlockFromHost(const struct flock& in, darwin::Flock* out);

// The stat record of a Linux stat; st_flags, birth time and generation are 0.
void DarwinStatFromHost(const struct stat& in, darwin::Stat* out);

// The file flags of an open descriptor (a plain Linux descriptor, not one a
// seam route serves). Linux keeps one immutable and one append-only flag for
// users and the system alike; they read as the user flags, and setting either
// Darwin flag sets Linux's. 0, or -1 with errno (ENOTSUP where the file
// system keeps no flags, or for a flag Linux does not have).
int GetDarwinFileFlags(int fd, uint32_t* flags);
int SetDarwinFileFlags(int fd, uint32_t flags);

// Sets the modification time of an open descriptor (also one opened with
// O_PATH), leaving the access time alone. 0, or -1 with errno.
int SetDescriptorModificationTime(int fd, int64_t seconds, long nanoseconds);
