#include "platform/files/HostNodeTable.h"

#include <sys/stat.h>

#include <vector>

#include "platform/files/FilesTypes.h"

HostNodeTable::HostNodeTable(std::string mountPath, ino_t rootInode) : fMountPath(std::move(mountPath)) {
  fNodes[fsRtDirID] = Node{fsRtParID, std::string(), rootInode};
}

bool HostNodeTable::RecordedPath(HFSCatalogNodeID nodeID, std::string* path) const {
  std::vector<const std::string*> leaves;
  HFSCatalogNodeID id = nodeID;
  // Parents always exist before their children, so the walk ends at the root;
  // the bound guards against a table damaged by a bug.
  for (size_t guard = 0; id != fsRtDirID; ++guard) {
    auto it = fNodes.find(id);
    if (it == fNodes.end() || guard > fNodes.size()) return false;
    leaves.push_back(&it->second.leaf);
    id = it->second.parentID;
  }
  std::string p = fMountPath;
  for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
    if (p.empty() || p.back() != '/') p += '/';
    p += **it;
  }
  if (p.empty()) p.push_back('/');  // not p = "/": g++ 12 warns of an overlap it invents
  *path = std::move(p);
  return true;
}

bool HostNodeTable::Location(HFSCatalogNodeID nodeID, HFSCatalogNodeID* parentID, std::string* leaf) const {
  if (nodeID == fsRtDirID) return false;
  auto it = fNodes.find(nodeID);
  if (it == fNodes.end()) return false;
  *parentID = it->second.parentID;
  *leaf = it->second.leaf;
  return true;
}

ino_t HostNodeTable::InodeOf(HFSCatalogNodeID nodeID) const {
  auto it = fNodes.find(nodeID);
  return it == fNodes.end() ? 0 : it->second.inode;
}

bool HostNodeTable::StillThere(HFSCatalogNodeID nodeID) const {
  std::string path;
  if (!RecordedPath(nodeID, &path)) return false;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && st.st_ino == InodeOf(nodeID);
}

HFSCatalogNodeID HostNodeTable::Bind(HFSCatalogNodeID parentID, const std::string& leaf, ino_t inode) {
  auto key = std::make_pair(parentID, leaf);
  auto named = fByName.find(key);
  if (named != fByName.end()) {
    auto node = fNodes.find(named->second);
    if (node != fNodes.end() && node->second.inode == inode) return named->second;
    fByName.erase(named);  // another item took this name
  }
  auto same = fByInode.find(inode);
  if (same != fByInode.end() && same->second != fsRtDirID && !StillThere(same->second)) {
    HFSCatalogNodeID id = same->second;
    Relocate(id, parentID, leaf);
    return id;
  }
  HFSCatalogNodeID id = fNextID++;
  fNodes[id] = Node{parentID, leaf, inode};
  fByName[key] = id;
  fByInode[inode] = id;
  return id;
}

void HostNodeTable::Relocate(HFSCatalogNodeID nodeID, HFSCatalogNodeID newParentID, const std::string& newLeaf) {
  auto it = fNodes.find(nodeID);
  if (it == fNodes.end() || nodeID == fsRtDirID) return;
  auto old = fByName.find(std::make_pair(it->second.parentID, it->second.leaf));
  if (old != fByName.end() && old->second == nodeID) fByName.erase(old);
  it->second.parentID = newParentID;
  it->second.leaf = newLeaf;
  fByName[std::make_pair(newParentID, newLeaf)] = nodeID;
}

void HostNodeTable::Forget(HFSCatalogNodeID nodeID) {
  auto it = fNodes.find(nodeID);
  if (it == fNodes.end() || nodeID == fsRtDirID) return;
  auto named = fByName.find(std::make_pair(it->second.parentID, it->second.leaf));
  if (named != fByName.end() && named->second == nodeID) fByName.erase(named);
  auto same = fByInode.find(it->second.inode);
  if (same != fByInode.end() && same->second == nodeID) fByInode.erase(same);
  fNodes.erase(it);
}
