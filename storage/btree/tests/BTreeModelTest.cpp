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

bool FixedSize(Kind kind) { return kind == Kind::kHfsExtents || kind == Kind::kHfsPlusExtents; }

struct ModelCase {
  Kind kind;
  UInt32 nodeSize;
  SInt16 packLimit;
  unsigned seed;
  int opsPerBatch;
};

std::string CaseName(const ::testing::TestParamInfo<ModelCase>& info) {
  static const char* kNames[] = {"HfsCatalog", "HfsExtents", "HfsPlusCatalog", "HfsPlusCatalogLongNames",
                                 "HfsPlusExtents"};
  return std::string(kNames[int(info.param.kind)]) + "_" + std::to_string(info.param.nodeSize) + "_pack" +
         std::to_string(info.param.packLimit);
}

class MemoryTreeModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MemoryTreeModel, MatchesMapAfterEveryBatch) {
  const ModelCase& c = GetParam();
  auto factory = MakeFactory(c.kind);
  ZMemoryBTree* raw;
  ASSERT_EQ(ZMemoryBTree::Create(&raw, factory->Descriptor(), 8, c.nodeSize, 0, 8, c.packLimit), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  ModelOptions options;
  options.seed = c.seed;
  options.batches = 12;
  options.opsPerBatch = c.opsPerBatch;
  options.bulkInserts = FixedSize(c.kind);
  BTreeModelRun run(tree.get(), factory.get(), options);
  run.Run();
  EXPECT_GT(run.MaxSize(), 100u);
  EXPECT_GT(run.FreeingPacks(), 0);
  EXPECT_GT(run.IteratorSteps(), 0);
  std::printf("records %zu depth %d nodes %u, %d packs freed nodes\n", run.MaxSize(), run.MaxDepth(),
              run.MaxUsedNodes(), run.FreeingPacks());
}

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
                      ModelCase{Kind::kHfsPlusCatalogLongNames, 32768, 3, 21, 3000}),
    CaseName);

class StrictTreeModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(StrictTreeModel, HoldsNodesOnlyAsTheRulesAllow) {
  const ModelCase& c = GetParam();
  auto factory = MakeFactory(c.kind);
  std::unique_ptr<StrictNodeTree> tree(StrictNodeTree::Create(factory->Descriptor(), 8, c.nodeSize, 8));
  ASSERT_NE(tree, nullptr);
  ModelOptions options;
  options.seed = c.seed;
  options.batches = 8;
  options.opsPerBatch = c.opsPerBatch;
  options.bulkInserts = FixedSize(c.kind);
  StrictNodeTree* t = tree.get();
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
