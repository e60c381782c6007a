// The tree checker on trees this library wrote: sound trees of every kind
// pass without a single report, every single corruption of the table gives
// its code, the problem sink's answers steer the walk (23101 after a bad
// backward link, re-checks after a repair), and progress and cancel work.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/ZProgress.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

using namespace btreetest;

namespace {

// A tree file of `records` random records of the factory's kind, with every
// fifth record deleted again so that the tree has free nodes inside.
std::vector<UInt8> BuildTreeFile(const std::string& path, RecordFactory& factory, UInt32 nodeSize, int records,
                                 unsigned seed = 7) {
  WriteFreshTreeFile(path, factory.Descriptor(), nodeSize, 16);
  {
    FileTree t(path, factory.Descriptor(), 0, 16);
    EXPECT_EQ(t.error, noErr);
    std::mt19937 rng(seed);
    std::vector<Bytes> inserted;
    for (int i = 0; i < records; i++) {
      Bytes r = factory.RandomRecord(rng);
      if (t->Insert(r.data(), UInt32(r.size()), nullptr) == noErr) inserted.push_back(r);
    }
    for (size_t i = 0; i < inserted.size(); i += 5) {
      TreePosition p;
      EXPECT_EQ(t->Search(inserted[i].data(), &p, nullptr, nullptr), noErr);
      EXPECT_EQ(t->Delete(p), noErr);
    }
    EXPECT_EQ(t->Flush(), noErr);
  }
  return testsupport::ReadFile(path);
}

class CountingProgress : public ZProgress {
 public:
  explicit CountingProgress(UInt32 cancelAt = 0) : fCancelAt(cancelAt) {}
  OSErr SetMax(UInt32 maximum) override {
    max = maximum;
    value = 0;
    return noErr;
  }
  OSErr Reset() override { return noErr; }
  UInt32 GetMax() override { return max; }
  UInt32 GetValue() override { return value; }
  OSErr SetValue(UInt32 v) override {
    value = v;
    advances++;
    return fCancelAt != 0 && advances >= fCancelAt ? OSErr(userCanceledErr) : OSErr(noErr);
  }
  OSErr Finish() override {
    finishedAt = value;
    value = max;
    return noErr;
  }
  UInt32 max = 0, value = 0, advances = 0, finishedAt = 0;

 private:
  UInt32 fCancelAt;
};

struct SoundCase {
  const char* name;
  std::function<std::unique_ptr<RecordFactory>()> factory;
  UInt32 nodeSize;
  int records;
};

class SoundTrees : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundTrees, PassWithoutAReportAndCountEveryNode) {
  const SoundCase& c = GetParam();
  auto factory = c.factory();
  testsupport::TempDir dir;
  const std::string path = dir / "tree";
  BuildTreeFile(path, *factory, c.nodeSize, c.records);
  FileTree t(path, factory->Descriptor(), 0, 0, false);
  ASSERT_EQ(t.error, noErr);
  ASSERT_TRUE(CheckTreeInvariants(*t.tree));
  EXPECT_GE(t->GetHeader().treeDepth, 2);
  if (c.records > 20000) {
    EXPECT_FALSE(t->GetMapNodes().empty());
  }
  CountingProgress progress;
  EXPECT_EQ(t->Verify(&progress), noErr);
  const BTreeHeaderRecord& h = t->GetHeader();
  // One step per node of each level and of the leftmost path, plus the map
  // and count steps.
  EXPECT_EQ(progress.max, UInt32(h.treeDepth) + (h.totalNodes - h.freeNodes) + 2);
  EXPECT_EQ(progress.finishedAt, progress.max - UInt32(t->GetMapNodes().size()) - 1)
      << "the header node is neither walked nor counted";
  EXPECT_EQ(t->GetCheckLevel(), 0);
  ZIORef file(OpenFileStore(path, false), false);
  EXPECT_TRUE(CheckerFindsNothing(file.Get(), factory->Descriptor()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SoundTrees,
    ::testing::Values(SoundCase{"HfsCatalog", [] { return std::make_unique<HfsCatalogFactory>(); }, 512, 1500},
                      SoundCase{"HfsExtents", [] { return std::make_unique<HfsExtentsFactory>(); }, 512, 1500},
                      SoundCase{"HfsPlusCatalog", [] { return std::make_unique<HfsPlusCatalogFactory>(); }, 4096,
                                1500},
                      SoundCase{"HfsPlusExtents", [] { return std::make_unique<HfsPlusExtentsFactory>(); }, 512,
                                1500},
                      // Past the header's map: map nodes join the check.
                      SoundCase{"HfsPlusExtentsWithMapNodes",
                                [] { return std::make_unique<HfsPlusExtentsFactory>(); }, 512, 25000}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

// The table on trees of both key forms, with a leaf of the other tree as
// the foreign node.
TEST(CheckerCorruptions, EachGivesItsCodeOnTreesOfBothKeyForms) {
  testsupport::TempDir dir;
  HfsCatalogFactory catalog;
  HfsPlusExtentsFactory extents;
  const std::vector<UInt8> catalogFile = BuildTreeFile(dir / "catalog", catalog, 512, 1500);
  const std::vector<UInt8> extentsFile = BuildTreeFile(dir / "extents", extents, 512, 1500);
  TreeBytes catalogTree(catalogFile), extentsTree(extentsFile);
  ASSERT_GE(catalogTree.Header().treeDepth, 3);
  ASSERT_GE(extentsTree.Header().treeDepth, 2);
  const UInt8* foreignForCatalog = extentsTree.Node(extentsTree.Level(1)[3]);
  const UInt8* foreignForExtents = catalogTree.Node(catalogTree.Level(1)[3]);
  const auto catalogTable = SingleCorruptions(2, std::vector<UInt8>(foreignForCatalog, foreignForCatalog + 512));
  RunCorruptionTable("HFS catalog", catalogFile, catalog.Descriptor(), catalogTable, catalogTable.size());
  const auto extentsTable = SingleCorruptions(4, std::vector<UInt8>(foreignForExtents, foreignForExtents + 512));
  RunCorruptionTable("HFS Plus extents", extentsFile, extents.Descriptor(), extentsTable, extentsTable.size());
  // Big keys whose name length the descriptor checks against the key's.
  HfsPlusCatalogFactory plusCatalog(false, {512});
  const std::vector<UInt8> plusCatalogFile = BuildTreeFile(dir / "plus", plusCatalog, 512, 1500);
  const auto plusCatalogTable = SingleCorruptions(2, {});
  RunCorruptionTable("HFS Plus catalog", plusCatalogFile, plusCatalog.Descriptor(), plusCatalogTable,
                     plusCatalogTable.size());
}

// The leaf chain alone (what the snapshot tool checks before it saves a
// catalog): each damage to the chain of leaves fails it as the whole check
// fails; damage elsewhere (index records, the node map, a record's
// contents) is not its business.
TEST(CheckerCorruptions, TheLeafChainCheckFailsOnChainDamageOnly) {
  testsupport::TempDir dir;
  HfsPlusCatalogFactory catalog(false, {512});
  const std::vector<UInt8> sound = BuildTreeFile(dir / "catalog", catalog, 512, 1500);
  const std::set<std::string> chain = {"wrong backward link",     "forward link skipping a node",
                                       "loop in the sibling chain", "forward link beyond the tree",
                                       "key out of order",        "leaf with no records",
                                       "record count one too few", "header leaf record count",
                                       "last leaf",               "leaf of the wrong height"};
  const std::set<std::string> elsewhere = {"index key differs from its child's first key", "child pointer",
                                           "used node marked free in the map", "free node marked used in the map",
                                           "header free node count"};
  const std::string path = dir / "tree";
  auto check = [&](const std::vector<UInt8>& bytes) {
    testsupport::WriteFile(path, bytes);
    FileTree tree(path, catalog.Descriptor(), 0, 0, false);
    EXPECT_EQ(tree.error, noErr);
    return tree.tree ? tree->VerifyLeafChain(nullptr) : tree.error;
  };
  EXPECT_EQ(check(sound), noErr);
  size_t applied = 0;
  for (const Corruption& c : SingleCorruptions(2, {})) {
    const bool onChain = chain.count(c.name) != 0;
    if (!onChain && !elsewhere.count(c.name)) continue;
    TreeBytes t(sound);
    if (!c.apply(t)) continue;
    applied++;
    EXPECT_EQ(check(t.bytes), onChain ? OSErr(c.expected) : OSErr(noErr)) << c.name;
  }
  EXPECT_EQ(applied, chain.size() + elsewhere.size());

  // A record whose type no catalog record has: the whole check fails, the
  // chain does not.
  TreeBytes t(sound);
  const UInt32 leaf = t.Level(1)[1];
  UInt8* key = t.Record(leaf, 0);
  PutBE16(key + 2 + GetBE16(key), 0x7777);
  EXPECT_EQ(check(t.bytes), noErr);
  FileTree whole(path, catalog.Descriptor(), 0, 0, false);
  EXPECT_NE(whole->Verify(nullptr), noErr);
}

// Trees damaged so that hardly anything holds any more: random bytes over
// random nodes. The check must end with a result, never crash or run on.
TEST(CheckerCorruptions, RandomDamageEndsWithAResult) {
  testsupport::TempDir dir;
  HfsPlusCatalogFactory factory(false, {512});
  const std::vector<UInt8> good = BuildTreeFile(dir / "good", factory, 512, 400);
  const std::string path = dir / "bad";
  std::mt19937 rng(99);
  int failures = 0, passed = 0;
  for (int round = 0; round < 200; round++) {
    TreeBytes t(good);
    const int hits = int(Pick(rng, 1, 12));
    for (int i = 0; i < hits; i++) {
      const UInt32 node = Pick(rng, 0, t.NodeCount() - 1);
      const UInt32 at = Pick(rng, 0, 511);
      if (node == 0 && (at == 32 || at == 33)) continue;  // the node size is checked on open
      t.Node(node)[at] = UInt8(Pick(rng, 0, 255));
    }
    testsupport::WriteFile(path, t.bytes);
    OSErr err;
    std::unique_ptr<CollectingTree> tree = CollectingTree::OpenFile(path, factory.Descriptor(), &err);
    if (!tree) continue;
    tree->Verify(nullptr);
    ASSERT_LT(tree->problems.size(), tree->limit) << "round " << round;
    failures += tree->FirstFailure() != noErr;
    // What passes the checker also passes the tests' own structure checks.
    if (tree->problems.empty()) {
      passed++;
      EXPECT_TRUE(CheckTreeInvariants(*tree)) << "round " << round;
    }
    FileTree plain(path, factory.Descriptor(), 0, 0, false);
    if (plain.error == noErr) plain->Verify(nullptr);
  }
  EXPECT_GT(failures, 100);
  EXPECT_GT(passed, 5) << "damage that only hits free space or record data";
}

class SmallTrees : public ::testing::Test {
 protected:
  // An HFS Plus extents tree of `records` records (file IDs 100, 101, ...).
  std::string Build(int records) {
    const std::string path = dir / "tree";
    WriteFreshTreeFile(path, factory.Descriptor(), 512, 16);
    FileTree t(path, factory.Descriptor(), 0, 16);
    EXPECT_EQ(t.error, noErr);
    for (int i = 0; i < records; i++) {
      Bytes r = HfsPlusExtentsRecord(0, 100 + i, 0);
      EXPECT_EQ(t->Insert(r.data(), UInt32(r.size()), nullptr), noErr);
    }
    EXPECT_EQ(t->Flush(), noErr);
    return path;
  }
  std::unique_ptr<CollectingTree> Open(const std::string& path, bool writable = false) {
    OSErr err;
    auto tree = CollectingTree::OpenFile(path, factory.Descriptor(), &err, writable);
    EXPECT_EQ(err, noErr);
    return tree;
  }
  void Damage(const std::string& path, const std::function<void(TreeBytes&)>& damage) {
    TreeBytes t(testsupport::ReadFile(path));
    damage(t);
    testsupport::WriteFile(path, t.bytes);
  }

  testsupport::TempDir dir;
  HfsPlusExtentsFactory factory;
};

TEST_F(SmallTrees, EmptyTreeWithOnlyALeafCountFailsTheCountsAlone) {
  const std::string path = Build(0);
  Damage(path, [](TreeBytes& t) { PutBE32(t.HeaderRecord() + kHdrLeafRecords, 3); });
  auto tree = Open(path);
  EXPECT_EQ(tree->Verify(nullptr), noErr);
  EXPECT_EQ(tree->Text(), "23016 node 0 index 0 kind -2; ");
  Damage(path, [](TreeBytes& t) { PutBE32(t.HeaderRecord() + kHdrRootNode, 1); });
  FileTree plain(path, factory.Descriptor(), 0, 0, false);
  EXPECT_EQ(plain->Verify(nullptr), kBTreeErrBadDepth) << "an empty tree naming a root and records";
}

TEST_F(SmallTrees, RootLeafMustBeBothLeafEnds) {
  const std::string path = Build(3);
  {
    FileTree t(path, factory.Descriptor(), 0, 0, false);
    ASSERT_EQ(t->GetHeader().treeDepth, 1);
    EXPECT_EQ(t->Verify(nullptr), noErr);
  }
  Damage(path, [](TreeBytes& t) { PutBE32(t.HeaderRecord() + kHdrLastLeafNode, 5); });
  FileTree t(path, factory.Descriptor(), 0, 0, false);
  EXPECT_EQ(t->Verify(nullptr), kBTreeErrBadLastLeaf);
}

TEST_F(SmallTrees, EqualAndSwappedKeys) {
  const std::string path = Build(5);
  const std::vector<UInt8> good = testsupport::ReadFile(path);
  Damage(path, [](TreeBytes& t) { std::copy(t.Record(1, 1), t.Record(1, 1) + 12, t.Record(1, 2)); });
  auto equal = Open(path);
  EXPECT_EQ(equal->Verify(nullptr), noErr);
  EXPECT_EQ(equal->Text(), "23029 node 1 index 2 kind -1; ");
  testsupport::WriteFile(path, good);
  Damage(path, [](TreeBytes& t) {
    std::vector<UInt8> one(t.Record(1, 1), t.Record(1, 1) + 76);
    std::copy(t.Record(1, 2), t.Record(1, 2) + 76, t.Record(1, 1));
    std::copy(one.begin(), one.end(), t.Record(1, 2));
  });
  FileTree swapped(path, factory.Descriptor(), 0, 0, false);
  EXPECT_EQ(swapped->Verify(nullptr), kBTreeErrKeyOrder);
}

TEST_F(SmallTrees, ReservedFieldIsOnlyAWarning) {
  const std::string path = Build(40);
  Damage(path, [](TreeBytes& t) {
    PutBE16(t.Node(0) + kNodeReserved, 1);
    PutBE16(t.Node(t.Level(1)[1]) + kNodeReserved, 7);
  });
  FileTree plain(path, factory.Descriptor(), 0, 0, false);
  EXPECT_EQ(plain->Verify(nullptr), noErr);
  auto tree = Open(path);
  EXPECT_EQ(tree->Verify(nullptr), noErr);
  ASSERT_EQ(tree->problems.size(), 2u) << tree->Text();
  EXPECT_EQ(tree->problems[0].code, kBTreeErrReservedField);
  EXPECT_EQ(tree->problems[1].code, kBTreeErrReservedField);
  EXPECT_EQ(tree->levels[1], 1) << "the sink sees the level being walked";
}

TEST_F(SmallTrees, SinkAnswersAfterABadBackwardLink) {
  const std::string path = Build(60);
  UInt32 second = 0;
  Damage(path, [&](TreeBytes& t) {
    second = t.Level(1)[1];
    SetNodeBackwardLink(t.Node(second), BTreeNodeNumber(UInt16(second)));
  });
  // Going on with the node: nothing else is wrong.
  auto goOn = Open(path);
  goOn->answer = [](const Problem& p) -> OSErr {
    return p.code == kBTreeErrBadBackwardLink ? OSErr(kBTreeGoOnAfterBackLink) : p.code;
  };
  EXPECT_EQ(goOn->Verify(nullptr), noErr);
  EXPECT_EQ(goOn->Text(), "23032 node " + std::to_string(second) + " index 0 kind -1; ");
  // 0 ends the level: the rest of the leaves are never reached.
  auto nextLevel = Open(path);
  EXPECT_EQ(nextLevel->Verify(nullptr), noErr);
  ASSERT_GE(nextLevel->problems.size(), 2u);
  EXPECT_EQ(nextLevel->problems[0].code, kBTreeErrBadBackwardLink);
  EXPECT_TRUE(nextLevel->Has(kBTreeErrBadChild)) << nextLevel->Text();
  EXPECT_TRUE(nextLevel->Has(kBTreeErrBadMap));
  EXPECT_TRUE(nextLevel->Has(kBTreeErrBadLeafCount));
  // Any other answer ends the check with it.
  auto stop = Open(path);
  stop->answer = [](const Problem&) -> OSErr { return 123; };
  EXPECT_EQ(stop->Verify(nullptr), 123);
  EXPECT_EQ(stop->problems.size(), 1u);
}

TEST_F(SmallTrees, RecheckAfterARepairingSink) {
  const std::string path = Build(30);
  // An unknown fork type in one record (a usable record: 23044).
  UInt32 leaf = 0;
  Damage(path, [&](TreeBytes& t) {
    leaf = t.Level(1)[0];
    t.Record(leaf, 2)[2] = 0x55;
  });
  auto repairing = Open(path);
  CollectingTree* tree = repairing.get();
  repairing->SetRecheck(true);
  repairing->answer = [tree](const Problem& p) -> OSErr {
    UInt8* node;
    if (tree->GetNode(BTreeNodeNumber(p.node), &node) != noErr) return p.code;
    UInt8* record;
    UInt32 length;
    if (tree->GetRecordInNode(node, p.index, &record, &length) != noErr) return p.code;
    record[2] = 0;
    return noErr;
  };
  EXPECT_EQ(repairing->Verify(nullptr), noErr);
  EXPECT_EQ(repairing->Text(), "23044 node " + std::to_string(leaf) + " index 2 kind -1; ");

  // Accepted without a repair: each re-check finds it again, up to the limit.
  auto stubborn = Open(path);
  stubborn->SetRecheck(true);
  EXPECT_EQ(stubborn->Verify(nullptr), kBTreeErrTooManyRechecks);
  const UInt32 count = NodeRecordCount(TreeBytes(testsupport::ReadFile(path)).Node(leaf));
  EXPECT_EQ(stubborn->problems.size(), 4 * count + 1);
  // Without re-checks the walk goes on after the report.
  auto once = Open(path);
  EXPECT_EQ(once->Verify(nullptr), noErr);
  EXPECT_EQ(once->problems.size(), 1u);
}

TEST_F(SmallTrees, WrongRecordLengthIsCheckedAgainOnlyAfterARepair) {
  const std::string path = Build(30);
  // The first leaf's last record two bytes short of the fixed size.
  UInt32 leaf = 0;
  UInt16 last = 0;
  Damage(path, [&](TreeBytes& t) {
    leaf = t.Level(1)[0];
    UInt8* node = t.Node(leaf);
    last = UInt16(NodeRecordCount(node) - 1);
    SetNodeOffset(node, 512, last + 1u, UInt16(NodeOffset(node, 512, last + 1u) - 2));
  });
  FileTree plain(path, factory.Descriptor(), 0, 0, false);
  EXPECT_EQ(plain->Verify(nullptr), kBTreeErrBadRecordLength);
  // A sink that lets it pass: the record is reported once for the fixed
  // size and once for the length its type prescribes, and the walk goes on.
  auto passing = Open(path);
  EXPECT_EQ(passing->Verify(nullptr), noErr);
  const std::string where = " node " + std::to_string(leaf) + " index " + std::to_string(last) + " kind -1; ";
  EXPECT_EQ(passing->Text(), "23007" + where + "23007" + where);
  // A sink that mends the offset gets the record checked again, and then
  // nothing is wrong.
  auto mending = Open(path);
  CollectingTree* tree = mending.get();
  mending->answer = [tree, last](const Problem& p) -> OSErr {
    UInt8* buffer;
    if (tree->GetNode(BTreeNodeNumber(p.node), &buffer) != noErr) return p.code;
    SetNodeOffset(buffer, 512, last + 1u, UInt16(NodeOffset(buffer, 512, last) + 76));
    return noErr;
  };
  EXPECT_EQ(mending->Verify(nullptr), noErr);
  EXPECT_EQ(mending->problems.size(), 2u) << mending->Text();
}

TEST_F(SmallTrees, CancelEndsTheCheck) {
  const std::string path = Build(200);
  FileTree t(path, factory.Descriptor(), 0, 0, false);
  CountingProgress progress(3);
  EXPECT_EQ(t->Verify(&progress), userCanceledErr);
  EXPECT_EQ(t->GetCheckLevel(), 0);
  EXPECT_EQ(t->Verify(nullptr), noErr) << "nothing stays pinned";
}

TEST_F(SmallTrees, NodeInTheMapThatNoLinkReaches) {
  const std::string path = Build(60);
  Damage(path, [](TreeBytes& t) {
    t.SetMapBit(t.FreeNode(), true);
  });
  auto tree = Open(path);
  EXPECT_EQ(tree->Verify(nullptr), noErr);
  EXPECT_EQ(tree->FirstFailure(), kBTreeErrBadMap);
  EXPECT_EQ(tree->problems.size(), 1u) << tree->Text();
}

// A root with a sibling on its level: records beside it are out of reach
// of every search.
TEST_F(SmallTrees, RootAloneOnItsLevel) {
  const std::string path = Build(60);
  Damage(path, [](TreeBytes& t) {
    const UInt32 root = t.Header().rootNode;
    const UInt32 other = t.FreeNode();
    std::copy(t.Node(root), t.Node(root) + 512, t.Node(other));
    SetNodeForwardLink(t.Node(root), BTreeNodeNumber(UInt16(other)));
    SetNodeBackwardLink(t.Node(other), BTreeNodeNumber(UInt16(root)));
    t.SetMapBit(other, true);
    PutBE32(t.HeaderRecord() + kHdrFreeNodes, t.Header().freeNodes - 1);
  });
  FileTree t(path, factory.Descriptor(), 0, 0, false);
  EXPECT_EQ(t->Verify(nullptr), kBTreeErrBadRoot);
}

// The root's level split without a new root: every other rule holds (each
// index record names the next child with its first key, links, map and
// counts agree), yet no search reaches the records under the sibling.
TEST_F(SmallTrees, RootLevelSplitWithoutANewRoot) {
  const std::string path = Build(60);
  UInt32 root = 0, sibling = 0;
  Damage(path, [&](TreeBytes& t) {
    const BTreeHeaderRecord h = t.Header();
    ASSERT_EQ(h.treeDepth, 2);
    root = h.rootNode;
    sibling = t.FreeNode();
    UInt8* r = t.Node(root);
    UInt8* s = t.Node(sibling);
    const UInt16 count = NodeRecordCount(r), keep = UInt16(count / 2);
    const UInt32 from = NodeOffset(r, t.nodeSize, keep), end = NodeOffset(r, t.nodeSize, count);
    std::fill(s, s + t.nodeSize, 0);
    std::copy(r + from, r + end, s + kNodeDescriptorSize);
    SetNodeKind(s, kBTIndexNode);
    SetNodeHeight(s, 2);
    SetNodeRecordCount(s, UInt16(count - keep));
    for (UInt32 i = 0; i <= UInt32(count - keep); i++)
      SetNodeOffset(s, t.nodeSize, i, UInt16(NodeOffset(r, t.nodeSize, keep + i) - from + kNodeDescriptorSize));
    SetNodeRecordCount(r, keep);
    SetNodeForwardLink(r, BTreeNodeNumber(UInt16(sibling)));
    SetNodeBackwardLink(s, BTreeNodeNumber(UInt16(root)));
    t.SetMapBit(sibling, true);
    PutBE32(t.HeaderRecord() + kHdrFreeNodes, h.freeNodes - 1);
  });
  auto tree = Open(path);
  EXPECT_EQ(tree->Verify(nullptr), noErr);
  ASSERT_EQ(tree->problems.size(), 1u) << tree->Text();
  EXPECT_EQ(tree->FirstFailure(), kBTreeErrBadRoot);
  EXPECT_EQ(tree->problems[0].node, root);

  FileTree plain(path, factory.Descriptor(), 0, 0, false);
  const Bytes first = HfsPlusExtentsRecord(0, 100, 0), last = HfsPlusExtentsRecord(0, 159, 0);
  EXPECT_EQ(plain->Search(first.data(), nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(plain->Search(last.data(), nullptr, nullptr, nullptr), kBTreeErrNotFound) << "out of every search's reach";
}

}  // namespace
