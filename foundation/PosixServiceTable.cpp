/*
 * Implements file services as plain functions and gathers them in one constant table that callers
 * reach through a replaceable pointer. File calls go through the seam functions, whose errno
 * values are handled here as Darwin's, while open flags, lock records and stat records are
 * translated on the way in or out. Strings, stat records and blocks come from malloc or calloc, so
 * one free function releases them all. The two temporary-file services share one routine that
 * picks the folder and creates the file, and differ in whether the descriptor stays open.
 */
#include "foundation/PosixServiceTable.h"

#include <errno.h>
#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr const char* kNamedForkSuffix = "/..namedfork/rsrc";
constexpr const char* kAppleDoublePrefix = "._";
constexpr const char* kDefaultTemporaryFolder = "/var/tmp/";
constexpr int kTemporaryAttempts = 100;

int Fail(int darwinErrno) {
  errno = darwinErrno;
  return -1;
}

char* NewString(const std::string& s) {
  char* copy = static_cast<char*>(std::malloc(s.size() + 1));
  // The extra byte copies the terminating zero. A failed allocation gives a null pointer, which
  // the callers test for.
  if (copy) std::memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

bool DuplicateString(const char* string, char** copy) {
  if (string == nullptr || copy == nullptr) return false;
  *copy = NewString(string);
  return *copy != nullptr;
}

bool AllocateStat(darwin::Stat** record) {
  if (record == nullptr) return false;
  *record = static_cast<darwin::Stat*>(std::calloc(1, sizeof(darwin::Stat)));
  return *record != nullptr;
}

int Open(const char* path, int32_t darwinFlags) {
  int hostFlags = 0;
  // Flags that cannot be translated fail before anything is opened.
  if (!HostOpenFlagsFromDarwin(darwinFlags, &hostFlags)) return Fail(darwin::kEINVAL);
  return seam::open(path, hostFlags, 0);
}

const char* LeafOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  // Points into the caller's string, not at a copy. "/a/b" gives "b", "b" gives itself and "/a/"
  // gives an empty leaf.
  return slash ? slash + 1 : path;
}

bool LeafName(const char* path, char** copy, bool allocate, size_t bufferSize) {
  if (path == nullptr || copy == nullptr) return false;
  const char* leaf = LeafOf(path);
  const size_t length = std::strlen(leaf);
  if (allocate) {
    *copy = NewString(leaf);
    return *copy != nullptr;
  }
  // The caller's buffer: a cut name would name another file, so it must fit.
  if (*copy == nullptr || length + 1 > bufferSize) return false;
  // The terminating zero is copied too, so "abc" needs a bufferSize of at least 4.
  std::memcpy(*copy, leaf, length + 1);
  return true;
}

int OpenResourceFork(const char* path, int32_t darwinFlags) {
  if (path == nullptr) return Fail(darwin::kEINVAL);
  std::string named = std::string(path) + kNamedForkSuffix;
  int fd = Open(named.c_str(), darwinFlags);
  // ENOTDIR is what a system without named forks reports when a plain file is used as a folder in
  // the longer path. Other errors, such as a missing file, go back to the caller without trying
  // the second name.
  if (fd >= 0 || errno != darwin::kENOTDIR) return fd;
  // No named forks here: the AppleDouble file beside the file.
  char* leaf = nullptr;
  if (!LeafName(path, &leaf, true, 0)) return Fail(darwin::kENOMEM);
  // Keeps the folder part with its slash: "/a/b" leads to "/a/._b", and a bare "b" to "._b".
  std::string companion(path, size_t(LeafOf(path) - path));
  companion += kAppleDoublePrefix;
  companion += leaf;
  std::free(leaf);
  return Open(companion.c_str(), darwinFlags);
}

int Close(int fd) {
  int result = seam::close(fd);
  if (result == -1) {
    int e = errno;
    errno = LinuxErrnoFromDarwin(e);  // perror's text is Linux's
    ::perror("UserClose");
    // perror may change errno, and the caller expects Darwin's number, so the saved value is put
    // back.
    errno = e;
  }
  return result;
}

ssize_t Read(int fd, void* buffer, size_t count) { return seam::read(fd, buffer, count); }
ssize_t Write(int fd, const void* buffer, size_t count) { return seam::write(fd, buffer, count); }

SInt64 Seek(int fd, SInt64 offset, int whence) { return SInt64(seam::lseek(fd, off_t(offset), whence)); }

SInt64 Length(int fd) {
  // The length is found by moving to the end and back, so nothing else may read or write through
  // this descriptor meanwhile. A descriptor that cannot seek fails here, before anything has
  // moved.
  off_t here = seam::lseek(fd, 0, SEEK_CUR);
  if (here == -1) return -1;
  off_t end = seam::lseek(fd, 0, SEEK_END);
  int e = errno;
  seam::lseek(fd, here, SEEK_SET);
  // Keeps the errno of the seek to the end, whatever the seek back did to it.
  errno = e;
  return SInt64(end);
}

int Truncate(int fd, UInt64 length) {
  // A larger value would turn negative when cast to the signed off_t.
  if (length > UInt64(INT64_MAX)) return Fail(darwin::kEINVAL);
  return seam::ftruncate(fd, off_t(length));
}

bool StatDescriptor(int fd, darwin::Stat* record) {
  struct stat st;
  if (record == nullptr || seam::fstat(fd, &st) != 0) return false;
  DarwinStatFromHost(st, record);
  return true;
}

bool StatLink(const char* path, darwin::Stat* record) {
  struct stat st;
  // lstat describes a link itself, whereas Mode and FileType use stat and describe the link's
  // target.
  if (record == nullptr || seam::lstat(path, &st) != 0) return false;
  DarwinStatFromHost(st, record);
  return true;
}

// Unlinking only: emptying the file first would destroy the data of its
// other names, and all of it when the unlink then fails.
bool DeleteFile(const char* path) { return seam::unlink(path) == 0; }

SInt32 Mode(const char* path, UInt16* mode) {
  struct stat st;
  if (seam::stat(path, &st) != 0) return -1;
  UInt16 m = UInt16(st.st_mode);
  if (mode) *mode = m;
  // A mode fits in 16 bits and so cannot be mistaken for -1. It includes the file type: a regular
  // file with 0644 gives 0x81A4.
  return m;
}

// chmod does not consult the file-creation mask, which stays as it is.
int SetMode(const char* path, mode_t mode) { return seam::chmod(path, mode); }

// These are host flags, passed without translation. O_EXCL also refuses a name that is a symbolic
// link, even a dangling one.
int CreateExclusively(const char* path, mode_t mode) { return seam::open(path, O_CREAT | O_EXCL, mode); }

bool LockCall(int fd, SInt64 start, SInt64 length, darwin::LockType type) {
  // SEEK_SET makes start count from the beginning of the file, and a length of 0 reaches to its
  // end however far it grows. F_SETLK does not wait: a range locked by another process gives false
  // at once.
  darwin::Flock lock{start, length, 0, type, SEEK_SET};
  struct flock host;
  int command = 0;
  if (!HostFlockFromDarwin(lock, &host) || !HostFcntlCommandFromDarwin(darwin::kF_SETLK, &command)) return false;
  return seam::fcntl(fd, command, &host) != -1;
}

bool LockRange(int fd, SInt64 start, SInt64 length) { return LockCall(fd, start, length, darwin::kF_WRLCK); }
bool UnlockRange(int fd, SInt64 start, SInt64 length) { return LockCall(fd, start, length, darwin::kF_UNLCK); }

// The temporary folder's real path with a '/' at its end: it must be a
// folder that everybody may read, write and search.
bool TemporaryFolder(std::string* folder) {
  const char* env = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. Only the default folder goes through PlatformPath.
  std::string candidate = env && *env ? std::string(env) : PlatformPath(kDefaultTemporaryFolder);
  struct stat st;
  if (seam::stat(candidate.c_str(), &st) != 0) return false;
  // The mask 07 looks at the bits for others: 01777 passes and 0700 is refused.
  if (!S_ISDIR(st.st_mode) || (st.st_mode & 07) != 07) {
    errno = darwin::kEACCES;
    return false;
  }
  char* real = ::realpath(candidate.c_str(), nullptr);
  if (real == nullptr) {
    // realpath is called directly and not through the seam, so its errno is still Linux's.
    errno = DarwinErrnoFromLinux(errno);
    return false;
  }
  *folder = real;
  std::free(real);
  if (folder->empty() || folder->back() != '/') *folder += '/';
  return true;
}

// Creates a new file of a unique name, exclusively, never through a link.
int CreateTemporary(std::string* path) {
  std::string folder;
  if (!TemporaryFolder(&folder)) return -1;
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::string pattern = kTemporaryNameTemplate;
  const size_t firstX = pattern.find('X');
  for (int attempt = 0; attempt < kTemporaryAttempts; attempt++) {
    std::string name = pattern;
    // Replaces everything from the first 'X' to the end, so the template must contain an 'X' and
    // end with its run of them. The "- 1" leaves out the array's terminating zero, giving 62
    // characters to choose from.
    for (size_t i = firstX; i < name.size(); i++) name[i] = kAlphabet[random() % (sizeof kAlphabet - 1)];
    *path = folder + name;
    int fd = seam::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another attempt; other errors would meet the next name as
    // well.
    if (fd >= 0 || errno != darwin::kEEXIST) return fd;
  }
  return Fail(darwin::kEEXIST);
}

bool TemporaryName(char** out) {
  if (out == nullptr) return false;
  std::string path;
  int fd = CreateTemporary(&path);
  if (fd < 0) return false;
  // The empty file stays behind to keep the name reserved, and the caller has to delete it.
  seam::close(fd);
  *out = NewString(path);
  if (*out == nullptr) {
    seam::unlink(path.c_str());
    return false;
  }
  return true;
}

int TemporaryFile(char** out) {
  if (out == nullptr) return Fail(darwin::kEINVAL);
  std::string path;
  int fd = CreateTemporary(&path);
  if (fd < 0) return -1;
  *out = NewString(path);
  // Without the path the caller could never delete the file, so it is closed and unlinked here.
  if (*out == nullptr) {
    seam::close(fd);
    seam::unlink(path.c_str());
    return Fail(darwin::kENOMEM);
  }
  return fd;
}

UInt16 FileType(const char* path) {
  struct stat st;
  if (path == nullptr || seam::stat(path, &st) != 0) return 0;
  // Keeps the top four bits, which hold the type: a folder with 0755 is 0x41ED and gives 0x4000.
  return UInt16(st.st_mode & 0xF000);
}

UInt16 FileTypeOfStat(const darwin::Stat* r) { return r ? UInt16(r->st_mode & 0xF000) : 0; }
SInt64 StatusChangeTime(const darwin::Stat* r) { return r ? r->st_ctimespec.tv_sec : 0; }
SInt64 ModificationTime(const darwin::Stat* r) { return r ? r->st_mtimespec.tv_sec : 0; }
UInt64 SerialNumber(const darwin::Stat* r) { return r ? r->st_ino : ~UInt64(0); }

void* Allocate(size_t size) { return std::malloc(size); }
void Free(void* block) { std::free(block); }

}  // namespace

// Entries are matched to the struct by position alone. Neighbours of the same signature, such as
// LockRange and UnlockRange, would compile when swapped, so keep the header's order. Allocate and
// Free fill two pairs of entries.
const PosixServiceTable gPosixServiceTable = {
    DuplicateString, AllocateStat, Open,         OpenResourceFork, Close,        Read,
    Write,           Seek,         Length,       Truncate,         LeafName,     StatDescriptor,
    StatLink,        DeleteFile,   Mode,         SetMode,          CreateExclusively, LockRange,
    UnlockRange,     TemporaryName, TemporaryFile, FileType,       FileTypeOfStat, StatusChangeTime,
    ModificationTime, SerialNumber, Allocate,    Free,             Allocate,     Free,
};

// The pointer itself is not const, so it can be set to another table.
const PosixServiceTable* gPosixServices = &gPosixServiceTable;
