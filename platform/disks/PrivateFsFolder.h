// The private file system without a kernel: a real hidden folder under the
// platform root holding the in-use file, a mount record in the shared table,
// and a path router (PrivateFsRoute) that shows each mounted HFS volume as
// "<folder>/<leaf>/whole", "catalog", "extents" and "alloc", read-only.
//
// In use: every client holds a shared lock on the in-use file while it
// uses the folder; unmounting takes the lock exclusively without waiting,
// so a folder in use stays mounted (EBUSY).
#pragma once

#include <string>

class PrivateFsFolder {
 public:
  // The folder as the suite names it, and the in-use file's name.
  static constexpr const char* kFolder = "/.com_calverin_vekfs_private";
  static constexpr const char* kInUseName = "vekfsLk";
  static constexpr const char* kFileSystemType = "vekfs";
  static constexpr const char* kExtensionPath = "/System/Library/Extensions/vekfs.kext";
  static constexpr const char* kExtensionIdentifier = "com.calverin.kext.vekfs";

  // The real folder (under the platform root).
  static std::string RealFolder();

  // Loads the extension (a logged state change) and mounts: creates or
  // corrects the folder (refusing a link or a non-folder), creates the
  // in-use file without truncating it, and adds the mount record.
  // 0 or an errno value.
  static int LoadAndMount();
  // Unmounts when nobody holds the in-use file: EBUSY when someone does.
  // Removes the mount record and the in-use file; the folder stays.
  static int Unmount();
  // Unmount, then unload the extension and remove the folder; EBUSY stops
  // before unloading.
  static int UnmountAndUnload();
  static bool IsMounted();

  // The leaf of a mount point: its last component, "#root#" for "/".
  static std::string LeafOfMountPoint(const std::string& mountPoint);
};
