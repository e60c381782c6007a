// The catalog rebuild: turns a volume scan into a new catalog tree and a new
// extents tree and writes them onto the disk or into the preview store. The
// format-specific work lives in the HFS and HFS Plus subclasses.
//
// Here: the new trees' temporary home (memory, or B-tree files in the
// Temporary Items folder of another volume when memory is short) and the
// writer that lays a tree down as a compact image, its nodes renumbered
// level by level with the map nodes the image needs.
#pragma once

#include <vector>

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZBTree;
class ZBTreeRecord;
class ZIO;
class ZMacFsVolume;

// Node sizes and key descriptors of the two new trees. Each descriptor
// carries one reference that belongs to whoever asked for the parameters.
struct JmTreeParameters {
  UInt32 catalogNodeSize = 0;
  ZBTreeRecord* catalogDescriptor = nullptr;
  UInt32 extentsNodeSize = 0;
  ZBTreeRecord* extentsDescriptor = nullptr;
};

// What a tree image's header says about its keys.
struct TreeImageParameters {
  UInt32 nodeSize = 0;
  UInt16 maxKeyLength = 0;
  bool bigKeys = false;
  bool variableIndexKeys = false;
};

class JmCatalogRebuild {
 public:
  // Destroys the new trees that still exist (a temporary file goes with
  // its tree).
  virtual ~JmCatalogRebuild();
  JmCatalogRebuild(const JmCatalogRebuild&) = delete;
  JmCatalogRebuild& operator=(const JmCatalogRebuild&) = delete;

  // Estimated bytes of both new trees.
  virtual UInt64 EstimateTreeBytes() = 0;
  // Node sizes and new key descriptors for the catalog and extents trees.
  virtual OSErr GetTreeParameters(JmTreeParameters* parameters) = 0;

  // Once per record or node of every pass: turns the busy cursor and, more
  // than 45 ticks after the last one, runs one event-loop step.
  void Idle();

  // --- Temporary trees ---------------------------------------------------
  // Makes the two empty new trees: in memory when they fit, else as
  // "JM Temp Catalog" and "JM Temp Extents" in the Temporary Items folder
  // of the writable volumes ChooseTempVolumes names, deleted with their
  // trees. Any failure of the file route falls back to memory silently;
  // only a failure of the memory trees is reported.
  OSErr CreateTempTrees();
  // estimate + estimate / 4 + 2 MB below the free temporary memory.
  bool FitsInMemory();
  // The mounted HFS or HFS Plus volumes (file-system ID 0), neither
  // hardware- nor software-locked, other than the volume being rebuilt and
  // every volume on its disk: the one with the most free bytes for the
  // catalog, the runner-up for the extents when it has within 1 MB of that.
  // Both 0 when the best has less than 4 MB free.
  void ChooseTempVolumes(FSVolumeRefNum* catalogVolume, FSVolumeRefNum* extentsVolume);

  // --- Tree images ---------------------------------------------------------
  // Bytes of the compact image of a tree: its used nodes and the map nodes
  // they need.
  UInt64 TreeImageBytes(ZBTree* tree);
  // Lays down an empty image of `size` bytes and copies the tree's nodes
  // into it. 23001 when the image would hold more than 65,535 nodes and
  // dskFulErr when the tree does not fit the size, both before anything is
  // written; a damaged tree is refused the same way.
  OSErr WriteTreeImage(ZBTree* tree, ZIO* target, UInt64 size);
  // An empty tree of size / node size nodes: the header node, zeroed nodes
  // and a map node at every map-node position (H, H + M, ...). The
  // positions come back in *positions.
  OSErr WriteEmptyTreeImage(ZIO* target, const TreeImageParameters& parameters, UInt64 size,
                            std::vector<UInt32>* positions);
  // Copies the tree's nodes into an empty image, breadth-first from the
  // root and numbered from 1 around the map-node positions, then fills in
  // the header record and the node map.
  OSErr CopyTreeNodes(ZBTree* tree, ZIO* target, const std::vector<UInt32>& positions);

  // The map-node positions of an image of `totalNodes` nodes.
  static std::vector<UInt32> MapNodePositions(UInt32 nodeSize, UInt32 totalNodes);

  ZMacFsVolume* GetVolume() const { return fVolume; }
  ZBTree* GetNewCatalogTree() const { return fNewCatalogTree; }
  ZBTree* GetNewExtentsTree() const { return fNewExtentsTree; }

 protected:
  // The volume is not retained.
  explicit JmCatalogRebuild(ZMacFsVolume* volume);

  ZMacFsVolume* fVolume;
  ZBTree* fNewCatalogTree;
  ZBTree* fNewExtentsTree;
  UInt32 fLastIdleTick;

 private:
  struct CopyPlan;
  OSErr PlanTreeCopy(ZBTree* tree, UInt32 totalNodes, const std::vector<UInt32>& positions, CopyPlan* plan);
  OSErr WriteTreeCopy(ZBTree* tree, ZIO* target, const std::vector<UInt32>& positions, const CopyPlan& plan);
  // "JM Temp Catalog" or "JM Temp Extents" as a B-tree file of the volume.
  OSErr MakeTempTreeFile(FSVolumeRefNum vRefNum, ConstStr255Param name, ZBTreeRecord* descriptor,
                         UInt32 nodeSize, ZBTree** outTree);
  void DestroyNewTrees();
};
