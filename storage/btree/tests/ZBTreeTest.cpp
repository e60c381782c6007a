// The tree operations on layouts a test can predict: splits, fresh nodes,
// index key rewrites, freeing and collapse, replacement, bulk insertion,
// navigation, damaged nodes, the node and depth limits, and operations that
// fail part way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeLeafWalk.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/BTreeModel.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/NumberKeys.h"
#include "storage/btree/tests/StrictNodeTree.h"

using namespace btreetest;

namespace {

// A memory tree whose header and nodes a test may damage.
class OpenTree : public ZMemoryBTree {
 public:
  // Construction and opening are separate steps because only FinishOpen can report an error. A
  // tree that does not open is destroyed here and the caller gets null.
  static std::unique_ptr<OpenTree> Make(ZBTreeRecord* descriptor, UInt32 nodes = 16, UInt32 nodeSize = 512,
                                        UInt16 growth = 16, SInt16 packLimit = 0) {
    std::unique_ptr<OpenTree> tree(new OpenTree(descriptor, nodes, nodeSize, growth, packLimit));
    if (tree->FinishOpen() != noErr) return nullptr;
    return tree;
  }
  // A reference to the live header, so tests can both read the counts and put wrong ones in.
  BTreeHeaderRecord& Header() { return fHeader; }
  // Answers the node's bytes in the tree itself, not a copy; a write through the pointer changes
  // what the next tree operation reads.
  UInt8* Node(UInt32 n) {
    UInt8* b = nullptr;
    GetNode(BTreeNodeNumber(UInt16(n)), &b);
    return b;
  }

 private:
  OpenTree(ZBTreeRecord* d, UInt32 nodes, UInt32 nodeSize, UInt16 growth, SInt16 packLimit)
      : ZMemoryBTree(d, nodes, nodeSize, 0, growth, packLimit) {}
};

// Fixture for trees of number records. SetUp makes only the descriptor; each test calls Make with
// the sizes it needs before it uses any other helper.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override { keys = new NumberKeys(); }
  void TearDown() override {
    tree.reset();
    keys->Release();
  }
  // May be called again within a test: the assignment destroys the earlier tree and the new one
  // starts without records.
  void Make(UInt32 nodes = 16, UInt32 nodeSize = 512, UInt16 growth = 16) {
    tree = OpenTree::Make(keys, nodes, nodeSize, growth);
    ASSERT_NE(tree, nullptr);
  }
  TreePosition Insert(UInt32 number, UInt32 length) {
    Bytes r = NumberRecord(number, length);
    TreePosition p = 0;
    EXPECT_EQ(tree->Insert(r.data(), length, &p), noErr) << number;
    return p;
  }
  // Expects an exact match. Tests that look for a missing key call Search directly, since a miss
  // counts as a failure here.
  TreePosition Find(UInt32 number) {
    Bytes k = NumberKey(number);
    TreePosition p = 0;
    EXPECT_EQ(tree->Search(k.data(), &p, nullptr, nullptr), noErr) << number;
    return p;
  }
  UInt32 NumberAt(TreePosition p) {
    UInt8* r;
    UInt32 length;
    EXPECT_EQ(tree->GetRecord(p, &r, &length, false), noErr);
    return GetBE32(r + kNumberKeyValue);
  }
  // An index record is a key followed by the child's node number in four big-endian bytes, so the
  // number is read just past the key.
  UInt32 ChildOf(UInt32 node, UInt16 index) {
    UInt8* r;
    UInt32 length;
    EXPECT_EQ(tree->GetRecordInNode(tree->Node(node), index, &r, &length), noErr);
    return GetBE32(r + tree->KeySize(r));
  }
  NumberKeys* keys;
  std::unique_ptr<OpenTree> tree;
};

TEST_F(TreeTest, FullLeafSplitsAtFourAndTheRecordGoesToTheNewNode) {
  Make();
  // Each record takes 56 bytes and a 2-byte offset slot. Eight take 464 of the 496 bytes a node
  // has after its 14-byte descriptor and the free-space slot, which leaves 32, too few for a
  // ninth.
  for (UInt32 n = 1; n <= 8; n++) Insert(n * 10, 56);
  const UInt32 leaf = tree->Header().rootNode;
  EXPECT_EQ(NodeFreeSpace(tree->Node(leaf), 512), 32u);
  // The leaf splits after four records: 10 to 40 stay, 50 to 80 move. Index 6 in the full leaf
  // becomes 6 - 4 = 2 in the new one, giving 50, 60, 65, 70, 80.
  const TreePosition p = Insert(65, 56);  // index 6
  ASSERT_EQ(tree->Header().treeDepth, 2);
  const UInt32 right = PositionNode(p).Value();
  EXPECT_NE(right, leaf);
  EXPECT_EQ(PositionIndex(p), 2);
  EXPECT_EQ(NodeRecordCount(tree->Node(leaf)), 4);
  EXPECT_EQ(NodeRecordCount(tree->Node(right)), 5);
  EXPECT_EQ(NumberAt(MakeTreePosition(BTreeNodeNumber(UInt16(right)), 0)), 50u);
  // The new node's index record follows the old node's in the parent.
  const UInt32 root = tree->Header().rootNode;
  EXPECT_EQ(NodeRecordCount(tree->Node(root)), 2);
  EXPECT_EQ(ChildOf(root, 0), leaf);
  EXPECT_EQ(ChildOf(root, 1), right);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST_F(TreeTest, RecordThatFitsNeitherHalfGetsANodeOfItsOwn) {
  Make();
  Insert(10, 150);
  Insert(20, 150);
  Insert(30, 150);
  const UInt32 leaf = tree->Header().rootNode;
  // The new record and its slot need 482 of a node's 496 bytes, which leaves 14. Each old record
  // takes 152 with its slot, so the new one can share a node with none of them and the leaf
  // becomes three: 10, then 15, then 20 and 30.
  const TreePosition p = Insert(15, 480);
  EXPECT_EQ(PositionIndex(p), 0);
  const UInt32 fresh = PositionNode(p).Value();
  // Key order: the old node's head, the fresh node, the old node's tail.
  UInt8* f = tree->Node(fresh);
  EXPECT_EQ(NodeRecordCount(f), 1);
  EXPECT_EQ(NodeBackwardLink(f), leaf);
  const UInt32 tail = NodeForwardLink(f);
  EXPECT_EQ(NodeRecordCount(tree->Node(leaf)), 1);
  EXPECT_EQ(NumberAt(MakeTreePosition(BTreeNodeNumber(UInt16(tail)), 0)), 20u);
  // The old node keeps the head of the chain, but the last leaf moves to the node that took the
  // tail.
  EXPECT_EQ(tree->Header().firstLeafNode, leaf);
  EXPECT_EQ(tree->Header().lastLeafNode, tail);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST_F(TreeTest, RecordLengthLimits) {
  Make();
  // The longest record is 512 bytes less the 14-byte node descriptor and two 2-byte slots, one for
  // the record and one for the free space: 494. This one is 495.
  Bytes tooLong = NumberRecord(1, 512 - 17);
  EXPECT_EQ(tree->Insert(tooLong.data(), UInt32(tooLong.size()), nullptr), kBTreeErrBadRecordLength);
  Bytes longest = NumberRecord(1, 512 - 18);
  EXPECT_EQ(tree->Insert(longest.data(), UInt32(longest.size()), nullptr), noErr);
  // And into a node of its own in a tree that has records.
  Bytes another = NumberRecord(2, 512 - 18);
  EXPECT_EQ(tree->Insert(another.data(), UInt32(another.size()), nullptr), noErr);
  // The bytes are those of the record just accepted; the length passed is what gets refused. A
  // number key takes 6 bytes, so 4 ends inside it.
  EXPECT_EQ(tree->Insert(another.data(), 0, nullptr), kBTreeErrBadRecordLength);
  EXPECT_EQ(tree->Insert(another.data(), 4, nullptr), kBTreeErrBadRecordLength);  // shorter than its key
  Bytes wideKey = NumberRecord(3, 20, 9);  // key length 9 > the maximum 5
  EXPECT_EQ(tree->Insert(wideKey.data(), UInt32(wideKey.size()), nullptr), kBTreeErrBadKey);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST_F(TreeTest, SmallestKeyGoesFirstAndRewritesTheLeftmostIndexKeys) {
  Make(64);
  // A leaf holds at most 11 of these records, and an index node at most 41 index records of 6 key
  // bytes, 4 child bytes and a 2-byte slot. The assertion makes sure there are at least two index
  // levels whose keys must change.
  for (UInt32 n = 1; n <= 300; n++) Insert(1000 + n * 10, 40);
  ASSERT_GE(tree->Header().treeDepth, 3);
  // The smallest number so far is 1010, so 5 becomes the first key of the first leaf, and the
  // leftmost key at every index level above has to follow it.
  const TreePosition p = Insert(5, 40);
  EXPECT_EQ(PositionNode(p).Value(), tree->Header().firstLeafNode);
  EXPECT_EQ(PositionIndex(p), 0);
  EXPECT_TRUE(CheckTreeInvariants(*tree));  // index keys equal their children's first keys
  UInt8* record;
  UInt32 length;
  ASSERT_EQ(tree->FirstLeafRecord(nullptr, &record, &length, false), noErr);
  EXPECT_EQ(GetBE32(record + kNumberKeyValue), 5u);
}

TEST_F(TreeTest, KeyBetweenLeavesGoesToTheEndOfTheLeftLeaf) {
  Make();
  // The ninth insertion splits the leaf into 10 to 40 and 50 to 90; the last three fill the right
  // leaf up to 120.
  for (UInt32 n = 1; n <= 12; n++) Insert(n * 10, 56);
  const UInt32 left = tree->Header().firstLeafNode;
  const UInt32 right = NodeForwardLink(tree->Node(left));
  ASSERT_NE(right, 0u);
  const UInt16 leftCount = NodeRecordCount(tree->Node(left));
  const UInt32 lastLeft = NumberAt(MakeTreePosition(BTreeNodeNumber(UInt16(left)), UInt16(leftCount - 1)));
  // 41 sorts after the left leaf's 40 and before the right leaf's 50. Putting it at index 4 on the
  // left changes no first key, so no index key has to be rewritten, and the full right leaf need
  // not split.
  const TreePosition p = Insert(lastLeft + 1, 56);
  EXPECT_EQ(PositionNode(p).Value(), left);
  EXPECT_EQ(PositionIndex(p), leftCount);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST_F(TreeTest, DeletingALeafsOnlyRecordFreesItAndTheRootCollapses) {
  Make();
  for (UInt32 n = 1; n <= 9; n++) Insert(n * 10, 56);
  ASSERT_EQ(tree->Header().treeDepth, 2);
  const UInt32 left = tree->Header().firstLeafNode;
  const UInt32 right = tree->Header().lastLeafNode;
  const UInt32 oldRoot = tree->Header().rootNode;
  const UInt32 freeBefore = tree->Header().freeNodes;
  // The right leaf holds 50 to 90 and loses its first record each time, so its index key changes
  // until 90 goes too. Then the leaf is freed, the root is left with one child, and that child
  // becomes the root.
  for (UInt32 n = 50; n <= 90; n += 10) ASSERT_EQ(tree->Delete(Find(n)), noErr);
  EXPECT_EQ(tree->Header().treeDepth, 1);
  EXPECT_EQ(tree->Header().rootNode, left);
  EXPECT_EQ(tree->Header().lastLeafNode, left);
  EXPECT_EQ(NodeForwardLink(tree->Node(left)), 0u);
  // Two nodes come back: the emptied right leaf and the old index root.
  EXPECT_EQ(tree->Header().freeNodes, freeBefore + 2);
  EXPECT_TRUE(tree->IsNodeFree(BTreeNodeNumber(UInt16(right))));
  EXPECT_TRUE(tree->IsNodeFree(BTreeNodeNumber(UInt16(oldRoot))));
  // The emptied leaf keeps its record bytes for scanners of free nodes.
  UInt8* freed = tree->Node(right);
  EXPECT_EQ(NodeKind(freed), kBTEmptiedLeafNode);
  // 90 was the last record to go and sat first in the node, so its number is still readable right
  // after the node descriptor.
  EXPECT_EQ(GetBE32(freed + kNodeDescriptorSize + kNumberKeyValue), 90u);
  EXPECT_TRUE(CheckTreeInvariants(*tree));

  // With the last four records gone the tree has no root and no leaves, and the header node is the
  // only one in use.
  for (UInt32 n = 10; n <= 40; n += 10) ASSERT_EQ(tree->Delete(Find(n)), noErr);
  EXPECT_EQ(tree->Header().treeDepth, 0);
  EXPECT_EQ(tree->Header().rootNode, 0u);
  EXPECT_EQ(tree->Header().firstLeafNode, 0u);
  EXPECT_EQ(tree->Header().freeNodes, tree->Header().totalNodes - 1);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  EXPECT_EQ(tree->Search(NumberKey(10).data(), nullptr, nullptr, nullptr), kBTreeErrNotFound);
}

TEST_F(TreeTest, IteratorOnADeletedFirstRecordMovesToThePreviousLeaf) {
  Make();
  // The leaves hold 10 to 40 and 50 to 120, so the record deleted first is 50 and the one
  // following it is 60.
  for (UInt32 n = 1; n <= 12; n++) Insert(n * 10, 56);
  const UInt32 second = NodeForwardLink(tree->Node(tree->Header().firstLeafNode));
  const TreePosition first = MakeTreePosition(BTreeNodeNumber(UInt16(second)), 0);
  const UInt32 deleted = NumberAt(first);
  const UInt32 following = NumberAt(first + 1);
  ZBTreeIterator on(tree.get()), after(tree.get()), head(tree.get());
  ASSERT_EQ(on.SetPosition(first), noErr);
  ASSERT_EQ(after.SetPosition(first + 1), noErr);
  ASSERT_EQ(head.SetPosition(MakeTreePosition(BTreeNodeNumber(UInt16(tree->Header().firstLeafNode)), 0)), noErr);
  // Deleting 50 moves every later record of the leaf down one index. The iterator on 50 steps back
  // to 40 in the previous leaf, while the one on 60 keeps its record at the new index 0.
  ASSERT_EQ(tree->Delete(first), noErr);
  EXPECT_EQ(NumberAt(on.GetPosition()), deleted - 10);
  EXPECT_EQ(NumberAt(after.GetPosition()), following);
  TreePosition p = on.GetPosition();
  // From 40 the next record is 60. A loop that deletes the current record and then steps on
  // therefore neither skips nor repeats one.
  ASSERT_EQ(tree->NextRecord(&p, nullptr, nullptr), noErr);
  EXPECT_EQ(NumberAt(p), following);
  // The first record of the tree has nothing before it.
  ASSERT_EQ(tree->Delete(head.GetPosition()), noErr);
  EXPECT_EQ(head.GetPosition(), 0u);
  EXPECT_TRUE(head.IsBeforeFirst());
}

TEST_F(TreeTest, ReplaceRecordKeepsTheNodeWhenThereIsNoRoom) {
  Make();
  for (UInt32 n = 1; n <= 8; n++) Insert(n * 10, 56);
  const TreePosition p = Find(30);
  // A copy of the whole node, offset table included, so that a refused replacement can be shown to
  // have changed no byte of it.
  const std::vector<UInt8> before(tree->Node(PositionNode(p).Value()), tree->Node(PositionNode(p).Value()) + 512);
  Bytes longer = NumberRecord(30, 56 + 34);  // free space is 32
  EXPECT_EQ(tree->ReplaceRecord(p, longer.data(), UInt32(longer.size())), kBTreeErrBadRecordLength);
  EXPECT_EQ(std::memcmp(before.data(), tree->Node(PositionNode(p).Value()), 512), 0);
  // Growing by 32 bytes uses up the free space exactly and is still accepted; the 34 tried above
  // are refused.
  Bytes fits = NumberRecord(30, 56 + 32);
  EXPECT_EQ(tree->ReplaceRecord(p, fits.data(), UInt32(fits.size())), noErr);
  Bytes shorter = NumberRecord(30, 7);
  EXPECT_EQ(tree->ReplaceRecord(p, shorter.data(), UInt32(shorter.size())), noErr);
  UInt8* record;
  UInt32 length;
  ASSERT_EQ(tree->GetRecord(p, &record, &length, false), noErr);
  // A record of 7 bytes is stored as 8, because records are kept at even lengths.
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(tree->ReplaceRecord(p, shorter.data(), 6), kBTreeErrBadRecordLength);  // key only
  // The index is the low part of a position, so p + 20 names record 22 of a leaf that has eight.
  EXPECT_EQ(tree->ReplaceRecord(p + 20, fits.data(), 20), kBTreeErrBadIndex);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

// A leaf's forward link rewritten: to the first leaf (a loop from the
// middle), to itself, to the root index node. The walk hands out each
// record up to the bad link once, then says the chain is damaged.
TEST_F(TreeTest, ALeafWalkStopsWhereTheChainLoopsOrLeavesTheLeaves) {
  enum class Link { kSound, kFirstLeaf, kItself, kRoot };
  // Each turn builds a new tree, so one bad link cannot affect the next case.
  for (Link link : {Link::kSound, Link::kFirstLeaf, Link::kItself, Link::kRoot}) {
    SCOPED_TRACE(int(link));
    Make();
    for (UInt32 n = 1; n <= 40; n++) Insert(n, 56);
    std::vector<UInt32> leaves;
    // The leaves are listed while the chain is still whole; following it after the damage could go
    // round for ever.
    for (UInt32 n = tree->Header().firstLeafNode; n != 0; n = NodeForwardLink(tree->Node(n))) leaves.push_back(n);
    ASSERT_GE(leaves.size(), 3u);
    const UInt32 middle = leaves[leaves.size() / 2];
    // In the sound case the link is rewritten with its own value, so all four cases run the same
    // steps.
    const UInt32 target = link == Link::kFirstLeaf ? leaves.front()
                          : link == Link::kItself  ? middle
                          : link == Link::kRoot    ? tree->Header().rootNode
                                                   : NodeForwardLink(tree->Node(middle));
    SetNodeForwardLink(tree->Node(middle), BTreeNodeNumber(UInt16(target)));
    UInt32 through = 0;  // records up to the end of the middle leaf
    for (UInt32 n : leaves) {
      through += NodeRecordCount(tree->Node(n));
      if (n == middle) break;
    }

    ZBTreeLeafWalk walk(tree.get());
    TreePosition p = 0;
    UInt8* record = nullptr;
    std::vector<UInt32> walked;
    OSErr err = walk.First(&p, &record, nullptr);
    for (; err == noErr; err = walk.Next(&p, &record, nullptr)) walked.push_back(GetBE32(record + kNumberKeyValue));
    // The records are numbered from 1 in key order, so if the leaves up to the middle one hold 20
    // records, a damaged walk must answer 1 to 20 and nothing twice.
    std::vector<UInt32> expected;
    for (UInt32 n = 1; n <= (link == Link::kSound ? 40 : through); n++) expected.push_back(n);
    EXPECT_EQ(walked, expected);
    // Both endings stop the walk, and only the error tells them apart: not found is the normal end
    // of the chain.
    EXPECT_EQ(err, link == Link::kSound ? kBTreeErrNotFound : kBTreeErrBadForwardLink);
  }
}

TEST_F(TreeTest, Navigation) {
  Make();
  EXPECT_EQ(tree->FirstLeafRecord(nullptr, nullptr, nullptr, false), kBTreeErrNotFound);
  for (UInt32 n = 1; n <= 20; n++) Insert(n, 56);
  TreePosition p;
  UInt8* record;
  ASSERT_EQ(tree->FirstLeafRecord(&p, &record, nullptr, false), noErr);
  // FirstLeafRecord already hands out the first record, so it is stored before the loop asks for
  // the next one.
  std::vector<UInt32> forward = {GetBE32(record + kNumberKeyValue)};
  while (tree->NextRecord(&p, &record, nullptr) == noErr) forward.push_back(GetBE32(record + kNumberKeyValue));
  // Stepping past the last record sets the position to 0, which names no record; stepping before
  // the first does the same below.
  EXPECT_EQ(p, 0u);
  ASSERT_EQ(forward.size(), 20u);
  for (UInt32 i = 0; i < 20; i++) EXPECT_EQ(forward[i], i + 1);
  ASSERT_EQ(tree->LastLeafRecord(&p, &record, nullptr, true), noErr);
  EXPECT_EQ(GetBE32(record + kNumberKeyValue), 20u);
  UInt32 seen = 1;
  while (tree->PreviousRecord(&p, &record, nullptr) == noErr) {
    seen++;
    // Counting down from 20, the second record seen is 21 - 2 = 19.
    EXPECT_EQ(GetBE32(record + kNumberKeyValue), 21 - seen);
  }
  EXPECT_EQ(seen, 20u);
  EXPECT_EQ(p, 0u);
  EXPECT_EQ(tree->NextRecord(&p, nullptr, nullptr), kBTreeErrNotFound);
  EXPECT_EQ(tree->GetLeafRecordCount(), 20u);
  EXPECT_EQ(tree->GetRecord(MakeTreePosition(BTreeNodeNumber(), 0), nullptr, nullptr, false), kBTreeErrBadNode);
  // A search between keys answers the predecessor.
  Bytes key = NumberKey(0);
  // Every stored key is above 0, so there is no predecessor to answer and the position is 0.
  EXPECT_EQ(tree->Search(key.data(), &p, nullptr, nullptr), kBTreeErrNotFound);
  EXPECT_EQ(p, 0u);
}

TEST(TreeBulk, InsertManyNeedsAFixedSizeAndANewFirstKey) {
  NumberKeys* keys = new NumberKeys();
  ZMemoryBTree* raw;
  ASSERT_EQ(ZMemoryBTree::Create(&raw, keys, 8, 512, 0, 8, 0), noErr);
  std::unique_ptr<ZMemoryBTree> numbers(raw);
  Bytes r = NumberRecord(1, 20);
  // Starts at 99 so that the refused call must be seen to write 0.
  UInt32 done = 99;
  EXPECT_EQ(numbers->InsertMany(1, r.data(), nullptr, &done), kBTreeErrNotFixedSize);
  EXPECT_EQ(done, 0u);
  keys->Release();

  ZExtentsRecord* extents = ZExtentsRecord::GetShared();
  ASSERT_EQ(ZMemoryBTree::Create(&raw, extents, 8, 512, 0, 8, 0), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  extents->Release();
  Bytes run;
  // Forty records with start blocks 0, 2, up to 78, already in key order and laid end to end.
  // InsertMany gets no lengths, so it can find each record only because all have the same size.
  for (UInt16 start = 0; start < 40; start++) {
    Bytes one = HfsExtentsRecord(0, 7, UInt16(start * 2));
    run.insert(run.end(), one.begin(), one.end());
  }
  std::vector<TreePosition> positions(40);
  // At most 22 of these 20-byte records fit in a 512-byte leaf, so the run spreads over several
  // leaves. The loop below checks that each answered position still names its own record once the
  // whole run is in.
  ASSERT_EQ(tree->InsertMany(40, run.data(), positions.data(), &done), noErr);
  EXPECT_EQ(done, 40u);
  EXPECT_EQ(tree->GetLeafRecordCount(), 40u);
  for (UInt32 i = 0; i < 40; i++) {
    UInt8* record;
    UInt32 length;
    ASSERT_EQ(tree->GetRecord(positions[i], &record, &length, false), noErr);
    EXPECT_EQ(GetBE16(record + kHFSExtentKeyStartBlock), i * 2) << i;
  }
  // A run whose first key exists inserts nothing.
  EXPECT_EQ(tree->InsertMany(2, run.data(), nullptr, &done), kBTreeErrDuplicateKey);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(tree->GetLeafRecordCount(), 40u);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST(TreeBulk, ReplaceRecordsInPlaceRewritesIndexKeys) {
  ZLargeExtentsRecord* extents = ZLargeExtentsRecord::GetShared();
  ZMemoryBTree* raw;
  ASSERT_EQ(ZMemoryBTree::Create(&raw, extents, 32, 512, 0, 32, 0), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  extents->Release();
  // A leaf holds at most six of these 76-byte records, so 200 need at least 34 leaves. An index
  // node holds at most 27 index records of 16 bytes, which forces a second index level.
  for (UInt32 i = 0; i < 200; i++) {
    Bytes r = HfsPlusExtentsRecord(0, 50, i * 100);
    ASSERT_EQ(tree->Insert(r.data(), 76, nullptr), noErr);
  }
  ASSERT_GE(tree->GetHeader().treeDepth, 3);
  // The first record of the third leaf gets a smaller start block (still
  // above its predecessor), and a record inside a leaf new contents.
  UInt32 leaf = tree->GetHeader().firstLeafNode;
  for (int i = 0; i < 2; i++) {
    UInt8* b;
    ASSERT_EQ(tree->GetNode(BTreeNodeNumber(UInt16(leaf)), &b), noErr);
    leaf = NodeForwardLink(b);
  }
  const TreePosition first = MakeTreePosition(BTreeNodeNumber(UInt16(leaf)), 0);
  UInt8* record;
  UInt32 length;
  ASSERT_EQ(tree->GetRecord(first, &record, &length, false), noErr);
  const UInt32 start = GetBE32(record + kHFSPlusExtentKeyStartBlock);
  std::vector<TreePosition> positions = {first, first + 1};
  // Start blocks are 100 apart, so start - 50 still sorts after the predecessor at start - 100.
  // The second record keeps its key, start + 100, and the order of the leaf holds.
  Bytes both = HfsPlusExtentsRecord(0, 50, start - 50, 2);
  Bytes second = HfsPlusExtentsRecord(0, 50, start + 100, 5);
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_EQ(tree->ReplaceRecordsInPlace(2, positions.data(), both.data()), noErr);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  Bytes key = HfsPlusExtentsRecord(0, 50, start - 50);
  TreePosition found;
  // The search comes down through the index. Had the index key above this leaf stayed at start,
  // the smaller start - 50 would lead into the leaf before it and not be found.
  EXPECT_EQ(tree->Search(key.data(), &found, nullptr, nullptr), noErr);
  EXPECT_EQ(found, first);
}

TEST_F(TreeTest, DamagedNodesGiveErrorsNotCrashes) {
  Make(64);
  for (UInt32 n = 1; n <= 60; n++) Insert(n * 10, 40);
  ASSERT_EQ(tree->Header().treeDepth, 2);
  const UInt32 root = tree->Header().rootNode;
  const UInt32 leaf = tree->Header().firstLeafNode;
  // 15 lies between the first two records, so a search goes through root record 0 into the first
  // leaf and meets the damage in either node. In a sound tree it would answer kBTreeErrNotFound,
  // which no entry below expects.
  const Bytes key = NumberKey(15);
  struct Damage {
    const char* name;
    UInt32 node;
    std::function<void(UInt8*)> apply;
    OSErr result;
  };
  // In the first leaf record 0 starts at byte 14 and record 1 at 54, so an offset of 20 for record
  // 2 runs backwards. In the root the child number sits 6 bytes into an index record, after the
  // key, and 60000 is far beyond the 64 nodes.
  const std::vector<Damage> damages = {
      {"record count beyond the table", leaf, [](UInt8* b) { SetNodeRecordCount(b, 0xFFFF); }, kBTreeErrBadOffsets},
      {"offset past the table", leaf, [](UInt8* b) { SetNodeOffset(b, 512, 1, 0x7000); }, kBTreeErrBadOffsets},
      {"offsets going back", leaf, [](UInt8* b) { SetNodeOffset(b, 512, 2, 20); }, kBTreeErrBadOffsets},
      {"key longer than its record", leaf, [](UInt8* b) { b[kNodeDescriptorSize] = 200; }, kBTreeErrBadKey},
      {"child beyond the tree", root,
       [](UInt8* b) { PutBE32(b + NodeOffset(b, 512, 0) + 6, 60000); }, kBTreeErrBadChild},
      {"child pointer 0", root, [](UInt8* b) { PutBE32(b + NodeOffset(b, 512, 0) + 6, 0); }, kBTreeErrBadChild},
      {"empty index node", root, [](UInt8* b) { SetNodeRecordCount(b, 0); }, kBTreeErrBadRecordCount},
  };
  for (const Damage& d : damages) {
    UInt8* b = tree->Node(d.node);
    std::vector<UInt8> saved(b, b + 512);
    d.apply(b);
    EXPECT_EQ(tree->Search(key.data(), nullptr, nullptr, nullptr), d.result) << d.name;
    // 16 takes the same path as the search key, so the insertion has to stop at the same damage.
    Bytes record = NumberRecord(16, 40);
    EXPECT_NE(tree->Insert(record.data(), 40, nullptr), noErr) << d.name;
    // The saved bytes go back before the next entry, so each error comes from one kind of damage
    // alone.
    std::memcpy(tree->Node(d.node), saved.data(), 512);
  }
  // A root beyond the tree, and a header whose numbers do not fit 16 bits.
  tree->Header().rootNode = 70;
  EXPECT_EQ(tree->Search(key.data(), nullptr, nullptr, nullptr), kBTreeErrBadRoot);
  // Cut to 16 bits this number would equal the real root, so it is refused only if the check comes
  // before the narrowing.
  tree->Header().rootNode = 0x10000 + root;
  EXPECT_EQ(tree->Search(key.data(), nullptr, nullptr, nullptr), kBTreeErrBadRoot);
  EXPECT_EQ(tree->LoadNodeMap(), kBTreeErrTooManyNodes);
  tree->Header().rootNode = root;
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

// A tree that says it has more nodes than 16-bit numbers can name.
class HugeHeaderTree : public ZBTree {
 public:
  // Fills in only the two header fields the test needs and has no nodes behind them.
  HugeHeaderTree(ZBTreeRecord* d, UInt32 total) : ZBTree(d, 0, 0) {
    fHeader.nodeSize = 512;
    fHeader.totalNodes = total;
  }
  OSErr SetCacheSize(UInt8) override { return noErr; }
  OSErr Open() { return FinishOpen(); }
};

TEST(TreeLimits, MoreThan65535NodesIsRefusedNotWrapped) {
  NumberKeys* keys = new NumberKeys();
  // 70000 cut to 16 bits would be 4464, a believable total; the tree must refuse it instead of
  // opening with that.
  HugeHeaderTree huge(keys, 70000);
  EXPECT_EQ(huge.Open(), kBTreeErrTooManyNodes);
  HugeHeaderTree most(keys, 65535);
  EXPECT_EQ(most.Open(), noErr);
  // The map has one bit per node, and 65535 bits round up to 8192 bytes.
  EXPECT_EQ(GetHandleSize(most.GetNodeMap()), 8192);
  keys->Release();
}

TEST(TreeLimits, TheTreeStopsGrowingTallerAtTenLevels) {
  // Index keys of 240 bytes: two index records per 512-byte node.
  NumberKeys* wide = new NumberKeys(240);
  ZMemoryBTree* raw;
  ASSERT_EQ(ZMemoryBTree::Create(&raw, wide, 64, 512, 0, 256, 0), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  // The tree goes on comparing keys after this release, so it must hold a reference of its own.
  wide->Release();
  OSErr err = noErr;
  UInt32 n = 0;
  // A leaf holds at most two records of 242 bytes, and an index node two children, so ten levels
  // hold at most 512 * 2 = 1024 records. The limit is therefore reached well before 5000
  // insertions.
  for (; n < 5000 && err == noErr; n++) {
    Bytes r = NumberRecord(n, 242);
    err = tree->Insert(r.data(), 242, nullptr);
  }
  EXPECT_EQ(err, kBTreeErrTooDeep);
  EXPECT_EQ(tree->GetHeader().treeDepth, 10);
  // The loop also counts the insertion that failed, so n - 1 records went in, numbered 0 to n - 2.
  EXPECT_EQ(tree->GetLeafRecordCount(), n - 1);
  EXPECT_TRUE(CheckTreeInvariants(*tree));
  // Everything inserted is still found.
  for (UInt32 i = 0; i + 1 < n; i += 37) {
    Bytes k = NumberKey(i);
    EXPECT_EQ(tree->Search(k.data(), nullptr, nullptr, nullptr), noErr) << i;
  }
}

// Every node allocation of an operation is made to fail in turn; each
// failed operation must leave the tree exactly as it was.
TEST(TreeFailures, AFailedOperationLeavesTheTreeAsItWas) {
  // Two runs, one with HFS Plus catalog records in 4096-byte nodes and one with HFS catalog
  // records in 512-byte nodes.
  for (int kind = 0; kind < 2; kind++) {
    std::unique_ptr<RecordFactory> factory;
    if (kind == 0)
      factory = std::make_unique<HfsPlusCatalogFactory>(true);
    else
      factory = std::make_unique<HfsCatalogFactory>();
    const UInt32 nodeSize = kind == 0 ? 4096 : 512;
    std::unique_ptr<StrictNodeTree> tree(StrictNodeTree::Create(factory->Descriptor(), 8, nodeSize, 8));
    ASSERT_NE(tree, nullptr);
    // The model holds what the tree should hold, ordered by the descriptor's own key comparison,
    // so both agree on which keys are equal.
    Model model(KeyLess{factory->Descriptor()});
    // A fixed seed for each kind makes a failing operation number repeatable.
    std::mt19937 rng(77 + kind);
    int failures = 0;
    for (int op = 0; op < 3000; op++) {
      // Below 50 records it only inserts, so a deletion always finds a model with something in it.
      // Above that it leans towards insertion and the tree keeps growing.
      const bool insert = model.size() < 50 || Pick(rng, 0, 9) < 6;
      Bytes record = factory->RandomRecord(rng);
      Bytes key = KeyOf(factory->Descriptor(), record);
      TreePosition position = 0;
      if (!insert) {
        // A random key is seldom present, so the deletion takes the first stored key at or above
        // it, or the first of all when there is none.
        auto it = model.lower_bound(key);
        if (it == model.end()) it = model.begin();
        key = it->first;
        ASSERT_EQ(tree->Search(key.data(), &position, nullptr, nullptr), noErr);
      } else if (model.count(key)) {
        // A duplicate would be refused for a reason other than allocation and is left out.
        continue;
      }
      const auto before = tree->Snapshot();
      const BTreeHeaderRecord header = tree->GetHeader();
      // The map's bytes are copied because the tree changes them in place; keeping the handle
      // would compare the map with itself.
      const std::vector<UInt8> map(*tree->GetNodeMap(), *tree->GetNodeMap() + GetHandleSize(tree->GetNodeMap()));
      // The first, second or third allocation from here is to fail. An operation that needs fewer
      // succeeds and only updates the model.
      tree->FailAllocationIn(int(Pick(rng, 1, 3)));
      OSErr err = insert ? tree->Insert(record.data(), UInt32(record.size()), nullptr) : tree->Delete(position);
      // Disarmed at once, so a failure not yet used up cannot strike in a later operation.
      tree->FailAllocationIn(0);
      ASSERT_EQ(tree->Violations(), 0);
      ASSERT_EQ(tree->PinnedNodes(), 0);
      ASSERT_TRUE(tree->HeaderNodeMatches());
      if (err == noErr) {
        if (insert)
          model.emplace(key, record);
        else
          model.erase(key);
        continue;
      }
      ASSERT_EQ(err, kBTreeErrNoFreeNode);
      failures++;
      // Nothing changed: header, map, and every node in use (the tree may
      // have grown, with the new nodes free).
      const auto after = tree->Snapshot();
      const BTreeHeaderRecord& now = tree->GetHeader();
      ASSERT_EQ(now.rootNode, header.rootNode);
      ASSERT_EQ(now.treeDepth, header.treeDepth);
      ASSERT_EQ(now.leafRecords, header.leafRecords);
      ASSERT_EQ(now.firstLeafNode, header.firstLeafNode);
      ASSERT_EQ(now.lastLeafNode, header.lastLeafNode);
      // Growth may stay after a failure, but each added node must be free: if the total goes from
      // 8 to 16, the free count rises by 8 as well.
      ASSERT_EQ(now.freeNodes - header.freeNodes, now.totalNodes - header.totalNodes);
      // Only nodes that existed before are compared. The header node is left out because growth
      // changes its counts; HeaderNodeMatches has covered it above.
      for (UInt32 n = 1; n < header.totalNodes; n++) {
        ASSERT_EQ(bool(TestBit(*tree->GetNodeMap(), n)), bool(TestBit(map.data(), n))) << n;
        // A node that was free may have been written to before the failure, so contents must match
        // only for nodes in use.
        if (TestBit(map.data(), n)) {
          ASSERT_EQ(after[n], before[n]) << "node " << n << " changed, op " << op;
        }
      }
      // Reached only after a failed operation, since the successful ones have gone on to the next
      // turn.
      if (op % 50 == 0) {
        ASSERT_TRUE(CheckTreeInvariants(*tree));
      }
    }
    // Guards against a run in which hardly any allocation failed and the comparisons above were
    // rarely made.
    EXPECT_GT(failures, 40) << factory->Name();
    ASSERT_TRUE(CheckTreeInvariants(*tree));
    std::vector<Bytes> records;
    ASSERT_TRUE(CollectLeafRecords(*tree, &records));
    ASSERT_EQ(records.size(), model.size());
  }
}

}  // namespace

namespace {

// The checker itself finds each kind of damage it is meant to find.
TEST(TreeChecker, FindsEachKindOfDamage) {
  NumberKeys* keys = new NumberKeys();
  auto tree = OpenTree::Make(keys, 64);
  keys->Release();
  ASSERT_NE(tree, nullptr);
  for (UInt32 n = 1; n <= 80; n++) {
    Bytes r = NumberRecord(n * 10, 40);
    ASSERT_EQ(tree->Insert(r.data(), 40, nullptr), noErr);
  }
  ASSERT_TRUE(CheckTreeInvariants(*tree));
  const UInt32 root = tree->Header().rootNode, leaf = tree->Header().firstLeafNode;
  const UInt32 second = NodeForwardLink(tree->Node(leaf));
  struct Damage {
    const char* name;
    UInt32 node;
    std::function<void(OpenTree&, UInt8*)> apply;
  };
  // Numbers go up to 800, so 0xFFFFFF sorts above every stored key. The entries with node 0 damage
  // the header or the map instead of a node and get a null pointer.
  const std::vector<Damage> damages = {
      {"keys swapped", leaf, [](OpenTree&, UInt8* b) { PutBE32(b + kNodeDescriptorSize + kNumberKeyValue, 0xFFFFFF); }},
      {"last key above the next leaf's first", leaf,
       [](OpenTree&, UInt8* b) { PutBE32(b + NodeOffset(b, 512, NodeRecordCount(b) - 1u) + kNumberKeyValue, 0xFFFFFF); }},
      {"forward link", leaf, [](OpenTree&, UInt8* b) { PutBE32(b + kNodeForwardLink, 0); }},
      {"backward link", second, [](OpenTree&, UInt8* b) { PutBE32(b + kNodeBackwardLink, 0); }},
      {"index key", root, [](OpenTree&, UInt8* b) { PutBE32(b + NodeOffset(b, 512, 1) + 2, 11); }},
      {"height", leaf, [](OpenTree&, UInt8* b) { SetNodeHeight(b, 2); }},
      {"leaf count", 0, [](OpenTree& t, UInt8*) { t.Header().leafRecords++; }},
      {"free count", 0, [](OpenTree& t, UInt8*) { t.Header().freeNodes--; }},
      {"last leaf", 0, [](OpenTree& t, UInt8*) { t.Header().lastLeafNode = t.Header().firstLeafNode; }},
      {"map bit", 0, [](OpenTree& t, UInt8*) { SetBit(*t.GetNodeMap(), t.Header().totalNodes - 1); }},
  };
  for (const Damage& d : damages) {
    // Header and map are copied along with the node, since some entries change only those.
    const BTreeHeaderRecord header = tree->Header();
    const std::vector<UInt8> map(*tree->GetNodeMap(), *tree->GetNodeMap() + GetHandleSize(tree->GetNodeMap()));
    std::vector<UInt8> saved(512);
    if (d.node) std::memcpy(saved.data(), tree->Node(d.node), 512);
    d.apply(*tree, d.node ? tree->Node(d.node) : nullptr);
    EXPECT_FALSE(CheckTreeInvariants(*tree)) << d.name;
    if (d.node) std::memcpy(tree->Node(d.node), saved.data(), 512);
    tree->Header() = header;
    std::memcpy(*tree->GetNodeMap(), map.data(), map.size());
    // The tree must be sound again before the next entry, which also shows that the complaint
    // above came from this damage alone.
    ASSERT_TRUE(CheckTreeInvariants(*tree)) << d.name;
  }
}

}  // namespace
