// The snapshot volume file apart from a volume: the reader's Open on plain
// stores, the bracket of a save and its run bookkeeping on a host file, and
// B-trees saved as node bitmap plus used nodes and rebuilt from them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "platform/toolbox/Clock.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "snapshot/tests/SnapshotTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Fields of the header node (node 0) of a tree file.
constexpr UInt32 kNodeSizeAt = kHeaderRecordOffset + UInt32(kHdrNodeSize);
constexpr UInt32 kTotalNodesAt = kHeaderRecordOffset + UInt32(kHdrTotalNodes);
constexpr UInt32 kFreeNodesAt = kHeaderRecordOffset + UInt32(kHdrFreeNodes);

using snaptest::MemoryStore;
using snaptest::SpecIn;
using snaptest::StoreBytes;

// Two sectors of header, then two of data. Sector 2 counts up from 0 and sector 3 down from 255,
// so a read from the wrong one shows in its first byte. The data start is stored but moves
// nothing, so odd values can be tried on otherwise good bytes.
std::vector<UInt8> ValidHeader(UInt32 dataStart) {
  KwVolumeHeader h;
  h.SetSignature('KW05');
  h.SetVersion(0x6003);
  h.SetFileType('VStp');
  h.SetDataStartSector(dataStart);
  h.SetRun(kRunBlock0, KwSectorRun{2, 1});
  h.SetRun(kRunHFSPlusHeader, KwSectorRun{3, 1});
  std::vector<UInt8> bytes(h.Bytes(), h.Bytes() + KwVolumeHeader::kSize);
  bytes.resize(4 * 512, 0);
  for (UInt32 i = 0; i < 512; ++i) {
    bytes[2 * 512 + i] = UInt8(i);
    bytes[3 * 512 + i] = UInt8(255 - i);
  }
  return bytes;
}

// Open keeps a data start of 2 or 16 and puts 2 in place of 1 or 17, in memory alone. With version
// 0x6002 the 17 stays, and foreign bytes come through as 0x5A5A5A5A with noErr, so a caller must
// check the layout itself before it relies on the fields.
TEST(VolumeFileReader, OpenNeverRewritesAndFixesOnlyAValidDataStart) {
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    OSErr result;
    UInt32 dataStart;
  } cases[] = {
      {"valid", ValidHeader(2), noErr, 2},
      {"data start 16", ValidHeader(16), noErr, 16},
      {"data start 17", ValidHeader(17), noErr, 2},
      {"data start 1", ValidHeader(1), noErr, 2},
      {"foreign", std::vector<UInt8>(2048, 0x5A), noErr, 0x5A5A5A5A},
      {"older version", [] {
         std::vector<UInt8> b = ValidHeader(17);
         PutBE32(b.data() + 4, 0x6002);
         return b;
       }(), noErr, 17},
      {"40 bytes", [] {
         std::vector<UInt8> b = ValidHeader(2);
         b.resize(40);
         return b;
       }(), noErr, 2},
  };
  for (const Case& c : cases) {
    ZIORef store(MemoryStore(c.bytes), false);
    KwVolumeSaverFile reader(store.Get());
    EXPECT_TRUE(reader.IsReader());
    EXPECT_FALSE(reader.Exists()) << c.what;
    EXPECT_EQ(reader.Open(), c.result) << c.what;
    EXPECT_EQ(reader.GetHeader().GetDataStartSector(), c.dataStart) << c.what;
    EXPECT_EQ(StoreBytes(store.Get()), c.bytes) << c.what;
    EXPECT_EQ(reader.Create(1), noErr);
    EXPECT_EQ(StoreBytes(store.Get()), c.bytes) << c.what;
  }
}

// Length decides here, not contents: 2048 foreign bytes open without an error, 20 bytes do not.
TEST(VolumeFileReader, AStoreTooShortForAHeaderIsLeftAlone) {
  // Without a file object the store may be the raw disk: nothing is written.
  const std::vector<UInt8> bytes(20, 0x77);
  ZIORef store(MemoryStore(bytes), false);
  KwVolumeSaverFile reader(store.Get());
  EXPECT_EQ(reader.Open(), KwDataFile::kNoFileErr);
  EXPECT_EQ(StoreBytes(store.Get()), bytes);
  EXPECT_EQ(reader.Discard(), KwDataFile::kNoFileErr);
  EXPECT_EQ(StoreBytes(store.Get()), bytes);
  EXPECT_EQ(reader.SetInvisible(), KwDataFile::kNoFileErr);
  EXPECT_EQ(reader.BeginSave(1), KwDataFile::kNoFileErr);
  // The buffer holds 20 bytes, less than the sector to be saved, so the refusal has to come before
  // the data is read.
  EXPECT_EQ(reader.SaveBlock0(bytes.data()), KwDataFile::kNoFileErr);
}

TEST(VolumeFileReader, ReadsRunsByTheirFirstSector) {
  const std::vector<UInt8> bytes = ValidHeader(2);
  ZIORef store(MemoryStore(bytes), false);
  KwVolumeSaverFile reader(store.Get());
  ASSERT_EQ(reader.Open(), noErr);
  UInt8 sector[512];
  ASSERT_EQ(reader.ReadBlock0(sector), noErr);
  EXPECT_EQ(std::vector<UInt8>(sector, sector + 512), std::vector<UInt8>(bytes.begin() + 1024, bytes.begin() + 1536));
  ASSERT_EQ(reader.ReadHFSPlusHeader(sector, false), noErr);
  EXPECT_EQ(sector[0], 255);
  // An empty driver data run is reported as fnfErr, unlike the empty run in the next read. There
  // noErr does not tell that anything was saved: sector 0 is the snapshot header itself, so a
  // caller must look at the run first.
  EXPECT_EQ(reader.ReadDriverData(sector, 0, 512), fnfErr);
  // A run that was never saved reads from sector 0, as the format has it.
  ASSERT_EQ(reader.ReadMDB(sector, false), noErr);
  EXPECT_EQ(GetBE32(sector), OSType('KW05'));
}

// The sector is the allocation start plus the first block times the sectors per block, as in 3 +
// 1000 * 1 = 1003. 0x20000000 * 8 is exactly 2^32 and would become 0 if it were multiplied in 32
// bits.
TEST(VolumeFileReader, LocationIsCountedIn64Bits) {
  struct Case {
    UInt32 allocationStart, sectorsPerBlock, firstBlock;
    UInt64 volumeSector;
  } cases[] = {
      {0, 8, 1000, 8000},
      {3, 1, 1000, 1003},
      // 4096-byte blocks of a volume over 2 TiB.
      {0, 8, 0x20000000, 0x100000000ull},
      {6, 64, 0xFFFFFFF0, 0xFFFFFFF0ull * 64 + 6},
  };
  for (const Case& c : cases) {
    KwVolumeHeader h;
    h.SetSignature('KW05');
    h.SetVersion(0x6003);
    h.SetFileType('VStp');
    h.SetAllocationStart(c.allocationStart);
    h.SetSectorsPerBlock(c.sectorsPerBlock);
    h.SetDeviceSector(77);
    h.SetExtents({KwExtent{c.firstBlock, 10}});
    ZIORef store(MemoryStore(std::vector<UInt8>(h.Bytes(), h.Bytes() + KwVolumeHeader::kSize)), false);
    KwVolumeSaverFile reader(store.Get());
    ASSERT_EQ(reader.Open(), noErr);
    UInt64 volumeSector = 0, deviceSector = 0;
    reader.GetLocation(&volumeSector, &deviceSector);
    EXPECT_EQ(volumeSector, c.volumeSector) << c.firstBlock;
    EXPECT_EQ(deviceSector, 77u);
    // A sector past 0xFFFFFFFF becomes 0 in a 32-bit field, not its low half.
    EXPECT_EQ(KwSectorField(volumeSector), c.volumeSector > 0xFFFFFFFFull ? 0u : UInt32(c.volumeSector));
  }
}

class VolumeFileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    DriveClock(true);
    SetDrivenDateTime(0xD1000000);
    path = dir / "Halvik KW Volume";
    spec = SpecIn(dir.path(), "Halvik KW Volume");
  }
  void TearDown() override { DriveClock(false); }
  UInt64 Length() {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? UInt64(st.st_size) : 0;
  }

  testsupport::TempDir dir;
  std::string path;
  FSSpec spec;
};

TEST_F(VolumeFileWriter, DiscardOfAMissingFileDoesNothing) {
  KwVolumeSaverFile file(spec);
  EXPECT_FALSE(file.IsReader());
  EXPECT_EQ(file.Discard(), noErr);
  EXPECT_EQ(Length(), 0u);
  EXPECT_FALSE(file.Exists());
}

// 50000 bytes grow to 102400, which is 200 sectors, while 200000 stay as they are. The append
// position is 1024 either way, right behind the header.
TEST_F(VolumeFileWriter, BeginSaveGrowsShortFilesOnly) {
  for (UInt64 size : {50000ull, 200000ull}) {
    testsupport::WriteFile(path, std::vector<UInt8>(size_t(size), 0xEE));
    KwVolumeSaverFile file(spec);
    ASSERT_EQ(file.BeginSave(1), noErr);
    EXPECT_EQ(Length(), std::max<UInt64>(size, 102400)) << size;
    EXPECT_EQ(file.GetAppendPosition(), 1024u);
    file.GetFile()->Close();
    const std::vector<UInt8> bytes = testsupport::ReadFile(path);
    EXPECT_EQ(GetBE32(bytes.data() + 48), 0xD1000000u);  // save start
    EXPECT_EQ(bytes[44], 1);
    // Finish date, entry bitmap and runs, up to the extent count at 252. The file was full of
    // 0xEE, so BeginSave wrote these zeros; a save that breaks off thus leaves no runs of an
    // earlier one.
    for (UInt32 i = 52; i < 252; ++i) EXPECT_EQ(bytes[i], 0) << i;
  }
}

TEST_F(VolumeFileWriter, SaveOperationsSetAndGrowTheirRuns) {
  testsupport::WriteFile(path, std::vector<UInt8>(4096, 0));
  KwVolumeSaverFile file(spec);
  ASSERT_EQ(file.BeginSave(0), noErr);
  std::vector<UInt8> data(3 * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i * 7);
  // Sectors 0 and 1 are the header. The empty append claims sector 2 without moving on, and block
  // 0 is then written there. Driver data follows at 3 and 4, the partition map at 5 to 7, driver
  // data again at 8, and the two MDB copies at 9 and 10.
  ASSERT_EQ(file.AppendDriverData(data.data(), 0), noErr);  // takes its first sector all the same
  ASSERT_EQ(file.SaveBlock0(data.data()), noErr);
  ASSERT_EQ(file.AppendDriverData(data.data(), 1024), noErr);
  ASSERT_EQ(file.SavePartitionMap(data.data(), 1536), noErr);
  ASSERT_EQ(file.AppendDriverData(data.data(), 512), noErr);
  ASSERT_EQ(file.SaveMDB(data.data(), true), noErr);
  ASSERT_EQ(file.SaveMDB(data.data() + 512, true), noErr);  // set again: the later one counts
  file.MarkPartitionSaved(3);

  const KwVolumeHeader& h = file.GetHeader();
  EXPECT_EQ(h.GetRun(kRunDriverData).firstSector, 2u);
  // A run has one first sector and a growing count: 0 + 2 + 1 = 3 here, whatever was saved in
  // between. Parts meant to be read back as one run must be appended one after another.
  EXPECT_EQ(h.GetRun(kRunDriverData).sectorCount, 3u);
  EXPECT_EQ(h.GetRun(kRunBlock0).firstSector, 2u);
  EXPECT_EQ(h.GetRun(kRunPartitionMap).firstSector, 5u);
  EXPECT_EQ(h.GetRun(kRunPartitionMap).sectorCount, 3u);
  EXPECT_EQ(h.GetRun(kRunHFSAlternateMasterDirectoryBlock).firstSector, 10u);
  EXPECT_TRUE(h.IsEntrySaved(3));
  EXPECT_EQ(file.GetAppendPosition(), 11u * 512);

  // Without a volume the final header cannot be filled, but the file is cut
  // to what was written.
  EXPECT_EQ(file.CollectOwnExtents(), paramErr);
  EXPECT_EQ(file.FillHeader(), paramErr);
  EXPECT_EQ(file.FinishSave(), paramErr);
  // BeginSave had grown the file to 102400 bytes; FinishSave cuts it to 5632 although it returns
  // an error.
  EXPECT_EQ(Length(), 11u * 512);
  const std::vector<UInt8> bytes = testsupport::ReadFile(path);
  EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 5 * 512, bytes.begin() + 8 * 512), data);
  EXPECT_EQ(GetBE32(bytes.data() + 52), 0u);  // the begin-save header stays
}

// A file that notes its writes and syncs.
class NotingFile : public ZFSFile {
 public:
  explicit NotingFile(const FSSpec& spec) : ZFSFile(spec) {}
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    events.push_back("write " + std::to_string(GetPosition()) + "+" + std::to_string(count));
    return ZFSFile::Write(buffer, count, outCount);
  }
  OSErr Flush() override {
    events.push_back("sync");
    return ZFSFile::Flush();
  }
  std::vector<std::string> events;
};

// The begin-save header is on the disk before the data that replaces what
// an earlier finished header described, and the data before the finished
// header; the data itself is written without a sync per buffer.
TEST_F(VolumeFileWriter, SyncsOncePerStepInTheOrderOfTheSave) {
  testsupport::WriteFile(path, std::vector<UInt8>(4096, 0));
  NotingFile* noting = new NotingFile(spec);
  ZIORef hold(noting, false);
  KwVolumeSaverFile file(noting, KwVolumeSaverFile::kWriter);
  ASSERT_EQ(file.BeginSave(1), noErr);
  std::vector<UInt8> data(4 * 512, 0x5A);
  ASSERT_EQ(file.SaveBlock0(data.data()), noErr);
  ASSERT_EQ(file.SavePartitionMap(data.data(), 2048), noErr);
  ASSERT_EQ(file.SaveHFSPlusHeader(data.data(), false), noErr);
  // Without a volume the finished header cannot be filled: the save stops
  // after its data was synced.
  EXPECT_EQ(file.FinishSave(), paramErr);
  // The offsets follow from the sizes: 1024 + 512 = 1536 for the map, then 1536 + 2048 = 3584 for
  // the volume header. Growing the file in BeginSave adds no write of its own to the list.
  const std::vector<std::string> want = {"write 0+1024", "sync",       "write 1024+512",
                                         "write 1536+2048", "write 3584+512", "sync"};
  EXPECT_EQ(noting->events, want);
}

TEST_F(VolumeFileWriter, AShortHeaderKeepsNothingOfTheFileReadBefore) {
  std::vector<UInt8> full = ValidHeader(2);
  testsupport::WriteFile(path, full);
  KwVolumeSaverFile file(spec);
  ASSERT_EQ(file.Open(), noErr);
  ASSERT_EQ(file.GetHeader().GetRun(kRunHFSPlusHeader).firstSector, 3u);
  // The same object on a file that holds only the first 40 bytes of a header.
  full.resize(40);
  const std::string other = dir / "Halvik KW Volume 2";
  testsupport::WriteFile(other, full);
  file.SetFileSpec(SpecIn(dir.path(), "Halvik KW Volume 2"));
  ASSERT_EQ(file.Open(), noErr);
  // Signature, version and file type lie within the 40 bytes, so the header counts as current.
  // Leftovers would then be believed: the run at sector 3 of the first file would pass for one of
  // this file.
  EXPECT_TRUE(file.GetHeader().IsCurrentLayout('VStp'));
  for (UInt32 i = 40; i < KwVolumeHeader::kSize; ++i) ASSERT_EQ(file.GetHeader().Bytes()[i], 0) << i;
  EXPECT_EQ(testsupport::ReadFile(other), full);
}

// Save keeps the header and the append position as SaveTree left them, on failure too, so a test
// can check that nothing was recorded. The reader's store is a member because the reader still
// needs it after Save returns.
class TreeSave : public VolumeFileWriter {
 protected:
  // Saves the tree file's bytes into a fresh volume file; the reader over it.
  OSErr Save(const std::vector<UInt8>& tree, std::unique_ptr<KwVolumeSaverFile>* reader) {
    testsupport::WriteFile(path, std::vector<UInt8>(1024, 0));
    KwVolumeSaverFile file(spec);
    EXPECT_EQ(file.BeginSave(1), noErr);
    OSErr err = file.SaveTree(MemoryStore(tree), kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes);
    saved = file.GetHeader();
    appended = file.GetAppendPosition();
    file.GetFile()->Close();
    // The reader takes the header as the writer holds it.
    std::vector<UInt8> bytes = testsupport::ReadFile(path);
    // FinishSave is not called, so the header in the file is still the one from BeginSave, without
    // runs. The header in memory is copied over it and also given to the reader directly, as Save
    // does not open the reader.
    std::copy(saved.Bytes(), saved.Bytes() + KwVolumeHeader::kSize, bytes.begin());
    readerStore.Adopt(MemoryStore(bytes));
    reader->reset(new KwVolumeSaverFile(readerStore.Get()));
    (*reader)->GetHeader() = saved;
    return err;
  }

  KwVolumeHeader saved;
  UInt64 appended = 0;
  ZIORef readerStore;
};

TEST_F(TreeSave, UsedNodesAndMapNodesRebuildTheSameTree) {
  // Over 2048 nodes of 512 bytes: the map goes on into map nodes; the
  // deleted range frees nodes among the used ones.
  const std::vector<UInt8> tree = snaptest::MakeExtentsTreeFile(dir / "tree", 16000, 4000, 9000);
  ASSERT_GT(GetBE32(tree.data() + kTotalNodesAt), 2048u);
  UInt32 records = 0;
  ASSERT_EQ(snaptest::CheckTreeBytes(tree, false, false, &records), noErr);
  ASSERT_EQ(records, 11000u);

  std::unique_ptr<KwVolumeSaverFile> reader;
  ASSERT_EQ(Save(tree, &reader), noErr);
  const UInt32 total = GetBE32(tree.data() + kTotalNodesAt), freeNodes = GetBE32(tree.data() + kFreeNodesAt);
  ASSERT_GT(freeNodes, 100u);
  const KwSectorRun bitmapRun = saved.GetRun(kRunHFSPlusExtentsBitmap);
  const KwSectorRun nodesRun = saved.GetRun(kRunHFSPlusExtentsNodes);
  EXPECT_EQ(bitmapRun.firstSector, 2u);
  // One bit per node, rounded up to bytes and then to sectors: 4096 nodes need 512 bytes and 1
  // sector, 4097 need 513 bytes and 2.
  EXPECT_EQ(bitmapRun.sectorCount, ((total + 7) / 8 + 511) / 512);
  EXPECT_EQ(nodesRun.firstSector, 2 + bitmapRun.sectorCount);
  // Nodes of this tree are 512 bytes, so one node is one sector and the counts compare directly.
  EXPECT_EQ(nodesRun.sectorCount, total - freeNodes);  // free nodes are never copied
  EXPECT_EQ(appended, nodesRun.ByteOffset() + nodesRun.ByteLength());

  const std::vector<UInt8> rebuilt = snaptest::RebuildTree(reader.get(), kRunHFSPlusExtentsBitmap,
                                                           kRunHFSPlusExtentsNodes);
  ASSERT_EQ(rebuilt.size(), tree.size());
  UInt32 rebuiltRecords = 0;
  EXPECT_EQ(snaptest::CheckTreeBytes(rebuilt, false, false, &rebuiltRecords), noErr);
  EXPECT_EQ(rebuiltRecords, records);
  // A free node comes back as zeros, a copied one unchanged. This loop alone would let a used node
  // pass as zeros; the tree check and the record count above are there to catch that.
  for (UInt32 node = 0; node < total; ++node) {
    const bool same = std::equal(tree.begin() + node * 512, tree.begin() + (node + 1) * 512,
                                 rebuilt.begin() + node * 512);
    const bool zero = std::all_of(rebuilt.begin() + node * 512, rebuilt.begin() + (node + 1) * 512,
                                  [](UInt8 b) { return b == 0; });
    EXPECT_TRUE(same || zero) << node;
  }
}

TEST_F(TreeSave, ATreeWithOnlyItsHeaderNodeSavesNodeZero) {
  const std::vector<UInt8> tree = snaptest::MakeExtentsTreeFile(dir / "tree", 0, 0, 0);
  std::unique_ptr<KwVolumeSaverFile> reader;
  ASSERT_EQ(Save(tree, &reader), noErr);
  EXPECT_EQ(saved.GetRun(kRunHFSPlusExtentsBitmap).sectorCount, 1u);
  EXPECT_EQ(saved.GetRun(kRunHFSPlusExtentsNodes).sectorCount, 1u);
  const std::vector<UInt8> rebuilt = snaptest::RebuildTree(reader.get(), kRunHFSPlusExtentsBitmap,
                                                           kRunHFSPlusExtentsNodes);
  // Free nodes are rebuilt as zeros, so full equality also requires that the source tree holds
  // nothing else in them.
  EXPECT_EQ(rebuilt, tree);
}

// 256 is below the smallest node size of 512, and 1000 and 65535 are not powers of two. 32768 is a
// legal size, but the unchanged node count times 32768 runs past the end of the file, hence the
// other error.
TEST_F(TreeSave, ImpossibleGeometryFailsBeforeAnythingIsWritten) {
  const std::vector<UInt8> good = snaptest::MakeExtentsTreeFile(dir / "tree", 50, 0, 0);
  struct Case {
    const char* what;
    UInt32 offset;
    UInt32 value;
    // True for the 32-bit node count, false for the 16-bit node size; the wrong width would spill
    // into the next field.
    bool wide;
    OSErr result;
  } cases[] = {
      {"node size 0", kNodeSizeAt, 0, false, kBTreeErrBadNodeSize},
      {"node size 256", kNodeSizeAt, 256, false, kBTreeErrBadNodeSize},
      {"node size 1000", kNodeSizeAt, 1000, false, kBTreeErrBadNodeSize},
      {"node size 65535", kNodeSizeAt, 65535, false, kBTreeErrBadNodeSize},
      {"node size beyond the file", kNodeSizeAt, 32768, false, kBTreeErrBadTotalNodes},
      {"no nodes", kTotalNodesAt, 0, true, kBTreeErrBadTotalNodes},
      {"nodes beyond the file", kTotalNodesAt, 0x7FFFFFFF, true, kBTreeErrBadTotalNodes},
      {"one node too many", kTotalNodesAt, UInt32(good.size() / 512 + 1), true, kBTreeErrBadTotalNodes},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> tree = good;
    if (c.wide)
      PutBE32(tree.data() + c.offset, c.value);
    else
      PutBE16(tree.data() + c.offset, UInt16(c.value));
    std::unique_ptr<KwVolumeSaverFile> reader;
    EXPECT_EQ(Save(tree, &reader), c.result) << c.what;
    // 1024 is where BeginSave left the position. Had the error come after the bitmap was written,
    // it would have moved on and a run would look saved.
    EXPECT_EQ(appended, 1024u) << c.what;
    EXPECT_TRUE(saved.GetRun(kRunHFSPlusExtentsBitmap).IsEmpty()) << c.what;
    EXPECT_TRUE(saved.GetRun(kRunHFSPlusExtentsNodes).IsEmpty()) << c.what;
  }
}

TEST_F(TreeSave, ABrokenMapNodeChainFails) {
  std::vector<UInt8> tree = snaptest::MakeExtentsTreeFile(dir / "tree", 16000, 0, 0);
  ASSERT_NE(NodeForwardLink(tree.data()), 0u);  // the header node links to a map node
  // A link of 0 ends the chain while the bits of the later nodes are still to come. The save must
  // fail, since it cannot tell which of those nodes are in use.
  PutBE32(tree.data() + kNodeForwardLink, 0);
  std::unique_ptr<KwVolumeSaverFile> reader;
  EXPECT_EQ(Save(tree, &reader), kBTreeErrBadForwardLink);
  // Nodes are numbered from 0, so the total is the first number with no node behind it.
  PutBE32(tree.data() + kNodeForwardLink, GetBE32(tree.data() + kTotalNodesAt));  // a node past the last
  EXPECT_EQ(Save(tree, &reader), kBTreeErrBadForwardLink);
}

}  // namespace
