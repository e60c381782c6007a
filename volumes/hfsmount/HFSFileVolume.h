// An HFS or HFS Plus volume the suite mounted, as a File Manager volume:
// catalog node IDs are the volume's own, names the catalog's, and every
// call is one session of the volume's engine. Files have a data and a
// resource fork; owners and modes are HFS Plus's (an HFS volume reports its
// user's, and folders 0755, files 0644).
#pragma once

#include <memory>

#include "platform/files/FileVolume.h"
#include "volumes/hfsmount/HFSVolumeEngine.h"

class HFSFileVolume : public FileVolume {
 public:
  explicit HFSFileVolume(const HFSVolumeEngine::Mount& mount);

  std::u16string Name() override;
  std::string MountPath() override { return fEngine->GetMount().on; }
  OSErr GetVolumeInfo(FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info) override;
  bool IsReadOnly() override;
  bool IsNetworkVolume() override { return false; }
  bool HasPersistentIDs() override { return true; }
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
  OSErr IsFileOpenAnywhere(HFSCatalogNodeID nodeID, bool* open) override;
  bool IsGone() override { return fEngine->IsGone(); }
  bool KeepsAccessPrivileges() override;
  OSErr CreateFileID(HFSCatalogNodeID nodeID) override;
  // Whether the volume opens: its header and trees read.
  bool CanServe();

  const std::shared_ptr<HFSVolumeEngine>& GetEngine() const { return fEngine; }
  // Catalog information of an entry read in a session (exposed for the
  // seam's route, which answers stat from it).
  static void FillCatalogInfo(HFSVolumeEngine& engine, const HFSCatalogEntry& entry, FSCatalogInfo* info);

 private:
  std::shared_ptr<HFSVolumeEngine> fEngine;
};

// The File Manager's result for a back-end failure: the B-tree layer's and
// the byte stores' codes become the File Manager's own.
OSErr HFSFileManagerError(OSErr err);
// The permission bits new items get: 0666 or 0777 less the umask.
UInt16 HFSDefaultMode(bool folder);
