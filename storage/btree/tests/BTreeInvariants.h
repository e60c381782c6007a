// Structural checks of a whole tree, for any ZBTree: node layouts, kinds and
// heights, key order within and across nodes, sibling links on every level,
// index keys equal to their children's first keys, the header's counts and
// leaf ends, and the allocation map against the nodes reached.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeRecord.h"

namespace btreetest {

// Copies of the leaf records in key order, walked along the leaf chain.
inline ::testing::AssertionResult CollectLeafRecords(ZBTree& tree, std::vector<std::vector<UInt8>>* out) {
  out->clear();
  UInt32 node = tree.GetHeader().firstLeafNode;
  std::set<UInt32> seen;
  // Zero ends the chain. An empty tree has 0 as its first leaf, so the walk gives no records and
  // succeeds.
  while (node != 0) {
    // A number that was already in the set means the links form a cycle, which would otherwise
    // keep this loop running forever.
    if (!seen.insert(node).second) return ::testing::AssertionFailure() << "leaf chain loops at " << node;
    UInt8* buffer;
    if (OSErr err = tree.GetNode(BTreeNodeNumber(UInt16(node)), &buffer))
      return ::testing::AssertionFailure() << "GetNode " << node << ": " << err;
    for (UInt16 i = 0; i < NodeRecordCount(buffer); i++) {
      UInt8* record;
      UInt32 length;
      if (OSErr err = tree.GetRecordInNode(buffer, i, &record, &length))
        return ::testing::AssertionFailure() << "record " << i << " of " << node << ": " << err;
      // The bytes are copied, so the result does not depend on how long the tree keeps its buffer.
      // The length is the stored one and includes any pad byte.
      out->emplace_back(record, record + length);
    }
    node = NodeForwardLink(buffer);
  }
  return ::testing::AssertionSuccess();
}

// Walks the tree breadth first, holding one level of copied nodes at a time. The header is copied
// at construction, so a checker describes the tree as it was then; make a new one after a change.
class TreeChecker {
 public:
  explicit TreeChecker(ZBTree& tree)
      : fTree(tree), fHeader(tree.GetHeader()), fN(tree.GetNodeSize()), fDesc(tree.GetRecordDescriptor()) {}

  ::testing::AssertionResult Check() {
    fError.str("");
    if (!Run()) return ::testing::AssertionFailure() << fError.str();
    return ::testing::AssertionSuccess();
  }

 private:
  // Owning the bytes lets a whole level stay in memory while further GetNode calls fetch its
  // children.
  struct NodeCopy {
    UInt16 number;
    std::vector<UInt8> bytes;
  };

  bool Fail() { return false; }

  bool Read(UInt32 node, NodeCopy* out) {
    // The full 32-bit number is tested before it is narrowed to 16 bits below. In a tree of 100
    // nodes, 65537 is refused here instead of being read as node 1.
    if (node == 0 || node >= fHeader.totalNodes) {
      fError << "node number " << node << " out of range";
      return false;
    }
    UInt8* buffer;
    if (OSErr err = fTree.GetNode(BTreeNodeNumber(UInt16(node)), &buffer)) {
      fError << "GetNode " << node << ": " << err;
      return false;
    }
    out->number = UInt16(node);
    out->bytes.assign(buffer, buffer + fN);
    return true;
  }

  UInt32 KeySize(const UInt8* key) const { return fTree.KeySize(key); }

  bool Layout(const NodeCopy& node, SInt8 kind, UInt32 height) {
    const UInt8* b = node.bytes.data();
    if (NodeKind(b) != kind || NodeHeight(b) != height) {
      fError << "node " << node.number << " kind " << int(NodeKind(b)) << " height " << int(NodeHeight(b))
             << ", expected " << int(kind) << "/" << height;
      return false;
    }
    // This must come before any use of NodeOffset, because the record loop below takes the offsets
    // as they are.
    if (CheckNodeLayout(b, fN) != noErr) {
      fError << "node " << node.number << " has a bad offset table";
      return false;
    }
    const UInt16 count = NodeRecordCount(b);
    // Later steps rely on this: Run takes record count - 1 as a node's last key and expects a
    // first key right after the descriptor.
    if (count == 0) {
      fError << "node " << node.number << " holds no record";
      return false;
    }
    if (GetBE16(b + kNodeReserved) != 0) {
      fError << "node " << node.number << " reserved field set";
      return false;
    }
    for (UInt16 i = 0; i < count; i++) {
      const UInt8* record = b + NodeOffset(b, fN, i);
      // The offset table has one entry more than there are records, so the last record has an end
      // too. Offsets 14 and 30 give a length of 16.
      const UInt32 length = NodeOffset(b, fN, i + 1u) - NodeOffset(b, fN, i);
      const UInt32 keySize = KeySize(record);
      // A leaf record may carry any amount of data after its key, but an index record is exactly
      // the key and a 4-byte child number: key size 8 needs length 12.
      if (keySize > length || (kind == kBTIndexNode && keySize + 4 != length)) {
        fError << "node " << node.number << " record " << i << " length " << length << " key size " << keySize;
        return false;
      }
      if (i > 0) {
        const UInt8* prev = b + NodeOffset(b, fN, i - 1u);
        // Equal keys fail as well, so a duplicate within a node is caught here.
        if (fDesc->CompareKeys(prev, record) >= 0) {
          fError << "node " << node.number << " keys out of order at " << i;
          return false;
        }
      }
    }
    return true;
  }

  // The index key must be the child's first key, padded to the maximum
  // length without variable index keys.
  bool IndexKeyMatches(const UInt8* indexKey, const UInt8* childKey) {
    // Equal under the tree's compare is not enough; the checks below also want the same bytes, in
    // case the compare treats different bytes as equal.
    if (fDesc->CompareKeys(indexKey, childKey) != 0) return false;
    const bool big = fTree.HasBigKeys();
    const UInt32 field = big ? 2 : 1;
    const UInt32 childLength = big ? GetBE16(childKey) : childKey[0];
    const UInt32 indexLength = big ? GetBE16(indexKey) : indexKey[0];
    if (fTree.HasVariableIndexKeys()) {
      return indexLength == childLength && std::memcmp(indexKey, childKey, field + childLength) == 0;
    }
    // With fixed-size index keys the length field holds the maximum, whatever the child's own
    // length. For a maximum of 37 and a child key of 10 with a one-byte field, bytes 1 to 10 must
    // match and 11 to 37 must be zero.
    if (indexLength != fHeader.maxKeyLength) return false;
    if (std::memcmp(indexKey + field, childKey + field, childLength) != 0) return false;
    for (UInt32 i = field + childLength; i < field + indexLength; i++)
      if (indexKey[i] != 0) return false;
    return true;
  }

  bool Run() {
    const SInt32 depth = fHeader.treeDepth;
    if (depth < 0 || depth > SInt32(kBTreeMaxDepth)) {
      fError << "depth " << depth;
      return false;
    }
    std::set<UInt32> used;  // tree nodes reached
    UInt64 leafRecords = 0;
    // An empty tree skips the walk but still goes through the map and free count checks below,
    // where only the header node and map nodes may be in use.
    if (depth == 0) {
      if (fHeader.rootNode || fHeader.firstLeafNode || fHeader.lastLeafNode || fHeader.leafRecords) {
        fError << "empty tree with root " << fHeader.rootNode << " first " << fHeader.firstLeafNode << " last "
               << fHeader.lastLeafNode << " records " << fHeader.leafRecords;
        return false;
      }
    } else {
      // Level by level from the root; each level's nodes in index order.
      std::vector<NodeCopy> level(1);
      if (!Read(fHeader.rootNode, &level[0])) return false;
      std::vector<UInt8> lastKeyOfPreviousLevelNode;
      for (SInt32 height = depth; height >= 1; height--) {
        // The kind follows from the height, so every leaf must lie at the same depth. For depth 3,
        // heights 3 and 2 are index nodes and height 1 is leaves.
        const SInt8 kind = height == 1 ? kBTLeafNode : kBTIndexNode;
        for (size_t k = 0; k < level.size(); k++) {
          const NodeCopy& node = level[k];
          if (!used.insert(node.number).second) {
            fError << "node " << node.number << " reached twice";
            return false;
          }
          if (!Layout(node, kind, UInt32(height))) return false;
          // Sibling links follow the level's order.
          const UInt32 backward = NodeBackwardLink(node.bytes.data());
          const UInt32 forward = NodeForwardLink(node.bytes.data());
          // Zero marks either end of a level. In a level of nodes 5, 9, 7, node 9 must link back
          // to 5 and forward to 7.
          const UInt32 expectBack = k == 0 ? 0 : level[k - 1].number;
          const UInt32 expectForward = k + 1 == level.size() ? 0 : level[k + 1].number;
          if (backward != expectBack || forward != expectForward) {
            fError << "node " << node.number << " links " << backward << "/" << forward << ", expected "
                   << expectBack << "/" << expectForward << " (height " << height << ")";
            return false;
          }
          // Keys across neighbours.
          if (k > 0) {
            // The previous node passed Layout in the last turn, so it has a last record. Together
            // with the order inside each node, this puts the whole level in strict order.
            const NodeCopy& prev = level[k - 1];
            const UInt8* p = prev.bytes.data();
            const UInt8* lastKey = p + NodeOffset(p, fN, NodeRecordCount(p) - 1u);
            const UInt8* firstKey = node.bytes.data() + kNodeDescriptorSize;
            if (fDesc->CompareKeys(lastKey, firstKey) >= 0) {
              fError << "keys out of order between nodes " << prev.number << " and " << node.number;
              return false;
            }
          }
          if (kind == kBTLeafNode) leafRecords += NodeRecordCount(node.bytes.data());
        }
        if (kind == kBTLeafNode) {
          if (fHeader.firstLeafNode != level.front().number || fHeader.lastLeafNode != level.back().number) {
            fError << "header leaf ends " << fHeader.firstLeafNode << "/" << fHeader.lastLeafNode << ", tree has "
                   << level.front().number << "/" << level.back().number;
            return false;
          }
          break;
        }
        // Children, checking each index key against its child's first key.
        std::vector<NodeCopy> next;
        // Children are appended in record order, which makes the next level run left to right as
        // the link and neighbour checks expect.
        for (const NodeCopy& node : level) {
          const UInt8* b = node.bytes.data();
          for (UInt16 i = 0; i < NodeRecordCount(b); i++) {
            const UInt8* record = b + NodeOffset(b, fN, i);
            // The child number follows the key directly; Layout has already shown that exactly
            // four bytes are there.
            const UInt32 child = GetBE32(record + KeySize(record));
            NodeCopy copy;
            if (!Read(child, &copy)) return false;
            if (!IndexKeyMatches(record, copy.bytes.data() + kNodeDescriptorSize)) {
              fError << "index record " << i << " of node " << node.number << " does not carry the first key of "
                     << child;
              return false;
            }
            next.push_back(std::move(copy));
          }
        }
        level = std::move(next);
      }
    }
    if (leafRecords != fHeader.leafRecords) {
      fError << "header leaf records " << fHeader.leafRecords << ", tree holds " << leafRecords;
      return false;
    }
    // Allocation map: the header node, map nodes and reached nodes exactly.
    std::set<UInt32> expected(used);
    expected.insert(0);
    for (BTreeNodeNumber m : fTree.GetMapNodes()) expected.insert(m.Value());
    Handle map = fTree.GetNodeMap();
    // One bit per node, rounded up to whole bytes: 100 nodes need 13.
    if (map == nullptr || UInt32(GetHandleSize(map)) < (fHeader.totalNodes + 7) / 8) {
      fError << "node map missing or short";
      return false;
    }
    for (UInt32 n = 0; n < fHeader.totalNodes; n++) {
      const bool inUse = TestBit(*map, n);
      // Both directions count: a set bit on an unreached node is lost space, and a clear bit on a
      // reached node would let it be allocated again.
      if (inUse != (expected.count(n) != 0)) {
        fError << "map bit " << n << " is " << inUse << " but the node is " << (inUse ? "not " : "") << "reached";
        return false;
      }
    }
    // The set holds each number once, so its size is the count of nodes in use: 12 of 100 must
    // leave 88 free.
    if (fHeader.freeNodes != fHeader.totalNodes - expected.size()) {
      fError << "header free nodes " << fHeader.freeNodes << ", map says " << fHeader.totalNodes - expected.size();
      return false;
    }
    return true;
  }

  ZBTree& fTree;
  const BTreeHeaderRecord fHeader;
  const UInt32 fN;
  ZBTreeRecord* fDesc;
  std::ostringstream fError;
};

inline ::testing::AssertionResult CheckTreeInvariants(ZBTree& tree) { return TreeChecker(tree).Check(); }

}  // namespace btreetest
