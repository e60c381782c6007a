#include "platform/disks/DiskArbitration.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/HFSSpecialForks.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// A mount point's leaf: the volume's name and the suffix that makes it
// unique, the name cut at a character so that both fit one path component
// (an HFS Plus name of 255 characters takes up to 765 bytes of UTF-8).
std::string MountLeaf(const std::string& name, const std::string& suffix) {
  size_t keep = name.size();
  if (keep + suffix.size() > NAME_MAX) {
    keep = NAME_MAX - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return name.substr(0, keep) + suffix;
}

std::string FaultPath() { return DiskTable::StateDir() + "/diskarb-fault"; }

DiskArbVolumeCheck gVolumeCheck = nullptr;

// The mount points of a disk's volumes (all of them, or one node's).
bool Matches(const MountRecord& m, int disk, int partition, bool wholeDisk) {
  int d, p;
  bool raw;
  if (!DiskNamespace::ParseNodePath(m.from, &d, &p, &raw) || raw) return false;
  return d == disk && (wholeDisk || p == partition);
}

int64_t PwriteAll(int fd, uint64_t offset, const void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buf) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += size_t(n);
  }
  return int64_t(done);
}

// Brings what the programs wrote to the medium and marks a volume that was
// clean when mounted as cleanly unmounted again.
void FlushUnmounted(const std::string& from, bool clean) {
  DiskNode node;
  if (DiskNamespace::Resolve(from, &node) != 0 || node.disk.readOnly) return;
  int fd;
  if (DiskNamespace::OpenBacking(node.disk, O_RDWR, &fd) != 0) return;
  ByteReader read = [&](uint64_t offset, void* buf, size_t count) -> int64_t {
    if (offset >= node.length) return 0;
    count = size_t(std::min<uint64_t>(count, node.length - offset));
    return DiskNamespace::ReadBacking(node.disk, fd, node.offset + offset, buf, count);
  };
  ByteWriter write = [&](uint64_t offset, const void* buf, size_t count) -> int64_t {
    if (offset >= node.length || count > node.length - offset) return -1;
    return PwriteAll(fd, node.offset + offset, buf, count);
  };
  if (clean) SetHFSUnmountedBit(read, write, node.length, true);
  ::fdatasync(fd);
  ::close(fd);
}

// After a volume left the table: waits for the call in progress of any
// program serving it, flushes, and tells them that the volume is gone.
// `generation`: the mount's, read as its record left the table.
void RetireVolume(const MountRecord& m, uint64_t generation) {
  MountedVolumeLock::Retire(m.from, generation, [&](bool wasClean) {
    if ((m.flags & kMountReadOnlyFlag) == 0) FlushUnmounted(m.from, wasClean);
  });
}

int gHolder = 0;

// Keeps a repair of the table's from starting again inside itself (what it
// calls reads the table, which starts it).
class OnceAtATime {
 public:
  explicit OnceAtATime(bool& running) : fRunning(running), fEntered(!running) { running = true; }
  ~OnceAtATime() {
    if (fEntered) fRunning = false;
  }
  OnceAtATime(const OnceAtATime&) = delete;
  OnceAtATime& operator=(const OnceAtATime&) = delete;
  bool Entered() const { return fEntered; }

 private:
  bool& fRunning;
  bool fEntered;
};

int MountVolume(const char* bsdName, DiskArbMountNote* note, bool readOnlyAsked, bool held);

int HolderPid() { return gHolder > 0 ? gHolder : int(::getpid()); }

// Whether a node path lies on the disk (any of its partitions).
bool OnDisk(const std::string& from, int disk) {
  int d, p;
  bool raw;
  return DiskNamespace::ParseNodePath(from, &d, &p, &raw) && d == disk;
}

int Unmount(const char* bsdName, int flags, bool eject) {
  int disk, partition;
  if (bsdName == nullptr || !DiskNamespace::ParseBSDName(bsdName, &disk, &partition)) return ENOENT;
  if (CurrentDiskArbFault() == DiskArbFault::kStaysMounted) return 0;
  bool wholeDisk = eject || (flags & kDiskArbUnmountAllFlag) != 0 || partition == 0;
  const bool hold = !eject && (flags & kDiskArbHoldFlag) != 0;
  const int holder = HolderPid();
  const uint64_t holderStart = hold ? HoldRecord::ProcessStart(holder) : 0;
  std::vector<std::pair<MountRecord, uint64_t>> removed;  // each with its mount's generation
  int result = DiskTable::Update([&](DiskTableData& table) {
    if (table.FindDisk(disk) == nullptr) return ENOENT;
    auto end = std::remove_if(table.mounts.begin(), table.mounts.end(), [&](const MountRecord& m) {
      if (!Matches(m, disk, partition, wholeDisk)) return false;
      // Under the table's lock, where a mount writes its generation: once
      // the record is gone, the node may be mounted again.
      removed.emplace_back(m, MountedVolumeLock::OwnGeneration(m.from));
      return true;
    });
    table.mounts.erase(end, table.mounts.end());
    // An ejected disk leaves nothing to mount again.
    if (eject)
      table.holds.erase(std::remove_if(table.holds.begin(), table.holds.end(),
                                       [&](const HoldRecord& h) { return OnDisk(h.from, disk); }),
                        table.holds.end());
    if (hold && holderStart != 0)
      for (const auto& r : removed) table.holds.push_back(HoldRecord{r.first.from, holder, holderStart, r.first.flags});
    return 0;
  });
  if (result != 0) return result;
  for (const auto& [m, generation] : removed) {
    RetireVolume(m, generation);
    ::rmdir(m.on.c_str());
  }
  if (eject) return DiskNamespace::Detach(disk);
  return 0;
}

}  // namespace

void DiskArbInit() { (void)DiskArbRemountAbandoned(); }

void DiskArbSetHolder(int pid) { gHolder = pid; }

int DiskArbRemountAbandoned() {
  // A mount runs the file system's check, which may list the mounts again.
  static bool running = false;
  const OnceAtATime once(running);
  if (!once.Entered()) return 0;
  // Taken out of the table at once, so that two programs that find the
  // same abandoned hold do not both mount it. A process that may not change
  // the table (not root) takes nothing.
  std::vector<HoldRecord> taken;
  (void)DiskTable::Update([&](DiskTableData& table) {
    auto end = std::remove_if(table.holds.begin(), table.holds.end(), [&](const HoldRecord& h) {
      if (!h.HolderGone()) return false;
      taken.push_back(h);
      return true;
    });
    if (taken.empty()) return EALREADY;  // nothing to write
    table.holds.erase(end, table.holds.end());
    return 0;
  });
  int mounted = 0;
  for (const HoldRecord& h : taken) {
    int disk, partition;
    bool raw;
    if (!DiskNamespace::ParseNodePath(h.from, &disk, &partition, &raw) || raw) continue;
    // Kept mounted for reading only by its holder: taken down first, to be
    // mounted as the volume allows.
    if ((h.flags & kHoldMountedReadOnlyFlag) != 0)
      (void)Unmount(DiskNamespace::BSDName(disk, partition).c_str(), 0, false);
    // A volume whose work left no volume (a wiped disk) has nothing to mount.
    // Read-only for damage only: the check says again whether it still is.
    const bool readOnly = (h.flags & kMountReadOnlyFlag) != 0 && (h.flags & kMountDamagedFlag) == 0;
    if (DiskArbRequestMount_auto(DiskNamespace::BSDName(disk, partition).c_str(), readOnly) == 0) mounted++;
  }
  return mounted;
}

int DiskArbDetachAbandonedPreviews() {
  // The eject reads the table again.
  static bool running = false;
  const OnceAtATime once(running);
  if (!once.Entered()) return 0;
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return 0;
  int detached = 0;
  for (const DiskRecord& d : table.disks)
    if (d.ServerGone() && Unmount(DiskNamespace::BSDName(d.number, 0).c_str(), kDiskArbUnmountAllFlag, true) == 0)
      detached++;
  return detached;
}

DiskArbVolumeCheck DiskArbSetVolumeCheck(DiskArbVolumeCheck check) {
  DiskArbVolumeCheck old = gVolumeCheck;
  gVolumeCheck = check;
  return old;
}

int DiskArbRequestMount_auto(const char* bsdName) { return DiskArbRequestMount_auto(bsdName, false); }

int DiskArbRequestMount_auto(const char* bsdName, bool readOnly) {
  DiskArbMountNote note;
  return DiskArbMountVolume(bsdName, &note, readOnly);
}

int DiskArbMountVolume(const char* bsdName, DiskArbMountNote* note, bool readOnlyAsked) {
  return MountVolume(bsdName, note, readOnlyAsked, false);
}

int DiskArbRequestMountHeldReadOnly(const char* bsdName) {
  DiskArbMountNote note;
  return MountVolume(bsdName, &note, true, true);
}

namespace {

int MountVolume(const char* bsdName, DiskArbMountNote* note, bool readOnlyAsked, bool held) {
  *note = DiskArbMountNote();
  int disk, partition;
  if (bsdName == nullptr || !DiskNamespace::ParseBSDName(bsdName, &disk, &partition)) return ENOENT;
  DiskNode node;
  if (int e = DiskNamespace::ResolveName(bsdName, false, &node)) return e;
  if (partition == 0 && node.contentHint == "Apple_partition_scheme") {
    // Also a disk that is one volume: its volume is its partition's, and
    // one volume is mounted from one node only.
    note->reason = "its volumes are mounted from its partitions";
    return EINVAL;
  }
  int fd;
  if (int e = DiskNamespace::OpenBacking(node.disk, O_RDONLY, &fd)) return e;
  ByteReader volume = [&](uint64_t offset, void* buf, size_t count) -> int64_t {
    if (offset >= node.length) return 0;
    count = size_t(std::min<uint64_t>(count, node.length - offset));
    return DiskNamespace::ReadBacking(node.disk, fd, node.offset + offset, buf, count);
  };
  bool isHFS = VolumeContentHint(volume, 0) == "Apple_HFS";
  // An HFS volume all the same, which nothing here reads through its
  // alternate header: refused, and left for a repair to mend.
  const bool primaryDamaged = !isHFS && HasAlternateHFSHeader(volume, 0, node.length);
  std::string name = isHFS ? ReadVolumeName(volume, node.length) : std::string();
  // A software-locked volume, or one whose journal a replay could undo
  // writes of, is served read-only.
  HFSMountState state;
  bool readOnly = node.disk.readOnly || readOnlyAsked;
  if (isHFS && ReadHFSMountState(volume, node.length, &state) == 0 && (state.softwareLocked || state.journalPending))
    readOnly = true;
  // The system's file system refuses a volume whose catalog or extents tree
  // has no usable header node; so does this layer, and nothing is registered.
  std::string treeProblem;
  int treeCheck = isHFS ? CheckSpecialTreeHeaders(volume, node.length, &treeProblem) : 0;
  ::close(fd);
  if (primaryDamaged) {
    note->reason = "its volume header is damaged (the alternate header at the volume's end is sound)";
    return EIO;
  }
  if (!isHFS) {
    note->reason = "it holds no HFS or HFS Plus volume";
    return EINVAL;  // not a volume this suite mounts
  }

  if (name.empty() || name == "." || name == "..") name = "Untitled";

  std::string from = "/dev/" + DiskNamespace::BSDName(disk, partition);
  std::string volumes = PlatformPath("/Volumes");
  if (volumes.empty() || volumes[0] != '/') {
    note->reason = "the platform root is not an absolute path";
    return EINVAL;
  }
  if (!DiskArbMountPoint(DiskNamespace::BSDName(disk, partition)).empty()) return EBUSY;
  // A partition cut at the disk's end: the volume's alternate header, near
  // the end the map claims, is not on the disk, and writes would leave the
  // volume without a sound one.
  if (node.pastDiskEnd && !readOnly) {
    readOnly = true;
    note->reason = "its partition map entry claims more sectors than the disk holds";
  }
  if (gVolumeCheck != nullptr) {
    bool writable = false;
    std::string problem;
    if (int e = gVolumeCheck(from, &writable, &problem)) {
      note->reason = problem;
      return e;
    }
    if (!writable && !readOnly) {
      readOnly = true;
      note->damaged = true;
      note->reason = problem;
    }
  }
  // After the back-end's own check, whose findings are the more precise.
  // Not EINVAL: that says the node holds no volume at all.
  if (treeCheck != 0) {
    note->reason = treeProblem;
    return EIO;
  }
  note->readOnly = readOnly;

  if (CurrentDiskArbFault() == DiskArbFault::kNeverAppears) return 0;

  ::mkdir(volumes.c_str(), 0755);
  const int holder = HolderPid();
  const uint64_t holderStart = held ? HoldRecord::ProcessStart(holder) : 0;
  return DiskTable::Update([&](DiskTableData& table) {
    for (const MountRecord& m : table.mounts)
      if (m.from == from) return EBUSY;  // already mounted
    // A unique leaf: "Name", "Name 1", "Name 2", ...
    std::string point;
    for (int n = 0;; ++n) {
      point = volumes + "/" + MountLeaf(name, n == 0 ? std::string() : " " + std::to_string(n));
      bool taken = std::any_of(table.mounts.begin(), table.mounts.end(),
                               [&](const MountRecord& m) { return m.on == point; });
      struct stat st;
      if (!taken && ::lstat(point.c_str(), &st) != 0) break;
      if (n > 1000) return EEXIST;
    }
    if (::mkdir(point.c_str(), 0755) != 0) return errno;
    // The programs that serve the volume find its generation before its record.
    uint64_t generation = 0;
    if (int e = MountedVolumeLock::Begin(from, state.unmountedCleanly, &generation)) {
      ::rmdir(point.c_str());
      return e;
    }
    MountRecord m;
    m.from = from;
    m.on = point;
    m.fstype = "hfs";
    m.fsid = node.deviceNumber;
    m.flags = (readOnly ? kMountReadOnlyFlag : 0) | (note->damaged ? kMountDamagedFlag : 0);
    table.mounts.push_back(m);
    // Mounted again: whoever held it is done with it.
    table.holds.erase(std::remove_if(table.holds.begin(), table.holds.end(),
                                     [&](const HoldRecord& h) { return h.from == from; }),
                      table.holds.end());
    if (held && holderStart != 0) table.holds.push_back(HoldRecord{from, holder, holderStart, kHoldMountedReadOnlyFlag});
    return 0;
  });
}

}  // namespace

int DiskArbUnmountRequest_async_auto(const char* bsdName, int flags) { return Unmount(bsdName, flags, false); }

int DiskArbUnmountAndEjectRequest_async_auto(const char* bsdName, int flags) {
  return Unmount(bsdName, flags, true);
}

std::string DiskArbMountPoint(const std::string& bsdName) {
  DiskTableData table;
  DiskTable::Read(&table);
  for (const MountRecord& m : table.mounts)
    if (m.from == "/dev/" + bsdName) return m.on;
  return std::string();
}

bool DiskArbReadOnlyForDamage(const std::string& nodeOrMountPoint) {
  DiskTableData table;
  DiskTable::Read(&table);
  for (const MountRecord& m : table.mounts)
    if (m.from == nodeOrMountPoint || m.on == nodeOrMountPoint) return (m.flags & kMountDamagedFlag) != 0;
  return false;
}

void SetDiskArbFault(DiskArbFault fault) {
  if (fault == DiskArbFault::kNone) {
    ::unlink(FaultPath().c_str());
    return;
  }
  DiskTable::Update([](DiskTableData&) { return 0; });  // makes the state folder
  std::ofstream out(FaultPath(), std::ios::trunc);
  out << (fault == DiskArbFault::kNeverAppears ? "never-appears" : "stays-mounted") << '\n';
}

DiskArbFault CurrentDiskArbFault() {
  struct stat st;
  std::string path = FaultPath();
  // Only a fault file of root's, or of this user's own state folder, counts.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DiskArbFault::kNone;
  if (st.st_uid != 0 && st.st_uid != geteuid()) return DiskArbFault::kNone;
  std::ifstream in(path);
  std::string word;
  in >> word;
  if (word == "never-appears") return DiskArbFault::kNeverAppears;
  if (word == "stays-mounted") return DiskArbFault::kStaysMounted;
  return DiskArbFault::kNone;
}
