#include "platform/disks/PlugInImageDisk.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "formats/PreviewImageFormat.h"
#include "platform/disks/DiskNamespace.h"

namespace {

std::mutex gLock;
DiskNamespace::PlugInBackingOpener gOpener = nullptr;
DiskNamespace::PlugInReadSession gSession = nullptr;

// A disk this process has opened: the description's identity then, and a
// sealed descriptor of its bytes. Never destroyed, so it stays reachable.
struct OpenedDisk {
  uint64_t dev = 0, ino = 0;
  int64_t ctime = 0;
  int fd = -1;
};
std::map<int, OpenedDisk>& Opened() {
  static auto* opened = new std::map<int, OpenedDisk>;
  return *opened;
}

// The description behind a disk, unchanged since it was attached: same
// file (no link) and the same change time, so neither a renamed-in file
// nor a rewritten header is read in its place.
int CheckDescription(const DiskRecord& disk) {
  int f = ::open(disk.backing.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (f < 0) return errno;
  struct stat st;
  int e = ::fstat(f, &st) != 0 ? errno : 0;
  ::close(f);
  if (e != 0) return e;
  if (!S_ISREG(st.st_mode) || uint64_t(st.st_dev) != disk.dev || uint64_t(st.st_ino) != disk.ino ||
      int64_t(st.st_ctime) != disk.mtime)
    return ENXIO;
  return 0;
}

// A new open file description of the kept bytes (its own file offset).
int Reopen(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int f = ::open(path, O_RDONLY | O_CLOEXEC);
  return f >= 0 ? f : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

std::string PreviewDescriptionProblemOf(int fd) {
  struct stat st;
  UInt8 bytes[kPreviewImageHeaderSize];
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               ::pread(fd, bytes, sizeof(bytes), 0) == ssize_t(sizeof(bytes));
  if (!whole) return "not a description file";
  PreviewImageHeader h = GetPreviewImageHeader(bytes);
  if (const char* problem = PreviewImageHeaderProblem(h, UInt64(st.st_size))) return problem;
  if (!PreviewBlockSizeValid(h.blockSize)) return "device block size not valid";
  int disk = 0, partition = 0;
  bool raw = false;
  if (!DiskNamespace::ParseNodePath(h.devicePath, &disk, &partition, &raw) || !raw)
    return std::string("device ") + h.devicePath + " is not a raw disk node";
  DiskTableData table;
  if (DiskTable::Read(&table) == 0) {
    const DiskRecord* record = table.FindDisk(disk);
    if (record != nullptr && record->kind == DiskRecord::Kind::kPlugIn)
      return std::string("device ") + h.devicePath + " is itself a plug-in disk";
  }
  return "";
}

void DiskNamespace::SetPlugInBackingOpener(PlugInBackingOpener opener) {
  std::lock_guard<std::mutex> hold(gLock);
  gOpener = opener;
}

void DiskNamespace::SetPlugInReadSession(PlugInReadSession session) {
  std::lock_guard<std::mutex> hold(gLock);
  gSession = session;
}

int ReadPlugInMap(const DiskRecord& disk, PartitionMapInfo* map) {
  *map = PartitionMapInfo();
  if (int e = CheckDescription(disk)) return e;
  int kept = -1;
  DiskNamespace::PlugInReadSession session;
  {
    std::lock_guard<std::mutex> hold(gLock);
    auto it = Opened().find(disk.number);
    if (it != Opened().end() && it->second.dev == disk.dev && it->second.ino == disk.ino &&
        it->second.ctime == disk.mtime)
      kept = Reopen(it->second.fd);
    session = gSession;
  }
  if (kept >= 0) {
    *map = ReadApplePartitionMap(
        [kept](uint64_t offset, void* buf, size_t count) -> int64_t {
          size_t done = 0;
          while (done < count) {
            ssize_t n = ::pread(kept, static_cast<char*>(buf) + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
          }
          return int64_t(done);
        },
        disk.size);
    ::close(kept);
    return 0;
  }
  if (session == nullptr) return ENODEV;
  // The size is the one attached: a description that now says otherwise
  // is not the disk that was attached.
  bool sameSize = true;
  int e = session(disk.backing, [&](const ByteReader& read, uint64_t size) {
    sameSize = size == disk.size;
    if (sameSize) *map = ReadApplePartitionMap(read, size);
  });
  if (e == 0 && !sameSize) e = ENXIO;
  return e;
}

void ForgetDetachedPlugInDisks() {
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return;
  std::lock_guard<std::mutex> hold(gLock);
  for (auto it = Opened().begin(); it != Opened().end();) {
    const DiskRecord* disk = table.FindDisk(it->first);
    if (disk == nullptr || disk->kind != DiskRecord::Kind::kPlugIn) {
      ::close(it->second.fd);
      it = Opened().erase(it);
    } else {
      ++it;
    }
  }
}

bool IsPlugInBacking(const DiskRecord& disk, int fd) {
  int seals = ::fcntl(fd, F_GET_SEALS);
  struct stat st;
  return seals >= 0 && (seals & F_SEAL_WRITE) != 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
         uint64_t(st.st_size) == disk.size;
}

int OpenPlugInBacking(const DiskRecord& disk, int accessMode, int* fd) {
  *fd = -1;
  if (accessMode != O_RDONLY) return EROFS;
  if (int e = CheckDescription(disk)) return e;
  DiskNamespace::PlugInBackingOpener opener;
  {
    std::lock_guard<std::mutex> hold(gLock);
    auto it = Opened().find(disk.number);
    if (it != Opened().end() && it->second.dev == disk.dev && it->second.ino == disk.ino &&
        it->second.ctime == disk.mtime) {
      int f = Reopen(it->second.fd);
      if (f < 0) return errno;
      *fd = f;
      return 0;
    }
    opener = gOpener;
  }
  if (opener == nullptr) return ENODEV;
  ForgetDetachedPlugInDisks();
  // The plug-in reads other disks' nodes: no lock is held while it runs.
  uint64_t size = 0;
  int bytes = -1;
  if (int e = opener(disk.backing, &size, &bytes)) return e;
  // Changed while the plug-in read it, or not the size attached: refused.
  int e = CheckDescription(disk);
  if (e == 0 && (size != disk.size || !IsPlugInBacking(disk, bytes))) e = ENXIO;
  if (e != 0) {
    ::close(bytes);
    return e;
  }
  std::lock_guard<std::mutex> hold(gLock);
  OpenedDisk& kept = Opened()[disk.number];
  if (kept.fd >= 0) ::close(kept.fd);
  kept = OpenedDisk{disk.dev, disk.ino, disk.mtime, bytes};
  int f = Reopen(bytes);
  if (f < 0) return errno;
  *fd = f;
  return 0;
}

int DiskNamespace::AttachPlugInImage(const std::string& path, uid_t owner, int* number) {
  if (path.empty() || path[0] != '/') return EINVAL;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  int e = AttachPlugInImageDescriptor(path, fd, owner, number);
  ::close(fd);
  return e;
}

int DiskNamespace::MeasurePlugInImage(const std::string& path, uint64_t* size) {
  *size = 0;
  DiskNamespace::PlugInBackingOpener opener;
  {
    std::lock_guard<std::mutex> hold(gLock);
    opener = gOpener;
  }
  if (opener == nullptr) return ENODEV;
  int bytes = -1;
  if (int e = opener(path, size, &bytes)) return e;
  ::close(bytes);
  return 0;
}

int DiskNamespace::AttachPlugInImageDescriptor(const std::string& path, int fd, uid_t owner, int* number,
                                               uint64_t measuredSize) {
  if (path.empty() || path[0] != '/') return EINVAL;
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  // Opened once for its size (and to refuse what no plug-in takes).
  uint64_t size = measuredSize;
  if (size == 0)
    if (int e = MeasurePlugInImage(path, &size)) return e;
  // The path the plug-in opened must still be the caller's file, unchanged.
  struct stat after, named;
  if (::fstat(fd, &after) != 0) return errno;
  if (after.st_ctime != st.st_ctime || after.st_ctim.tv_nsec != st.st_ctim.tv_nsec) return ENXIO;
  if (::lstat(path.c_str(), &named) != 0) return errno;
  if (named.st_dev != st.st_dev || named.st_ino != st.st_ino) return ENXIO;

  return DiskTable::Update([&](DiskTableData& table) {
    DiskRecord d;
    d.number = table.nextNumber++;
    d.kind = DiskRecord::Kind::kPlugIn;
    d.backing = path;
    d.readOnly = true;
    d.ejectable = true;
    d.blockSize = 512;
    int unit = 0;
    for (const DiskRecord& other : table.disks)
      if (other.kind != DiskRecord::Kind::kBlock) unit = std::max(unit, other.unit + 1);
    d.unit = unit;
    d.dev = uint64_t(st.st_dev);
    d.ino = uint64_t(st.st_ino);
    d.size = size;
    d.mtime = int64_t(st.st_ctime);
    d.owner = uint32_t(owner);
    table.disks.push_back(d);
    *number = d.number;
    return 0;
  });
}
