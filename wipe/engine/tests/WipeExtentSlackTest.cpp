// The slack of one fork, over a recording store of 4096-byte blocks: the
// tail of the last block and every later block of the fork's extents, and
// nothing at all for a run past the volume or a file record cut short.
#include <gtest/gtest.h>

#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ExtentLists.h"
#include "wipe/engine/WipeFreeSpace.h"
#include "wipe/engine/tests/WipeRecorders.h"

namespace {

using wipetest::RecordingStore;

class ExtentSlack : public ::testing::Test {
 protected:
  void SetUp() override {
    store = RecordingStore::Filled(16 * 4096, 3);
    held.Adopt(store);
    original = store->Bytes();
    TearDown();
    ASSERT_EQ(NewLargeExtentList(&list, 0), noErr);
  }
  void TearDown() override {
    if (list) DisposeHandle(list);
    list = nullptr;
  }
  ZIORef held;
  RecordingStore* store = nullptr;
  std::vector<uint8_t> original;
  Handle list = nullptr;
  UInt8 block[4096];
};

TEST_F(ExtentSlack, TheTailOfTheLastBlockAndEveryLaterBlock) {
  std::vector<UInt8> pattern(4096);
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = UInt8(0xC0 + i % 7);
  struct Case {
    const char* what;
    std::vector<LargeExtentPair> runs;
    UInt64 logical;
    bool withPattern;
    // Written: (block, first byte) of each block touched.
    std::vector<std::pair<UInt32, UInt32>> touched;
  } cases[] = {
      {"5000 bytes in two blocks", {{4, 2}}, 5000, false, {{5, 904}}},
      {"5000 bytes, the blocks apart", {{4, 1}, {9, 1}}, 5000, true, {{9, 904}}},
      {"100 bytes in three blocks", {{2, 3}}, 100, true, {{2, 100}, {3, 0}, {4, 0}}},
      {"8192 bytes in two blocks: nothing", {{4, 2}}, 8192, true, {}},
      {"the list ends before the data does", {{4, 1}}, 5000, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const LargeExtentPair& r : c.runs) ASSERT_EQ(AppendLargeExtent(list, r.startBlock, r.blockCount), noErr);
    ASSERT_EQ(WipeExtentSlack(store, block, c.withPattern ? pattern.data() : nullptr, list, c.logical, 4096, 16),
              noErr);
    std::vector<uint8_t> now = store->Bytes();
    std::vector<uint8_t> expected = original;
    for (const auto& [b, from] : c.touched)
      for (UInt32 i = from; i < 4096; i++) expected[size_t(b) * 4096 + i] = c.withPattern ? pattern[i] : 0;
    for (size_t i = 0; i < now.size(); i++)
      if (now[i] != expected[i]) {
        ADD_FAILURE() << "byte " << i % 4096 << " of block " << i / 4096;
        break;
      }
    EXPECT_EQ(store->writes.size(), c.touched.size()) << "one block a write";
    TearDown();
  }
}

TEST_F(ExtentSlack, ARunPastTheVolumeWritesNothing) {
  ASSERT_EQ(AppendLargeExtent(list, 4, 1), noErr);
  ASSERT_EQ(AppendLargeExtent(list, 15, 3), noErr);  // blocks 15-17 of a 16-block volume
  EXPECT_EQ(WipeExtentSlack(store, block, nullptr, list, 100, 4096, 16), paramErr);
  EXPECT_TRUE(store->writes.empty());
  EXPECT_EQ(store->Bytes(), original);
}

// A file record cut short (its key whole, its fork fields missing) stops
// the slack wipe before anything is read or written.
TEST_F(ExtentSlack, AFileRecordCutShortWritesNothing) {
  for (bool hfsPlus : {false, true}) {
    SCOPED_TRACE(hfsPlus ? "HFS Plus" : "HFS");
    std::vector<UInt8> record;
    if (hfsPlus)
      record = {0, 6, 0, 0, 0, 2, 0, 0};  // key: parent 2, empty name
    else
      record = {6, 0, 0, 0, 0, 2, 0, 0};  // key: parent 2, empty name
    record.resize(record.size() + 40, 0);
    record[8] = hfsPlus ? 0 : UInt8(kCatalogFileRecord);
    record[9] = hfsPlus ? UInt8(kCatalogFileRecord) : 0;
    Handle small = nullptr;
    ASSERT_EQ(NewSmallExtentList(&small, 0), noErr);
    for (UInt8 fork : {kDataForkType, kResourceForkType})
      EXPECT_EQ(WipeForkSlack(store, block, nullptr, record.data(), UInt32(record.size()), nullptr, fork, small, list,
                              true, 4096, 16, hfsPlus, nullptr),
                kBTreeErrBadRecordLength);
    DisposeHandle(small);
    EXPECT_TRUE(store->writes.empty());
    EXPECT_EQ(store->Bytes(), original);
  }
}

}  // namespace
