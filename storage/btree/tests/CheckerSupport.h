// The tree checker in tests: a tree whose problem sink collects every
// report, a tree file's bytes with just enough structure to damage it one
// field at a time, and the table of single corruptions each paired with the
// problem it must produce.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

namespace btreetest {

struct Problem {
  OSErr code;
  UInt16 node;
  UInt16 index;
  SInt16 kind;
};

// A tree over a store whose sink keeps every problem. By default it lets
// every problem pass; `answer` may decide otherwise. Past `limit` reports
// it stops the check, so a runaway shows as a failure, not a hang.
class CollectingTree : public ZIOBTree {
 public:
  static std::unique_ptr<CollectingTree> Open(ZIO* file, ZBTreeRecord* descriptor, OSErr* outError,
                                              UInt8 cacheSizeClass = 0) {
    std::unique_ptr<CollectingTree> tree(new CollectingTree(file, descriptor, cacheSizeClass));
    *outError = tree->ZIOBTree::Open();
    if (*outError != noErr) tree.reset();
    return tree;
  }
  static std::unique_ptr<CollectingTree> OpenFile(const std::string& path, ZBTreeRecord* descriptor,
                                                  OSErr* outError, bool writable = false) {
    ZIORef file(OpenFileStore(path, writable), false);
    return Open(file.Get(), descriptor, outError);
  }

  OSErr ReportProblem(OSErr code, UInt16 node, UInt16 index, SInt16 kind) override {
    problems.push_back({code, node, index, kind});
    levels.push_back(GetCheckLevel());
    if (problems.size() >= limit) return code;
    return answer ? answer(problems.back()) : OSErr(noErr);
  }

  // "23032 node 5 index 0 kind -1; ..."
  std::string Text() const {
    std::ostringstream out;
    for (const Problem& p : problems)
      out << p.code << " node " << p.node << " index " << p.index << " kind " << p.kind << "; ";
    return out.str();
  }
  bool Has(OSErr code) const {
    for (const Problem& p : problems)
      if (p.code == code) return true;
    return false;
  }
  // The first problem other than the two warnings: what the library's own
  // sink stops at. 0 when there is none.
  OSErr FirstFailure() const {
    for (const Problem& p : problems)
      if (p.code != kBTreeErrReservedField && p.code != kBTreeErrLongThread) return p.code;
    return noErr;
  }

  std::function<OSErr(const Problem&)> answer;
  std::vector<Problem> problems;
  std::vector<UInt16> levels;  // the level being walked at each report
  size_t limit = 200000;

 private:
  CollectingTree(ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass)
      : ZIOBTree(file, descriptor, cacheSizeClass, 0) {}
};

// Verify with a collecting sink: no problem at all, warnings included.
inline ::testing::AssertionResult CheckerFindsNothing(ZIO* file, ZBTreeRecord* descriptor) {
  OSErr err;
  std::unique_ptr<CollectingTree> tree = CollectingTree::Open(file, descriptor, &err);
  if (!tree) return ::testing::AssertionFailure() << "open: " << err;
  const OSErr result = tree->Verify(nullptr);
  if (result != noErr || !tree->problems.empty())
    return ::testing::AssertionFailure() << "Verify " << result << ": " << tree->Text();
  return ::testing::AssertionSuccess();
}

// A tree file's bytes, read and damaged node by node.
struct TreeBytes {
  std::vector<UInt8> bytes;
  UInt32 nodeSize = 0;

  explicit TreeBytes(std::vector<UInt8> b) : bytes(std::move(b)) {
    if (bytes.size() >= 512) nodeSize = GetBE16(bytes.data() + kHeaderRecordOffset + kHdrNodeSize);
  }
  UInt32 NodeCount() const { return nodeSize ? UInt32(bytes.size() / nodeSize) : 0; }
  UInt8* Node(UInt32 n) { return bytes.data() + size_t(n) * nodeSize; }
  const UInt8* Node(UInt32 n) const { return bytes.data() + size_t(n) * nodeSize; }
  UInt8* HeaderRecord() { return Node(0) + kHeaderRecordOffset; }
  BTreeHeaderRecord Header() const {
    BTreeHeaderRecord h;
    ReadHeaderCopy(Node(0) + kHeaderRecordOffset, &h);
    return h;
  }
  bool Valid(UInt32 n) const { return n != 0 && n < NodeCount(); }
  // The nodes of a level (1 = leaves) from its leftmost node along the
  // forward links; the child pointer of an index record is its last four
  // bytes.
  std::vector<UInt32> Level(int height) const {
    std::vector<UInt32> nodes;
    if (height > Header().treeDepth) return nodes;
    UInt32 n = Header().rootNode;
    for (int h = Header().treeDepth; h > height && Valid(n); h--) {
      const UInt8* node = Node(n);
      n = GetBE32(node + NodeOffset(node, nodeSize, 1) - 4);
    }
    std::set<UInt32> seen;
    while (Valid(n) && seen.insert(n).second) {
      nodes.push_back(n);
      n = NodeForwardLink(Node(n));
    }
    return nodes;
  }
  UInt8* Record(UInt32 n, UInt16 i) { return Node(n) + NodeOffset(Node(n), nodeSize, i); }
  bool MapBit(UInt32 n) const { return TestBit(Node(0) + kHeaderMapOffset, n); }
  void SetMapBit(UInt32 n, bool on) {
    if (on)
      SetBit(Node(0) + kHeaderMapOffset, n);
    else
      ClearBit(Node(0) + kHeaderMapOffset, n);
  }
  // A node the map holds free, 0 when there is none under the header map.
  UInt32 FreeNode() const {
    const UInt32 covered = std::min(NodeCount(), HeaderMapBits(nodeSize));
    for (UInt32 n = 1; n < covered; n++)
      if (!MapBit(n)) return n;
    return 0;
  }
};

// One damage to a tree file and the problem that the library's sink must
// stop at. `apply` answers false when the tree lacks what it needs (a
// second leaf, an index level, a free node).
struct Corruption {
  const char* name;
  OSErr expected;
  std::function<bool(TreeBytes&)> apply;
};

// keyFieldOffset: where the 32-bit field that keys sort by first lies in
// the tree's keys (a parent or file ID). foreignLeaf: a leaf node of
// another tree of the same node size (empty: that case does not apply).
inline std::vector<Corruption> SingleCorruptions(UInt32 keyFieldOffset, std::vector<UInt8> foreignLeaf) {
  std::vector<Corruption> table;
  auto leaves = [](TreeBytes& t) { return t.Level(1); };
  table.push_back({"wrong backward link", kBTreeErrBadBackwardLink, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     if (l.size() < 2) return false;
                     SetNodeBackwardLink(t.Node(l[1]), BTreeNodeNumber(UInt16(l[1])));
                     return true;
                   }});
  table.push_back({"forward link skipping a node", kBTreeErrBadBackwardLink, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     if (l.size() < 3) return false;
                     SetNodeForwardLink(t.Node(l[0]), BTreeNodeNumber(UInt16(l[2])));
                     return true;
                   }});
  table.push_back({"loop in the sibling chain", kBTreeErrBadForwardLink, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     if (l.size() < 2) return false;
                     SetNodeForwardLink(t.Node(l.back()), BTreeNodeNumber(UInt16(l[0])));
                     return true;
                   }});
  table.push_back({"forward link beyond the tree", kBTreeErrBadForwardLink, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     PutBE32(t.Node(l[0]) + kNodeForwardLink, t.Header().totalNodes + 5);
                     return true;
                   }});
  table.push_back({"key out of order", kBTreeErrKeyOrder, [=](TreeBytes& t) {
                     for (UInt32 n : leaves(t)) {
                       if (NodeRecordCount(t.Node(n)) < 3) continue;
                       PutBE32(t.Record(n, 1) + keyFieldOffset, 0xFFFFFFF0);
                       return true;
                     }
                     return false;
                   }});
  // With big keys the name's length agrees with the key's, so that only the
  // record's end can tell; a key read anyway would run past the node.
  table.push_back({"leaf key running past its record", kBTreeErrBadKey, [=](TreeBytes& t) {
                     const bool big = (GetBE32(t.HeaderRecord() + kHdrAttributes) & kBTBigKeysMask) != 0;
                     for (UInt32 n : leaves(t)) {
                       if (NodeRecordCount(t.Node(n)) < 2) continue;
                       UInt8* key = t.Record(n, 1);
                       if (big) {
                         PutBE16(key + kHFSPlusCatalogKeyLength, kHFSPlusCatalogKeyMaxLength);
                         PutBE16(key + kHFSPlusCatalogKeyNameLength, kHFSPlusMaxNameLength);
                       } else {
                         key[kHFSCatalogKeyLength] = 255;
                       }
                       return true;
                     }
                     return false;
                   }});
  table.push_back({"leaf with no records", kBTreeErrBadRecordCount, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     SetNodeRecordCount(t.Node(l.back()), 0);
                     return true;
                   }});
  table.push_back({"record count one too many", kBTreeErrBadOffsets, [=](TreeBytes& t) {
                     UInt8* node = t.Node(leaves(t)[0]);
                     const UInt16 count = NodeRecordCount(node);
                     SetNodeRecordCount(node, count + 1);
                     SetNodeOffset(node, t.nodeSize, count + 1u, 0);
                     return true;
                   }});
  table.push_back({"record count one too few", kBTreeErrBadLeafCount, [=](TreeBytes& t) {
                     UInt8* node = t.Node(leaves(t).back());
                     if (NodeRecordCount(node) < 2) return false;
                     SetNodeRecordCount(node, NodeRecordCount(node) - 1);
                     return true;
                   }});
  table.push_back({"header record count", kBTreeErrBadRecordCount, [=](TreeBytes& t) {
                     SetNodeRecordCount(t.Node(0), 4);
                     return true;
                   }});
  table.push_back({"used node marked free in the map", kBTreeErrBadMap, [=](TreeBytes& t) {
                     const UInt32 n = leaves(t).back();
                     if (n >= HeaderMapBits(t.nodeSize)) return false;
                     t.SetMapBit(n, false);
                     return true;
                   }});
  table.push_back({"free node marked used in the map", kBTreeErrBadMap, [=](TreeBytes& t) {
                     const UInt32 n = t.FreeNode();
                     if (n == 0) return false;
                     t.SetMapBit(n, true);
                     return true;
                   }});
  table.push_back({"header leaf record count", kBTreeErrBadLeafCount, [=](TreeBytes& t) {
                     PutBE32(t.HeaderRecord() + kHdrLeafRecords, t.Header().leafRecords + 1);
                     return true;
                   }});
  table.push_back({"header free node count", kBTreeErrBadUsedCount, [=](TreeBytes& t) {
                     if (t.Header().freeNodes == 0) return false;
                     PutBE32(t.HeaderRecord() + kHdrFreeNodes, t.Header().freeNodes - 1);
                     return true;
                   }});
  table.push_back({"record offset outside the node", kBTreeErrBadOffsets, [=](TreeBytes& t) {
                     UInt8* node = t.Node(leaves(t)[0]);
                     if (NodeRecordCount(node) < 2) return false;
                     SetNodeOffset(node, t.nodeSize, 1, UInt16(t.nodeSize + 100));
                     return true;
                   }});
  table.push_back({"first record offset", kBTreeErrBadOffsets, [=](TreeBytes& t) {
                     SetNodeOffset(t.Node(leaves(t).back()), t.nodeSize, 0, 0x7FF0);
                     return true;
                   }});
  if (!foreignLeaf.empty()) {
    table.push_back({"a node of another tree", kBTreeErrBadBackwardLink, [=](TreeBytes& t) {
                       auto l = leaves(t);
                       if (l.size() < 2 || foreignLeaf.size() != t.nodeSize) return false;
                       if (NodeBackwardLink(foreignLeaf.data()) == l[0]) return false;
                       std::copy(foreignLeaf.begin(), foreignLeaf.end(), t.Node(l[1]));
                       return true;
                     }});
  }
  table.push_back({"header node kind", kBTreeErrBadKind, [=](TreeBytes& t) {
                     SetNodeKind(t.Node(0), kBTIndexNode);
                     return true;
                   }});
  table.push_back({"leaf of the wrong height", kBTreeErrBadHeight, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     if (l.size() < 2) return false;
                     SetNodeHeight(t.Node(l[1]), 2);
                     return true;
                   }});
  table.push_back({"depth beyond ten", kBTreeErrBadDepth, [=](TreeBytes& t) {
                     PutBE16(t.HeaderRecord() + kHdrTreeDepth, 11);
                     return true;
                   }});
  table.push_back({"depth one too many", kBTreeErrBadDepth, [=](TreeBytes& t) {
                     PutBE16(t.HeaderRecord() + kHdrTreeDepth, UInt16(t.Header().treeDepth + 1));
                     return true;
                   }});
  table.push_back({"root beyond the tree", kBTreeErrBadRoot, [=](TreeBytes& t) {
                     PutBE32(t.HeaderRecord() + kHdrRootNode, t.Header().totalNodes);
                     return true;
                   }});
  table.push_back({"first leaf", kBTreeErrBadFirstLeaf, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     if (l.size() < 2) return false;
                     PutBE32(t.HeaderRecord() + kHdrFirstLeafNode, l[1]);
                     return true;
                   }});
  table.push_back({"last leaf", kBTreeErrBadLastLeaf, [=](TreeBytes& t) {
                     auto l = leaves(t);
                     if (l.size() < 2) return false;
                     PutBE32(t.HeaderRecord() + kHdrLastLeafNode, l[0]);
                     return true;
                   }});
  table.push_back({"total nodes beyond the file", kBTreeErrBadTotalNodes, [=](TreeBytes& t) {
                     const BTreeHeaderRecord h = t.Header();
                     if (h.totalNodes + 1 > HeaderMapBits(t.nodeSize)) return false;
                     PutBE32(t.HeaderRecord() + kHdrTotalNodes, h.totalNodes + 1);
                     PutBE32(t.HeaderRecord() + kHdrFreeNodes, h.freeNodes + 1);
                     return true;
                   }});
  table.push_back({"maximum key length", kBTreeErrBadMaxKeyLength, [=](TreeBytes& t) {
                     PutBE16(t.HeaderRecord() + kHdrMaxKeyLength, UInt16(t.Header().maxKeyLength + 2));
                     return true;
                   }});
  table.push_back({"big-key attribute bit", kBTreeErrBadAttributes, [=](TreeBytes& t) {
                     PutBE32(t.HeaderRecord() + kHdrAttributes,
                             GetBE32(t.HeaderRecord() + kHdrAttributes) ^ kBTBigKeysMask);
                     return true;
                   }});
  table.push_back({"index key differs from its child's first key", kBTreeErrBadKey, [=](TreeBytes& t) {
                     auto index = t.Level(2);
                     if (index.empty() || NodeRecordCount(t.Node(index[0])) < 2) return false;
                     UInt8* key = t.Record(index[0], 1);
                     PutBE32(key + keyFieldOffset, GetBE32(key + keyFieldOffset) + 1);
                     return true;
                   }});
  table.push_back({"child pointer", kBTreeErrBadChild, [=](TreeBytes& t) {
                     auto index = t.Level(2);
                     if (index.empty() || NodeRecordCount(t.Node(index[0])) < 2) return false;
                     UInt8* node = t.Node(index[0]);
                     UInt8* pointer = node + NodeOffset(node, t.nodeSize, 2) - 4;
                     PutBE32(pointer, GetBE32(node + NodeOffset(node, t.nodeSize, 1) - 4));
                     return true;
                   }});
  table.push_back({"index node of the wrong kind", kBTreeErrBadKind, [=](TreeBytes& t) {
                     auto index = t.Level(2);
                     if (index.size() < 2) return false;
                     SetNodeKind(t.Node(index[1]), kBTLeafNode);
                     return true;
                   }});
  return table;
}

// Runs every applicable corruption of the table on a copy of the tree
// file: the library's sink must stop at the expected code, and a sink that
// lets every problem pass must see that code first and come to an end.
inline void RunCorruptionTable(const std::string& label, const std::vector<UInt8>& treeFile,
                               ZBTreeRecord* descriptor, const std::vector<Corruption>& table,
                               size_t minimumApplied) {
  testsupport::TempDir dir;
  const std::string path = dir / "tree";
  size_t applied = 0;
  for (const Corruption& c : table) {
    SCOPED_TRACE(label + ": " + c.name);
    TreeBytes t(treeFile);
    if (!c.apply(t)) {
      std::printf("%s: \"%s\" does not apply\n", label.c_str(), c.name);
      continue;
    }
    applied++;
    testsupport::WriteFile(path, t.bytes);
    FileTree plain(path, descriptor, 0, 0, false);
    ASSERT_EQ(plain.error, noErr) << "the damaged tree must still open";
    EXPECT_EQ(plain->Verify(nullptr), c.expected);
    OSErr err;
    std::unique_ptr<CollectingTree> collecting = CollectingTree::OpenFile(path, descriptor, &err);
    ASSERT_EQ(err, noErr);
    collecting->Verify(nullptr);
    EXPECT_EQ(collecting->FirstFailure(), c.expected) << collecting->Text();
    EXPECT_LT(collecting->problems.size(), collecting->limit) << "the check ran away";
  }
  EXPECT_GE(applied, minimumApplied) << label;
}

}  // namespace btreetest
