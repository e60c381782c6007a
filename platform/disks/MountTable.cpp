#include "platform/disks/MountTable.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

#include <fstream>
#include <sstream>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string Unoctal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      bool ok = true;
      int v = 0;
      for (int k = 1; ok && k <= 3; ++k) {
        if (i + size_t(k) >= s.size() || s[i + k] < '0' || s[i + k] > '7')
          ok = false;
        else
          v = v * 8 + (s[i + k] - '0');
      }
      if (ok) {
        out += char(v);
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// "/dev/diskN" or "/dev/diskNsM" for a Linux block device that a namespace
// disk holds (the whole device, or a kernel partition starting where a map
// entry starts); the source unchanged otherwise.
std::string NamespaceName(const std::string& source, const std::vector<DiskRecord>& disks) {
  struct stat st;
  if (source.empty() || source[0] != '/' || ::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
    return source;
  for (const DiskRecord& d : disks)
    if (d.kind == DiskRecord::Kind::kBlock && d.rdev == uint64_t(st.st_rdev))
      return "/dev/" + DiskNamespace::BSDName(d.number, 0);
  std::string sys = PlatformPath("/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                                 std::to_string(minor(st.st_rdev)));
  std::string start = ReadLine(sys + "/start");
  std::string parent = ReadLine(sys + "/../dev");
  if (start.empty() || parent.empty()) return source;
  unsigned maj = 0, min = 0;
  if (sscanf(parent.c_str(), "%u:%u", &maj, &min) != 2) return source;
  uint64_t startBytes = std::stoull(start) * 512;
  for (const DiskRecord& d : disks) {
    if (d.kind != DiskRecord::Kind::kBlock || d.rdev != uint64_t(makedev(maj, min))) continue;
    PartitionMapInfo map;
    if (DiskNamespace::ReadMap(d, &map) != 0) continue;
    for (const MapPartition& p : map.partitions)
      if (p.start == startBytes) return "/dev/" + DiskNamespace::BSDName(d.number, p.index);
  }
  return source;
}

}  // namespace

std::vector<MountedFileSystem> ListSimulatedMounts() {
  std::vector<MountedFileSystem> out;
  DiskTableData table;
  DiskTable::Read(&table);
  for (const MountRecord& m : table.mounts) {
    MountedFileSystem f;
    f.f_mntfromname = m.from;
    f.f_mntonname = m.on;
    f.f_fstypename = m.fstype;
    f.f_fsid = m.fsid;
    f.f_flags = m.flags & ~kMountDamagedFlag;
    out.push_back(f);
  }
  return out;
}

std::vector<MountedFileSystem> ListMountedFileSystems() {
  std::vector<MountedFileSystem> out;
  std::vector<DiskRecord> disks = DiskNamespace::Disks();
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mountpoint options [optional...] - type source superoptions
    std::istringstream f(line);
    std::string id, parent, devno, root, point, options, word;
    if (!(f >> id >> parent >> devno >> root >> point >> options)) continue;
    while (f >> word && word != "-") {
    }
    std::string type, source, super;
    if (!(f >> type >> source)) continue;
    f >> super;
    MountedFileSystem m;
    m.f_mntonname = Unoctal(point);
    m.f_fstypename = type;
    m.f_mntfromname = NamespaceName(Unoctal(source), disks);
    unsigned maj = 0, min = 0;
    if (sscanf(devno.c_str(), "%u:%u", &maj, &min) == 2) m.f_fsid = (uint64_t(maj) << 32) | min;
    if (options == "ro" || options.compare(0, 3, "ro,") == 0) m.f_flags |= 0x1;
    out.push_back(m);
  }
  for (const MountedFileSystem& m : ListSimulatedMounts()) out.push_back(m);
  return out;
}

bool FindMountFrom(const std::string& from, MountedFileSystem* out) {
  for (const MountedFileSystem& m : ListMountedFileSystems()) {
    if (m.f_mntfromname == from) {
      *out = m;
      return true;
    }
  }
  return false;
}

int getfsstat(MountedFileSystem* buf, int bufCount, int) {
  std::vector<MountedFileSystem> all = ListMountedFileSystems();
  if (buf == nullptr) return int(all.size());
  int n = 0;
  for (; n < bufCount && size_t(n) < all.size(); ++n) buf[n] = all[size_t(n)];
  return n;
}
