// The model test at larger sizes: every tree kind and node size, deeper
// trees of large nodes, on the in-memory tree, on the strict node store and
// on trees kept in files; and a file tree grown well past its header's map.
// HALVIK_SLOW_SCALE multiplies the operations and the seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeModel.h"
#include "storage/btree/tests/StrictNodeTree.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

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

TEST_P(BTreeModelSlow, FileTree) {
  const SlowCase& c = GetParam();
  auto factory = c.factory();
  testsupport::TempDir dir;
  const std::string path = dir / "tree";
  WriteFreshTreeFile(path, factory->Descriptor(), c.nodeSize, 16);
  FileTree t(path, factory->Descriptor(), 1, 16);
  ASSERT_EQ(t.error, noErr);
  ModelOptions options;
  options.seed = 777 + c.nodeSize;
  options.batches = 10;
  options.opsPerBatch = Scaled(c.opsPerBatch / 6);
  options.bulkInserts = c.fixedSize;
  ZIOBTree* tree = t.tree.get();
  options.afterBatch = [tree, path]() { return StoredTreeMatches(*tree, path); };
  BTreeModelRun run(tree, factory.get(), options);
  run.Run();
  std::printf("%s in a file: %zu records, depth %d, %u nodes\n", c.name, run.MaxSize(), run.MaxDepth(),
              run.MaxUsedNodes());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BTreeModelSlow, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Bulk insertions fill a tree of 512-byte nodes far past the 2,048 nodes
// its header's map covers; then every other record goes, and packing and
// compaction must hand back nodes under every map node while the file
// keeps agreeing.
TEST(BTreeFileSlow, GrowsPastTheHeaderMapAndShrinksBack) {
  HfsPlusExtentsFactory factory;
  testsupport::TempDir dir;
  const std::string path = dir / "tree";
  WriteFreshTreeFile(path, factory.Descriptor(), 512, 16);
  FileTree t(path, factory.Descriptor(), 0, 64);
  ASSERT_EQ(t.error, noErr);
  // Never fewer than the files that take the tree past its header's map.
  const UInt32 files = UInt32(std::max(700, Scaled(700)));
  for (UInt32 file = 1; file <= files; file++) {
    std::vector<Bytes> run;
    Bytes flat;
    for (UInt32 start = 1; start <= 20; start++) {
      Bytes r = HfsPlusExtentsRecord(0, file, start * 8, 1);
      flat.insert(flat.end(), r.begin(), r.end());
    }
    UInt32 done = 0;
    ASSERT_EQ(t->InsertMany(20, flat.data(), nullptr, &done), noErr);
  }
  const BTreeHeaderRecord grown = t->GetHeader();
  EXPECT_GT(grown.totalNodes, 2048u);
  EXPECT_FALSE(t->GetMapNodes().empty());
  ASSERT_TRUE(StoredTreeMatches(*t.tree, path));
  for (UInt32 file = 1; file <= files; file += 2) {
    for (UInt32 start = 1; start <= 20; start++) {
      Bytes key = HfsPlusExtentsRecord(0, file, start * 8, 1);
      TreePosition p;
      ASSERT_EQ(t->Search(key.data(), &p, nullptr, nullptr), noErr);
      ASSERT_EQ(t->Delete(p), noErr);
    }
  }
  ASSERT_EQ(t->Compact(nullptr, false), noErr);
  EXPECT_EQ(t->GetHeader().totalNodes, grown.totalNodes);
  EXPECT_GT(t->GetHeader().freeNodes, grown.freeNodes + (grown.totalNodes - grown.freeNodes) / 3);
  EXPECT_TRUE(CheckTreeInvariants(*t.tree));
  EXPECT_TRUE(StoredTreeMatches(*t.tree, path));
  std::printf("%u nodes, %zu map nodes, %u free after compaction\n", t->GetHeader().totalNodes,
              t->GetMapNodes().size(), t->GetHeader().freeNodes);
}

}  // namespace
