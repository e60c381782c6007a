// Fork I/O at disk level against sleuthkit's icat on the volume Mac OS X
// wrote, the extent functions, the write queue over a failing store, and
// the sector conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXNavigation.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "formats/BTreeFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ExtentLists.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using datatest::Name;
using datatest::ReadAll;

// The fork is opened by parent and name, while icat is given the file ID, so the two sides find
// the same bytes by separate routes.
struct Fork {
  const char* name;
  UInt32 parent, id;
  bool resource;
};
// Files of the fixture: a_directory (18) holds a_file (19) and a_resourcefork (25).
const Fork kForks[] = {{"a_file", 18, 19, false},
                       {"a_resourcefork", 18, 25, true},
                       {"a_resourcefork", 18, 25, false},
                       {"passwords.txt", 2, 20, false}};

// Sizes such as 100, 511 and 700 make pieces start and end inside sectors and cross their borders,
// 512 and 4096 stay aligned, and 1 moves the position byte by byte. The result must not depend on
// the size.
TEST(QXDiskLevelFileIO, WholeForksAtEveryPieceSizeEqualIcat) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no ../shared fixtures beside the checkout";
  testsupport::TempDir dir("qxforks");
  const std::string image = dir / "macx";
  // Works on a copy, so the shared fixture stays untouched whatever the code does; the hash taken
  // here is compared again after the last read.
  testsupport::WriteFile(image, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  const std::string before = testsupport::Sha256(image);
  ZIO* volumeIO = datatest::FileStore(image, false);
  for (const Fork& f : kForks) {
    SCOPED_TRACE(f.name + std::string(f.resource ? " resource" : " data"));
    // icat picks an attribute by a suffix on the file ID: 25-4353-1 is the resource fork of
    // a_resourcefork and plain 25 its data fork.
    const std::string attribute = std::to_string(f.id) + (f.resource ? "-4353-1" : "");
    const std::string icat = testsupport::Run({"icat", "-f", "hfs", image, attribute}).out;
    QXDiskLevelFileIO fork(volumeIO, f.parent, Name(f.name), f.resource);
    EXPECT_TRUE(fork.IsFileLevel());
    EXPECT_EQ(fork.GetLength(), icat.size());
    for (UInt32 piece : {1u, 100u, 511u, 512u, 700u, 4096u}) EXPECT_EQ(ReadAll(&fork, piece), icat) << piece;
  }
  volumeIO->Release();
  EXPECT_EQ(testsupport::Sha256(image), before);
}

// A pattern written into the middle of a fork reads back through icat, and
// only bytes of the fork's extents change; a write reaching past the end
// answers -20 with nothing beyond the fork's last byte.
TEST(QXDiskLevelFileIO, WritesStayInsideTheFork) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no ../shared fixtures beside the checkout";
  testsupport::TempDir dir("qxforkw");
  const std::string image = dir / "macx";
  testsupport::WriteFile(image, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  const std::vector<uint8_t> original = testsupport::ReadFile(image);
  ZIO* volumeIO = datatest::FileStore(image, true);
  {
    QXDiskLevelFileIO fork(volumeIO, 18, Name("a_file"), false);
    const UInt64 length = fork.GetLength();
    // Keeps the two writes apart: at length 20 the middle one covers bytes 5 to 14 and the last
    // one starts at 17. It also keeps length / 2 - 5 from wrapping below 0.
    ASSERT_GE(length, 20u);
    const char pattern[] = "0123456789";
    UInt32 done = 0;
    fork.SetPosition(length / 2 - 5);
    EXPECT_EQ(fork.Write(pattern, 10, &done), noErr);
    EXPECT_EQ(done, 10u);
    fork.SetPosition(length - 3);
    // Three of the ten bytes fit before the end. They are written and counted, and the error tells
    // the caller about the rest.
    EXPECT_EQ(fork.Write(pattern, 10, &done), wrPermErr);
    EXPECT_EQ(done, 3u);
    fork.SetPosition(length);
    // Starting exactly at the end is not an error: the call succeeds with a count of 0, unlike the
    // write before it that was cut short.
    EXPECT_EQ(fork.Write(pattern, 10, &done), noErr);
    EXPECT_EQ(done, 0u);
    // icat opens the image by itself while the store is still open, so the writes must have
    // reached the file by now.
    const std::string icat = testsupport::Run({"icat", "-f", "hfs", image, "19"}).out;
    ASSERT_EQ(icat.size(), length);
    EXPECT_EQ(icat.substr(length / 2 - 5, 10), "0123456789");
    EXPECT_EQ(icat.substr(length - 3), "012");
    // cmp -l: every changed byte lies inside the fork's first length bytes.
    const std::vector<uint8_t> now = testsupport::ReadFile(image);
    const UInt32 blockSize = GetBE32(original.data() + 1024 + kVHBlockSize);
    UInt32 block = 0;
    // The range checked below starts at the volume block of fork block 0 and runs for length
    // bytes, which describes the fork only while it lies in a single run. A fragmented file would
    // need a lookup per block.
    ASSERT_TRUE(fork.GetExtentSet()->MapBlock(0, &block));
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] != original[i]) {
        EXPECT_GE(i, UInt64(block) * blockSize) << i;
        EXPECT_LT(i, UInt64(block) * blockSize + length) << i;
      }
  }
  volumeIO->Release();
}

// Builds a list in the order given, without sorting or merging. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value. The handle belongs to the caller.
Handle LargeList(std::vector<LargeExtentPair> pairs) {
  Handle list = nullptr;
  EXPECT_EQ(NewLargeExtentList(&list, 0), noErr);
  for (const auto& p : pairs) EXPECT_EQ(AppendLargeExtent(list, p.startBlock, p.blockCount), noErr);
  return list;
}

// Fork blocks past the map are not mapped (never to block 0); a start of
// 0 ends an extent record but not a list; a run that wraps is cut.
TEST(QXExtentFunctions, MapAndContainsTable) {
  // Fork blocks 0 to 4 map to 10 to 14, 5 and 6 to 0 and 1, 7 and 8 to the last two block numbers.
  // The third run claims four blocks, but its other two would wrap past 0xFFFFFFFF, so 9 and 10
  // stay unmapped.
  Handle list = LargeList({{10, 5}, {0, 2}, {0xFFFFFFFE, 4}});
  struct Row {
    UInt64 forkBlock;
    bool mapped;
    UInt32 block;
  } const rows[] = {{0, true, 10}, {4, true, 14}, {5, true, 0}, {6, true, 1}, {7, true, 0xFFFFFFFE},
                    {8, true, 0xFFFFFFFF}, {9, false, 0}, {11, false, 0}, {UInt64(1) << 40, false, 0}};
  for (const Row& r : rows) {
    // 77 is a marker: a lookup that fails must leave the output as it was, so the caller has to go
    // by the returned bool.
    UInt32 block = 77;
    EXPECT_EQ(MapForkBlockToVolumeBlock(list, r.forkBlock, false, &block), r.mapped) << r.forkBlock;
    EXPECT_EQ(block, r.mapped ? r.block : 77u) << r.forkBlock;
  }
  // The count adds the runs as they are recorded, 5 + 2 + 4 = 11, although only nine of those
  // blocks can be mapped.
  EXPECT_EQ(ExtentListBlockCount(list, false), 11u);
  EXPECT_TRUE(HFSPlusExtentListContains(0, list));
  EXPECT_TRUE(HFSPlusExtentListContains(14, list));
  EXPECT_FALSE(HFSPlusExtentListContains(15, list));
  EXPECT_TRUE(HFSPlusExtentListContains(0xFFFFFFFF, list));
  QXLargeExtentSet set(list);
  EXPECT_EQ(set.GetBlockCount(), 11u);
  UInt32 block = 0;
  EXPECT_FALSE(set.MapBlock(11, &block));
  DisposeHandle(list);

  // Pairs of big-endian 16-bit start and count: {0, 5}, {20, 3}, then zeros. The first start of 0
  // ends the record, so even block 20 in the second pair is not found until that start becomes 1.
  UInt8 record[kHFSExtentRecordSize] = {0, 0, 0, 5, 0, 20, 0, 3};
  for (UInt32 b : {0u, 1u, 4u, 20u, 22u}) EXPECT_FALSE(HFSExtentRecordContains(b, record)) << b;
  record[1] = 1;  // {1, 5}, {20, 3}
  EXPECT_TRUE(HFSExtentRecordContains(5, record));
  EXPECT_TRUE(HFSExtentRecordContains(22, record));
  EXPECT_FALSE(HFSExtentRecordContains(23, record));
}

// A memory store that fails every write touching the given bytes.
class FailingIO : public ZHandleIO {
 public:
  // The store has to be given its length and made writable before use; 64 sectors cover the block
  // numbers the queue tests write.
  FailingIO() : ZHandleIO(64 * 512) {
    SetLength(64 * 512);
    SetWritable(true);
  }
  // Refuses the whole write if one listed byte falls within it, storing nothing and reporting 0
  // bytes. The range is half open: 512 bytes at 1024 fail for 1024 or 1535 but not for 1536.
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    const UInt64 at = GetPosition();
    for (UInt64 bad : failAt)
      if (bad >= at && bad < at + count) {
        if (outCount) *outCount = 0;
        return ioErr;
      }
    return ZHandleIO::Write(buffer, count, outCount);
  }
  // Byte offsets, so the table's block numbers are multiplied by 512 before they go in. Clearing
  // the list mends the store.
  std::vector<UInt64> failAt;
};

// The status is dropped and the byte starts as 0, so a failed read looks the same as a sector that
// was never written.
UInt8 ByteAt(ZIO* io, UInt64 at) {
  UInt8 b = 0;
  UInt32 done = 0;
  io->ReadAt(&b, at, 1, &done);
  return b;
}

// Queued writes flushed in order; a failed entry and every later entry
// overlapping it stay queued behind it, so newer data never lands before
// older data.
TEST(QXWriteQueue, FlushTable) {
  struct Write {
    UInt64 block;
    uint8_t value;
  };
  // One failure does not stop the flush: with block 2 failing, 1 and 3 still land, the result is
  // ioErr and one entry is left. With block 5 failing, its newer entry waits too although 6 is
  // written, so two are left.
  struct Row {
    const char* what;
    std::vector<Write> writes;
    std::vector<UInt64> failingBlocks;
    OSErr result;
    UInt32 pending;
    std::vector<std::pair<UInt64, uint8_t>> disk;  // block, its first byte after the flush
  } const rows[] = {
      {"7, 3, 7 in order", {{7, 1}, {3, 2}, {7, 3}}, {}, noErr, 0, {{7, 3}, {3, 2}}},
      {"the second of three fails", {{1, 1}, {2, 2}, {3, 3}}, {2}, ioErr, 1, {{1, 1}, {2, 0}, {3, 3}}},
      {"a newer entry behind a failed one", {{5, 1}, {6, 2}, {5, 3}}, {5}, ioErr, 2, {{5, 0}, {6, 2}}},
      {"empty queue", {}, {}, noErr, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* io = new FailingIO;
    for (UInt64 b : r.failingBlocks) io->failAt.push_back(b * 512);
    {
      // The inner scope ends the queue before the test gives up its reference to the store.
      QXWrite queue(QXWrite::Queued{}, io, 512);
      for (const Write& w : r.writes) {
        // This buffer is gone before the flush, so the queue has to work from its own copy of the
        // data.
        std::vector<uint8_t> data(512, w.value);
        EXPECT_EQ(queue.Write(data.data(), 512, w.block), noErr);
      }
      EXPECT_EQ(queue.GetPendingCount(), r.writes.size());
      EXPECT_EQ(queue.Flush(), r.result);
      EXPECT_EQ(queue.GetPendingCount(), r.pending);
      for (const auto& [block, value] : r.disk) EXPECT_EQ(ByteAt(io, block * 512), value) << block;
      // The store mended: the next flush writes what stayed, in order.
      io->failAt.clear();
      EXPECT_EQ(queue.Flush(), noErr);
      EXPECT_EQ(queue.GetPendingCount(), 0u);
      // Only the row that held back two writes to block 5 gets here. The retry writes 1 and then
      // 3; in the opposite order the stale 1 would remain.
      if (r.pending == 2) {
        EXPECT_EQ(ByteAt(io, 5 * 512), 3) << "the newest data ends on the disk";
      }
    }
    io->Release();
  }
  // A copy that cannot be made: -108 and nothing queued.
  {
    auto* io = new FailingIO;
    QXWrite queue(QXWrite::Queued{}, io, 512);
    std::vector<uint8_t> data(512, 9);
    // A countdown of 1 makes the queue's copy the allocation that fails. It is set back to 0 at
    // once so that the flush and later tests can allocate again.
    SetMemoryFailureCountdown(1);
    EXPECT_EQ(queue.Write(data.data(), 512, 4), memFullErr);
    SetMemoryFailureCountdown(0);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    EXPECT_EQ(queue.Flush(), noErr);
    EXPECT_EQ(ByteAt(io, 4 * 512), 0);
    io->Release();
  }
  // Without a store the write is refused when it is made, rather than being queued for a flush
  // that could never succeed.
  QXWrite noTarget(QXWrite::Queued{}, nullptr, 512);
  std::vector<uint8_t> data(512, 1);
  EXPECT_EQ(noTarget.Write(data.data(), 512, 0), fnOpnErr);
  EXPECT_EQ(noTarget.GetPendingCount(), 0u);
}

// A device whose header copy gives the geometry.
class HeaderDevice : public QXDevice {
 public:
  // Fills only the fields the conversions need, in the big-endian form they have on disk, with no
  // volume behind them. The HFS block count is a 16-bit field, so blocks must fit in it for that
  // kind.
  HeaderDevice(UInt8 kind, UInt32 blockSize, UInt16 firstSector, UInt32 blocks) {
    fFileSystemKind = kind;
    if (kind == kQXFileSystemHFS) {
      PutBE32(fMDB + kMDBAlBlkSiz, blockSize);
      PutBE16(fMDB + kMDBAlBlSt, firstSector);
      PutBE16(fMDB + kMDBNmAlBlks, UInt16(blocks));
    } else {
      PutBE32(fVolumeHeader + kVHBlockSize, blockSize);
      PutBE32(fVolumeHeader + kVHTotalBlocks, blocks);
    }
  }
  // Puts the handle straight into the device's member; the tests do not dispose of the list
  // afterwards.
  void SetCatalog(Handle list, UInt16 nodeSize) {
    fHFSPlusCatalogExtents = list;
    fCatalogNodeSize = nodeSize;
  }
};

TEST(QXDeviceNavigation, ConversionTable) {
  // Blocks of 2048 bytes are 4 sectors, so block 3 starts at 14 + 3 * 4 = 26, and sector 27 lies
  // inside it. Sector 13 comes before the first block and 14 + 4000 just after the last, so
  // neither has a block.
  HeaderDevice hfs(kQXFileSystemHFS, 2048, 14, 1000);
  QXDeviceNavigationHandler nav(&hfs);
  EXPECT_EQ(nav.BlockToSector(3), 26u);
  UInt64 block = 0;
  EXPECT_FALSE(nav.SectorToBlock(13, &block));
  EXPECT_TRUE(nav.SectorToBlock(27, &block));
  EXPECT_EQ(block, 3u);
  EXPECT_FALSE(nav.SectorToBlock(14 + 4000, &block));

  // Blocks at and above 2^31 stay unsigned; sectors past 2^32 stay whole.
  HeaderDevice plus(kQXFileSystemHFSPlus, 4096, 0, 0xF0000000u);
  // A node of 8192 bytes takes two blocks of 8 sectors. Node 10 is fork block 20, volume block 70,
  // sector 560. Node 50 is fork block 100, the start of the second run: 900 * 8 = 7200. Node 100
  // would be fork block 200, past both runs, and answers 0.
  plus.SetCatalog(LargeList({{50, 100}, {900, 100}}), 8192);
  QXDeviceNavigationHandler p(&plus);
  EXPECT_EQ(p.CatalogNodeToSector(10), 560u);
  EXPECT_EQ(p.CatalogNodeToSector(50), 7200u);
  EXPECT_EQ(p.CatalogNodeToSector(60), 7360u);
  EXPECT_EQ(p.CatalogNodeToSector(100), 0u);
  EXPECT_EQ(p.BlockToSector(0x80000000u), UInt64(0x80000000u) * 8);
  // The values sit on both sides of 2^31, where a signed block number would turn negative, and end
  // with the volume's last block.
  for (UInt32 b : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xEFFFFFFFu}) {
    ASSERT_TRUE(p.SectorToBlock(p.BlockToSector(b), &block));
    EXPECT_EQ(block, b);
  }
  // Damaged headers: block sizes no conversion can use.
  for (UInt32 bad : {0u, 256u, 1000u}) {
    HeaderDevice broken(kQXFileSystemHFSPlus, bad, 0, 100);
    broken.SetCatalog(LargeList({{1, 10}}), 4096);
    QXDeviceNavigationHandler b(&broken);
    EXPECT_EQ(b.BlockToSector(5), 0u) << bad;
    EXPECT_FALSE(b.SectorToBlock(40, &block)) << bad;
    EXPECT_EQ(b.CatalogNodeToSector(0), 0u) << bad;
  }
  QXDeviceNavigationHandler none;
  EXPECT_EQ(none.BlockToSector(1), 0u);
  EXPECT_FALSE(none.SectorToBlock(1, &block));
}

// Every node of the catalog and extents trees of the Mac OS X fixture sits
// where the tree files put it, and node 0 is a header node.
TEST(QXDeviceNavigation, EveryNodeOfTheFixturesTrees) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no ../shared fixtures beside the checkout";
  ZIO* store = datatest::FileStore(testsupport::SharedFixture("mac-hfsplus.raw"), false);
  ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store, true);
  // Only the test's own reference is given up; the volume goes on reading through the store.
  store->Release();
  ASSERT_NE(volume, nullptr);
  {
    QXDevice device(volume, false);
    QXDeviceNavigationHandler nav(&device);
    const std::string image = testsupport::SharedFixture("mac-hfsplus.raw");
    const std::vector<uint8_t> bytes = testsupport::ReadFile(image);
    for (UInt32 file : {kHFSCatalogFileID, kHFSExtentsFileID}) {
      // icat extracts the tree as a plain file, so node n is simply at n * nodeSize there, while
      // the handler has to go through the extents to find it in the image.
      const std::string tree = testsupport::Run({"icat", "-f", "hfs", image, std::to_string(file)}).out;
      const UInt32 nodeSize = file == kHFSCatalogFileID ? device.GetCatalogNodeSize() : device.GetExtentsNodeSize();
      ASSERT_GT(nodeSize, 0u);
      ASSERT_EQ(tree.size() % nodeSize, 0u);
      for (UInt32 n = 0; n < tree.size() / nodeSize; ++n) {
        const UInt64 sector = file == kHFSCatalogFileID ? nav.CatalogNodeToSector(n) : nav.ExtentsNodeToSector(n);
        // Stops the test before memcmp could read past the end of the image; a node ending exactly
        // at the image's end is still allowed.
        ASSERT_LT(sector * 512 + nodeSize, bytes.size() + 1);
        EXPECT_EQ(std::memcmp(bytes.data() + sector * 512, tree.data() + UInt64(n) * nodeSize, nodeSize), 0) << n;
      }
      // Byte 8 of a node, after its two 4-byte links, is the node's kind.
      EXPECT_EQ(bytes[nav.CatalogNodeToSector(0) * 512 + 8], kBTHeaderNode);
    }
    const UInt32 total = GetBE32(device.GetVolumeHeader() + kVHTotalBlocks);
    UInt64 block = 0;
    for (UInt32 b = 0; b < total; ++b) {
      ASSERT_TRUE(nav.SectorToBlock(nav.BlockToSector(b), &block));
      ASSERT_EQ(block, b);
    }
  }
  volume->Release();
}

}  // namespace

namespace {

// The volume view's answers from its header; the iterator's start block
// clamped and never divided by a block size of 0.
TEST(QXLogicalDiskIO, HeaderAnswersAndIteratorStart) {
  // The volume header lies 1024 bytes into the store. A signature that is neither of the two is
  // read with the HFS Plus layout, so the last row fills the HFS Plus fields.
  struct Row {
    const char* what;
    UInt16 signature;
    UInt32 blockSize;
    UInt16 firstSector;
    UInt32 blocks;
    bool hfs;
  } const rows[] = {
      {"HFS", 0x4244, 2048, 14, 1000, true},
      {"HFS Plus", 0x482B, 4096, 0, 0x90000000u, false},
      {"neither signature: HFS Plus", 0x0000, 8192, 0, 77, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> header(4096, 0);
    PutBE16(header.data() + 1024, r.signature);
    if (r.hfs) {
      PutBE32(header.data() + 1024 + kMDBAlBlkSiz, r.blockSize);
      PutBE16(header.data() + 1024 + kMDBAlBlSt, r.firstSector);
      PutBE16(header.data() + 1024 + kMDBNmAlBlks, UInt16(r.blocks));
    } else {
      PutBE32(header.data() + 1024 + kVHBlockSize, r.blockSize);
      PutBE32(header.data() + 1024 + kVHTotalBlocks, r.blocks);
    }
    auto* store = new ZHandleIO(4096);
    store->SetLength(4096);
    UInt32 done = 0;
    store->WriteAt(header.data(), 0, 4096, &done);
    QXLogicalDiskIO view(store);
    // The view is used after this, so it has to hold a reference of its own to the store.
    store->Release();
    EXPECT_EQ(view.IsHFS(), r.hfs);
    EXPECT_TRUE(view.IsVolumeLevel());
    EXPECT_TRUE(view.IsLogicalVolume());
    EXPECT_FALSE(view.IsFileLevel());
    EXPECT_EQ(view.GetAllocationBlockSize(), r.blockSize);
    EXPECT_EQ(view.GetFirstBlockSector(), r.firstSector);
    EXPECT_EQ(view.GetAllocationBlockCount(), r.blocks);
    EXPECT_THROW(view.NewBlockIterator(0), ToolboxException) << "no iterator maker installed";
  }
  // Start blocks: before the first block sector, past the count, 64-bit, block size 0.
  EXPECT_EQ(QXIteratorStartBlock(3, 14, 2048, 1000), 0u);
  // Sector 45 is 31 sectors past the first block and 31 / 4 gives block 7. Sector 999999 is far
  // beyond the volume and is cut to 1000, the count itself, which is one past the last block. A
  // block size of 0 or 700 gives block 0.
  EXPECT_EQ(QXIteratorStartBlock(14 + 4 * 7 + 3, 14, 2048, 1000), 7u);
  EXPECT_EQ(QXIteratorStartBlock(999999, 14, 2048, 1000), 1000u);
  EXPECT_EQ(QXIteratorStartBlock(UInt64(0x90000000u) * 8, 0, 4096, 0xF0000000u), 0x90000000u);
  EXPECT_EQ(QXIteratorStartBlock(500, 0, 0, 100), 0u);
  EXPECT_EQ(QXIteratorStartBlock(500, 0, 700, 100), 0u);

  // A whole disk has no allocation blocks of its own, so the block questions answer 0 and there is
  // nothing to iterate over.
  auto* raw = new ZHandleIO(512);
  QXPhysicalDiskIO physical(raw);
  raw->Release();
  EXPECT_FALSE(physical.IsVolumeLevel());
  EXPECT_EQ(physical.GetFirstBlockSector(), 0u);
  EXPECT_EQ(physical.GetAllocationBlockSize(), 0u);
  EXPECT_THROW(physical.NewBlockIterator(0), ToolboxException);
}

}  // namespace

namespace {

// An hformat volume, whose first allocation block lies past sector 3: every
// node of its trees where the volume model's tree files hold them.
TEST(QXDeviceNavigation, EveryNodeOfAnHformatVolume) {
  testsupport::TempDir dir("qxhfsnav");
  const std::string image = dir / "hfs";
  ASSERT_TRUE(datatest::Hformat(image, 3 << 20, "Nodes"));
  const std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  // Makes sure the offset of the first block matters here: a conversion that left it out would
  // read the wrong sectors and fail the comparison below.
  ASSERT_GT(GetBE16(bytes.data() + 1024 + kMDBAlBlSt), 3u);
  ZIO* store = datatest::FileStore(image, false);
  ZHFSVolume* volume = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&volume, store), noErr);
  store->Release();
  {
    QXDevice device(volume, false);
    ASSERT_EQ(device.GetFileSystemKind(), kQXFileSystemHFS);
    QXDeviceNavigationHandler nav(&device);
    for (bool catalog : {true, false}) {
      ZIO* file = nullptr;
      ASSERT_EQ(catalog ? volume->OpenCatalogFile(&file, false) : volume->OpenExtentsFile(&file, false), noErr);
      // HFS tree nodes are 512 bytes, so a node is exactly one sector and the file's length gives
      // the node count.
      const UInt64 nodes = file->GetLength() / 512;
      ASSERT_GT(nodes, 0u);
      for (UInt32 n = 0; n < nodes; ++n) {
        std::vector<uint8_t> node(512);
        UInt32 done = 0;
        ASSERT_EQ(file->ReadAt(node.data(), UInt64(n) * 512, 512, &done), noErr);
        const UInt64 sector = catalog ? nav.CatalogNodeToSector(n) : nav.ExtentsNodeToSector(n);
        // 0 is the answer for a node that cannot be found, so it must not come back for one inside
        // the tree.
        ASSERT_NE(sector, 0u) << n;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(sector * 512), bytes.begin() + long(sector * 512 + 512)),
                  node)
            << n;
      }
      // The first node number past the tree's end has no sector, which checks the upper bound as
      // well as the contents.
      EXPECT_EQ(catalog ? nav.CatalogNodeToSector(UInt32(nodes)) : nav.ExtentsNodeToSector(UInt32(nodes)), 0u);
      EXPECT_EQ(bytes[(catalog ? nav.CatalogNodeToSector(0) : nav.ExtentsNodeToSector(0)) * 512 + 8], kBTHeaderNode);
      file->Release();
    }
    EXPECT_EQ(nav.AttributesNodeToSector(0), 0u) << "HFS has no attributes tree";
    const UInt32 blocks = GetBE16(bytes.data() + 1024 + kMDBNmAlBlks);
    UInt64 block = 0;
    for (UInt32 b = 0; b < blocks; ++b) {
      ASSERT_TRUE(nav.SectorToBlock(nav.BlockToSector(b), &block)) << b;
      ASSERT_EQ(block, b);
    }
    // One past the last block still converts to a sector number, but the way back refuses it
    // because it checks against the block count.
    EXPECT_FALSE(nav.SectorToBlock(nav.BlockToSector(blocks), &block));
  }
  volume->Release();
}

}  // namespace
