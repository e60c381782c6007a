// The File Manager's volumes in index order, with their reference numbers.
//
// Host volumes come from the kernel's mount table (/proc/self/mountinfo):
// every mounted file system except the kernel's own (proc, sysfs, cgroups,
// device and debug file systems, anything under /proc, /sys and /dev). The
// root file system is always volume 1. A volume keeps its reference number
// for as long as it stays mounted; numbers are never given twice in a process.
// Other back-ends (volumes the suite mounts itself) join with Add and leave
// with Remove.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files/FileVolume.h"

class VolumeList {
 public:
  struct Entry {
    FSVolumeRefNum refNum = 0;
    UInt32 serial = 0;  // tells a volume from an earlier one with the same number
    std::shared_ptr<FileVolume> volume;
    std::string mountPath;
    int mountID = -1;  // the kernel's mount ID; -1 for volumes added by the suite
  };

  static VolumeList& Instance();

  // Re-reads the mount table.
  void Refresh();
  // The index-th volume (1-based); the list is refreshed when index is 1.
  bool ByIndex(size_t index, Entry* entry);
  bool ByRefNum(FSVolumeRefNum refNum, Entry* entry);
  // The volume holding an absolute POSIX path and the path below its mount
  // point. Paths of host volumes must already be free of symbolic links.
  bool ForPath(const std::string& path, Entry* entry, std::string* relative);
  // The volume of the platform root: the system disk.
  bool SystemVolume(Entry* entry);

  FSVolumeRefNum Add(std::shared_ptr<FileVolume> volume);
  void Remove(FSVolumeRefNum refNum);

  // Back-ends whose volumes the suite mounts keep their entries in step with
  // the shared mount table (with Add and Remove): each synchronizer runs on
  // every Refresh and before a path is looked up, so it must be cheap when
  // nothing changed. Volumes that say they are gone are dropped.
  typedef void (*Synchronizer)();
  static void AddSynchronizer(Synchronizer synchronizer);
  // Such back-ends also claim the paths of their mount points, served here
  // or not (a volume this program cannot read): no host volume serves a
  // claimed path (its folder underneath is not the volume), and ForPath
  // finds only a back-end's own volume for it.
  typedef bool (*PathClaim)(const std::string& path);
  static void AddPathClaim(PathClaim claim);
  static bool IsClaimedPath(const std::string& path);

 private:
  VolumeList() = default;
  FSVolumeRefNum NewRefNum();
  void Synchronize();
  void DropGone();

  std::vector<Entry> fEntries;
  FSVolumeRefNum fNextRefNum = -100;
  UInt32 fNextSerial = 1;
  UInt16 fNextDrive = 1;
  bool fLoaded = false;
  bool fSynchronizing = false;
};
