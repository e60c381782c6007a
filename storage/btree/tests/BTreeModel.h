// A model-based random test for any ZBTree: batches of inserts (new and
// duplicate keys), deletes, replaces, searches and bulk inserts, each
// checked against a std::map ordered by the tree's own key compare, with the
// whole tree's invariants and contents compared after every batch. A few
// live iterators ride along and must keep naming their records; they also
// step forward and back and must meet the records the map says come next.
// Packing and compaction run now and then: the records, the iterators and
// the tree's size must survive them, and they must free nodes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/CheckerSupport.h"

namespace btreetest {

struct KeyLess {
  ZBTreeRecord* descriptor;
  bool operator()(const Bytes& a, const Bytes& b) const { return descriptor->CompareKeys(a.data(), b.data()) < 0; }
};

typedef std::map<Bytes, Bytes, KeyLess> Model;

// The key bytes of a record: its length field and what it counts.
inline Bytes KeyOf(ZBTreeRecord* descriptor, const Bytes& record) {
  return Bytes(record.begin(), record.begin() + descriptor->KeyBytes(record.data()));
}

inline bool SameRecord(const UInt8* stored, UInt32 storedLength, const Bytes& record) {
  const UInt32 padded = UInt32((record.size() + 1) & ~size_t(1));
  if (storedLength != padded || std::memcmp(stored, record.data(), record.size()) != 0) return false;
  return padded == record.size() || stored[record.size()] == 0;
}

struct ModelOptions {
  unsigned seed = 1;
  int batches = 20;
  int opsPerBatch = 200;
  int iterators = 4;
  bool bulkInserts = false;  // trees with fixed-size records
  bool stepIterators = true;
  bool pack = true;  // PackNodes and Compact now and then
  // Run after each operation (for instance: no node left pinned).
  std::function<::testing::AssertionResult()> afterOperation;
  // Run after each batch's checks (for instance: the store agrees).
  std::function<::testing::AssertionResult()> afterBatch;
};

class BTreeModelRun {
 public:
  BTreeModelRun(ZBTree* tree, RecordFactory* factory, const ModelOptions& options)
      : fTree(tree),
        fFactory(factory),
        fDesc(factory->Descriptor()),
        fOptions(options),
        fRng(options.seed),
        fModel(KeyLess{factory->Descriptor()}) {}

  // Fails the current test on the first difference.
  void Run() {
    for (int i = 0; i < fOptions.iterators; i++) fIterators.push_back(std::make_unique<Tracked>(fTree));
    for (int batch = 0; batch < fOptions.batches; batch++) {
      // Phases: mostly growth first, then mixed, then mostly shrinking.
      const int phase = batch * 3 / std::max(1, fOptions.batches);
      for (int op = 0; op < fOptions.opsPerBatch; op++) {
        Step(phase);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) {
          ADD_FAILURE() << fFactory->Name() << " seed " << fOptions.seed << " batch " << batch << " op " << op;
          return;
        }
      }
      CheckAll(batch);
      if (::testing::Test::HasFailure()) return;
      if (fOptions.afterBatch) {
        ::testing::AssertionResult r = fOptions.afterBatch();
        if (!r) {
          ADD_FAILURE() << r.message() << " after batch " << batch;
          return;
        }
      }
      fMaxDepth = std::max<int>(fMaxDepth, fTree->GetHeader().treeDepth);
      fMaxNodes = std::max<UInt32>(fMaxNodes, fTree->GetHeader().totalNodes - fTree->GetHeader().freeNodes);
    }
    // Empty the tree completely and check it once more.
    while (!fModel.empty() && !::testing::Test::HasFailure()) DeleteKey(fModel.begin()->first);
    CheckAll(fOptions.batches);
  }

  size_t ModelSize() const { return fModel.size(); }
  // Packs that freed nodes, and iterator steps taken.
  int FreeingPacks() const { return fFreeingPacks; }
  int IteratorSteps() const { return fIteratorSteps; }
  size_t MaxSize() const { return fMaxSize; }
  int MaxDepth() const { return fMaxDepth; }
  UInt32 MaxUsedNodes() const { return fMaxNodes; }

 private:
  struct Tracked {
    explicit Tracked(ZBTree* tree) : iterator(tree) {}
    ZBTreeIterator iterator;
    Bytes key;               // empty: expected unpositioned
    bool afterLast = false;  // when unpositioned: after the last record
  };

  void Step(int phase) {
    const UInt32 roll = Pick(fRng, 0, 99);
    const UInt32 insertShare = phase == 0 ? 70 : phase == 1 ? 45 : 25;
    if (roll < insertShare) {
      if (fOptions.bulkInserts && Pick(fRng, 0, 9) == 0)
        BulkInsert();
      else
        InsertRandom();
    } else if (roll < insertShare + 5) {
      InsertDuplicate();
    } else if (roll < 80) {
      if (!fModel.empty()) {
        // Sometimes a run of neighbours, which empties leaves.
        int run = Pick(fRng, 0, 9) == 0 ? int(Pick(fRng, 2, 40)) : 1;
        auto it = RandomEntry();
        for (; run > 0 && it != fModel.end(); run--) {
          Bytes key = it->first;
          ++it;
          DeleteKey(key);
          if (::testing::Test::HasFailure()) return;
        }
      }
    } else if (roll < 88) {
      Replace();
    } else if (roll < 93 || !fOptions.stepIterators) {
      SearchProbe();
    } else {
      StepIterator();
    }
    if (!::testing::Test::HasFailure() && fOptions.pack && Pick(fRng, 0, 149) == 0) {
      if (Pick(fRng, 0, 2) == 0)
        CompactTree();
      else
        PackTree();
    }
    if (::testing::Test::HasFailure()) return;
    if (fOptions.afterOperation) {
      ::testing::AssertionResult r = fOptions.afterOperation();
      if (!r) ADD_FAILURE() << r.message();
    }
    CheckIterators();
    if (Pick(fRng, 0, 19) == 0) RepositionIterator();
  }

  Model::iterator RandomEntry() {
    // Random by key: the first entry not below a random key.
    Bytes probe = KeyOf(fDesc, fFactory->RandomRecord(fRng));
    auto it = fModel.lower_bound(probe);
    if (it == fModel.end()) it = fModel.begin();
    return it;
  }

  void InsertRandom() {
    Bytes record = fFactory->RandomRecord(fRng);
    Bytes key = KeyOf(fDesc, record);
    const bool present = fModel.count(key) != 0;
    const Bytes predecessor = Predecessor(key);
    TreePosition position;
    OSErr err = fTree->Insert(record.data(), UInt32(record.size()), &position);
    if (present) {
      ASSERT_EQ(err, kBTreeErrDuplicateKey);
      return;
    }
    ASSERT_EQ(err, noErr) << "insert into a tree of " << fModel.size();
    UInt8* stored;
    UInt32 length;
    ASSERT_EQ(fTree->GetRecord(position, &stored, &length, false), noErr);
    ASSERT_TRUE(SameRecord(stored, length, record)) << "insert position names another record";
    fModel.emplace(key, record);
    fMaxSize = std::max(fMaxSize, fModel.size());
    (void)predecessor;
  }

  void InsertDuplicate() {
    if (fModel.empty()) return;
    auto it = RandomEntry();
    Bytes other = fFactory->Replacement(it->second, fRng);
    ASSERT_EQ(fTree->Insert(other.data(), UInt32(other.size()), nullptr), kBTreeErrDuplicateKey);
  }

  // An ascending run of fixed-size records that fall between two
  // neighbours of the tree.
  void BulkInsert() {
    Bytes first = fFactory->RandomRecord(fRng);
    std::vector<Bytes> run;
    Bytes key = KeyOf(fDesc, first);
    if (fModel.count(key)) return;
    auto next = fModel.upper_bound(key);
    run.push_back(first);
    const int want = int(Pick(fRng, 2, 60));
    for (int i = 1; i < want; i++) {
      Bytes candidate(run.back());
      // The next start block of the same fork.
      if (fTree->HasBigKeys())
        Put32(candidate, kHFSPlusExtentKeyStartBlock, GetBE32(candidate.data() + kHFSPlusExtentKeyStartBlock) + 1);
      else
        Put16(candidate, kHFSExtentKeyStartBlock, UInt16(GetBE16(candidate.data() + kHFSExtentKeyStartBlock) + 1));
      Bytes candidateKey = KeyOf(fDesc, candidate);
      if (fDesc->CompareKeys(candidateKey.data(), KeyOf(fDesc, run.back()).data()) <= 0) break;
      if (next != fModel.end() && fDesc->CompareKeys(candidateKey.data(), next->first.data()) >= 0) break;
      run.push_back(candidate);
    }
    Bytes flat;
    for (const Bytes& r : run) flat.insert(flat.end(), r.begin(), r.end());
    std::vector<TreePosition> positions(run.size());
    UInt32 done = 0;
    OSErr err = fTree->InsertMany(UInt32(run.size()), flat.data(), positions.data(), &done);
    ASSERT_EQ(err, noErr);
    ASSERT_EQ(done, run.size());
    for (size_t i = 0; i < run.size(); i++) {
      UInt8* stored;
      UInt32 length;
      ASSERT_EQ(fTree->GetRecord(positions[i], &stored, &length, false), noErr);
      ASSERT_TRUE(SameRecord(stored, length, run[i])) << "bulk position " << i << " of " << run.size();
      fModel.emplace(KeyOf(fDesc, run[i]), run[i]);
    }
    fMaxSize = std::max(fMaxSize, fModel.size());
  }

  void DeleteKey(Bytes key) {  // a copy: the model entry goes away
    TreePosition position;
    ASSERT_EQ(fTree->Search(key.data(), &position, nullptr, nullptr), noErr);
    // Iterators on the record follow the rules: to the record before it.
    const Bytes before = Predecessor(key);
    ASSERT_EQ(fTree->Delete(position), noErr) << "delete from a tree of " << fModel.size();
    fModel.erase(key);
    for (auto& t : fIterators) {
      if (t->key.empty() || fDesc->CompareKeys(t->key.data(), key.data()) != 0) continue;
      t->key = before;
      t->afterLast = false;  // no record before it: before the first
    }
  }

  // The records the map says follow (precede) an iterator's place.
  void StepIterator() {
    Tracked& t = *fIterators[Pick(fRng, 0, UInt32(fIterators.size() - 1))];
    const bool forward = Pick(fRng, 0, 1) == 0;
    const Bytes* expected = nullptr;
    if (forward) {
      if (t.key.empty()) {
        if (!t.afterLast && !fModel.empty()) expected = &fModel.begin()->first;
      } else {
        auto it = fModel.upper_bound(t.key);
        if (it != fModel.end()) expected = &it->first;
      }
    } else {
      if (t.key.empty()) {
        if (t.afterLast && !fModel.empty()) expected = &fModel.rbegin()->first;
      } else {
        auto it = fModel.lower_bound(t.key);
        if (it != fModel.begin()) expected = &std::prev(it)->first;
      }
    }
    UInt8* record;
    UInt32 length;
    const bool produced = forward ? t.iterator.Next(&record, &length) : t.iterator.Previous(&record, &length);
    fIteratorSteps++;
    ASSERT_EQ(t.iterator.GetStatus(), noErr) << (forward ? "Next" : "Previous");
    ASSERT_EQ(produced, expected != nullptr) << (forward ? "Next" : "Previous") << " from "
                                             << (t.key.empty() ? (t.afterLast ? "after last" : "before first")
                                                               : "a record");
    if (!produced) {
      ASSERT_EQ(record, nullptr);
      t.key.clear();
      t.afterLast = forward;
      ASSERT_EQ(t.iterator.IsAfterLast(), forward);
      ASSERT_EQ(t.iterator.IsBeforeFirst(), !forward);
      return;
    }
    ASSERT_TRUE(SameRecord(record, length, fModel.at(*expected))) << "the step met another record";
    t.key = *expected;
  }

  // Packing moves records left; with fixed-size index keys it never needs
  // a node, so the tree keeps its size and frees what empties. Variable
  // index keys may get longer and split an index node, which may need a
  // node the tree cannot add (23009: the step in progress is undone).
  bool PackMayNeedNodes() const { return fTree->HasVariableIndexKeys(); }

  void PackTree() {
    const BTreeHeaderRecord before = fTree->GetHeader();
    const OSErr err = fTree->PackNodes();
    if (!(err == kBTreeErrNoFreeNode && PackMayNeedNodes())) {
      ASSERT_EQ(err, noErr);
    }
    const BTreeHeaderRecord& after = fTree->GetHeader();
    ASSERT_EQ(after.leafRecords, before.leafRecords);
    if (!PackMayNeedNodes()) {
      ASSERT_EQ(after.totalNodes, before.totalNodes) << "packing changed the size of the tree";
      ASSERT_GE(after.freeNodes, before.freeNodes) << "packing used nodes";
    }
    if (after.freeNodes > before.freeNodes) fFreeingPacks++;
    ASSERT_TRUE(CheckTreeInvariants(*fTree)) << "after packing";
  }

  void CompactTree() {
    const UInt32 total = fTree->GetHeader().totalNodes;
    const bool onlyWhenUseful = Pick(fRng, 0, 1) == 0;
    const OSErr err = fTree->Compact(nullptr, onlyWhenUseful);
    if (err == kBTreeErrNoFreeNode && PackMayNeedNodes()) {
      ASSERT_TRUE(CheckTreeInvariants(*fTree)) << "after a compaction that could not pack";
      return;
    }
    ASSERT_EQ(err, noErr);
    const BTreeHeaderRecord& after = fTree->GetHeader();
    if (!PackMayNeedNodes()) {
      ASSERT_EQ(after.totalNodes, total) << "compaction changed the size of the tree";
    }
    ASSERT_TRUE(CheckTreeInvariants(*fTree)) << "after compaction";
    if (onlyWhenUseful) return;
    // Every node at or past the used count is free (map nodes aside).
    const UInt32 used = after.totalNodes - after.freeNodes;
    const std::vector<BTreeNodeNumber>& mapNodes = fTree->GetMapNodes();
    for (UInt32 n = used; n < after.totalNodes; n++) {
      if (std::find(mapNodes.begin(), mapNodes.end(), BTreeNodeNumber(UInt16(n))) != mapNodes.end()) continue;
      ASSERT_TRUE(fTree->IsNodeFree(BTreeNodeNumber(UInt16(n)))) << "node " << n << " of " << used << " used";
    }
  }

  void Replace() {
    if (fModel.empty()) return;
    auto it = RandomEntry();
    Bytes record = fFactory->Replacement(it->second, fRng);
    TreePosition position;
    ASSERT_EQ(fTree->Search(it->first.data(), &position, nullptr, nullptr), noErr);
    OSErr err = fTree->ReplaceRecord(position, record.data(), UInt32(record.size()));
    if (err == kBTreeErrBadRecordLength) return;  // the node has no room for the longer record
    ASSERT_EQ(err, noErr);
    it->second = record;
  }

  void SearchProbe() {
    Bytes key = Pick(fRng, 0, 1) && !fModel.empty() ? RandomEntry()->first : KeyOf(fDesc, fFactory->RandomRecord(fRng));
    TreePosition position;
    UInt8* record;
    UInt32 length;
    OSErr err = fTree->Search(key.data(), &position, &record, &length);
    auto found = fModel.find(key);
    if (found != fModel.end()) {
      ASSERT_EQ(err, noErr);
      ASSERT_TRUE(SameRecord(record, length, found->second));
      return;
    }
    ASSERT_EQ(err, kBTreeErrNotFound);
    Bytes before = Predecessor(key);
    if (before.empty()) {
      ASSERT_EQ(position, 0u);
    } else {
      ASSERT_NE(position, 0u);
      ASSERT_TRUE(SameRecord(record, length, fModel.at(before))) << "search did not answer the predecessor";
    }
  }

  Bytes Predecessor(const Bytes& key) const {
    auto it = fModel.lower_bound(key);
    if (it == fModel.begin()) return Bytes();
    return std::prev(it)->first;
  }

  void RepositionIterator() {
    Tracked& t = *fIterators[Pick(fRng, 0, UInt32(fIterators.size() - 1))];
    if (fModel.empty()) return;
    const Bytes key = RandomEntry()->first;
    TreePosition position;
    ASSERT_EQ(fTree->Search(key.data(), &position, nullptr, nullptr), noErr);
    ASSERT_EQ(t.iterator.SetPosition(position), noErr);
    t.key = key;
    t.afterLast = false;
  }

  void CheckIterators() {
    for (auto& t : fIterators) {
      ASSERT_NE(t->iterator.GetTree(), nullptr) << "an iterator detached itself: " << t->iterator.GetStatus();
      if (t->key.empty()) {
        ASSERT_EQ(t->iterator.GetPosition(), 0u) << "an iterator should have become unpositioned";
        ASSERT_EQ(t->iterator.IsAfterLast(), t->afterLast);
        continue;
      }
      UInt8* record;
      UInt32 length;
      ASSERT_EQ(fTree->GetRecord(t->iterator.GetPosition(), &record, &length, false), noErr);
      ASSERT_EQ(fDesc->CompareKeys(record, t->key.data()), 0) << "an iterator lost its record";
    }
  }

  void CheckAll(int batch) {
    ASSERT_TRUE(CheckTreeInvariants(*fTree)) << "after batch " << batch;
    // A tree kept in a store also passes the library's own checker, live
    // through its cache and, once flushed, from its file with a sink that
    // would see warnings too.
    if (ZIOBTree* stored = dynamic_cast<ZIOBTree*>(fTree)) {
      ASSERT_EQ(stored->Verify(nullptr), noErr) << "checker after batch " << batch;
      ASSERT_EQ(stored->Flush(), noErr);
      ASSERT_TRUE(CheckerFindsNothing(stored->GetFile(), fDesc)) << "after batch " << batch;
    }
    std::vector<Bytes> records;
    ASSERT_TRUE(CollectLeafRecords(*fTree, &records));
    ASSERT_EQ(records.size(), fModel.size()) << "after batch " << batch;
    size_t i = 0;
    for (const auto& entry : fModel) {
      ASSERT_TRUE(SameRecord(records[i].data(), UInt32(records[i].size()), entry.second))
          << "record " << i << " differs after batch " << batch;
      i++;
    }
  }

  ZBTree* fTree;
  RecordFactory* fFactory;
  ZBTreeRecord* fDesc;
  ModelOptions fOptions;
  std::mt19937 fRng;
  Model fModel;
  size_t fMaxSize = 0;
  int fMaxDepth = 0;
  UInt32 fMaxNodes = 0;
  int fFreeingPacks = 0;
  int fIteratorSteps = 0;
  std::vector<std::unique_ptr<Tracked>> fIterators;
};

}  // namespace btreetest
