/*
 * Translates between node names, device numbers and the disks of the shared table, opens what
 * backs a disk, and attaches or detaches disks. A path goes through Resolve and ResolveName to
 * ResolveIn, which looks the disk up in the table and then its partition in the map read from the
 * backing. Changes run inside DiskTable::Update, whose callback answers 0 or an errno value.
 * Plug-in disks have no ordinary backing file, so opening, reading and identity checks branch to
 * their own functions first.
 */
#include "platform/disks/DiskNamespace.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/disks/MountedVolumeLock.h"
#include "platform/disks/PlugInImageDisk.h"

namespace {

// Reads decimal digits from *pos and leaves *pos behind them; *value is written only on success.
// The limit is tested after each digit, so v cannot overflow however long the text is: 1000000
// passes and 1000001 does not.
bool ParseNumber(const std::string& text, size_t* pos, int* value) {
  size_t start = *pos;
  long v = 0;
  while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
    v = v * 10 + (text[*pos] - '0');
    if (v > 1000000) return false;
    ++*pos;
  }
  // No leading zeros: one spelling per node.
  if (*pos == start || (text[start] == '0' && *pos - start > 1)) return false;
  *value = int(v);
  return true;
}

// Goes on after short reads and interrupted calls. The end of the file gives a count below the one
// asked for, not an error, while a failure answers -1 even when some bytes had already arrived.
int64_t PreadAll(int fd, uint64_t offset, void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, static_cast<char*>(buf) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

}  // namespace

// Partition 0 stands for the whole disk: (2, 0) gives "disk2" and (2, 3) gives "disk2s3".
std::string DiskNamespace::BSDName(int disk, int partition) {
  std::string name = "disk" + std::to_string(disk);
  if (partition > 0) name += "s" + std::to_string(partition);
  return name;
}

// The whole text must match, so "disk2s" and "disk2s3x" are both refused. The outputs are left
// alone unless it does.
bool DiskNamespace::ParseBSDName(const std::string& name, int* disk, int* partition) {
  if (name.compare(0, 4, "disk") != 0) return false;
  size_t pos = 4;
  int d = 0, p = 0;
  if (!ParseNumber(name, &pos, &d)) return false;
  if (pos < name.size()) {
    if (name[pos] != 's') return false;
    ++pos;
    if (!ParseNumber(name, &pos, &p) || pos != name.size() || p > kMaxPartition) return false;
  }
  *disk = d;
  *partition = p;
  return true;
}

// Accepts the raw spelling too: "/dev/rdisk2s3" gives disk 2, partition 3 and raw true. The 'r' is
// cut off before the name is parsed.
bool DiskNamespace::ParseNodePath(const std::string& path, int* disk, int* partition, bool* raw) {
  if (path.compare(0, 5, "/dev/") != 0) return false;
  std::string name = path.substr(5);
  bool r = false;
  if (!name.empty() && name[0] == 'r') {
    r = true;
    name.erase(0, 1);
  }
  if (!ParseBSDName(name, disk, partition)) return false;
  *raw = r;
  return true;
}

// The major sits above bit 24 and the minor holds 64 slots per disk: disk 3, partition 5 has minor
// 3 * 64 + 5 = 197. Partitions must stay below 64, or ParseDeviceNumber would read them as the
// next disk's.
uint32_t DiskNamespace::DeviceNumber(int disk, int partition) {
  return (kMajor << 24) | (uint32_t(disk) * 64 + uint32_t(partition));
}

// Undoes DeviceNumber: minor 197 gives 197 / 64 = disk 3 and 197 % 64 = partition 5. It is
// arithmetic only and does not tell whether such a disk is in the table.
bool DiskNamespace::ParseDeviceNumber(uint64_t number, int* disk, int* partition) {
  if ((number >> 24) != kMajor) return false;
  const uint32_t minor = uint32_t(number & 0xFFFFFF);
  *disk = int(minor / 64);
  *partition = int(minor % 64);
  return true;
}

int DiskNamespace::BackingSize(int fd, uint64_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  // fstat reports no useful size for a block device, so the kernel is asked for its length in
  // bytes.
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return errno;
    *size = bytes;
  } else {
    *size = uint64_t(st.st_size);
  }
  return 0;
}

int DiskNamespace::OpenBacking(const DiskRecord& disk, int accessMode, int* fd) {
  *fd = -1;
  if (disk.kind == DiskRecord::Kind::kPlugIn) return OpenPlugInBacking(disk, accessMode, fd);
  // The record's own read-only state counts even where the file's permissions would allow writing.
  if (accessMode != O_RDONLY && disk.readOnly) return EROFS;
  int f = ::open(disk.backing.c_str(), accessMode | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (f < 0) return errno;
  struct stat st;
  if (::fstat(f, &st) != 0) {
    int e = errno;
    ::close(f);
    return e;
  }
  // The identity is taken from the open descriptor, not from the path, so the file checked is the
  // very one handed out. A block device is known by its device number, an image by file system and
  // inode together.
  bool same = disk.kind == DiskRecord::Kind::kBlock
                  ? S_ISBLK(st.st_mode) && uint64_t(st.st_rdev) == disk.rdev
                  : S_ISREG(st.st_mode) && uint64_t(st.st_dev) == disk.dev && uint64_t(st.st_ino) == disk.ino;
  if (!same) {
    // Not the medium that was attached (replaced or replugged).
    ::close(f);
    return ENXIO;
  }
  *fd = f;
  return 0;
}

int64_t DiskNamespace::ReadBacking(const DiskRecord& disk, int fd, uint64_t offset, void* buf, size_t count) {
  if (disk.kind == DiskRecord::Kind::kPlugIn) return ReadPlugInBacking(disk, fd, offset, buf, count);
  return PreadAll(fd, offset, buf, count);
}

int DiskNamespace::ReadMap(const DiskRecord& disk, PartitionMapInfo* map) {
  // A plug-in disk's map is read without copying the whole disk.
  if (disk.kind == DiskRecord::Kind::kPlugIn) return ReadPlugInMap(disk, map);
  int fd;
  if (int e = OpenBacking(disk, O_RDONLY, &fd)) return e;
  uint64_t size = 0;
  BackingSize(fd, &size);
  *map = ReadApplePartitionMap(
      [fd](uint64_t offset, void* buf, size_t count) { return PreadAll(fd, offset, buf, count); }, size);
  ::close(fd);
  // Success means the backing could be read, not that a map was found; map->present tells that.
  return 0;
}

namespace {

// The same identity test as in OpenBacking, for a descriptor the caller already holds; the two
// must stay in step.
bool SameBacking(const DiskRecord& disk, int fd) {
  if (disk.kind == DiskRecord::Kind::kPlugIn) return IsPlugInBacking(disk, fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return disk.kind == DiskRecord::Kind::kBlock
             ? S_ISBLK(st.st_mode) && uint64_t(st.st_rdev) == disk.rdev
             : S_ISREG(st.st_mode) && uint64_t(st.st_dev) == disk.dev && uint64_t(st.st_ino) == disk.ino;
}

// Finds the disk of a name and reads its map, through `fd` when it is not -1.
int ResolveIn(const std::string& bsdName, bool raw, int fd, DiskNode* node) {
  int diskNumber, partition;
  if (!DiskNamespace::ParseBSDName(bsdName, &diskNumber, &partition)) return ENOENT;
  DiskTableData table;
  if (int e = DiskTable::Read(&table)) return e;
  const DiskRecord* disk = table.FindDisk(diskNumber);
  if (disk == nullptr) return ENOENT;

  *node = DiskNode();
  node->disk = *disk;
  node->partition = partition;
  node->raw = raw;
  node->deviceNumber = DiskNamespace::DeviceNumber(diskNumber, partition);
  // The attached size stands in until a better one is found, and remains the answer when the
  // backing cannot be read.
  node->length = disk->size;

  PartitionMapInfo map;
  int e = 0;
  // With a caller's descriptor, its identity is checked before anything is read, so a handle of
  // another medium cannot supply this disk's map.
  if (fd >= 0) {
    if (!SameBacking(*disk, fd)) return ENXIO;
    // A plug-in disk's handle has no size of its own: the disk's is the one attached.
    uint64_t size = disk->size;
    if (disk->kind != DiskRecord::Kind::kPlugIn) DiskNamespace::BackingSize(fd, &size);
    node->length = size;
    map = ReadApplePartitionMap(
        [&](uint64_t offset, void* buf, size_t count) {
          return DiskNamespace::ReadBacking(*disk, fd, offset, buf, count);
        },
        size);
  } else {
    e = DiskNamespace::ReadMap(*disk, &map);
  }
  // A permission error on "disk2" thus still resolves, with the table's size and no content hint,
  // while "disk2s3" fails because its place is known only from the map. ENXIO fails for both, as
  // the attached medium is no longer there.
  if (e != 0) {
    // The whole disk exists even for a process that may not read it.
    if (partition == 0 && e != ENXIO) return 0;
    return e;
  }
  if (partition == 0) {
    // Without a descriptor the length is still the one from the table, so the backing is measured
    // again: an image that grew since it was attached shows its present size. If it cannot be
    // opened, the table's size stays.
    if (fd < 0 && disk->kind != DiskRecord::Kind::kPlugIn) {
      int bfd;
      if (DiskNamespace::OpenBacking(*disk, O_RDONLY, &bfd) == 0) {
        DiskNamespace::BackingSize(bfd, &node->length);
        ::close(bfd);
      }
    }
    // A whole-disk volume is its partition's: the whole disk shows as the
    // scheme that holds it.
    node->contentHint = map.present || map.wholeVolume ? "Apple_partition_scheme" : "";
    return 0;
  }
  for (const MapPartition& p : map.partitions) {
    if (p.index != partition) continue;
    // The node becomes a window into the disk: offset and length are the partition's, in place of
    // the whole disk's set above.
    node->offset = p.start;
    node->length = p.length;
    node->contentHint = p.type;
    node->pastDiskEnd = p.pastDiskEnd;
    return 0;
  }
  // Partition 1 of a disk without a map is the whole disk even while it
  // holds no volume (listed only when it does): a whole-volume wipe and
  // the formatting after it go on through the node they started on.
  if (!map.present && partition == kWholeDiskVolumeIndex) return 0;
  return ENOENT;
}

}  // namespace

int DiskNamespace::ResolveName(const std::string& bsdName, bool raw, DiskNode* node) {
  return ResolveIn(bsdName, raw, -1, node);
}

// Reads through the caller's descriptor, which stays open, so the map is found even where this
// process could not open the backing by its path.
int DiskNamespace::ResolveThrough(const std::string& bsdName, bool raw, int fd, DiskNode* node) {
  return ResolveIn(bsdName, raw, fd, node);
}

int DiskNamespace::Resolve(const std::string& path, DiskNode* node) {
  int disk, partition;
  bool raw;
  if (!ParseNodePath(path, &disk, &partition, &raw)) return ENOENT;
  // The name is rebuilt from the parsed numbers, which leaves out the raw prefix; rawness travels
  // in its own argument.
  return ResolveName(BSDName(disk, partition), raw, node);
}

int DiskNamespace::AttachImage(const std::string& path, bool readOnly, uint32_t blockSize, uid_t owner,
                               int* number) {
  if (path.empty() || path[0] != '/') return EINVAL;
  // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file check refuses only
  // afterwards. The descriptor serves the attach alone: the table keeps the path and identity, and
  // later opens go by those.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  int e = AttachImageDescriptor(path, fd, readOnly, blockSize, owner, number);
  ::close(fd);
  return e;
}

int DiskNamespace::AttachImageDescriptor(const std::string& path, int fd, bool readOnly, uint32_t blockSize,
                                         uid_t owner, int* number) {
  // Other processes open the backing by this path from the shared table, so it cannot depend on
  // one process's working directory.
  if (path.empty() || path[0] != '/') return EINVAL;
  // Whole multiples of 512 up to 65536: 2048 passes, 1000 does not.
  if (blockSize == 0 || blockSize % 512 != 0 || blockSize > 65536) return EINVAL;
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_size < 1024) return EINVAL;

  return DiskTable::Update([&](DiskTableData& table) {
    DiskRecord d;
    // The counter only moves up here, so the number of a detached disk is not given to the next
    // one attached.
    d.number = table.nextNumber++;
    d.kind = DiskRecord::Kind::kImage;
    d.backing = path;
    d.readOnly = readOnly;
    d.ejectable = true;
    d.blockSize = blockSize;
    // One above the highest unit among disks that are not block devices: units 0 and 2 in use give
    // 3, leaving the gap at 1, and with none in use the unit is 0.
    int unit = 0;
    for (const DiskRecord& other : table.disks)
      if (other.kind != DiskRecord::Kind::kBlock) unit = std::max(unit, other.unit + 1);
    d.unit = unit;
    // OpenBacking and SameBacking compare against this pair later, so replacing the file at the
    // path makes the disk answer ENXIO.
    d.dev = uint64_t(st.st_dev);
    d.ino = uint64_t(st.st_ino);
    d.size = uint64_t(st.st_size);
    d.mtime = int64_t(st.st_mtime);
    d.owner = uint32_t(owner);
    table.disks.push_back(d);
    *number = d.number;
    return 0;
  });
}

int DiskNamespace::AttachBlockDevice(const std::string& nodePath, bool readOnly, bool ejectable,
                                     uint32_t blockSize, int unit, int* number) {
  struct stat st;
  if (::stat(nodePath.c_str(), &st) != 0) return errno;
  if (!S_ISBLK(st.st_mode)) return ENOTBLK;
  uint64_t size = 0;
  int fd = ::open(nodePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A device this process may not open is still registered, with size 0 for unknown.
  if (fd >= 0) {
    BackingSize(fd, &size);
    ::close(fd);
  }
  return RegisterBlockDevice(nodePath, uint64_t(st.st_rdev), size, readOnly, ejectable, blockSize, unit, number);
}

int DiskNamespace::RegisterBlockDevice(const std::string& nodePath, uint64_t rdev, uint64_t size, bool readOnly,
                                       bool ejectable, uint32_t blockSize, int unit, int* number) {
  return DiskTable::Update([&](DiskTableData& table) {
    // Entered on purpose: an eject before is over.
    table.ejected.erase(std::remove(table.ejected.begin(), table.ejected.end(), rdev), table.ejected.end());
    // A device already in the table keeps its number and its other settings; only the path is
    // renewed, and the size when the new one is known. Registering the same device twice therefore
    // adds no second disk.
    for (DiskRecord& d : table.disks) {
      if (d.kind == DiskRecord::Kind::kBlock && d.rdev == rdev) {
        d.backing = nodePath;
        d.size = size ? size : d.size;
        *number = d.number;
        return 0;
      }
    }
    DiskRecord d;
    d.number = table.nextNumber++;
    d.kind = DiskRecord::Kind::kBlock;
    d.backing = nodePath;
    d.readOnly = readOnly;
    d.ejectable = ejectable;
    d.blockSize = blockSize ? blockSize : 512;
    d.unit = unit;
    d.rdev = rdev;
    d.size = size;
    d.owner = 0;
    table.disks.push_back(d);
    *number = d.number;
    return 0;
  });
}

// Removes the disk and its mount records in one update, then tells the programs serving those
// volumes. An unknown number answers ENOENT and retires nothing, since the list of gone mounts
// stays empty.
int DiskNamespace::Detach(int number) {
  std::vector<std::pair<std::string, uint64_t>> gone;  // node and its mount's generation
  int result = DiskTable::Update([&](DiskTableData& table) {
    auto it = std::find_if(table.disks.begin(), table.disks.end(),
                           [&](const DiskRecord& d) { return d.number == number; });
    if (it == table.disks.end()) return ENOENT;
    // A block device's medium is out: /sys/block, which still lists the
    // device, must not bring it back.
    if (it->kind == DiskRecord::Kind::kBlock &&
        std::find(table.ejected.begin(), table.ejected.end(), it->rdev) == table.ejected.end())
      table.ejected.push_back(it->rdev);
    table.disks.erase(it);
    // The "s" in the prefix test keeps other disks out: for disk 2, "/dev/disk2s3" matches
    // "/dev/disk2s" but "/dev/disk21" does not.
    std::string whole = "/dev/" + BSDName(number, 0);
    table.mounts.erase(std::remove_if(table.mounts.begin(), table.mounts.end(),
                                      [&](const MountRecord& m) {
                                        bool ours = m.from == whole ||
                                                    m.from.compare(0, whole.size() + 1, whole + "s") == 0;
                                        // The generation is noted while the record is being
                                        // removed, so that Retire below is given the mount that
                                        // ended here.
                                        if (ours)
                                          gone.emplace_back(m.from, MountedVolumeLock::OwnGeneration(m.from));
                                        return ours;
                                      }),
                       table.mounts.end());
    return 0;
  });
  // Programs still serving a volume of the disk learn that it is gone.
  for (const auto& [from, generation] : gone) MountedVolumeLock::Retire(from, generation);
  ForgetDetachedPlugInDisks();
  return result;
}

// Answers a copy in number order; later changes to the shared table do not show in it.
std::vector<DiskRecord> DiskNamespace::Disks() {
  DiskTableData table;
  DiskTable::Read(&table);
  std::sort(table.disks.begin(), table.disks.end(),
            [](const DiskRecord& a, const DiskRecord& b) { return a.number < b.number; });
  return table.disks;
}
