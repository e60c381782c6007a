// The model test on trees kept in files: a tree opened over a file store
// through a cache (a small one, so that nodes come and go), growing its
// file as it needs nodes. After every batch the file must read back as the
// same tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "storage/btree/tests/BTreeModel.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

using namespace btreetest;

namespace {

// One row of the parameter table. The factory is a plain function pointer, so each test makes its
// own record factory when it runs; fixedSize decides whether the model may also use bulk inserts.
struct FileCase {
  const char* name;
  std::unique_ptr<RecordFactory> (*factory)();
  UInt32 nodeSize;
  UInt8 cacheSizeClass;
  unsigned seed;
  bool fixedSize;
};

std::unique_ptr<RecordFactory> HfsCatalog() { return std::make_unique<HfsCatalogFactory>(); }
std::unique_ptr<RecordFactory> HfsExtents() { return std::make_unique<HfsExtentsFactory>(); }
std::unique_ptr<RecordFactory> HfsPlusCatalog() { return std::make_unique<HfsPlusCatalogFactory>(); }
std::unique_ptr<RecordFactory> HfsPlusLongNames() { return std::make_unique<HfsPlusCatalogFactory>(true); }
std::unique_ptr<RecordFactory> HfsPlusExtents() { return std::make_unique<HfsPlusExtentsFactory>(); }

class FileTreeModel : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileTreeModel, MatchesTheMapAndTheFileAfterEveryBatch) {
  const FileCase& c = GetParam();
  // Declared before the tree, so it is destroyed after it and the path outlasts the open file.
  testsupport::TempDir dir;
  const std::string path = dir / "tree";
  auto factory = c.factory();
  // The file has to exist before FileTree opens it, and both steps take the same kind of
  // descriptor.
  WriteFreshTreeFile(path, factory->Descriptor(), c.nodeSize, 8);
  FileTree t(path, factory->Descriptor(), c.cacheSizeClass, 8);
  // The constructor reports failure through this field, so it is tested before the tree pointer is
  // used.
  ASSERT_EQ(t.error, noErr);
  ModelOptions options;
  options.seed = c.seed;
  // Eight batches of 250 make 2000 operations for each row, with a read-back of the file after
  // every 250.
  options.batches = 8;
  options.opsPerBatch = 250;
  options.bulkInserts = c.fixedSize;
  ZIOBTree* tree = t.tree.get();
  // The pointer and the path are captured by value; the pointer stays good because t is declared
  // earlier than run and so outlives it.
  options.afterBatch = [tree, path]() { return StoredTreeMatches(*tree, path); };
  BTreeModelRun run(tree, factory.get(), options);
  run.Run();
  // A run in which no pack freed a node would pass without having exercised the shrinking paths,
  // so at least one is required.
  EXPECT_GT(run.FreeingPacks(), 0);
  EXPECT_TRUE(StoredTreeMatches(*tree, path));
  std::printf("%s: records %zu depth %d, %u nodes in a file of %u, %d packs freed nodes\n", c.name, run.MaxSize(),
              run.MaxDepth(), run.MaxUsedNodes(), tree->GetHeader().totalNodes, run.FreeingPacks());
}

// The last argument names each test after its row, so the names must be unique and hold only
// letters and digits. Every row has its own fixed seed, which makes a failure repeatable.
INSTANTIATE_TEST_SUITE_P(Kinds, FileTreeModel,
                         ::testing::Values(FileCase{"HfsCatalog512", HfsCatalog, 512, 1, 41, false},
                                           FileCase{"HfsExtents512", HfsExtents, 512, 0, 42, true},
                                           FileCase{"HfsPlusExtents512", HfsPlusExtents, 512, 1, 43, true},
                                           FileCase{"HfsPlusCatalog4096", HfsPlusCatalog, 4096, 1, 44, false},
                                           FileCase{"HfsPlusLongNames8192", HfsPlusLongNames, 8192, 0, 45, false}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

}  // namespace
