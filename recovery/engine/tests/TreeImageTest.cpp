// The B-tree image writer on trees whose shape a test can predict: an empty
// image, a one-leaf tree, the numbering around the first map node of
// 512-byte nodes (2048), trees that need more than five map nodes, node
// sizes whose map counts pass 16 bits, and the images refused before a byte
// is written. Every image passes the tree checker and holds the source's
// records in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "recovery/engine/tests/TestCatalogRebuild.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeManual.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/btree/tests/NumberKeys.h"
#include "storage/io/ZHandleIO.h"

using btreetest::CheckerFindsNothing;
using btreetest::NumberKeys;
using btreetest::NumberRecord;

namespace {

struct ReleaseRef {
  void operator()(ZSharedObject* o) const { o->Release(); }
};

// A scratch tree of `count` number records of `length` bytes inserted in a
// shuffled order, so that its node numbers are whatever insertion gave.
std::unique_ptr<ZMemoryBTree> ScratchTree(ZBTreeRecord* keys, UInt32 nodeSize, UInt32 count, UInt32 length) {
  ZMemoryBTree* raw = nullptr;
  EXPECT_EQ(ZMemoryBTree::Create(&raw, keys, 32, nodeSize, 0, 64, 0), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  std::vector<UInt32> numbers(count);
  for (UInt32 i = 0; i < count; i++) numbers[i] = 10 * (i + 1);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(count));
  for (UInt32 n : numbers) {
    std::vector<UInt8> r = NumberRecord(n, length);
    OSErr err = tree->Insert(r.data(), length, nullptr);
    EXPECT_EQ(err, noErr) << n;
    if (err) break;
  }
  return tree;
}

UInt32 UsedNodes(ZBTree* tree) { return tree->GetHeader().totalNodes - tree->GetHeader().freeNodes; }

std::vector<UInt8> Bytes(ZIO* store) {
  std::vector<UInt8> bytes(size_t(store->GetLength()));
  UInt32 moved = 0;
  if (!bytes.empty()) {
    EXPECT_EQ(store->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved), noErr);
  }
  return bytes;
}

const UInt8* Node(const std::vector<UInt8>& image, UInt32 nodeSize, UInt32 n) {
  return image.data() + size_t(n) * nodeSize;
}

// The numbers of the image's leaf records, read through a tree opened on it.
std::vector<UInt32> ImageNumbers(ZIO* image, ZBTreeRecord* keys) {
  std::vector<UInt32> numbers;
  ZIOBTree* raw = nullptr;
  EXPECT_EQ(ZIOBTree::Create(&raw, image, keys, 0, 0), noErr);
  std::unique_ptr<ZIOBTree> tree(raw);
  if (!tree) return numbers;
  ZBTreeIterator it(tree.get());
  UInt8* record;
  UInt32 length;
  while (it.Next(&record, &length)) numbers.push_back(GetBE32(record + btreetest::kNumberKeyValue));
  return numbers;
}

std::vector<UInt32> Expected(UInt32 count) {
  std::vector<UInt32> numbers(count);
  for (UInt32 i = 0; i < count; i++) numbers[i] = 10 * (i + 1);
  return numbers;
}

class TreeImage : public ::testing::Test {
 protected:
  TestRecoveryHost host;
  TestCatalogRebuild rebuild;
  std::unique_ptr<NumberKeys, ReleaseRef> keys{new NumberKeys()};
  ZHandleIORef image{0};
};

TEST_F(TreeImage, MapNodePositionsUseThirtyTwoBitCounts) {
  EXPECT_EQ(HeaderMapBits(512), 2048u);
  EXPECT_EQ(MapNodeBits(512), 3936u);
  const std::vector<UInt32> positions = JmCatalogRebuild::MapNodePositions(512, 30000);
  ASSERT_EQ(positions.size(), 8u);  // more than five
  for (UInt32 k = 0; k < positions.size(); k++) EXPECT_EQ(positions[k], 2048 + k * 3936);
  EXPECT_TRUE(JmCatalogRebuild::MapNodePositions(512, 2048).empty());
  EXPECT_EQ(JmCatalogRebuild::MapNodePositions(512, 2049), std::vector<UInt32>{2048});
  // 16 and 32 KB nodes: the header's map holds more than 16 bits' worth of
  // nodes, so no image of at most 65,535 nodes needs a map node. Cut to 16
  // bits it would put one at 63,488.
  EXPECT_TRUE(JmCatalogRebuild::MapNodePositions(16384, 65535).empty());
  EXPECT_TRUE(JmCatalogRebuild::MapNodePositions(32768, 65535).empty());
  EXPECT_EQ(JmCatalogRebuild::MapNodePositions(8192, 65535), std::vector<UInt32>{63488});
}

TEST_F(TreeImage, AnEmptyTreeGivesTheEmptyImage) {
  std::unique_ptr<ZMemoryBTree> tree = ScratchTree(keys.get(), 512, 0, 0);
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 4000 * 512), noErr);
  const std::vector<UInt8> bytes = Bytes(image.Get());
  ASSERT_EQ(bytes.size(), 4000u * 512);
  BTreeHeaderRecord header;
  ReadHeaderCopy(bytes.data() + kHeaderRecordOffset, &header);
  EXPECT_EQ(header.totalNodes, 4000u);
  EXPECT_EQ(header.freeNodes, 4000u - 1 - 1);  // one map node, at 2048
  EXPECT_EQ(header.treeDepth, 0);
  EXPECT_EQ(header.rootNode, 0u);
  EXPECT_EQ(NodeForwardLink(bytes.data()), 2048u);
  EXPECT_EQ(CountSetBits(bytes.data() + kHeaderMapOffset, 0, 2048), 1u);
  EXPECT_EQ(NodeKind(Node(bytes, 512, 2048)), kBTMapNode);
  EXPECT_EQ(CountSetBits(Node(bytes, 512, 2048) + kMapNodeMapOffset, 0, 3936), 1u);
  EXPECT_TRUE(CheckerFindsNothing(image.Get(), keys.get()));
}

TEST_F(TreeImage, OneLeafIsRootFirstAndLastLeaf) {
  std::unique_ptr<ZMemoryBTree> tree = ScratchTree(keys.get(), 512, 3, 40);
  ASSERT_EQ(tree->GetHeader().treeDepth, 1);
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 8 * 512), noErr);
  const std::vector<UInt8> bytes = Bytes(image.Get());
  BTreeHeaderRecord header;
  ReadHeaderCopy(bytes.data() + kHeaderRecordOffset, &header);
  EXPECT_EQ(header.treeDepth, 1);
  EXPECT_EQ(header.rootNode, 1u);
  EXPECT_EQ(header.firstLeafNode, 1u);
  EXPECT_EQ(header.lastLeafNode, 1u);
  EXPECT_EQ(header.leafRecords, 3u);
  EXPECT_EQ(header.freeNodes, 6u);
  EXPECT_TRUE(CheckerFindsNothing(image.Get(), keys.get()));
  EXPECT_EQ(ImageNumbers(image.Get(), keys.get()), Expected(3));
}

// 512-byte nodes: the header maps nodes 0 to 2047, so node 2048 is the first
// map node and the copy's numbers step over it.
TEST_F(TreeImage, NumbersStepOverTheMapNodeAt2048) {
  // One 400-byte record per leaf: about 2,950 nodes in use.
  std::unique_ptr<ZMemoryBTree> tree = ScratchTree(keys.get(), 512, 2900, 400);
  const UInt32 used = UsedNodes(tree.get());  // the header among them
  ASSERT_GT(used, 2100u);
  ASSERT_LT(used, 3900u);
  EXPECT_EQ(rebuild.TreeImageBytes(tree.get()), UInt64(used + 1) * 512);
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 4000 * 512), noErr);
  const std::vector<UInt8> bytes = Bytes(image.Get());
  BTreeHeaderRecord header;
  ReadHeaderCopy(bytes.data() + kHeaderRecordOffset, &header);
  // Nodes 1 to 2047 and 2049 to `used`: the tree's used - 1 nodes.
  EXPECT_EQ(header.freeNodes, 4000u - (used + 1));
  EXPECT_EQ(header.rootNode, 1u);
  EXPECT_EQ(header.lastLeafNode, used);
  EXPECT_EQ(NodeKind(Node(bytes, 512, 2047)), kBTLeafNode);
  EXPECT_EQ(NodeKind(Node(bytes, 512, 2048)), kBTMapNode);
  EXPECT_EQ(NodeKind(Node(bytes, 512, 2049)), kBTLeafNode);
  EXPECT_EQ(NodeForwardLink(Node(bytes, 512, 2047)), 2049u);
  EXPECT_EQ(NodeBackwardLink(Node(bytes, 512, 2049)), 2047u);
  EXPECT_EQ(NodeKind(Node(bytes, 512, used)), kBTLeafNode);
  EXPECT_EQ(NodeRecordCount(Node(bytes, 512, used + 1)), 0u);
  EXPECT_EQ(CountSetBits(bytes.data() + kHeaderMapOffset, 0, 2048), 2048u);
  EXPECT_EQ(CountSetBits(Node(bytes, 512, 2048) + kMapNodeMapOffset, 0, 3936), used + 1 - 2048);
  EXPECT_TRUE(CheckerFindsNothing(image.Get(), keys.get()));
  EXPECT_EQ(ImageNumbers(image.Get(), keys.get()), Expected(2900));

  // CopyTreeNodes on its own, into an empty image laid down first.
  ZHandleIORef again(0);
  std::vector<UInt32> positions;
  TreeImageParameters parameters;
  parameters.nodeSize = 512;
  parameters.maxKeyLength = keys->GetMaxKeyLength();
  ASSERT_EQ(rebuild.WriteEmptyTreeImage(again.Get(), parameters, 4000 * 512, &positions), noErr);
  EXPECT_EQ(positions, std::vector<UInt32>{2048});
  ASSERT_EQ(rebuild.CopyTreeNodes(tree.get(), again.Get(), positions), noErr);
  EXPECT_EQ(Bytes(again.Get()), bytes);
}

// An HFS-sized tree beyond 21,728 nodes of 512 bytes needs more than five
// map nodes: every one of them is laid down, chained and filled.
TEST_F(TreeImage, MoreThanFiveMapNodesAreWrittenWhole) {
  std::unique_ptr<ZMemoryBTree> tree = ScratchTree(keys.get(), 512, 23500, 400);
  const UInt32 used = UsedNodes(tree.get());
  ASSERT_GT(used, 2048u + 5 * 3936u);
  const UInt64 bytes = rebuild.TreeImageBytes(tree.get());
  const UInt32 total = UInt32(bytes / 512) + 100;
  const std::vector<UInt32> positions = JmCatalogRebuild::MapNodePositions(512, total);
  ASSERT_GT(positions.size(), 5u);
  // The image sized by TreeImageBytes holds the tree exactly.
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), bytes), noErr);
  EXPECT_TRUE(CheckerFindsNothing(image.Get(), keys.get()));
  std::vector<UInt8> exact = Bytes(image.Get());
  BTreeHeaderRecord header;
  ReadHeaderCopy(exact.data() + kHeaderRecordOffset, &header);
  EXPECT_EQ(header.freeNodes, 0u);

  // And a larger one, with free nodes and a map node past the last tree node.
  ZHandleIORef roomy(0);
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), roomy.Get(), UInt64(total) * 512), noErr);
  EXPECT_TRUE(CheckerFindsNothing(roomy.Get(), keys.get()));
  EXPECT_EQ(ImageNumbers(roomy.Get(), keys.get()), Expected(23500));
  const std::vector<UInt8> all = Bytes(roomy.Get());
  UInt32 chain = NodeForwardLink(all.data());
  for (UInt32 position : positions) {
    EXPECT_EQ(chain, position);
    EXPECT_EQ(NodeKind(Node(all, 512, position)), kBTMapNode);
    chain = NodeForwardLink(Node(all, 512, position));
  }
  EXPECT_EQ(chain, 0u);
}

// A source tree that is not what it claims, an image of more nodes than the
// library numbers, or one too small for the tree: refused, nothing written.
TEST_F(TreeImage, ImpossibleImagesAreRefusedBeforeAnyWrite) {
  std::unique_ptr<ZMemoryBTree> tree = ScratchTree(keys.get(), 512, 300, 400);
  const std::vector<UInt8> before(4096, 0xA5);
  UInt32 moved;
  ASSERT_EQ(image->WriteAt(before.data(), 0, UInt32(before.size()), &moved), noErr);

  EXPECT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 65536ull * 512), kBTreeErrTooManyNodes);
  EXPECT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 70000ull * 512 + 3), kBTreeErrTooManyNodes);
  EXPECT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 100 * 512), dskFulErr);
  EXPECT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 0), paramErr);
  std::vector<UInt32> positions;
  TreeImageParameters parameters;
  parameters.nodeSize = 512;
  EXPECT_EQ(rebuild.WriteEmptyTreeImage(image.Get(), parameters, 65536ull * 512, &positions),
            kBTreeErrTooManyNodes);
  parameters.nodeSize = 1000;
  EXPECT_EQ(rebuild.WriteEmptyTreeImage(image.Get(), parameters, 100 * 1000, &positions), kBTreeErrBadNodeSize);

  // A leaf whose forward link leads back to the first leaf.
  ZBTreeManual manual(tree.get());
  const BTreeNodeNumber first = manual.GetFirstLeafNode(), last = manual.GetLastLeafNode();
  UInt8* node;
  ASSERT_EQ(manual.GetNode(last, &node, true, nullptr), noErr);
  SetNodeForwardLink(node, first);
  ASSERT_EQ(manual.MarkNodeDirty(last), noErr);
  EXPECT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 1000 * 512), kBTreeErrBadForwardLink);
  ASSERT_EQ(manual.GetNode(last, &node, true, nullptr), noErr);
  SetNodeForwardLink(node, BTreeNodeNumber());
  ASSERT_EQ(manual.MarkNodeDirty(last), noErr);
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 0), paramErr);
  // A leaf dropped from its level while the index still names it.
  ASSERT_EQ(manual.GetNode(first, &node, true, nullptr), noErr);
  const UInt32 skipped = NodeForwardLink(node);
  UInt8 copy[512];
  ASSERT_EQ(manual.ReadNode(BTreeNodeNumber(UInt16(skipped)), copy), noErr);
  ASSERT_EQ(manual.GetNode(first, &node, true, nullptr), noErr);
  SetNodeForwardLink(node, BTreeNodeNumber(UInt16(NodeForwardLink(copy))));
  ASSERT_EQ(manual.MarkNodeDirty(first), noErr);
  EXPECT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 1000 * 512), kBTreeErrBadChild);

  EXPECT_EQ(Bytes(image.Get()), before);
}

// Every node written turns the cursor; the event loop gets its steps.
TEST_F(TreeImage, WritingGivesTheEventLoopItsSteps) {
  std::unique_ptr<ZMemoryBTree> tree = ScratchTree(keys.get(), 512, 200, 400);
  testsupport::DrivenClock clock;
  SetDrivenTicks(1000);
  const int before = host.eventSteps;
  host.ticksPerEventStep = 0;
  ASSERT_EQ(rebuild.WriteTreeImage(tree.get(), image.Get(), 1000 * 512), noErr);
  EXPECT_EQ(host.eventSteps, before + 1);  // the clock stood still after the first
  AdvanceTicks(46);
  for (int i = 0; i < 32; ++i) rebuild.Idle();  // the clock is read once in 32 calls
  EXPECT_EQ(host.eventSteps, before + 2);
}

}  // namespace
