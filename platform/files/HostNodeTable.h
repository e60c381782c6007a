// Node IDs of a host volume: each file or folder met through the File
// Manager gets an ID for the life of the process. An ID names its node by
// parent ID and Linux name, so renaming or moving a folder through the File
// Manager carries everything inside along; the inode number recognises a
// node again after it was renamed behind the File Manager's back.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/toolbox/ToolboxTypes.h"

class HostNodeTable {
 public:
  // Node IDs given to host items start here, above the IDs that HFS reserves.
  static constexpr HFSCatalogNodeID kFirstNodeID = 100;

  HostNodeTable(std::string mountPath, ino_t rootInode);

  // The POSIX path recorded for a node; false for an unknown ID.
  bool RecordedPath(HFSCatalogNodeID nodeID, std::string* path) const;
  // The parent and Linux name of a node; false for the root or an unknown ID.
  bool Location(HFSCatalogNodeID nodeID, HFSCatalogNodeID* parentID, std::string* leaf) const;
  bool Knows(HFSCatalogNodeID nodeID) const { return fNodes.count(nodeID) != 0; }
  ino_t InodeOf(HFSCatalogNodeID nodeID) const;

  // The ID of the item `leaf` (inode `inode`) in folder `parentID`: the one it
  // had, the ID of the same inode whose recorded place is gone, or a new one.
  HFSCatalogNodeID Bind(HFSCatalogNodeID parentID, const std::string& leaf, ino_t inode);
  void Relocate(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID, const std::string& newLeaf);
  void Forget(HFSCatalogNodeID nodeID);
  HFSCatalogNodeID NextID() const { return fNextID; }

 private:
  struct Node {
    HFSCatalogNodeID parentID;
    std::string leaf;
    ino_t inode;
  };
  bool StillThere(HFSCatalogNodeID nodeID) const;

  std::string fMountPath;
  std::unordered_map<HFSCatalogNodeID, Node> fNodes;
  std::map<std::pair<HFSCatalogNodeID, std::string>, HFSCatalogNodeID> fByName;
  std::unordered_map<ino_t, HFSCatalogNodeID> fByInode;
  HFSCatalogNodeID fNextID = kFirstNodeID;
};
