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
};

struct MountRecord {
  std::string from;    // "/dev/disk2s3", or "vekfs"
  std::string on;      // the mount point, a real path
  std::string fstype;  // "hfs", "vekfs"
  uint64_t fsid = 0;
  uint32_t flags = 0;  // MNT_RDONLY 0x1 as Darwin numbers it
};

// A volume a process unmounted to work on its node, to be mounted again
// when the work ends: by the process itself, or by the disk layer once the
// process is gone (killed mid-work), so that no volume stays unmounted.
struct HoldRecord {
  std::string from;    // "/dev/disk2s3"
  int32_t pid = 0;     // the holder
  uint64_t start = 0;  // its start time (/proc/PID/stat), so that a reused number is no holder
  uint32_t flags = 0;  // the mount's flags when unmounted (MNT_RDONLY 0x1)

  // The holding process is no longer running.
  bool HolderGone() const;
  // The start time of a running process, 0 when it is not running.
  static uint64_t ProcessStart(int32_t pid);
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
  // mounted again first (DiskArbRemountAbandoned).
  static int Read(DiskTableData* out);
  // Runs `change` on the table under the exclusive lock and writes the
  // table when it answers 0; its answer (or a write's errno) is returned.
  static int Update(const std::function<int(DiskTableData&)>& change);

  // Field escaping of the table's text form (exposed for tests).
  static std::string Escape(const std::string& text);
  static std::string Unescape(const std::string& text);
};
