// A walk along a tree's leaf records that enters no leaf twice. The chain's
// forward links come from the medium: one that names a leaf the walk has
// already been through (a chain that loops) or a node that is no leaf ends
// the walk with kBTreeErrBadForwardLink instead of going round for good.
#pragma once

#include <vector>

#include "formats/BTreeFormat.h"

class ZBTree;

class ZBTreeLeafWalk {
 public:
  explicit ZBTreeLeafWalk(ZBTree* tree) : fTree(tree) {}

  // As the tree's FirstLeafRecord and NextRecord. A walk may also start at
  // a position a search gave. On an error the position is left as it was.
  OSErr First(TreePosition* outPosition, UInt8** outRecord, UInt32* outLength);
  OSErr Next(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength);

 private:
  ZBTree* fTree;
  std::vector<bool> fEntered;  // by node number, once the walk leaves its first leaf
};
