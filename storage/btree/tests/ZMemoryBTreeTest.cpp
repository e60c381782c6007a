// The in-memory tree: creation, growth, packing before growing, the node
// limit, emptying.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/NumberKeys.h"

using namespace btreetest;

namespace {

// The test's own reference to the descriptor is dropped right after Create, so the tree has to
// keep the descriptor alive by itself from then on. A failed Create is reported here as a
// non-fatal failure and yields an empty pointer, which is why a caller that wants to stop there
// asserts on the result.
std::unique_ptr<ZMemoryBTree> MakeTree(UInt32 nodes, UInt16 growth, SInt16 packLimit, UInt32 nodeSize = 512) {
  NumberKeys* keys = new NumberKeys();
  ZMemoryBTree* raw = nullptr;
  OSErr err = ZMemoryBTree::Create(&raw, keys, nodes, nodeSize, 0, growth, packLimit);
  keys->Release();
  EXPECT_EQ(err, noErr);
  return std::unique_ptr<ZMemoryBTree>(raw);
}

// The length is that of the whole record, key included. No position is asked for, which leaves the
// tree free to pack its nodes during the insertion.
OSErr InsertNumber(ZMemoryBTree& tree, UInt32 number, UInt32 length) {
  std::vector<UInt8> r = NumberRecord(number, length);
  return tree.Insert(r.data(), length, nullptr);
}

TEST(MemoryTree, CreateGivesAnEmptyTreeOfAtLeastFourNodes) {
  auto tree = MakeTree(2, 8, 0);
  ASSERT_NE(tree, nullptr);
  // Two nodes were asked for and four are made. The header takes one of them, so three are free.
  EXPECT_EQ(tree->GetHeader().totalNodes, 4u);
  EXPECT_EQ(tree->GetHeader().freeNodes, 3u);
  EXPECT_EQ(tree->GetHeader().treeDepth, 0);
  EXPECT_EQ(tree->GetHeader().maxKeyLength, 5);
  EXPECT_EQ(tree->GetHeader().nodeSize, 512);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  UInt8* b;
  EXPECT_EQ(tree->GetNode(BTreeNodeNumber(), &b), kBTreeErrBadNode);  // the header has no storage

  NumberKeys* keys = new NumberKeys();
  // The pointer starts out as a non-null dummy, so the check after the first failure proves that
  // Create itself clears it.
  ZMemoryBTree* raw = reinterpret_cast<ZMemoryBTree*>(1);
  EXPECT_EQ(ZMemoryBTree::Create(&raw, nullptr, 8, 512, 0, 8, 0), kBTreeErrNoDescriptor);
  EXPECT_EQ(raw, nullptr);
  // 1536 is a multiple of 512 but no power of two, while 256 is a power of two but too small.
  EXPECT_EQ(ZMemoryBTree::Create(&raw, keys, 8, 1536, 0, 8, 0), kBTreeErrBadNodeSize);
  EXPECT_EQ(ZMemoryBTree::Create(&raw, keys, 8, 256, 0, 8, 0), kBTreeErrBadNodeSize);
  EXPECT_EQ(ZMemoryBTree::Create(&raw, keys, 70000, 512, 0, 8, 0), kBTreeErrTooManyNodes);
  keys->Release();
}

TEST(MemoryTree, WithoutAPackLimitTheFirstShortageGrowsAtOnce) {
  auto tree = MakeTree(4, 10, 0);
  // A 512-byte leaf holds four 100-byte records, so the fifth splits it. Two leaves and a root
  // then use up the three free nodes without any growth yet.
  UInt32 n = 0;
  while (tree->GetHeader().freeNodes > 0) ASSERT_EQ(InsertNumber(*tree, ++n, 100), noErr);
  ASSERT_EQ(tree->GetHeader().totalNodes, 4u);
  // Fill the last leaf until it must split.
  while (tree->GetHeader().totalNodes == 4) ASSERT_EQ(InsertNumber(*tree, ++n, 100), noErr);
  // The next split finds no free node and adds the growth of 10 to the 4 nodes.
  EXPECT_EQ(tree->GetHeader().totalNodes, 14u);
  EXPECT_EQ(tree->GetPackCount(), 0);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST(MemoryTree, AShortageFirstPacksThenGrows) {
  // Full leaves cannot be packed tighter: the pack frees nothing and the
  // retry grows the tree.
  auto tree = MakeTree(4, 8, 3);
  // Only one 480-byte record fits in a leaf. Two records take two leaves and a root, so the third
  // is the one that runs short: one pack in vain, then 4 + 8 = 12 nodes.
  UInt32 n = 0;
  while (tree->GetHeader().totalNodes == 4) ASSERT_EQ(InsertNumber(*tree, ++n, 480), noErr);
  EXPECT_EQ(tree->GetPackCount(), 1);
  EXPECT_EQ(tree->GetHeader().totalNodes, 12u);
  EXPECT_EQ(tree->GetPackLimit(), 3);  // restored after the call
  EXPECT_TRUE(CheckTreeInvariants(*tree));

  // Half-empty leaves are packed instead of growing.
  auto sparse = MakeTree(8, 8, 3);
  for (UInt32 i = 1; i <= 14; i++) ASSERT_EQ(InsertNumber(*sparse, i * 10, 100), noErr);
  // Every other record goes, 10, 30 and so on up to 130, which leaves seven records spread thinly
  // over the leaves.
  for (UInt32 i = 1; i <= 14; i += 2) {
    std::vector<UInt8> k = NumberKey(i * 10);
    TreePosition p;
    ASSERT_EQ(sparse->Search(k.data(), &p, nullptr, nullptr), noErr);
    ASSERT_EQ(sparse->Delete(p), noErr);
  }
  const UInt32 total = sparse->GetHeader().totalNodes;
  // Keys from 1001 up sort after all the others, so these insertions fill the right end and leave
  // the thinned leaves for the pack to merge.
  UInt32 extra = 1000;
  while (sparse->GetHeader().freeNodes > 0) ASSERT_EQ(InsertNumber(*sparse, ++extra, 100), noErr);
  ASSERT_EQ(InsertNumber(*sparse, ++extra, 100), noErr);
  ASSERT_EQ(InsertNumber(*sparse, ++extra, 100), noErr);
  ASSERT_EQ(InsertNumber(*sparse, ++extra, 100), noErr);
  EXPECT_GE(sparse->GetPackCount(), 1);
  EXPECT_EQ(sparse->GetHeader().totalNodes, total);
  EXPECT_TRUE(CheckTreeInvariants(*sparse));
}

TEST(MemoryTree, PackingMergesHalfEmptyLeavesAndLowersTheTree) {
  auto tree = MakeTree(16, 8, 0);
  // Eight 56-byte records fill a leaf: 14 bytes of descriptor, 448 of records and 18 of offsets
  // make 480 of 512. The ninth splits it, giving two leaves under a root.
  for (UInt32 i = 1; i <= 9; i++) ASSERT_EQ(InsertNumber(*tree, i * 10, 56), noErr);
  ASSERT_EQ(tree->GetHeader().treeDepth, 2);
  const UInt32 left = tree->GetHeader().firstLeafNode;
  for (UInt32 i : {60u, 80u}) {
    std::vector<UInt8> k = NumberKey(i);
    TreePosition p;
    ASSERT_EQ(tree->Search(k.data(), &p, nullptr, nullptr), noErr);
    ASSERT_EQ(tree->Delete(p), noErr);
  }
  const UInt32 freeBefore = tree->GetHeader().freeNodes;
  ASSERT_EQ(tree->PackNodes(), noErr);
  EXPECT_EQ(tree->GetHeader().treeDepth, 1);
  EXPECT_EQ(tree->GetHeader().rootNode, left);
  // The seven remaining records fit in the left leaf, so both the right leaf and the old root
  // become free.
  EXPECT_EQ(tree->GetHeader().freeNodes, freeBefore + 2);
  EXPECT_EQ(tree->GetLeafRecordCount(), 7u);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST(MemoryTree, BulkInsertionReportingPositionsNeverPacks) {
  // InsertMany gets the records back to back without a length, so the descriptor has to supply the
  // fixed size of 100.
  NumberKeys* fixed = new NumberKeys(5, 100);
  ZMemoryBTree* raw;
  ASSERT_EQ(ZMemoryBTree::Create(&raw, fixed, 4, 512, 0, 8, 3), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  fixed->Release();
  std::vector<UInt8> run;
  for (UInt32 i = 0; i < 60; i++) {
    std::vector<UInt8> r = NumberRecord(i, 100);
    run.insert(run.end(), r.begin(), r.end());
  }
  std::vector<TreePosition> positions(60);
  UInt32 done = 0;
  // The pack limit of 3 would allow packing, but packing moves records and would spoil positions
  // already reported for this run. The tree has to grow instead.
  ASSERT_EQ(tree->InsertMany(60, run.data(), positions.data(), &done), noErr);
  EXPECT_EQ(done, 60u);
  EXPECT_EQ(tree->GetPackCount(), 0);
  EXPECT_GT(tree->GetHeader().totalNodes, 4u);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST(MemoryTree, NeverGrowsBeyond65535Nodes) {
  auto tree = MakeTree(65530, 32, 0);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(InsertNumber(*tree, 1, 40), noErr);
  // This is a copy, not a reference, so it still shows the old counts after the refused Extend.
  const BTreeHeaderRecord before = tree->GetHeader();
  // 65530 + 32 would pass 65535, the highest 16-bit value. The step is refused whole, not cut down
  // to the five nodes that would still fit.
  EXPECT_EQ(tree->Extend(), kBTreeErrNoFreeNode);
  EXPECT_EQ(tree->GetHeader().totalNodes, before.totalNodes);
  EXPECT_EQ(tree->GetHeader().freeNodes, before.freeNodes);
  auto exact = MakeTree(65530, 5, 0);
  EXPECT_EQ(exact->Extend(), noErr);
  EXPECT_EQ(exact->GetHeader().totalNodes, 65535u);
  EXPECT_EQ(exact->Extend(), kBTreeErrNoFreeNode);
  EXPECT_TRUE(CheckTreeInvariants(*exact));
}

TEST(MemoryTree, MakeEmptyKeepsTheNodes) {
  auto tree = MakeTree(16, 8, 0);
  for (UInt32 i = 1; i <= 30; i++) ASSERT_EQ(InsertNumber(*tree, i, 56), noErr);
  ASSERT_EQ(tree->MakeEmpty(), noErr);
  EXPECT_EQ(tree->GetHeader().freeNodes, tree->GetHeader().totalNodes - 1);
  EXPECT_EQ(tree->GetHeader().treeDepth, 0);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  BTreeNodeNumber node;
  ASSERT_EQ(tree->AllocateNode(&node), noErr);
  // Allocation starts again at the lowest number after the header, which shows that the node map
  // was cleared too.
  EXPECT_EQ(node.Value(), 1);
  ASSERT_EQ(InsertNumber(*tree, 5, 56), noErr);
}

TEST(MemoryTree, AllocationWithoutFreeNodesOrGrowthFails) {
  // With a growth of 0 the tree stays at nodes 0 to 3, so three allocations exhaust it and 4 is
  // the first number out of range.
  auto tree = MakeTree(4, 0, 0);
  BTreeNodeNumber node;
  for (UInt16 expect = 1; expect <= 3; expect++) {
    ASSERT_EQ(tree->AllocateNode(&node), noErr);
    EXPECT_EQ(node.Value(), expect);
  }
  EXPECT_EQ(tree->AllocateNode(&node), kBTreeErrNoFreeNode);
  ASSERT_EQ(tree->MarkNodeFree(BTreeNodeNumber(2)), noErr);
  EXPECT_TRUE(tree->IsNodeFree(BTreeNodeNumber(2)));
  EXPECT_EQ(tree->MarkNodeFree(BTreeNodeNumber(4)), kBTreeErrBadNode);
  EXPECT_FALSE(tree->IsNodeFree(BTreeNodeNumber(4)));
}

}  // namespace
