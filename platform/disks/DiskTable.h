// The shared table of attached disks and mounted volumes: the "kernel state"
// that every program of the suite sees. It lives in var/run/vek-platform/
// under the platform root, and every change is made under an exclusive file
// lock, written to a new file and renamed into place, so readers always see
// a whole table.
//
// Disk numbers only grow: a number is never given to another disk, so a
// program that still holds "disk3" never reaches a different disk by it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DiskRecord {
  // kPlugIn: a disk-image plug-in's disk; the backing is its description
  // file and every process reads it through a plug-in instance of its own.
  enum class Kind { kImage, kBlock, kPlugIn };

  int number = 0;  // N of diskN
  Kind kind = Kind::kImage;
  std::string backing;  // the image file, or the Linux block device node
  bool readOnly = false;
  bool ejectable = true;
  uint32_t blockSize = 512;
  int unit = 0;  // unit number shown by device information
  // Identity of the backing when attached; it must still match to open it.
  uint64_t dev = 0;   // st_dev of an image file
  uint64_t ino = 0;   // st_ino of an image file
  uint64_t rdev = 0;  // st_rdev of a block device
  uint64_t size = 0;  // bytes
  int64_t mtime = 0;  // st_mtime of an image file when attached (a description's st_ctime)
  uint32_t owner = 0; // uid of whoever attached it
  // kPlugIn: the process serving the description's sector socket when it
  // was attached (0: none answered). Once it is gone nothing can serve the
  // disk: the disk layer detaches it (DiskArbDetachAbandonedPreviews).
  int32_t serverPid = 0;
  uint64_t serverStart = 0;  // its start time (/proc/PID/stat)

  bool ServerGone() const;
};

// Flags of a mount record.
constexpr uint32_t kMountReadOnlyFlag = 0x1;  // MNT_RDONLY as Darwin numbers it
// Ours, on a bit Darwin leaves unused and never shown by getfsstat: read-only
// because the volume failed the mount's checks (damaged), not because its
// medium or its lock bit forbids writing. A repair may unmount and write it.
constexpr uint32_t kMountDamagedFlag = 0x20000000;

struct MountRecord {
  std::string from;    // "/dev/disk2s3", or "vekfs"
  std::string on;      // the mount point, a real path
  std::string fstype;  // "hfs", "vekfs"
  uint64_t fsid = 0;
  uint32_t flags = 0;  // kMount...Flag
};

// A volume a process unmounted to work on its node, to be mounted again
// when the work ends: by the process itself, or by the disk layer once the
// process is gone (killed mid-work), so that no volume stays unmounted.
struct HoldRecord {
  std::string from;    // "/dev/disk2s3"
  int32_t pid = 0;     // the holder
  uint64_t start = 0;  // its start time (/proc/PID/stat), so that a reused number is no holder
  uint32_t flags = 0;  // the mount's flags when unmounted (kMount...Flag)

  // The holding process is no longer running.
  bool HolderGone() const;
  // The start time of a running process, 0 when it is not running.
  static uint64_t ProcessStart(int32_t pid);
  // Whether the process that had that number and start time has ended.
  static bool ProcessGone(int32_t pid, uint64_t start);
};

struct DiskTableData {
  int nextNumber = 1;
  uint64_t nextFsid = 1;
  std::vector<DiskRecord> disks;
  std::vector<MountRecord> mounts;
  // Device numbers of block devices whose medium was ejected: not entered
  // again while /sys/block still shows them (the device stays plugged in).
  std::vector<uint64_t> ejected;
  std::vector<HoldRecord> holds;

  const DiskRecord* FindDisk(int number) const;
  DiskRecord* FindDisk(int number);
};

class DiskTable {
 public:
  // var/run/vek-platform under the platform root.
  static std::string StateDir();
  // The whole table under a shared lock; a table not yet written is empty.
  // 0 or an errno value. Volumes held by processes that are gone are
  // mounted again first (DiskArbRemountAbandoned), and plug-in disks whose
  // server is gone are detached (DiskArbDetachAbandonedPreviews).
  static int Read(DiskTableData* out);
  // Runs `change` on the table under the exclusive lock and writes the
  // table when it answers 0; its answer (or a write's errno) is returned.
  static int Update(const std::function<int(DiskTableData&)>& change);

  // Field escaping of the table's text form (exposed for tests).
  static std::string Escape(const std::string& text);
  static std::string Unescape(const std::string& text);
};
