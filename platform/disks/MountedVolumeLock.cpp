#include "platform/disks/MountedVolumeLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// Generation, changes and the mount's flags: 64-bit each.
constexpr size_t kStateSize = 24;
constexpr uint64_t kCleanAtMount = 1;
constexpr uint64_t kWriting = 2;
// Where the bytes of the open-file record start, past the state.
constexpr off_t kOpenFileBase = 4096;

// How long a call waits for a volume's lock while a program of another
// user holds it (the disk's user, whose programs have the file from the
// helper tool) before it gives up with EBUSY: such a holder may keep it for
// ever, and root's calls must not hang on him. A holder that is root or
// this program's own user is waited for as long as it holds.
constexpr int kOtherUserWaitMs = 5000;

// Whether the flock of the file open on `fd` is held by a process of a user
// other than root and this program's: its owner in /proc/locks, matched by
// the file's inode. No owner found (it let go meanwhile) says no.
bool HeldByAnotherUser(int fd) {
  struct stat file;
  if (::fstat(fd, &file) != 0) return false;
  const int locks = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (locks < 0) return false;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(locks, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(locks);
  // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; a waiter's line has
  // "->" after its number.
  const std::string suffix = ":" + std::to_string(file.st_ino);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> fields;
    for (size_t at = 0; at < line.size();) {
      const size_t from = line.find_first_not_of(' ', at);
      if (from == std::string::npos) break;
      const size_t to = std::min(line.find(' ', from), line.size());
      fields.push_back(line.substr(from, to - from));
      at = to;
    }
    if (fields.size() < 6 || fields[1] != "FLOCK") continue;
    const std::string& node = fields[5];
    if (node.size() <= suffix.size() || node.compare(node.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    struct stat process;
    if (::stat(("/proc/" + fields[4]).c_str(), &process) != 0) continue;  // ended meanwhile
    if (process.st_uid != 0 && process.st_uid != ::geteuid() && process.st_uid != ::getuid()) return true;
  }
  return false;
}

// The exclusive lock, taken as soon as it is free; EBUSY once another
// user's program has held it for kOtherUserWaitMs.
int LockFd(int fd) {
  int nap = 1, othersMs = 0;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (!HeldByAnotherUser(fd)) {
      othersMs = 0;
    } else if (othersMs >= kOtherUserWaitMs) {
      return EBUSY;
    } else {
      othersMs += nap;
    }
    struct timespec pause = {0, long(nap) * 1000000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    nap = std::min(nap * 2, 8);
  }
}

int WriteAt(int fd, const uint8_t* bytes, size_t count, off_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, bytes + done, count - done, offset + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += size_t(n);
  }
  return 0;
}

// Opens (creating) the file, locks it, lets `before` see the old flags and
// writes a generation with no changes. With `replacing` other than 0, only
// over that generation: another leaves the file as it is.
int WriteGeneration(const std::string& from, uint64_t generation, uint64_t flags,
                    const std::function<void(uint64_t oldFlags)>& before, uint64_t replacing = 0) {
  int fd = ::open(MountedVolumeLock::PathFor(from).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  (void)::fchmod(fd, 0600);  // one an earlier mount left readable
  // The mount's generation is written all the same when another user's
  // program keeps the lock: a program of the disk's user may only read the
  // file, and one still in a call learns at its next that the volume went.
  int e = LockFd(fd);
  if (e == EBUSY) e = 0;
  uint8_t old[kStateSize] = {};
  const bool whole = e == 0 && ::pread(fd, old, sizeof old, 0) == ssize_t(sizeof old);
  if (e == 0 && replacing != 0 && (!whole || GetBE64(old) != replacing)) {
    ::close(fd);
    return 0;
  }
  if (e == 0 && before) before(whole && GetBE64(old) != 0 ? GetBE64(old + 16) : 0);
  if (e == 0) {
    uint8_t state[kStateSize];
    PutBE64(state, generation);
    PutBE64(state + 8, 0);
    PutBE64(state + 16, flags);
    e = WriteAt(fd, state, sizeof state, 0);
  }
  ::close(fd);  // drops the lock
  return e;
}

MountedVolumeLock::Opener sOpener = nullptr;

// A volume's file, through the opener when this program may not open it.
// A root program is never refused: the helper tool, acting with its
// caller's rights, asks no one.
int OpenLockFile(const std::string& from, int accessMode, int* fd) {
  const std::string path = MountedVolumeLock::PathFor(from);
  *fd = ::open(path.c_str(), accessMode | O_NOFOLLOW | O_CLOEXEC);
  if (*fd >= 0) return 0;
  const int e = errno;
  if (e != EACCES || sOpener == nullptr || ::geteuid() == 0) return e;
  return sOpener(path, accessMode, fd);
}

uint64_t NewGeneration() {
  std::random_device random;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t g = (uint64_t(random()) << 32) ^ random() ^ uint64_t(now.tv_nsec) ^ (uint64_t(::getpid()) << 40);
  return g == 0 ? 1 : g;
}

}  // namespace

std::string MountedVolumeLock::PathFor(const std::string& from) {
  std::string leaf = from.compare(0, 5, "/dev/") == 0 ? from.substr(5) : from;
  for (char& c : leaf)
    if (c == '/') c = '_';
  return DiskTable::StateDir() + "/mounted-" + leaf + ".lock";
}

bool MountedVolumeLock::NodeOfPath(const std::string& path, std::string* from) {
  const std::string head = DiskTable::StateDir() + "/mounted-", tail = ".lock";
  if (path.size() <= head.size() + tail.size() || path.compare(0, head.size(), head) != 0 ||
      path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  *from = "/dev/" + path.substr(head.size(), path.size() - head.size() - tail.size());
  int disk, partition;
  bool raw;
  return DiskNamespace::ParseNodePath(*from, &disk, &partition, &raw) && !raw && PathFor(*from) == path;
}

void MountedVolumeLock::SetOpener(Opener opener) { sOpener = opener; }

int MountedVolumeLock::Begin(const std::string& from, bool clean, uint64_t* generation) {
  *generation = NewGeneration();
  // An intent of an earlier mount of the node belongs to another volume.
  ::unlink(IntentPathFor(from).c_str());
  return WriteGeneration(from, *generation, clean ? kCleanAtMount : 0, nullptr);
}

int MountedVolumeLock::Retire(const std::string& from, uint64_t generation,
                              const std::function<void(bool wasClean)>& finish) {
  struct stat st;
  if (::lstat(PathFor(from).c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  const auto before = [&](uint64_t flags) {
    // A call that a program dying left half written is finished first.
    if ((flags & kWriting) != 0) {
      MountedVolumeLock lock;
      uint64_t current = 0, changes = 0;
      if (lock.Open(from) == 0 && lock.ReadState(&current, &changes) == 0) (void)lock.FinishIntent(from);
    }
    if (finish) finish((flags & kCleanAtMount) != 0 && (flags & kWriting) == 0);
  };
  return WriteGeneration(from, 0, 0, before, generation);
}

uint64_t MountedVolumeLock::CurrentGeneration(const std::string& from) {
  MountedVolumeLock lock;
  if (lock.Open(from) != 0) return 0;
  uint64_t generation = 0, changes = 0;
  lock.ReadState(&generation, &changes);
  return generation;
}

uint64_t MountedVolumeLock::OwnGeneration(const std::string& from) {
  MountedVolumeLock lock;
  lock.fFd = ::open(PathFor(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  uint64_t generation = 0, changes = 0;
  lock.ReadState(&generation, &changes);
  return generation;
}

int MountedVolumeLock::Open(const std::string& from) {
  Close();
  fFrom = from;
  int e = OpenLockFile(from, O_RDWR, &fFd);
  if (e == EACCES || e == EROFS) e = OpenLockFile(from, O_RDONLY, &fFd);
  if (e != 0) fFd = -1;
  return e;
}

void MountedVolumeLock::Close() {
  if (fFd >= 0) ::close(fFd);
  if (fIntentFd >= 0) ::close(fIntentFd);
  fFd = fIntentFd = -1;
}

int MountedVolumeLock::Lock() { return fFd < 0 ? EBADF : LockFd(fFd); }

void MountedVolumeLock::Unlock() {
  if (fFd >= 0) ::flock(fFd, LOCK_UN);
}

int MountedVolumeLock::ReadState(uint64_t* generation, uint64_t* changes, bool* interrupted) {
  *generation = *changes = 0;
  if (interrupted) *interrupted = false;
  if (fFd < 0) return EBADF;
  uint8_t state[kStateSize];
  ssize_t n;
  do {
    n = ::pread(fFd, state, sizeof state, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  if (size_t(n) < sizeof state) return 0;
  *generation = fGeneration = GetBE64(state);
  *changes = GetBE64(state + 8);
  fFlags = GetBE64(state + 16);
  if (interrupted) *interrupted = (fFlags & kWriting) != 0;
  return 0;
}

int MountedVolumeLock::BeginWriting() {
  if (fFd < 0) return EBADF;
  uint8_t bytes[8];
  PutBE64(bytes, fFlags | kWriting);
  return WriteAt(fFd, bytes, sizeof bytes, 16);
}

int MountedVolumeLock::WriteChanges(uint64_t changes) {
  if (fFd < 0) return EBADF;
  uint8_t bytes[16];
  PutBE64(bytes, changes);
  PutBE64(bytes + 8, fFlags & ~kWriting);
  return WriteAt(fFd, bytes, sizeof bytes, 8);
}

// The open-file record ------------------------------------------------------------

namespace {

// A lock of the byte of one file, on this open file description only (not
// the process), so that the program's other descriptors of the file
// neither drop it nor hide it.
int ByteLock(int fd, int command, short type, uint32_t nodeID, struct flock* lock) {
  *lock = {};
  lock->l_type = type;
  lock->l_whence = SEEK_SET;
  lock->l_start = kOpenFileBase + off_t(nodeID);
  lock->l_len = 1;
  while (::fcntl(fd, command, lock) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

OpenFileRecord::~OpenFileRecord() {
  if (fFd >= 0) ::close(fFd);
}

int OpenFileRecord::Hold(const std::string& from, uint32_t nodeID) {
  std::lock_guard<std::mutex> guard(fMutex);
  uint32_t& count = fCounts[nodeID];
  if (count > 0) {
    ++count;
    return 0;
  }
  int e = 0;
  if (fFd < 0) {
    // A shared lock needs no more than reading.
    e = OpenLockFile(from, O_RDONLY, &fFd);
    if (e != 0) fFd = -1;
  }
  struct flock lock;
  if (e == 0) e = ByteLock(fFd, F_OFD_SETLK, F_RDLCK, nodeID, &lock);
  if (e != 0) {
    fCounts.erase(nodeID);
    return e;
  }
  count = 1;
  return 0;
}

void OpenFileRecord::Release(uint32_t nodeID) {
  std::lock_guard<std::mutex> guard(fMutex);
  auto it = fCounts.find(nodeID);
  if (it == fCounts.end()) return;
  if (--it->second > 0) return;
  fCounts.erase(it);
  struct flock lock;
  if (fFd >= 0) (void)ByteLock(fFd, F_OFD_SETLK, F_UNLCK, nodeID, &lock);
}

int OpenFileRecord::IsHeld(const std::string& from, uint32_t nodeID, bool* held) {
  *held = false;
  int fd = -1;
  if (int e = OpenLockFile(from, O_RDONLY, &fd)) return e;
  // Would an exclusive lock be refused? Only by a holder's shared one.
  struct flock lock;
  int e = ByteLock(fd, F_OFD_GETLK, F_WRLCK, nodeID, &lock);
  if (e == 0) *held = lock.l_type != F_UNLCK;
  ::close(fd);
  return e;
}
