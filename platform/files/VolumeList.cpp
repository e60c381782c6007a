#include "platform/files/VolumeList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files/HostVolume.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

struct MountRecord {
  int mountID = -1;
  std::string mountPoint;
  std::string fileSystemType;
  std::string source;
  bool readOnly = false;
};

// Mount points in the table escape space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out.push_back(char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool HasOption(const std::string& options, const char* option) {
  std::stringstream ss(options);
  std::string item;
  while (std::getline(ss, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

bool IsKernelFileSystem(const MountRecord& m) {
  static const char* const kTypes[] = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue",
                                       "securityfs", "debugfs", "tracefs", "pstore", "bpf", "configfs",
                                       "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "nsfs", "efivarfs",
                                       "rpc_pipefs", "selinuxfs", "ramfs"};
  for (const char* t : kTypes) {
    if (m.fileSystemType == t) return true;
  }
  for (const char* prefix : {"/proc", "/sys", "/dev"}) {
    size_t n = std::char_traits<char>::length(prefix);
    if (m.mountPoint.compare(0, n, prefix) == 0 && (m.mountPoint.size() == n || m.mountPoint[n] == '/')) return true;
  }
  return false;
}

std::vector<MountRecord> ReadMountTable() {
  std::vector<MountRecord> out;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::vector<std::string> fields;
    std::string f;
    while (ss >> f) fields.push_back(f);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t dash = 0;
    for (size_t i = 6; i < fields.size(); ++i) {
      if (fields[i] == "-") {
        dash = i;
        break;
      }
    }
    if (dash == 0 || dash + 2 >= fields.size()) continue;
    MountRecord m;
    m.mountID = std::atoi(fields[0].c_str());
    m.mountPoint = Unescape(fields[4]);
    m.readOnly = HasOption(fields[5], "ro");
    m.fileSystemType = fields[dash + 1];
    m.source = Unescape(fields[dash + 2]);
    if (IsKernelFileSystem(m)) continue;
    // A later mount on the same point hides the earlier one.
    for (auto it = out.begin(); it != out.end(); ++it) {
      if (it->mountPoint == m.mountPoint) {
        out.erase(it);
        break;
      }
    }
    out.push_back(m);
  }
  return out;
}

bool IsUnder(const std::string& path, const std::string& mount) {
  if (mount == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

}  // namespace

namespace {

std::vector<VolumeList::Synchronizer>& Synchronizers() {
  static std::vector<VolumeList::Synchronizer>* list = new std::vector<VolumeList::Synchronizer>();
  return *list;
}

std::vector<VolumeList::PathClaim>& PathClaims() {
  static std::vector<VolumeList::PathClaim>* list = new std::vector<VolumeList::PathClaim>();
  return *list;
}

}  // namespace

void VolumeList::AddPathClaim(PathClaim claim) {
  for (PathClaim c : PathClaims())
    if (c == claim) return;
  PathClaims().push_back(claim);
}

bool VolumeList::IsClaimedPath(const std::string& path) {
  for (PathClaim c : PathClaims())
    if (c(path)) return true;
  return false;
}

void VolumeList::AddSynchronizer(Synchronizer synchronizer) {
  for (Synchronizer s : Synchronizers())
    if (s == synchronizer) return;
  Synchronizers().push_back(synchronizer);
}

void VolumeList::Synchronize() {
  if (!fSynchronizing) {
    fSynchronizing = true;
    for (Synchronizer s : Synchronizers()) s();
    fSynchronizing = false;
  }
  DropGone();
}

void VolumeList::DropGone() {
  fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(),
                                [](const Entry& e) { return e.mountID < 0 && e.volume && e.volume->IsGone(); }),
                 fEntries.end());
}

VolumeList& VolumeList::Instance() {
  static VolumeList* list = new VolumeList();
  return *list;
}

FSVolumeRefNum VolumeList::NewRefNum() {
  FSVolumeRefNum n = fNextRefNum;
  fNextRefNum = fNextRefNum == -32000 ? -100 : FSVolumeRefNum(fNextRefNum - 1);
  return n;
}

void VolumeList::Refresh() {
  fLoaded = true;
  std::vector<MountRecord> mounts = ReadMountTable();
  std::vector<Entry> next;
  // The root file system first, then the table's order.
  std::stable_partition(mounts.begin(), mounts.end(), [](const MountRecord& m) { return m.mountPoint == "/"; });
  for (const MountRecord& m : mounts) {
    bool kept = false;
    for (Entry& e : fEntries) {
      if (e.mountID == m.mountID && e.mountPath == m.mountPoint && e.volume) {
        next.push_back(e);
        kept = true;
        break;
      }
    }
    if (kept) continue;
    HostVolume::Description d;
    d.mountPath = m.mountPoint;
    d.source = m.source;
    d.fileSystemType = m.fileSystemType;
    d.readOnly = m.readOnly;
    d.driveNumber = fNextDrive;
    std::unique_ptr<HostVolume> volume = HostVolume::Open(d);
    if (!volume) continue;  // not a folder (a file bound over a file) or unreadable
    ++fNextDrive;
    Entry e;
    e.refNum = NewRefNum();
    e.serial = fNextSerial++;
    e.volume = std::move(volume);
    e.mountPath = m.mountPoint;
    e.mountID = m.mountID;
    next.push_back(std::move(e));
  }
  for (Entry& e : fEntries) {
    if (e.mountID < 0) next.push_back(e);
  }
  fEntries = std::move(next);
  Synchronize();
}

bool VolumeList::ByIndex(size_t index, Entry* entry) {
  if (index == 1 || !fLoaded) Refresh();
  if (index == 0 || index > fEntries.size()) return false;
  *entry = fEntries[index - 1];
  return true;
}

bool VolumeList::ByRefNum(FSVolumeRefNum refNum, Entry* entry) {
  if (!fLoaded) Refresh();
  for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
    if (it->refNum == refNum) {
      if (it->mountID < 0 && it->volume && it->volume->IsGone()) {
        fEntries.erase(it);
        return false;
      }
      *entry = *it;
      return true;
    }
  }
  return false;
}

bool VolumeList::ForPath(const std::string& path, Entry* entry, std::string* relative) {
  if (!fLoaded)
    Refresh();
  else
    Synchronize();
  // Volumes of the suite first: their paths exist only for the File Manager.
  for (const Entry& e : fEntries) {
    if (e.mountID < 0 && IsUnder(path, e.mountPath)) {
      *relative = path.substr(e.mountPath == "/" ? 1 : e.mountPath.size());
      if (!relative->empty() && (*relative)[0] == '/') relative->erase(0, 1);
      *entry = e;
      return true;
    }
  }
  if (IsClaimedPath(path)) return false;  // a mount point's folder underneath
  struct stat st;
  bool known = ::stat(path.c_str(), &st) == 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Entry* best = nullptr;
    for (const Entry& e : fEntries) {
      if (e.mountID >= 0 && IsUnder(path, e.mountPath) && (!best || e.mountPath.size() > best->mountPath.size()))
        best = &e;
    }
    auto* host = best ? dynamic_cast<HostVolume*>(best->volume.get()) : nullptr;
    if (host && (!known || host->Device() == st.st_dev)) {
      *relative = path.substr(best->mountPath == "/" ? 1 : best->mountPath.size());
      if (!relative->empty() && (*relative)[0] == '/') relative->erase(0, 1);
      *entry = *best;
      return true;
    }
    if (attempt == 0) Refresh();  // mounted since we last looked
  }
  return false;
}

bool VolumeList::SystemVolume(Entry* entry) {
  std::string root = PlatformPath("/");
  char* real = ::realpath(root.c_str(), nullptr);
  std::string path = real ? real : "/";
  std::free(real);
  std::string relative;
  return ForPath(path, entry, &relative) || ByIndex(1, entry);
}

FSVolumeRefNum VolumeList::Add(std::shared_ptr<FileVolume> volume) {
  if (!fLoaded) Refresh();
  Entry e;
  e.refNum = NewRefNum();
  e.serial = fNextSerial++;
  e.mountPath = volume->MountPath();
  e.volume = std::move(volume);
  e.mountID = -1;
  fEntries.push_back(std::move(e));
  return fEntries.back().refNum;
}

void VolumeList::Remove(FSVolumeRefNum refNum) {
  for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
    if (it->refNum == refNum) {
      fEntries.erase(it);
      return;
    }
  }
}
