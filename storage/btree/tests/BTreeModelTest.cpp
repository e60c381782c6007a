// The model test on in-memory trees of every kind and node size, and on the
// strict node store, which also checks pins and dirty marks after every
// operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeModel.h"
#include "storage/btree/tests/StrictNodeTree.h"

using namespace btreetest;

namespace {

// CaseName indexes its name table by these values, so a new kind goes at the same position in both
// lists, and MakeFactory needs a case for it.
enum class Kind { kHfsCatalog, kHfsExtents, kHfsPlusCatalog, kHfsPlusCatalogLongNames, kHfsPlusExtents };

std::unique_ptr<RecordFactory> MakeFactory(Kind kind) {
  switch (kind) {
    case Kind::kHfsCatalog: return std::make_unique<HfsCatalogFactory>();
    case Kind::kHfsExtents: return std::make_unique<HfsExtentsFactory>();
    case Kind::kHfsPlusCatalog: return std::make_unique<HfsPlusCatalogFactory>();
    case Kind::kHfsPlusCatalogLongNames: return std::make_unique<HfsPlusCatalogFactory>(true);
    case Kind::kHfsPlusExtents: return std::make_unique<HfsPlusExtentsFactory>();
  }
  return nullptr;
}

// True for the extents kinds, whose factories build every record at one length and replace records
// without resizing them. Both model tests hand the answer to the model run as bulkInserts.
bool FixedSize(Kind kind) { return kind == Kind::kHfsExtents || kind == Kind::kHfsPlusExtents; }

// Cases are written as positional braces, so reordering fields would silently change their
// meaning. appendSplits comes last with a default so that most cases can leave it out.
struct ModelCase {
  Kind kind;
  UInt32 nodeSize;
  SInt16 packLimit;
  unsigned seed;
  int opsPerBatch;
  bool appendSplits = false;
};

// GoogleTest needs unique names made of letters, digits and underscores. Kind::kHfsCatalog with
// 512-byte nodes and pack limit 3 gives "HfsCatalog_512_pack3". The seed is not part of the name,
// so two cases that differ only in seed would clash.
std::string CaseName(const ::testing::TestParamInfo<ModelCase>& info) {
  static const char* kNames[] = {"HfsCatalog", "HfsExtents", "HfsPlusCatalog", "HfsPlusCatalogLongNames",
                                 "HfsPlusExtents"};
  return std::string(kNames[int(info.param.kind)]) + "_" + std::to_string(info.param.nodeSize) + "_pack" +
         std::to_string(info.param.packLimit) + (info.param.appendSplits ? "_appending" : "");
}

// A memory tree whose records appended past a full node start a node of
// their own.
class AppendingTree : public ZMemoryBTree {
 public:
  AppendingTree(ZBTreeRecord* descriptor, UInt32 nodeSize, SInt16 packLimit)
      : ZMemoryBTree(descriptor, 8, nodeSize, 0, 8, packLimit) {
    fAppendSplits = true;
  }
  using ZMemoryBTree::FinishOpen;
};

// Create builds a plain ZMemoryBTree, so an appending tree is constructed here and opened by its
// own FinishOpen call. Either path answers null when opening fails, which the tests assert against
// before using the tree.
std::unique_ptr<ZMemoryBTree> MakeMemoryTree(const ModelCase& c, ZBTreeRecord* descriptor) {
  if (c.appendSplits) {
    auto tree = std::make_unique<AppendingTree>(descriptor, c.nodeSize, c.packLimit);
    if (tree->FinishOpen() != noErr) return nullptr;
    return tree;
  }
  ZMemoryBTree* raw = nullptr;
  if (ZMemoryBTree::Create(&raw, descriptor, 8, c.nodeSize, 0, 8, c.packLimit) != noErr) return nullptr;
  return std::unique_ptr<ZMemoryBTree>(raw);
}

class MemoryTreeModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MemoryTreeModel, MatchesMapAfterEveryBatch) {
  const ModelCase& c = GetParam();
  // Declared before the tree and therefore destroyed after it, so the factory's reference to the
  // descriptor lasts as long as the tree that was given it.
  auto factory = MakeFactory(c.kind);
  std::unique_ptr<ZMemoryBTree> tree = MakeMemoryTree(c, factory->Descriptor());
  ASSERT_NE(tree, nullptr);
  ModelOptions options;
  options.seed = c.seed;
  options.batches = 12;
  options.opsPerBatch = c.opsPerBatch;
  options.bulkInserts = FixedSize(c.kind);
  BTreeModelRun run(tree.get(), factory.get(), options);
  run.Run();
  // These three checks guard the test itself: a run that stayed small, never freed a node by
  // packing or never stepped an iterator would match the map without having tried much.
  EXPECT_GT(run.MaxSize(), 100u);
  EXPECT_GT(run.FreeingPacks(), 0);
  EXPECT_GT(run.IteratorSteps(), 0);
  std::printf("records %zu depth %d nodes %u, %d packs freed nodes\n", run.MaxSize(), run.MaxDepth(),
              run.MaxUsedNodes(), run.FreeingPacks());
}

// Each case has its own seed, so a failure can be repeated alone. Operations per batch generally
// rise with node size, since larger nodes hold more records: at 32768 bytes, 12 batches of 3000
// make 36000 operations.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MemoryTreeModel,
    ::testing::Values(ModelCase{Kind::kHfsCatalog, 512, 0, 11, 300}, ModelCase{Kind::kHfsCatalog, 512, 3, 12, 300},
                      ModelCase{Kind::kHfsExtents, 512, 0, 13, 300}, ModelCase{Kind::kHfsExtents, 512, 3, 14, 300},
                      ModelCase{Kind::kHfsPlusExtents, 512, 0, 15, 300},
                      ModelCase{Kind::kHfsPlusExtents, 512, 3, 16, 300},
                      ModelCase{Kind::kHfsPlusCatalog, 4096, 0, 17, 1000},
                      ModelCase{Kind::kHfsPlusCatalog, 4096, 3, 18, 1000},
                      ModelCase{Kind::kHfsPlusCatalogLongNames, 4096, 3, 22, 300},
                      ModelCase{Kind::kHfsPlusCatalogLongNames, 8192, 3, 19, 500},
                      ModelCase{Kind::kHfsPlusCatalogLongNames, 16384, 0, 20, 1000},
                      ModelCase{Kind::kHfsPlusCatalogLongNames, 32768, 3, 21, 3000},
                      ModelCase{Kind::kHfsCatalog, 512, 0, 23, 300, true},
                      ModelCase{Kind::kHfsPlusExtents, 512, 3, 24, 300, true},
                      ModelCase{Kind::kHfsPlusCatalogLongNames, 4096, 3, 25, 300, true}),
    CaseName);

// Records added in key order to a tree that appends into nodes of their
// own: every leaf but the last is full (its successor's first record does
// not fit), as packing would leave it, and the tree stays sound.
TEST(AppendSplits, RecordsInKeyOrderFillEveryLeaf) {
  for (const auto& [kind, size] : {std::pair{Kind::kHfsCatalog, 512u}, {Kind::kHfsPlusCatalogLongNames, 4096u}}) {
    auto factory = MakeFactory(kind);
    // Only kind, node size, pack limit and appendSplits matter to MakeMemoryTree; the seed and
    // operation count stay 0 because no model run follows.
    const ModelCase c{kind, size, 0, 0, 0, true};
    std::unique_ptr<ZMemoryBTree> tree = MakeMemoryTree(c, factory->Descriptor());
    ASSERT_NE(tree, nullptr);
    std::mt19937 rng(7);
    // Sorted by the tree's own descriptor, so walking the map yields the order the tree itself
    // keeps.
    std::map<Bytes, Bytes, KeyLess> records(KeyLess{factory->Descriptor()});
    // emplace keeps the first record of a key and drops later ones, so the loop runs until 400
    // distinct keys exist and no insert below meets a duplicate.
    while (records.size() < 400) {
      const Bytes r = factory->RandomRecord(rng);
      records.emplace(Bytes(r.begin(), r.begin() + tree->KeySize(r.data())), r);
    }
    for (const auto& [key, record] : records)
      ASSERT_EQ(tree->Insert(record.data(), UInt32(record.size()), nullptr), noErr);
    ASSERT_TRUE(CheckTreeInvariants(*tree));
    const UInt32 nodeSize = tree->GetNodeSize();
    UInt32 leaves = 0;
    // The increment is skipped by the break at the last leaf, so the count covers only leaves that
    // have a successor. More than 10 of them means at least 12 leaves in the chain.
    for (UInt32 n = tree->GetHeader().firstLeafNode; n != 0; leaves++) {
      UInt8* node = nullptr;
      ASSERT_EQ(tree->GetNode(BTreeNodeNumber(UInt16(n)), &node), noErr);
      const UInt32 space = NodeFreeSpace(node, nodeSize);
      const UInt32 next = NodeForwardLink(node);
      if (next == 0) break;
      UInt8* right = nullptr;
      ASSERT_EQ(tree->GetNode(BTreeNodeNumber(UInt16(next)), &right), noErr);
      // The distance between the first two offsets is the length of record 0. Moving it left would
      // also cost a two-byte offset entry: a 100-byte record needs 102 bytes, so 101 free bytes
      // pass and 102 fail.
      const UInt32 first = NodeOffset(right, nodeSize, 1) - NodeOffset(right, nodeSize, 0);
      EXPECT_LT(space, first + 2) << "leaf " << n << " could take its successor's first record";
      n = next;
    }
    EXPECT_GT(leaves, 10u);
  }
}

class StrictTreeModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(StrictTreeModel, HoldsNodesOnlyAsTheRulesAllow) {
  const ModelCase& c = GetParam();
  auto factory = MakeFactory(c.kind);
  // Create takes no pack limit or append setting, so in these cases packLimit shows up only in the
  // test name.
  std::unique_ptr<StrictNodeTree> tree(StrictNodeTree::Create(factory->Descriptor(), 8, c.nodeSize, 8));
  ASSERT_NE(tree, nullptr);
  ModelOptions options;
  options.seed = c.seed;
  options.batches = 8;
  options.opsPerBatch = c.opsPerBatch;
  options.bulkInserts = FixedSize(c.kind);
  StrictNodeTree* t = tree.get();
  // Runs after each operation, so a leaked pin is reported at the operation that left it and not
  // at the end of a batch. The captured raw pointer stays valid because the tree is declared
  // before the run and outlives it.
  options.afterOperation = [t]() -> ::testing::AssertionResult {
    if (t->PinnedNodes() != 0) return ::testing::AssertionFailure() << t->PinnedNodes() << " nodes left pinned";
    if (t->Violations() != 0) return ::testing::AssertionFailure() << t->Violations() << " node access violations";
    return t->HeaderNodeMatches();
  };
  BTreeModelRun run(tree.get(), factory.get(), options);
  run.Run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StrictTreeModel,
                         ::testing::Values(ModelCase{Kind::kHfsCatalog, 512, 0, 31, 300},
                                           ModelCase{Kind::kHfsExtents, 512, 0, 32, 300},
                                           ModelCase{Kind::kHfsPlusExtents, 512, 0, 33, 300},
                                           ModelCase{Kind::kHfsPlusCatalogLongNames, 4096, 0, 34, 300}),
                         CaseName);

}  // namespace
