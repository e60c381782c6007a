// A volume as the File Manager sees it: the back-end interface. Host volumes
// (Linux file systems) and volumes that the suite mounts itself implement it;
// the File Manager's calls are written once over it.
//
// Nodes are named by catalog node IDs (the root folder is 2, its parent 1);
// names are catalog names (HFSUniStr255 content, see HostNames.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FilesTypes.h"
#include "platform/files/ForkAccess.h"

enum class ForkKind { kData, kResource };

class FileVolume {
 public:
  virtual ~FileVolume() = default;

  // The volume's name and the POSIX path of its root folder.
  virtual std::u16string Name() = 0;
  virtual std::string MountPath() = 0;
  // Volume information; the File Manager fills in the reference number.
  virtual OSErr GetVolumeInfo(FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info) = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsNetworkVolume() = 0;
  // Whether node IDs of this volume survive the process (HFS volumes) or not (host).
  virtual bool HasPersistentIDs() = 0;
  virtual OSErr Flush() = 0;

  // The node named `name` inside folder `parentID`.
  virtual OSErr Lookup(HFSCatalogNodeID parentID, std::u16string_view name, HFSCatalogNodeID* nodeID) = 0;
  // The node of a POSIX path below the mount path ("" is the root).
  virtual OSErr LookupPath(const std::string& relativePath, HFSCatalogNodeID* nodeID) = 0;
  // Catalog information of a node, its name and its parent. `whichInfo` says
  // which fields of `info` the caller wants (others may be left alone).
  virtual OSErr GetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                               std::u16string* name, HFSCatalogNodeID* parentID) = 0;
  virtual OSErr SetCatalogInfo(HFSCatalogNodeID nodeID, FSCatalogInfoBitmap whichInfo,
                               const FSCatalogInfo& info) = 0;
  // The items of a folder in catalog order.
  virtual OSErr ListFolder(HFSCatalogNodeID folderID, std::vector<HFSCatalogNodeID>* items) = 0;
  virtual OSErr Create(HFSCatalogNodeID parentID, std::u16string_view name, bool isFolder,
                       HFSCatalogNodeID* nodeID) = 0;
  virtual OSErr Delete(HFSCatalogNodeID nodeID) = 0;
  virtual OSErr Rename(HFSCatalogNodeID nodeID, std::u16string_view newName) = 0;
  virtual OSErr Move(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID) = 0;
  // The POSIX path of a node.
  virtual OSErr PathOf(HFSCatalogNodeID nodeID, std::string* path) = 0;

  virtual OSErr OpenFork(HFSCatalogNodeID nodeID, ForkKind kind, bool forWriting,
                         std::unique_ptr<ForkAccess>* fork) = 0;

  // A volume whose life is outside the process (one the suite mounted) says
  // when it has gone; the File Manager then forgets it.
  virtual bool IsGone() { return false; }
  // Whether the volume keeps owners and permission modes that the
  // AppleShare-style access calls (PBHGetDirAccess) can answer from.
  virtual bool KeepsAccessPrivileges() { return false; }
  // File IDs (volumes whose node IDs persist): the node's file thread, made
  // when missing; fidExists when it was there already.
  virtual OSErr CreateFileID(HFSCatalogNodeID) { return wrgVolTypErr; }
  // Whether a fork of the file is open in any program of the suite;
  // wrgVolTypErr from a volume that keeps no record shared between programs.
  virtual OSErr IsFileOpenAnywhere(HFSCatalogNodeID, bool* open) {
    *open = false;
    return wrgVolTypErr;
  }
};
