#include "tools/newfs_hfs/MountGuard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/posix/PosixSeam.h"

namespace {

// What a format would write to: an image file or a block device, and the
// map entry of a namespace node (0: all of it).
struct Target {
  bool image = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool block = false;
  dev_t rdev = 0;
  int partition = 0;
};

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The kernel's own view of its block devices, read where mountinfo is: not
// under the platform root, since these are the host's real mounts.
std::string SysBlock(dev_t dev) {
  return "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

// The whole disk of a kernel partition; 0 for a device that is no partition.
dev_t WholeDiskOf(dev_t dev) {
  if (dev == 0 || FirstLine(SysBlock(dev) + "/partition").empty()) return 0;
  unsigned maj = 0, min = 0;
  if (std::sscanf(FirstLine(SysBlock(dev) + "/../dev").c_str(), "%u:%u", &maj, &min) != 2) return 0;
  return makedev(maj, min);
}

// Same device, or one the partition of the other.
bool Overlaps(dev_t a, dev_t b) {
  return a != 0 && b != 0 && (a == b || WholeDiskOf(a) == b || WholeDiskOf(b) == a);
}

// A loop device (or a partition of one) whose backing file is the image.
bool LoopBackedBy(dev_t dev, const Target& t) {
  if (!t.image || dev == 0) return false;
  const dev_t whole = WholeDiskOf(dev);
  const std::string backing = FirstLine(SysBlock(whole ? whole : dev) + "/loop/backing_file");
  struct stat st;
  return !backing.empty() && seam::stat(backing.c_str(), &st) == 0 && st.st_dev == t.dev && st.st_ino == t.ino;
}

bool BacksTarget(const DiskRecord& disk, const Target& t) {
  if (disk.kind == DiskRecord::Kind::kImage) return t.image && disk.dev == uint64_t(t.dev) && disk.ino == uint64_t(t.ino);
  return (t.block && Overlaps(dev_t(disk.rdev), t.rdev)) || LoopBackedBy(dev_t(disk.rdev), t);
}

std::string Unoctal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string SuiteMountOver(const std::string& device, const Target& t, const DiskTableData& table) {
  for (const MountRecord& m : table.mounts) {
    int disk, partition;
    bool raw;
    if (!DiskNamespace::ParseNodePath(m.from, &disk, &partition, &raw)) continue;
    const DiskRecord* d = table.FindDisk(disk);
    if (d == nullptr || !BacksTarget(*d, t)) continue;
    // Map entries of one disk do not overlap; all else does.
    if (t.partition != 0 && partition != 0 && partition != t.partition) continue;
    return device + " lies under the volume mounted from " + m.from + " on " + m.on + "; unmount it first";
  }
  return "";
}

std::string KernelMountOver(const std::string& device, const Target& t) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mountpoint options [optional...] - type source superoptions
    std::istringstream f(line);
    std::string id, parent, devno, root, point, options, word, type, source;
    if (!(f >> id >> parent >> devno >> root >> point >> options)) continue;
    while (f >> word && word != "-") {
    }
    if (!(f >> type >> source)) continue;
    point = Unoctal(point);
    source = Unoctal(source);
    dev_t mounted = 0;
    struct stat st;
    if (!source.empty() && source[0] == '/' && seam::stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      mounted = st.st_rdev;
    } else {
      unsigned maj = 0, min = 0;
      if (std::sscanf(devno.c_str(), "%u:%u", &maj, &min) == 2 && maj != 0) mounted = makedev(maj, min);
    }
    if (mounted == 0) continue;
    if (t.block && Overlaps(mounted, t.rdev))
      return device + " lies under the kernel's mount of " + source + " on " + point + "; unmount it first";
    if (LoopBackedBy(mounted, t))
      return device + " backs the kernel's mount of " + source + " on " + point + "; unmount it first";
  }
  return "";
}

}  // namespace

std::string MountedVolumeOver(const std::string& device) {
  DiskTableData table;
  DiskTable::Read(&table);
  Target t;
  int disk, partition;
  bool raw;
  struct stat st;
  if (DiskNamespace::ParseNodePath(device, &disk, &partition, &raw)) {
    const DiskRecord* d = table.FindDisk(disk);
    if (d == nullptr) return "";  // no such node: the open says so
    t.partition = partition;
    if (d->kind == DiskRecord::Kind::kImage) {
      t.image = true;
      t.dev = dev_t(d->dev);
      t.ino = ino_t(d->ino);
    } else {
      t.block = true;
      t.rdev = dev_t(d->rdev);
    }
  } else if (seam::stat(device.c_str(), &st) != 0) {
    return "";  // nothing there yet: a new image file
  } else if (S_ISREG(st.st_mode)) {
    t.image = true;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
  } else if (S_ISBLK(st.st_mode)) {
    t.block = true;
    t.rdev = st.st_rdev;
  } else {
    return "";
  }
  std::string over = SuiteMountOver(device, t, table);
  return over.empty() ? KernelMountOver(device, t) : over;
}
