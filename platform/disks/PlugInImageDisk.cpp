#include "platform/disks/PlugInImageDisk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "formats/PreviewImageFormat.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/BlockRange.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr uint64_t kSectorSize = 512;

std::mutex gLock;
DiskNamespace::PlugInOpener gOpener = nullptr;

// A disk this process has opened: the description's identity then, and the
// instance. The table is never destroyed, so it stays reachable.
struct OpenedDisk {
  uint64_t dev = 0, ino = 0;
  int64_t ctime = 0;
  std::shared_ptr<PlugInDisk> disk;
};
std::map<int, OpenedDisk>& Opened() {
  static auto* opened = new std::map<int, OpenedDisk>;
  return *opened;
}

bool SameDescription(const DiskRecord& disk, const struct stat& st) {
  return S_ISREG(st.st_mode) && uint64_t(st.st_dev) == disk.dev && uint64_t(st.st_ino) == disk.ino &&
         int64_t(st.st_ctime) == disk.mtime;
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
  return SameDescription(disk, st) ? 0 : ENXIO;
}

// The process serving the sector socket a description names, with its
// start time: 0 when the header cannot be read or nobody answers there.
int32_t ServerOf(int fd, uint64_t* start) {
  *start = 0;
  UInt8 bytes[kPreviewImageHeaderSize];
  if (::pread(fd, bytes, sizeof(bytes), 0) != ssize_t(sizeof(bytes))) return 0;
  const PreviewImageHeader h = GetPreviewImageHeader(bytes);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = PreviewFieldTerminated(h.socketPath, kPreviewSocketPathSize) && h.socketPath[0] != 0
                               ? PlatformPath(h.socketPath)
                               : std::string();
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return 0;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  // The credentials of a listening socket are those of the process that
  // made it listen.
  struct ucred peer = {};
  socklen_t length = sizeof(peer);
  const bool known = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                     ::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0;
  ::close(s);
  if (!known) return 0;
  *start = HoldRecord::ProcessStart(peer.pid);
  return *start != 0 ? int32_t(peer.pid) : 0;
}

// The kept instance of a disk whose description is still the one attached.
std::shared_ptr<PlugInDisk> Kept(const DiskRecord& disk) {
  std::lock_guard<std::mutex> hold(gLock);
  auto it = Opened().find(disk.number);
  if (it == Opened().end() || it->second.dev != disk.dev || it->second.ino != disk.ino ||
      it->second.ctime != disk.mtime)
    return nullptr;
  return it->second.disk;
}

// A new plug-in instance on a description.
int OpenInstance(const std::string& descriptionPath, std::unique_ptr<PlugInDiskReader>* reader) {
  DiskNamespace::PlugInOpener opener;
  {
    std::lock_guard<std::mutex> hold(gLock);
    opener = gOpener;
  }
  if (opener == nullptr) return ENODEV;
  // The plug-in reads other disks' nodes: no lock is held while it runs.
  return opener(descriptionPath, reader);
}

}  // namespace

PlugInDisk::PlugInDisk(std::unique_ptr<PlugInDiskReader> reader)
    : fReader(std::move(reader)), fSize(fReader->SectorCount() * kSectorSize) {}

int64_t PlugInDisk::ReadAt(uint64_t offset, void* buffer, size_t count) {
  if (count == 0) return 0;
  if (offset > fSize || count > fSize - offset) {
    errno = EIO;
    return -1;
  }
  std::lock_guard<std::mutex> hold(fLock);
  BlockRangeRead r = ReadBlockRange(offset, buffer, count, kSectorSize, fEdge,
                                    [&](uint64_t at, void* into, size_t bytes) -> ssize_t {
                                      if (fReader->ReadSectors(at / kSectorSize, bytes / kSectorSize, into) != 0) {
                                        errno = EIO;
                                        return -1;
                                      }
                                      return ssize_t(bytes);
                                    });
  if (r.error != 0 || r.moved != count) {
    errno = EIO;
    return -1;
  }
  return int64_t(count);
}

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

void DiskNamespace::SetPlugInOpener(PlugInOpener opener) {
  std::lock_guard<std::mutex> hold(gLock);
  gOpener = opener;
}

std::shared_ptr<PlugInDisk> PlugInDiskOf(const DiskRecord& disk, int* error) {
  *error = CheckDescription(disk);
  if (*error != 0) return nullptr;
  if (std::shared_ptr<PlugInDisk> kept = Kept(disk)) return kept;
  ForgetDetachedPlugInDisks();
  std::unique_ptr<PlugInDiskReader> reader;
  if ((*error = OpenInstance(disk.backing, &reader)) != 0) return nullptr;
  // Changed while the plug-in read it, or not the size attached: refused.
  *error = CheckDescription(disk);
  if (*error == 0 && reader->SectorCount() * kSectorSize != disk.size) *error = ENXIO;
  if (*error != 0) return nullptr;
  auto opened = std::make_shared<PlugInDisk>(std::move(reader));
  std::lock_guard<std::mutex> hold(gLock);
  OpenedDisk& kept = Opened()[disk.number];
  // Another thread may have opened one meanwhile: the first one stays.
  if (kept.disk != nullptr && kept.dev == disk.dev && kept.ino == disk.ino && kept.ctime == disk.mtime)
    return kept.disk;
  kept = OpenedDisk{disk.dev, disk.ino, disk.mtime, opened};
  return opened;
}

int ReadPlugInMap(const DiskRecord& disk, PartitionMapInfo* map) {
  *map = PartitionMapInfo();
  if (int e = CheckDescription(disk)) return e;
  std::shared_ptr<PlugInDisk> bytes = Kept(disk);
  if (bytes == nullptr) {
    // Read without keeping an instance: a program that only lists the
    // disk holds no connection to its server.
    std::unique_ptr<PlugInDiskReader> reader;
    if (int e = OpenInstance(disk.backing, &reader)) return e;
    // The size is the one attached: a description that now says otherwise
    // is not the disk that was attached.
    if (reader->SectorCount() * kSectorSize != disk.size) return ENXIO;
    bytes = std::make_shared<PlugInDisk>(std::move(reader));
  }
  *map = ReadApplePartitionMap(
      [&](uint64_t offset, void* buf, size_t count) -> int64_t {
        if (offset >= bytes->Size()) return 0;
        return bytes->ReadAt(offset, buf, size_t(std::min<uint64_t>(count, bytes->Size() - offset)));
      },
      disk.size);
  return 0;
}

void ForgetDetachedPlugInDisks() {
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return;
  std::vector<std::shared_ptr<PlugInDisk>> gone;  // let go of outside the lock
  std::lock_guard<std::mutex> hold(gLock);
  for (auto it = Opened().begin(); it != Opened().end();) {
    const DiskRecord* disk = table.FindDisk(it->first);
    if (disk == nullptr || disk->kind != DiskRecord::Kind::kPlugIn) {
      gone.push_back(std::move(it->second.disk));
      it = Opened().erase(it);
    } else {
      ++it;
    }
  }
}

bool IsPlugInBacking(const DiskRecord& disk, int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && SameDescription(disk, st);
}

int OpenPlugInBacking(const DiskRecord& disk, int accessMode, int* fd) {
  *fd = -1;
  if (accessMode != O_RDONLY) return EROFS;
  int e = 0;
  if (PlugInDiskOf(disk, &e) == nullptr) return e;
  int handle = ::open(disk.backing.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) return errno;
  if (!IsPlugInBacking(disk, handle)) {
    ::close(handle);
    return ENXIO;
  }
  *fd = handle;
  return 0;
}

int64_t ReadPlugInBacking(const DiskRecord& disk, int fd, uint64_t offset, void* buf, size_t count) {
  if (!IsPlugInBacking(disk, fd)) {
    errno = EBADF;
    return -1;
  }
  // The handle is the description attached: the kept instance serves it.
  std::shared_ptr<PlugInDisk> bytes = Kept(disk);
  int e = 0;
  if (bytes == nullptr) bytes = PlugInDiskOf(disk, &e);
  if (bytes == nullptr) {
    errno = EIO;
    return -1;
  }
  if (offset >= bytes->Size()) return 0;
  return bytes->ReadAt(offset, buf, size_t(std::min<uint64_t>(count, bytes->Size() - offset)));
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
  std::unique_ptr<PlugInDiskReader> reader;
  if (int e = OpenInstance(path, &reader)) return e;
  *size = reader->SectorCount() * kSectorSize;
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

  uint64_t serverStart = 0;
  const int32_t serverPid = ServerOf(fd, &serverStart);
  return DiskTable::Update([&](DiskTableData& table) {
    DiskRecord d;
    d.number = table.nextNumber++;
    d.kind = DiskRecord::Kind::kPlugIn;
    d.serverPid = serverPid;
    d.serverStart = serverStart;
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
