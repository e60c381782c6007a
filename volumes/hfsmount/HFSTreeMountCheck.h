// Whether a catalog or extents B-tree may be written by a mount: a tree
// whose header can be read can still be one a write would damage further
// (the insert and delete code follows the leaf chain and trusts the
// header's counts). Such a volume is served for reading only, and left for
// a repair. The check reads the header, the node map and the leaf level
// once; it judges no record's contents and no index level.
#pragma once

#include <string>

class ZIOBTree;

// "" when the tree passes, else what is wrong, for the user ("the catalog
// B-tree is damaged: its leaf chain loops or leaves the tree (error
// 23031)"): the header node's own fields, the header's free node count
// against the node map, then the leaf chain walked from the header's first
// leaf (each node once, inside the tree, keys in order, ending at the
// header's last leaf, as many records as the header counts). `name` is
// "catalog" or "extents overflow".
std::string HFSTreeProblem(ZIOBTree& tree, const char* name);
