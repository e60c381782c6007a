// Overwrites the free space of a B-tree file: every node the allocation map
// holds free, whole, and in every node in use the gap between its last
// record and its offset table. The header node is never touched, and no
// record, offset or link changes.
#pragma once

#include <vector>

#include "formats/BTreeFormat.h"

class ZBTree;
class ZProgress;

// pattern: at least node-size bytes, or null for zeros. A pattern that
// puts 0xFF into a free node's kind byte leaves 0 there instead. `unused`
// has no effect. Progress (may be null) advances by one per node; its
// non-zero answer (-128 on cancel) ends the wipe.
//
// A node in use whose record count and free-space offset do not leave a
// gap inside the node is skipped untouched and listed in *outSkipped (may
// be null); the wipe goes on with the other nodes and then answers 23028.
// Errors of the node access end the wipe; otherwise the tree is flushed
// and the flush's answer returned.
OSErr WipeBTreeFreeSpace(ZBTree* tree, ZProgress* progress, const void* pattern, UInt32 unused,
                         std::vector<BTreeNodeNumber>* outSkipped = nullptr);
