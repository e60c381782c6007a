// A B-tree of a mounted volume's special file (catalog, extents or
// attributes tree). A node the tree frees is erased at once, as current
// systems do: their volumes promise zeroed unused nodes (bit 31 of the
// volume header's attributes), and their checkers call a free node that
// still holds records damage. The tree code itself leaves an emptied
// leaf's records in place for the recovery tools that scan free nodes.
#pragma once

#include "storage/btree/ZIOBTree.h"

class HFSMountedTree : public ZIOBTree {
 public:
  // The shared descriptor of the tree's kind, retained for the caller.
  typedef ZBTreeRecord* (*SharedDescriptor)();

  // Opens the tree kept in the file (ZIOBTree::Create's failures).
  static OSErr Open(ZIOBTree** outTree, ZIO* file, SharedDescriptor descriptor, UInt8 cacheSizeClass,
                    UInt16 growthIncrement);
  // The attributes tree, with the descriptor of the layout it has.
  static OSErr OpenAttributes(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);

  OSErr NodeMapChanged(BTreeNodeNumber node, bool inUse) override;

 private:
  HFSMountedTree(ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass, UInt16 growthIncrement)
      : ZIOBTree(file, descriptor, cacheSizeClass, growthIncrement) {}
};
