#include "volumes/hfsmount/HFSVolumeRegistry.h"

#include <algorithm>

#include "platform/disks/DiskTable.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/files/VolumeList.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr const char* kHFSType = "hfs";
constexpr std::chrono::seconds kFirstLookAgain{1};
constexpr std::chrono::seconds kLastLookAgain{32};
bool IsUnder(const std::string& path, const std::string& mount) {
  return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

}  // namespace

HFSVolumeRegistry& HFSVolumeRegistry::Instance() {
  static HFSVolumeRegistry* registry = new HFSVolumeRegistry();  // used until exit
  return *registry;
}

void HFSVolumeRegistry::Synchronize() {
  std::lock_guard<std::recursive_mutex> hold(fMutex);
  const auto now = std::chrono::steady_clock::now();
  const bool lookAgain = fLookAgain && now >= fLookAgainAt;
  if (fTableWatch.Changed()) {
    fLookAgainAfter = kFirstLookAgain;
  } else if (!lookAgain) {
    return;
  } else {
    fLookAgainAfter = std::min(fLookAgainAfter * 2, kLastLookAgain);
  }
  if (lookAgain)  // forgotten, so that they are taken as new below
    std::erase_if(fKnown, [](const Known& k) { return !k.volume; });
  fLookAgain = false;
  DiskTableData table;
  DiskTable::Read(&table);
  fMountPoints.clear();
  for (const MountRecord& m : table.mounts)
    if (m.fstype == kHFSType) fMountPoints.push_back(m.on);
  VolumeList& list = VolumeList::Instance();
  // Gone from the table, or mounted anew since.
  for (auto it = fKnown.begin(); it != fKnown.end();) {
    bool stays = std::any_of(table.mounts.begin(), table.mounts.end(), [&](const MountRecord& m) {
      return m.fstype == kHFSType && m.from == it->from && m.on == it->on;
    });
    if (stays && MountedVolumeLock::CurrentGeneration(it->from) == it->generation) {
      ++it;
      continue;
    }
    if (it->volume) list.Remove(it->refNum);
    it = fKnown.erase(it);
  }
  for (const MountRecord& m : table.mounts) {
    if (m.fstype != kHFSType) continue;
    bool known = std::any_of(fKnown.begin(), fKnown.end(),
                             [&](const Known& k) { return k.from == m.from && k.on == m.on; });
    if (known) continue;
    Known k;
    k.from = m.from;
    k.on = m.on;
    k.generation = MountedVolumeLock::CurrentGeneration(m.from);
    if (k.generation == 0) {  // not ready, or already leaving
      fLookAgain = true;
      continue;
    }
    HFSVolumeEngine::Mount mount;
    mount.from = m.from;
    mount.on = m.on;
    mount.readOnly = (m.flags & kMountReadOnlyFlag) != 0;
    mount.generation = k.generation;
    k.volume = std::make_shared<HFSFileVolume>(mount);
    // A volume this program cannot read (damaged, or a medium it may not
    // open) is no File Manager volume here, as a mount that failed.
    if (!k.volume->CanServe()) {
      k.volume.reset();
      fKnown.push_back(k);
      continue;
    }
    fKnown.push_back(k);
    fKnown.back().refNum = list.Add(k.volume);
  }
  if (std::any_of(fKnown.begin(), fKnown.end(), [](const Known& k) { return !k.volume; })) fLookAgain = true;
  // From the look's end: a look that waited on a lock must not start the next one at once.
  if (fLookAgain) fLookAgainAt = std::chrono::steady_clock::now() + fLookAgainAfter;
}

bool HFSVolumeRegistry::FindByPath(const std::string& path, std::shared_ptr<HFSFileVolume>* volume,
                                   std::string* relative) {
  std::lock_guard<std::recursive_mutex> hold(fMutex);
  Synchronize();
  for (const Known& k : fKnown) {
    if (!k.volume || !IsUnder(path, k.on)) continue;
    *volume = k.volume;
    *relative = path.size() > k.on.size() ? path.substr(k.on.size() + 1) : std::string();
    return true;
  }
  return false;
}

bool HFSVolumeRegistry::ClaimsPath(const std::string& path) {
  // Mount points are made in the platform's /Volumes only: other paths are
  // answered without a look at the table.
  const std::string volumes = PlatformPath("/Volumes");
  if (path.empty() || path[0] != '/' || !IsUnder(path, volumes) || path.size() == volumes.size()) return false;
  std::lock_guard<std::recursive_mutex> hold(fMutex);
  Synchronize();
  for (const std::string& on : fMountPoints)
    if (IsUnder(path, on)) return true;
  return false;
}

bool HFSVolumeRegistry::ServesPath(const char* path) {
  // Also the paths of a volume this program cannot serve: they fail there.
  return path != nullptr && ClaimsPath(path);
}
