// The snapshot tool's lists for one run: the mounted, writable HFS and HFS
// Plus volumes and the machine's disk devices; which volumes to snapshot
// (all on listed devices, or those the command line names) and one
// snapshot per chosen volume.
#pragma once

#include <string>
#include <vector>

#include "devices/ZBasicDeviceList.h"
#include "foundation/ZSharedObjectArray.h"

class ZMacFsVolume;

class SnapshotLists {
 public:
  // Results of SnapshotVolumes (they become the tool's exit status).
  enum : int { kAttempted = 0, kNoVolumeChosen = 2, kFatalError = 3 };

  SnapshotLists();
  ~SnapshotLists();
  SnapshotLists(const SnapshotLists&) = delete;
  SnapshotLists& operator=(const SnapshotLists&) = delete;

  // The instance of the run, while it exists.
  static SnapshotLists* Current();

  OSErr BuildVolumeList();
  OSErr BuildDeviceList();
  // Patterns: a pattern that begins with "/" is matched against the mount
  // path, any other against the volume's name (wildcards *, ?, \; letters
  // without regard to case). None chooses every volume.
  int SnapshotVolumes(int patternCount, char* const* patterns);
  // The volume lies on a listed device. Closes every listed device's raw
  // descriptors afterwards.
  bool IsOnListedDevice(ZMacFsVolume* volume);
  // 0 (also for an error that concerns only this volume, which is logged)
  // or the error that stops the run.
  OSErr SnapshotOneVolume(ZMacFsVolume* volume);

  ZSharedObjectArray<ZMacFsVolume>* GetVolumes() const { return fVolumes; }
  ZBasicDeviceList* GetDevices() const { return fDevices; }

  // Why the run chose no volume, for the user: what it found mounted and
  // why each was left out.
  std::string NoVolumeReason() const;

  // Errors that concern one volume only.
  static bool IsIgnorable(OSErr error);
  static bool Matches(ZMacFsVolume* volume, int patternCount, char* const* patterns);

 private:
  void Drop(UInt32 index);
  // Notes a volume left out, and why.
  void LeftOut(ZMacFsVolume* volume, const char* why);

  ZSharedObjectArray<ZMacFsVolume>* fVolumes;
  ZBasicDeviceList* fDevices;
  std::vector<std::string> fLeftOut;
};
