// The block document over a store in memory: what its reads remember, what
// its writes may touch, and what its listeners hear.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blockeditor/data/QXBlockDocument.h"
#include "storage/io/ZHandleIO.h"

namespace {

constexpr UInt32 kSector = 512;

// Keeps the changes in the order they arrive, so a test can compare the exact sequence; a missing,
// extra or reordered notification fails it.
class Heard : public QXBlockDocumentListener {
 public:
  std::vector<QXBlockChange> changes;
  void BlockDocumentChanged(QXBlockDocument*, QXBlockChange change) override { changes.push_back(change); }
};

// Gives the same size for every offset. `valid` may be changed between calls to try a fork shorter
// or longer than the buffer.
class ShortFork : public QXBlockDocumentFork {
 public:
  UInt32 valid = 100;
  UInt32 lastRead = 0;
  UInt32 GetValidDataSize(UInt64) override { return valid; }
  void SetLastReadCount(UInt32 count) override { lastRead = count; }
};

// A store of `sectors` sectors, byte i of sector s holding s + i.
class BlockDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fStore->SetLength(UInt64(kSectors) * kSector);
    auto* bytes = static_cast<UInt8*>(fStore->GetDataPtr());
    // The cast wraps the sum at 256. Byte 0 of sector s is s itself, which is why later tests
    // expect `Disk(1)[0]` to be 1 and `Disk(4)[0]` to be 4.
    for (UInt32 i = 0; i < kSectors * kSector; ++i) bytes[i] = UInt8(i / kSector + i % kSector);
    fDocument.SetIO(fStore, kSector, false, nullptr);
    fDocument.AddListener(&fHeard);
    fDocument.Allocate(kSector);
  }
  // Looks at the store directly, bypassing the document, so a queued write does not show here
  // until it is flushed.
  UInt8* Disk(UInt64 sector) { return static_cast<UInt8*>(fStore->GetDataPtr()) + sector * kSector; }

  static constexpr UInt32 kSectors = 8;
  ZHandleIORef fStore{0};
  QXBlockDocument fDocument;
  Heard fHeard;
};

TEST_F(BlockDocumentTest, ReadPastTheEndIsRememberedUntilAWholeWrite) {
  ASSERT_EQ(fDocument.Read(2), noErr);
  EXPECT_EQ(std::memcmp(fDocument.GetWorking(), Disk(2), kSector), 0);
  EXPECT_FALSE(fDocument.IsUnreadBlock());

  // The last sector read as a block of two: half of it is past the end.
  fDocument.Allocate(2 * kSector);
  // Sectors run from 0 to 7, so a two-sector block at 7 also asks for sector 8, which does not
  // exist.
  EXPECT_NE(fDocument.Read(kSectors - 1), noErr);
  EXPECT_TRUE(fDocument.IsUnreadBlock());
  EXPECT_EQ(fDocument.GetWorking()[kSector], 0) << "what could not be read shows as zeros";
  EXPECT_FALSE(fDocument.IsModified());

  // A short write leaves the failure standing; the whole block clears it.
  ASSERT_EQ(fDocument.Write(kSector), noErr);
  EXPECT_TRUE(fDocument.IsUnreadBlock());
  ASSERT_EQ(fDocument.Write(2 * kSector), noErr);
  EXPECT_FALSE(fDocument.IsUnreadBlock());
  EXPECT_EQ(fDocument.GetWriter()->GetPendingCount(), 2u) << "queued, not yet on the disk";
}

TEST_F(BlockDocumentTest, AForkBlockEndsAtItsFork) {
  ShortFork fork;
  fDocument.SetFork(&fork);
  fDocument.Allocate(2 * kSector);
  // The same read fails in the test above; only the fork being set makes it succeed. The fork is
  // told 512, the one sector that could be read.
  EXPECT_EQ(fDocument.Read(kSectors - 1), noErr) << "a fork's last block ends short without an error";
  EXPECT_EQ(fork.lastRead, kSector);
  EXPECT_EQ(fDocument.GetDataSize(), fork.valid);
  fork.valid = 4 * kSector;
  // The fork now claims 2048 valid bytes, but the buffer holds 1024, so the smaller number wins.
  EXPECT_EQ(fDocument.GetDataSize(), 2 * kSector) << "never more than the buffer";
}

TEST_F(BlockDocumentTest, EditsAreToldAndStayInsideTheBuffer) {
  ASSERT_EQ(fDocument.Read(1), noErr);
  const UInt8 bytes[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  // Both ends of the range are inclusive: 510 to 513 is four bytes, and the last valid index is
  // 511.
  fDocument.ReplaceBytes(kSector - 2, kSector + 1, bytes);  // runs past the end: ignored
  fDocument.ZeroBytes(5, 4);                                 // reversed: ignored
  EXPECT_FALSE(fDocument.IsModified());
  EXPECT_TRUE(fHeard.changes.empty());

  // The last four bytes, 508 to 511, so 0xEF lands on the final index.
  fDocument.ReplaceBytes(kSector - 4, kSector - 1, bytes);
  EXPECT_EQ(fDocument.GetWorking()[kSector - 1], 0xEF);
  fDocument.Revert();
  EXPECT_FALSE(fDocument.IsModified());
  fDocument.Clear();
  EXPECT_TRUE(fDocument.IsModified());
  ASSERT_EQ(fDocument.Write(kSector), noErr);
  // One entry each for the replace, the revert, the clear and the write, which also reports
  // kReverted. The two ignored edits add nothing.
  EXPECT_EQ(fHeard.changes, (std::vector<QXBlockChange>{QXBlockChange::kEdited, QXBlockChange::kReverted,
                                                        QXBlockChange::kEdited, QXBlockChange::kReverted}));
  EXPECT_EQ(Disk(1)[0], 1) << "the write is queued";
  ASSERT_EQ(fDocument.GetWriter()->Flush(), noErr);
  EXPECT_EQ(Disk(1)[0], 0);
}

TEST_F(BlockDocumentTest, AChangeFromElsewhereNeedsTheDiskCopyItWasMadeFrom) {
  ASSERT_EQ(fDocument.Read(3), noErr);
  std::vector<UInt8> old(Disk(3), Disk(3) + kSector), fresh = old;
  fresh[10] = 0x55;
  // Writing through the pointer tells no listener, so no kEdited appears in the list checked at
  // the end.
  fDocument.GetWorking()[200] = 0x77;  // the user's own edit elsewhere in the block
  EXPECT_EQ(fDocument.ApplyExternalChange(fresh.data(), 4, old.data(), 8, 4), noErr) << "another block: untouched";
  // Offset 510 plus 4 bytes would end at 514, beyond the 512-byte block.
  EXPECT_EQ(fDocument.ApplyExternalChange(fresh.data(), 3, old.data(), kSector - 2, 4), paramErr);
  // Covers bytes 8 to 11 only, so byte 10 changes and the edit at 200 is outside it.
  ASSERT_EQ(fDocument.ApplyExternalChange(fresh.data(), 3, old.data(), 8, 4), noErr);
  EXPECT_EQ(fDocument.GetWorking()[10], 0x55);
  EXPECT_EQ(fDocument.GetDiskCopy()[10], 0x55);
  EXPECT_EQ(fDocument.GetWorking()[200], 0x77) << "the user's edit stays";

  old[10] = 0x11;  // the disk copy is no longer what the change was made from
  EXPECT_EQ(fDocument.ApplyExternalChange(fresh.data(), 3, old.data(), 8, 4), paramErr);
  // Neither the change to another block nor the one with a bad range is reported.
  EXPECT_EQ(fHeard.changes, (std::vector<QXBlockChange>{QXBlockChange::kExternal, QXBlockChange::kExternalConflict}));
}

TEST_F(BlockDocumentTest, APastedRunIsWrittenWholeOrNotAtAll) {
  ASSERT_EQ(fDocument.Read(kSectors - 2), noErr);
  const std::vector<UInt8> run(3 * kSector, 0xA5);
  const std::vector<UInt8> before(Disk(kSectors - 2), Disk(kSectors));
  // The run starts at the block last read: three sectors from 6 would need sector 8.
  EXPECT_EQ(fDocument.PutRun(run.data(), run.size()), eofErr);
  EXPECT_EQ(std::vector<UInt8>(Disk(kSectors - 2), Disk(kSectors)), before) << "nothing of a run past the end";
  EXPECT_TRUE(fDocument.IsModified()) << "the working copy shows what the disk did not take";

  ASSERT_EQ(fDocument.Read(1), noErr);
  // From sector 1 the run fills 1 to 3, so sector 4 must keep its pattern. No flush is needed
  // before checking the store, unlike after `Write`.
  ASSERT_EQ(fDocument.PutRun(run.data(), run.size()), noErr);
  EXPECT_EQ(Disk(3)[kSector - 1], 0xA5) << "straight to the disk";
  EXPECT_EQ(Disk(4)[0], 4);
  EXPECT_FALSE(fDocument.IsModified());
}

}  // namespace
