// A Linux file system seen as a volume: the host back-end of the File
// Manager. Items are the mount's files and folders; Finder information,
// creation and backup dates and the resource fork of each live in its
// AppleDouble companion "._name", which the volume hides and keeps with its
// file across renames, moves and deletion. Folders of another file system
// mounted inside this one are not part of it (they belong to their own volume).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files/FileVolume.h"
#include "platform/files/HostNodeTable.h"

class HostVolume : public FileVolume {
 public:
  struct Description {
    std::string mountPath;   // "/" or a path without a trailing slash
    std::string source;      // the mounted device or source
    std::string fileSystemType;
    bool readOnly = false;
    UInt16 driveNumber = 0;
  };
  // Null when the mount point cannot be read.
  static std::unique_ptr<HostVolume> Open(const Description& description);

  std::u16string Name() override;
  std::string MountPath() override { return fDesc.mountPath; }
  OSErr GetVolumeInfo(FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info) override;
  bool IsReadOnly() override { return fDesc.readOnly; }
  bool IsNetworkVolume() override;
  bool HasPersistentIDs() override { return false; }
  OSErr Flush() override;

  OSErr Lookup(HFSCatalogNodeID parentID, std::u16string_view name, HFSCatalogNodeID* nodeID) override;
  OSErr LookupPath(const std::string& relativePath, HFSCatalogNodeID* nodeID) override;
  OSErr GetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       std::u16string* name, HFSCatalogNodeID* parentID) override;
  OSErr SetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo& info) override;
  OSErr ListFolder(HFSCatalogNodeID folderID, std::vector<HFSCatalogNodeID>* items) override;
  OSErr Create(HFSCatalogNodeID parentID, std::u16string_view name, bool isFolder, HFSCatalogNodeID* nodeID) override;
  OSErr Delete(HFSCatalogNodeID nodeID) override;
  OSErr Rename(HFSCatalogNodeID nodeID, std::u16string_view newName) override;
  OSErr Move(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID) override;
  OSErr PathOf(HFSCatalogNodeID nodeID, std::string* path) override;
  OSErr OpenFork(HFSCatalogNodeID nodeID, ForkKind kind, bool forWriting, std::unique_ptr<ForkAccess>* fork) override;

  dev_t Device() const { return fDevice; }

 private:
  HostVolume(const Description& description, dev_t device, ino_t rootInode);
  // The path of a node that still exists, with its lstat.
  OSErr ExistingPath(HFSCatalogNodeID nodeID, std::string* path, struct stat* st);
  // Binds the item `leaf` of folder `parentID` at `parentPath`.
  OSErr BindChild(HFSCatalogNodeID parentID, const std::string& parentPath, const std::string& leaf,
                  HFSCatalogNodeID* nodeID, bool* isFolder);

  Description fDesc;
  dev_t fDevice;
  HostNodeTable fNodes;
};
