// The model test at larger sizes: every tree kind and node size, deeper
// trees of large nodes, on the in-memory tree and on the strict node store.
// HALVIK_SLOW_SCALE multiplies the operations and the seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "BTreeModel.h"
#include "StrictNodeTree.h"
#include "TestSupport.h"
#include "ZMemoryBTree.h"

using namespace btreetest;

namespace {

int Scaled(int n) { return std::max(1, int(n * testsupport::SlowScale())); }

struct SlowCase {
  const char* name;
  std::function<std::unique_ptr<RecordFactory>()> factory;
  UInt32 nodeSize;
  int opsPerBatch;
  bool fixedSize;
};

std::vector<SlowCase> Cases() {
  return {
      {"HfsCatalog512", [] { return std::make_unique<HfsCatalogFactory>(); }, 512, 3000, false},
      {"HfsExtents512", [] { return std::make_unique<HfsExtentsFactory>(); }, 512, 4000, true},
      {"HfsPlusExtents512", [] { return std::make_unique<HfsPlusExtentsFactory>(); }, 512, 4000, true},
      {"HfsPlusCatalog4096", [] { return std::make_unique<HfsPlusCatalogFactory>(); }, 4096, 6000, false},
      {"HfsPlusCatalog8192", [] { return std::make_unique<HfsPlusCatalogFactory>(); }, 8192, 6000, false},
      {"HfsPlusCatalogLong16384", [] { return std::make_unique<HfsPlusCatalogFactory>(true); }, 16384, 6000, false},
      {"HfsPlusCatalogLong32768", [] { return std::make_unique<HfsPlusCatalogFactory>(true); }, 32768, 12000,
       false},
  };
}

class BTreeModelSlow : public ::testing::TestWithParam<SlowCase> {};

TEST_P(BTreeModelSlow, MemoryTree) {
  const SlowCase& c = GetParam();
  for (unsigned seed = 1; seed <= unsigned(Scaled(1)); seed++) {
    for (SInt16 packLimit : {SInt16(0), SInt16(3)}) {
      auto factory = c.factory();
      ZMemoryBTree* raw;
      ASSERT_EQ(ZMemoryBTree::Create(&raw, factory->Descriptor(), 16, c.nodeSize, 0, 16, packLimit), noErr);
      std::unique_ptr<ZMemoryBTree> tree(raw);
      ModelOptions options;
      options.seed = seed * 1000 + c.nodeSize + packLimit;
      options.batches = 15;
      options.opsPerBatch = Scaled(c.opsPerBatch / 4);
      options.bulkInserts = c.fixedSize;
      BTreeModelRun run(tree.get(), factory.get(), options);
      run.Run();
      ASSERT_FALSE(::testing::Test::HasFailure()) << c.name << " seed " << seed << " pack " << packLimit;
      std::printf("%s seed %u pack %d: %zu records, depth %d, %u nodes\n", c.name, seed, packLimit, run.MaxSize(),
                  run.MaxDepth(), run.MaxUsedNodes());
    }
  }
}

TEST_P(BTreeModelSlow, StrictNodeStore) {
  const SlowCase& c = GetParam();
  auto factory = c.factory();
  std::unique_ptr<StrictNodeTree> tree(StrictNodeTree::Create(factory->Descriptor(), 16, c.nodeSize, 16));
  ASSERT_NE(tree, nullptr);
  ModelOptions options;
  options.seed = 4242 + c.nodeSize;
  options.batches = 10;
  options.opsPerBatch = Scaled(c.opsPerBatch / 6);
  options.bulkInserts = c.fixedSize;
  StrictNodeTree* t = tree.get();
  options.afterOperation = [t]() -> ::testing::AssertionResult {
    if (t->PinnedNodes() != 0 || t->Violations() != 0)
      return ::testing::AssertionFailure() << t->PinnedNodes() << " pinned, " << t->Violations() << " violations";
    return ::testing::AssertionSuccess();
  };
  BTreeModelRun run(tree.get(), factory.get(), options);
  run.Run();
}

INSTANTIATE_TEST_SUITE_P(Kinds, BTreeModelSlow, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
