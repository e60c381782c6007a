// HFS Plus volumes written by other programs (Mac OS X, xorriso) and by our
// formatter, read through ZHFSPlusVolume and compared with what sleuthkit
// reports: the volume's name, dates, counts and geometry, and every file's
// fork sizes, extents and bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/tests/VolumeImages.h"
#include "volumes/hfs/tests/VolumeTestSupport.h"

namespace {

using voltest::ForkFacts;
using voltest::VolumeFacts;

std::string Fixture() { return testsupport::SharedFixture("mac-hfsplus.raw"); }

constexpr UInt64 kSixteenMegabytes = 16ull << 20;

// A volume of our formatter in memory.
std::vector<UInt8> Formatted(HFSVolumeKind kind, UInt64 bytes, const char* name, HFSFormatResult* result = nullptr) {
  ZHandleIORef store(0);
  store->SetLength(bytes);
  HFSFormatOptions options;
  options.kind = kind;
  options.name = name;
  HFSFormatter formatter(options);
  EXPECT_EQ(formatter.Format(store, 0, bytes), noErr) << formatter.GetProblem();
  if (result) *result = formatter.GetResult();
  return voltest::StoreBytes(store);
}

std::u16string Units(const HFSUniStr255& name) {
  return std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length);
}

// Opens a volume over the bytes in memory; the error and the volume (null
// on failure, held by the caller's ref).
OSErr OpenInMemory(const std::vector<UInt8>& bytes, ZHFSPlusVolumeRef* volume) {
  ZIORef store;
  store.Adopt(voltest::MemoryStore(bytes));
  ZHFSPlusVolume* opened = nullptr;
  OSErr err = ZHFSPlusVolume::CreateOnIO(&opened, store);
  volume->Assign(opened);
  if (opened) opened->Release();
  return err;
}

bool HaveSleuthkit() {
  return testsupport::HaveProgram("fsstat") && testsupport::HaveProgram("fls") && testsupport::HaveProgram("istat") &&
         testsupport::HaveProgram("icat");
}

// Every fact sleuthkit gives about the volume and its files equals ours.
// `counts` false leaves out the header's counts and modification date (a
// volume read from its alternate header, which its maker may update less
// often).
void ExpectSameAsSleuthkit(ZHFSPlusVolume* volume, const std::string& image, UInt64 sectorOffset,
                           bool withFiles = true, bool counts = true) {
  VolumeFacts theirs = voltest::Fsstat(image, sectorOffset);
  VolumeFacts ours = voltest::VolumeFactsOf(volume);
  ASSERT_FALSE(theirs.name.empty()) << "fsstat read nothing";
  EXPECT_EQ(ours.name, theirs.name);
  EXPECT_EQ(ours.created, theirs.created);
  EXPECT_EQ(ours.blockSize, theirs.blockSize);
  EXPECT_EQ(ours.totalBlocks, theirs.totalBlocks);
  if (counts) {
    EXPECT_EQ(ours.modified, theirs.modified);
    EXPECT_EQ(ours.files, theirs.files);
    EXPECT_EQ(ours.folders, theirs.folders);
    EXPECT_EQ(ours.freeBlocks, theirs.freeBlocks);
  }

  std::map<UInt32, TreePosition> files = voltest::CatalogFiles(volume);
  std::vector<voltest::ListedFile> listed = voltest::Fls(image, sectorOffset);
  ASSERT_EQ(listed.empty(), !withFiles);
  std::vector<UInt32> inodes;
  for (const voltest::ListedFile& f : listed) inodes.push_back(f.inode);
  std::map<UInt32, ForkFacts> forks;
  ASSERT_TRUE(voltest::SleuthkitForks(image, inodes, sectorOffset, theirs.blockSize, &forks));
  for (const voltest::ListedFile& f : listed) {
    SCOPED_TRACE(f.path);
    ASSERT_EQ(files.count(f.inode), 1u);
    ForkFacts mine;
    const ForkFacts& other = forks[f.inode];
    ASSERT_TRUE(voltest::ReadForks(volume, files[f.inode], &mine));
    EXPECT_EQ(mine.dataSize, other.dataSize);
    EXPECT_EQ(mine.rsrcSize, other.rsrcSize);
    EXPECT_EQ(mine.dataBlocks, other.dataBlocks);
    EXPECT_EQ(mine.rsrcBlocks, other.rsrcBlocks);
    EXPECT_EQ(mine.data, other.data);
  }
}

TEST(HFSPlusVolume, MacOSXVolumeAnswersAsSleuthkitReadsIt) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  ZIORef store;
  store.Adopt(voltest::FileStore(Fixture(), false));
  ASSERT_TRUE(store.Get());
  ZHFSPlusVolume* opened = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
  ZHFSPlusVolumeRef volume(opened);
  EXPECT_TRUE(volume->IsHFSPlus());
  EXPECT_FALSE(volume->IsMounted());
  EXPECT_EQ(volume->GetHeaderSector(true), 2u);
  EXPECT_EQ(volume->GetSectorSize(), 512u);
  EXPECT_EQ(volume->GetSectorCount(), 4153344u / 512);
  ExpectSameAsSleuthkit(volume, Fixture(), 0);

  HFSUniStr255 root;
  ASSERT_EQ(volume->GetCatalogRootName(&root), noErr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(root.unicode), root.length), u"hfsplus_test");
  // The attributes tree of a later layout still opens for reading.
  ZIOBTree* attributes = nullptr;
  EXPECT_EQ(volume->GetAttributesTree(&attributes, nullptr), noErr);
  bool journaled = true, clean = false;
  ASSERT_EQ(volume->GetJournalState(&journaled, &clean), noErr);
  EXPECT_FALSE(journaled);
  EXPECT_TRUE(clean);
}

}  // namespace

namespace {

class HFSPlusOnDisks : public testsupport::ImageDiskTest {};

// xorriso writes an HFS Plus volume inside an Apple map of 2048-byte blocks;
// the volume is opened on its partition through the disk's driver.
TEST_F(HFSPlusOnDisks, XorrisoVolumeOnItsPartition) {
  if (!HaveSleuthkit() || !testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "tools missing";
  testsupport::MakeDirs(dir / "tree/folder/deeper");
  testsupport::WriteFile(dir / "tree/folder/small.txt", std::string("small\n"));
  std::string big;
  for (int i = 0; i < 30000; ++i) big += char('a' + i % 23);
  testsupport::WriteFile(dir / "tree/big.bin", big);
  testsupport::WriteFile(dir / "tree/folder/deeper/empty", std::string());
  std::string img = dir / "plus.iso";
  ASSERT_EQ(testsupport::RunTool({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-V", "HYBRID",
                                  "-o", img, dir / "tree"})
                .exitCode,
            0);
  int n = Attach(img, 2048, true);
  ZBasicDevice* device = ImageDevice(n);
  ASSERT_NE(device, nullptr);
  ZSharedObjectRef deviceHolder(device, false);
  ASSERT_EQ(device->ReadPartitionMap(false), noErr);
  ASSERT_NE(device->GetPartitions(), nullptr);
  ZBasicPartition* record = device->GetPartitions()->ValueAt(0);
  ASSERT_NE(record, nullptr);

  ZHFSPlusVolume* opened = nullptr;
  UInt32 id = MakeVolumeIDWord(kVolumeIDPartition, UInt8(record->GetMapIndex()), 0);
  ASSERT_EQ(ZHFSPlusVolume::CreateOnDiskDriver(&opened, id, device->GetIOObject()), noErr);
  ZHFSPlusVolumeRef volume(opened);
  EXPECT_NE(volume->GetPartitionDriver(), nullptr);
  EXPECT_FALSE(volume->IsMounted());
  UInt64 sectorOffset = UInt64(record->GetStart()) * UInt64(device->GetMapBlockSize()) / 512;
  ExpectSameAsSleuthkit(volume, img, sectorOffset);

  // The format chooser finds the same volume on the driver.
  ZMacFsVolume* chosen = ZMacFsVolume::CreateForDevice(volume->GetPartitionDriver(), false);
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(chosen->IsHFSPlus());
  chosen->Release();
}

}  // namespace

namespace {

TEST(HFSPlusVolume, PlainAndWrappedVolumesOfOurFormatter) {
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  testsupport::TempDir dir;
  for (HFSVolumeKind kind : {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFSPlusWrapped}) {
    bool wrapped = kind == HFSVolumeKind::kHFSPlusWrapped;
    SCOPED_TRACE(wrapped ? "wrapped" : "plain");
    std::string img = dir / (wrapped ? "wrapped.img" : "plain.img");
    ASSERT_TRUE(volumetest::MakeImage(img, kSixteenMegabytes));
    HFSFormatOptions options;
    options.kind = kind;
    options.name = "Formatted";
    HFSFormatResult r;
    ASSERT_EQ(volumetest::FormatImage(img, options, 0, kSixteenMegabytes, &r), noErr);
    ZIORef store;
    store.Adopt(voltest::FileStore(img, false));
    ZHFSPlusVolume* opened = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
    ZHFSPlusVolumeRef volume(opened);
    EXPECT_EQ(volume->GetVolumeStart() * 512, r.embeddedOffset);
    EXPECT_EQ(volume->GetHeaderSector(true), r.embeddedOffset / 512 + 2);
    // A wrapper's sector count is that of the volume inside it.
    EXPECT_EQ(volume->GetSectorCount(), (wrapped ? r.embeddedBytes : kSixteenMegabytes) / 512);
    UInt32 blockSize = 0, total = 0, free = 0;
    UInt64 start = 0;
    ASSERT_EQ(volume->GetGeometry(&blockSize, &start, &total, &free), noErr);
    EXPECT_EQ(blockSize, r.blockSize);
    EXPECT_EQ(total, r.totalBlocks);
    EXPECT_EQ(free, r.freeBlocks);
    // A caller asks only for what it needs.
    UInt32 onlyTotal = 0;
    EXPECT_EQ(volume->GetGeometry(nullptr, nullptr, &onlyTotal, nullptr), noErr);
    EXPECT_EQ(onlyTotal, r.totalBlocks);
    EXPECT_EQ(volume->GetGeometry(nullptr, nullptr, nullptr, nullptr), noErr);
    ExpectSameAsSleuthkit(volume, img, r.embeddedOffset / 512, false);

    // The choosers: a wrapper is HFS unless the embedded volume is asked for.
    ZMacFsVolume* chosen = ZMacFsVolume::CreateForIO(store, false);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->IsHFSPlus(), !wrapped);
    chosen->Release();
    chosen = ZMacFsVolume::CreateForIO(store, true);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->IsHFSPlus());
    chosen->Release();
  }
}

// The three ways to a wrapped volume's header: the wrapper's master
// directory block, its alternate copy, and (with both gone and nothing
// known of the geometry) the backward search for the alternate header.
TEST(HFSPlusVolume, WrappedVolumeFoundThroughEachCopyOfItsHeaders) {
  HFSFormatResult r;
  std::vector<UInt8> image = Formatted(HFSVolumeKind::kHFSPlusWrapped, kSixteenMegabytes, "Wrapped", &r);
  const UInt64 start = r.embeddedOffset / 512;
  const UInt64 alternate = start + r.embeddedBytes / 512 - 2;
  const UInt64 wrapperAlternate = kSixteenMegabytes / 512 - 2;
  struct Case {
    const char* what;
    bool primaryMDB, alternateMDB;
  };
  for (Case c : {Case{"intact", true, true}, {"primary block destroyed", false, true}, {"both destroyed", false, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = image;
    if (!c.primaryMDB) std::memset(bytes.data() + 2 * 512, 0, 512);
    if (!c.alternateMDB) std::memset(bytes.data() + wrapperAlternate * 512, 0, 512);
    ZHFSPlusVolumeRef volume;
    ASSERT_EQ(OpenInMemory(bytes, &volume), noErr);
    EXPECT_EQ(volume->GetVolumeStart(), start);
    EXPECT_EQ(volume->GetHeaderSector(true), start + 2);
    ASSERT_EQ(volume->LocateAlternateHeader(), noErr);
    EXPECT_EQ(volume->GetHeaderSector(false), alternate);
    HFSUniStr255 name;
    ASSERT_EQ(volume->GetCatalogRootName(&name), noErr);
    EXPECT_EQ(Units(name), u"Wrapped");
    Str255 wrapperName;
    EXPECT_EQ(volume->GetWrapperName(wrapperName) == noErr && wrapperName[0] != 0, c.primaryMDB || c.alternateMDB);
  }
}

}  // namespace

namespace {

std::vector<UInt8> FixtureBytes() { return testsupport::ReadFile(Fixture()); }

// Single-field damage to the primary header of the Mac OS X volume: its
// score, whether it still opens, and what reading its catalog then gives.
TEST(HFSPlusVolume, SingleFieldCorruptionsOfARealHeader) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const std::vector<UInt8> image = FixtureBytes();
  ASSERT_EQ(image.size(), 4153344u);
  ASSERT_EQ(ZHFSPlusVolume::ScoreVolumeHeader(image.data() + kHFSHeaderOffset), 18u);
  struct Case {
    const char* what;
    UInt32 offset;
    std::vector<UInt8> bytes;  // written at the offset of the header
    UInt32 score;
    OSErr open, catalog, blocks;
  };
  const std::vector<UInt8> zeros64(64, 0), junk64(64, 0x7F);
  const Case cases[] = {
      {"signature gone", kVHSignature, {0, 0}, 15, noErr, noErr, noErr},
      {"created in 1999", kVHCreateDate, {0xB5, 0, 0, 0}, 19, noErr, noErr, noErr},
      {"modified in 2004", kVHModifyDate, {0xBD, 0, 0, 0}, 19, noErr, noErr, noErr},
      // Headers too damaged to accept: the volume opens from the alternate.
      {"block size not a power of two", kVHBlockSize, {0, 0, 0x0B, 0xB8}, 11, noErr, noErr, noErr},
      {"block size zero", kVHBlockSize, {0, 0, 0, 0}, 11, noErr, noErr, noErr},
      {"total blocks zero", kVHTotalBlocks, {0, 0, 0, 0}, 10, noErr, noErr, noErr},
      {"total blocks twice the volume", kVHTotalBlocks, {0, 0, 0x07, 0xEC}, 18, noErr, noErr, volOffLinErr},
      {"catalog extents gone", UInt32(kVHCatalogFile) + kForkExtents, zeros64, 18, noErr, fnfErr, noErr},
      {"catalog extents junk", UInt32(kVHCatalogFile) + kForkExtents, junk64, 18, noErr, eofErr, noErr},
      {"extents file extents junk", UInt32(kVHExtentsFile) + kForkExtents, junk64, 18, noErr, eofErr, noErr},
      {"catalog blocks beyond the volume", UInt32(kVHCatalogFile) + kForkTotalBlocks, {0xFF, 0xFF, 0xFF, 0xFF}, 14, noErr,
       noErr, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = image;
    std::memcpy(bytes.data() + kHFSHeaderOffset + c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ZHFSPlusVolume::ScoreVolumeHeader(bytes.data() + kHFSHeaderOffset), c.score);
    ZHFSPlusVolumeRef volume;
    ASSERT_EQ(OpenInMemory(bytes, &volume), c.open);
    if (c.open != noErr) continue;
    ZIOBTree* catalog = nullptr;
    EXPECT_EQ(volume->GetCatalogTree(&catalog, nullptr), c.catalog);
    ZIO* blocks = nullptr;
    EXPECT_EQ(volume->GetAllocationBlockIO(&blocks, true), c.blocks);
    // Whatever the damage, the rest answers without harm.
    voltest::VolumeFactsOf(volume);
    Handle bitmap = nullptr;
    volume->GetAllocationBitmap(&bitmap, true);
    HFSUniStr255 name;
    volume->GetUnicodeName(&name);
    volume->LocateAlternateHeader();
  }
}

// Sector 2 lost on a volume without a wrapper: the volume opens from its
// alternate header and answers as sleuthkit reads the intact image; a
// primary written back is read from sector 2 again.
TEST(HFSPlusVolume, OpensFromTheAlternateWhenSectorTwoIsLost) {
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  testsupport::TempDir dir;
  struct Source {
    const char* what;
    std::string image;
    bool withFiles;
  };
  std::vector<Source> sources;
  const std::string ours = dir / "formatted.img";
  testsupport::WriteFile(ours, Formatted(HFSVolumeKind::kHFSPlus, kSixteenMegabytes, "Formatted"));
  sources.push_back({"our formatter", ours, false});
  if (testsupport::HaveSharedFixture("mac-hfsplus.raw")) sources.push_back({"Mac OS X", Fixture(), true});
  for (const Source& source : sources) {
    SCOPED_TRACE(source.what);
    std::vector<UInt8> bytes = testsupport::ReadFile(source.image);
    const UInt64 alternate = bytes.size() / 512 - 2;
    const std::vector<UInt8> alternateBytes(bytes.begin() + alternate * 512, bytes.begin() + alternate * 512 + 512);
    std::memset(bytes.data() + kHFSHeaderOffset, 0, 512);
    ZIORef store;
    store.Adopt(voltest::MemoryStore(bytes));
    ZHFSPlusVolume* opened = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
    ZHFSPlusVolumeRef volume(opened);
    EXPECT_EQ(volume->GetVolumeStart(), 0u);
    EXPECT_EQ(volume->GetHeaderSector(true), 2u);
    EXPECT_EQ(volume->GetHeaderSector(false), alternate);
    UInt8 header[512];
    ASSERT_EQ(volume->ReadVolumeHeader(header, false), noErr);
    EXPECT_TRUE(std::equal(header, header + 512, alternateBytes.begin()));
    // The counts are the alternate's own; names, geometry and files are
    // those sleuthkit reads on the intact image.
    ExpectSameAsSleuthkit(volume, source.image, 0, source.withFiles, false);
    UInt32 files = 0, free = 0;
    EXPECT_EQ(volume->GetFileCount(&files), noErr);
    EXPECT_EQ(files, GetBE32(alternateBytes.data() + kVHFileCount));
    EXPECT_EQ(volume->GetGeometry(nullptr, nullptr, nullptr, &free), noErr);
    EXPECT_EQ(free, GetBE32(alternateBytes.data() + kVHFreeBlocks));

    // The primary written back is the one read from then on.
    PutBE32(header + kVHModifyDate, GetBE32(header + kVHModifyDate) + 60);
    ASSERT_EQ(volume->WriteVolumeHeader(header, false), noErr);
    std::vector<UInt8> written = voltest::StoreBytes(store);
    EXPECT_TRUE(std::equal(header, header + 512, written.begin() + kHFSHeaderOffset));
    UInt8 reread[512];
    ASSERT_EQ(volume->ReadVolumeHeader(reread, false), noErr);
    EXPECT_EQ(std::memcmp(reread, header, 512), 0);
    ASSERT_EQ(volume->ReadVolumeHeader(reread, true), noErr);
    EXPECT_TRUE(std::equal(reread, reread + 512, alternateBytes.begin()));
  }
  // Nothing to open when the alternate is gone too.
  std::vector<UInt8> bytes = Formatted(HFSVolumeKind::kHFSPlus, kSixteenMegabytes, "Formatted");
  std::memset(bytes.data() + kHFSHeaderOffset, 0, 512);
  std::memset(bytes.data() + bytes.size() - 1024, 0, 512);
  ZHFSPlusVolumeRef volume;
  EXPECT_EQ(OpenInMemory(bytes, &volume), ZHFSPlusVolume::kErrNoVolumeHeader);
}

// A header adopted (one written, or a faux one) brings its block counts
// when they fit the volume, the free count even when the total is the
// same; counts no volume of this size can have are refused.
TEST(HFSPlusVolume, AdoptedHeaderBringsItsCountsWhenTheyFit) {
  HFSFormatResult r;
  const std::vector<UInt8> bytes = Formatted(HFSVolumeKind::kHFSPlus, kSixteenMegabytes, "Counts", &r);
  const UInt32 sectorsPerBlock = r.blockSize / 512;
  const UInt32 whole = UInt32(kSixteenMegabytes / r.blockSize);
  ASSERT_EQ(r.totalBlocks, whole);
  struct Row {
    const char* what;
    UInt32 total, free;
    bool taken;
  };
  const Row rows[] = {
      {"same total, new free count", whole, r.freeBlocks - 5, true},
      {"a smaller total", whole - 64 / sectorsPerBlock, r.freeBlocks - 64 / sectorsPerBlock, true},
      {"more blocks than the volume holds", whole + 1, r.freeBlocks, false},
      {"under three quarters of the volume", whole / 2, 10, false},
      {"more free blocks than blocks", whole, whole + 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ZHFSPlusVolumeRef volume;
    ASSERT_EQ(OpenInMemory(bytes, &volume), noErr);
    std::vector<UInt8> header(bytes.begin() + kHFSHeaderOffset, bytes.begin() + kHFSHeaderOffset + 512);
    PutBE32(header.data() + kVHTotalBlocks, row.total);
    PutBE32(header.data() + kVHFreeBlocks, row.free);
    volume->AdoptVolumeHeader(header.data());
    UInt32 total = 0, free = 0;
    ASSERT_EQ(volume->GetGeometry(nullptr, nullptr, &total, &free), noErr);
    EXPECT_EQ(total, row.taken ? row.total : r.totalBlocks);
    EXPECT_EQ(free, row.taken ? row.free : r.freeBlocks);
  }
}

// A case-sensitive volume sorts its catalog in binary order, which the
// trees here do not: it is refused, not searched in the wrong order.
TEST(HFSPlusVolume, CaseSensitiveVolumesAreRefused) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  std::vector<UInt8> bytes = FixtureBytes();
  for (UInt64 at : {UInt64(kHFSHeaderOffset), AlternateHeaderOffset(bytes.size())}) {
    PutBE16(bytes.data() + at + kVHSignature, kHFSXSigWord);
    PutBE16(bytes.data() + at + kVHVersion, kHFSXVersion);
  }
  ZHFSPlusVolumeRef volume;
  EXPECT_EQ(OpenInMemory(bytes, &volume), ZHFSPlusVolume::kErrCaseSensitiveVolume);
  EXPECT_EQ(volume.Get(), nullptr);
  ZIORef store;
  store.Adopt(voltest::MemoryStore(bytes));
  EXPECT_EQ(ZMacFsVolume::CreateForIO(store, true), nullptr);
}

// Whether a write now could be undone by a journal replay later.
TEST(HFSPlusVolume, JournalStateOfJournaledVolumes) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const UInt32 kInfoBlock = 1000, kJournalBlock = 1001, kBlockSize = 4096;
  struct Case {
    const char* what;
    UInt32 flags;
    UInt64 start, end;
    bool clean;
  };
  for (Case c : {Case{"empty journal", kJournalInFSMask, 512, 512, true},
                 {"transactions to replay", kJournalInFSMask, 512, 4096, false},
                 {"journal on another device", kJournalOnOtherDeviceMask, 512, 512, false},
                 {"journal never initialised", kJournalInFSMask | kJournalNeedsInitMask, 512, 4096, true},
                 {"no journal header", kJournalInFSMask, 0, 0, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = FixtureBytes();
    UInt8* header = bytes.data() + kHFSHeaderOffset;
    PutBE32(header + kVHAttributes, GetBE32(header + kVHAttributes) | kVolumeJournaledMask);
    PutBE32(header + kVHJournalInfoBlock, kInfoBlock);
    UInt8* info = bytes.data() + UInt64(kInfoBlock) * kBlockSize;
    PutBE32(info + kJournalInfoFlags, c.flags);
    PutBE64(info + kJournalInfoOffset, UInt64(kJournalBlock) * kBlockSize);
    PutBE64(info + kJournalInfoSize, kBlockSize);
    UInt8* journal = bytes.data() + UInt64(kJournalBlock) * kBlockSize;
    if (c.start != 0) {
      PutBE32(journal + kJournalHeaderMagicOffset, kJournalHeaderMagic);
      PutBE32(journal + kJournalHeaderEndianOffset, kJournalHeaderEndian);
      PutBE64(journal + kJournalHeaderStart, c.start);
      PutBE64(journal + kJournalHeaderEnd, c.end);
      PutBE64(journal + kJournalHeaderSize, kBlockSize);
      PutBE32(journal + kJournalHeaderBlockListHeaderSize, 4096);
      PutBE32(journal + kJournalHeaderHeaderSize, 512);
    }
    ZHFSPlusVolumeRef volume;
    ASSERT_EQ(OpenInMemory(bytes, &volume), noErr);
    bool journaled = false, clean = !c.clean;
    ASSERT_EQ(volume->GetJournalState(&journaled, &clean), noErr);
    EXPECT_TRUE(journaled);
    EXPECT_EQ(clean, c.clean);
  }
}

}  // namespace

namespace {

// Blocks blkls lists as free.
std::set<UInt32> BlklsFreeBlocks(const std::string& image) {
  std::set<UInt32> free;
  std::istringstream in(testsupport::Run({"blkls", "-f", "hfs", "-e", "-l", image}).out);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 2 && line.compare(line.size() - 2, 2, "|f") == 0 && std::isdigit(UInt8(line[0])))
      free.insert(UInt32(std::stoul(line)));
  return free;
}

TEST(HFSPlusVolume, BitmapAndHeaderWrittenBackAsSleuthkitReadsThem) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!HaveSleuthkit() || !testsupport::HaveProgram("blkls")) GTEST_SKIP() << "sleuthkit missing";
  testsupport::TempDir dir;
  std::string img = dir / "copy.raw";
  ASSERT_TRUE(voltest::CopyFile(Fixture(), img));
  const std::vector<uint8_t> before = testsupport::ReadFile(img);
  UInt64 bitmapAt = 0, alternateAt = 0;
  {
    // Written back unchanged, header and bitmap leave every byte as it was.
    ZIORef store;
    store.Adopt(voltest::FileStore(img, true));
    ZHFSPlusVolume* opened = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
    ZHFSPlusVolumeRef volume(opened);
    UInt8 header[512];
    ASSERT_EQ(volume->ReadVolumeHeader(header, false), noErr);
    ASSERT_EQ(volume->WriteVolumeHeader(header, false), noErr);
    ASSERT_EQ(volume->ReadVolumeHeader(header, true), noErr);
    ASSERT_EQ(volume->WriteVolumeHeader(header, true), noErr);
    alternateAt = volume->GetHeaderSector(false) * 512;
    ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
    ASSERT_EQ(volume->WriteAllocationBitmap(false), noErr);
    bitmapAt = UInt64(volume->GetSpecialFork(ZHFSPlusVolume::kAllocationFork).extents[0].startBlock) * 4096;
  }
  ASSERT_EQ(testsupport::ReadFile(img), before);
  EXPECT_EQ(alternateAt, AlternateHeaderOffset(before.size()));

  std::set<UInt32> freeBefore = BlklsFreeBlocks(img);
  ASSERT_EQ(freeBefore.size(), 971u);
  {
    ZIORef store;
    store.Adopt(voltest::FileStore(img, true));
    ZHFSPlusVolume* opened = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
    ZHFSPlusVolumeRef volume(opened);
    for (UInt32 b = 0; b < 1014; ++b) EXPECT_EQ(volume->IsBlockUsed(b), freeBefore.count(b) == 0) << b;
    ASSERT_EQ(volume->MarkBlocksUsed(500, 10), noErr);
    ASSERT_EQ(volume->MarkBlocksFree(1013, 1), noErr);  // the alternate header's block
    EXPECT_EQ(volume->MarkBlocksUsed(4000, 200), paramErr);  // past the bitmap's bytes
    ASSERT_EQ(volume->DisposeAllocationBitmap(true), noErr);
    UInt8 header[512];
    ASSERT_EQ(volume->ReadVolumeHeader(header, false), noErr);
    PutBE32(header + kVHFreeBlocks, 971 - 10 + 1);
    ASSERT_EQ(volume->WriteVolumeHeader(header, false), noErr);
  }
  std::set<UInt32> expected = freeBefore;
  for (UInt32 b = 500; b < 510; ++b) expected.erase(b);
  expected.insert(1013);
  EXPECT_EQ(BlklsFreeBlocks(img), expected);
  EXPECT_EQ(voltest::Fsstat(img).freeBlocks, 962u);
  // Nothing else moved: only the bitmap's sector and the primary header changed.
  std::vector<uint8_t> after = testsupport::ReadFile(img);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    bool inBitmap = i >= bitmapAt && i < bitmapAt + 512;
    bool inHeader = i >= kHFSHeaderOffset && i < kHFSHeaderOffset + kHFSHeaderSize;
    EXPECT_TRUE(inBitmap || inHeader) << "byte " << i << " changed";
  }
}

}  // namespace

namespace {

// An HFS wrapper whose embedded volume begins past 4 TiB and spans more
// than 2^32 sectors: every sector number and byte offset keeps 64 bits.
TEST(HFSPlusVolume, VolumeBeyondTheFirstTerabytes) {
  std::vector<UInt8> inner = Formatted(HFSVolumeKind::kHFSPlus, 8 << 20, "Far Away");
  const UInt32 kWrapperBlock = 128u << 20;  // 262,144 sectors
  const UInt64 perBlock = kWrapperBlock / 512;
  const UInt16 kFirstSector = 16, kStart = 33000, kCount = 32000;
  const UInt64 start = kFirstSector + perBlock * kStart;
  ASSERT_GT(start, 0xFFFFFFFFull);
  ASSERT_GT(perBlock * kCount, 0xFFFFFFFFull);

  std::vector<UInt8> mdb(512, 0);
  PutBE16(mdb.data() + kMDBSigWord, kHFSSigWord);
  PutBE16(mdb.data() + kMDBNmAlBlks, 65000);
  PutBE32(mdb.data() + kMDBAlBlkSiz, kWrapperBlock);
  PutBE16(mdb.data() + kMDBAlBlSt, kFirstSector);
  PutBE16(mdb.data() + kMDBEmbedSigWord, kHFSPlusSigWord);
  PutBE16(mdb.data() + kMDBEmbedExtent + kHFSExtentStartBlock, kStart);
  PutBE16(mdb.data() + kMDBEmbedExtent + kHFSExtentBlockCount, kCount);
  auto* sparse = new voltest::SparseIO((kFirstSector + perBlock * 65000 + 2) * 512);
  ZIORef store(sparse, false);
  ZIORef wrapperSector, volumeBytes;
  wrapperSector.Adopt(voltest::MemoryStore(mdb));
  volumeBytes.Adopt(voltest::MemoryStore(inner));
  sparse->AddWindow(kHFSHeaderOffset, wrapperSector);
  sparse->AddWindow(start * 512, volumeBytes);

  ZHFSPlusVolume* opened = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
  ZHFSPlusVolumeRef volume(opened);
  EXPECT_EQ(volume->GetVolumeStart(), start);
  EXPECT_EQ(volume->GetHeaderSector(true), start + 2);
  EXPECT_EQ(volume->GetSectorCount(), perBlock * kCount);
  ASSERT_EQ(volume->LocateAlternateHeader(), noErr);
  EXPECT_EQ(volume->GetHeaderSector(false), start + (8 << 20) / 512 - 2);
  HFSUniStr255 name;
  ASSERT_EQ(volume->GetCatalogRootName(&name), noErr);
  EXPECT_EQ(Units(name), u"Far Away");
  ZIO* blocks = nullptr;
  ASSERT_EQ(volume->GetAllocationBlockIO(&blocks, true), noErr);
  std::vector<UInt8> block0(4096);
  UInt32 moved = 0;
  ASSERT_EQ(blocks->ReadAt(block0.data(), 0, 4096, &moved), noErr);
  EXPECT_TRUE(std::equal(block0.begin(), block0.end(), inner.begin()));
  // The volume's sector 2 through the sector calls.
  UInt8 header[512];
  ASSERT_EQ(volume->ReadSectors(header, start + 2, 1), noErr);
  EXPECT_EQ(GetBE16(header), kHFSPlusSigWord);
}

// More runs than a range view can hold give an error, never a cut table.
TEST(HFSPlusVolume, SpecialFileRunsBeyondWhatARangeViewHolds) {
  for (UInt32 count : {65535u, 65536u}) {
    Handle list = nullptr;
    ASSERT_EQ(NewLargeExtentList(&list, count), noErr);
    for (UInt32 i = 0; i < count; ++i) GetLargeExtents(list)[i] = LargeExtentPair{2 * i, 1};
    std::vector<IORange> ranges;
    OSErr err = ZHFSPlusVolume::ExtentListToByteRanges(list, 0x100000000ull, 4096, &ranges);
    DisposeHandle(list);
    if (count == 65535) {
      ASSERT_EQ(err, noErr);
      ASSERT_EQ(ranges.size(), count);
      EXPECT_EQ(ranges.back().start, (0x100000000ull + 8ull * 2 * (count - 1)) * 512);
      EXPECT_EQ(ranges.back().length, 4096u);
    } else {
      EXPECT_EQ(err, paramErr);
    }
  }
}

// A volume that stays mounted because it cannot be unmounted gets nothing
// written behind its file system's back.
class StuckVolume : public ZHFSPlusVolume {
 public:
  bool IsMounted() override { return mounted; }
  OSErr Unmount(bool, bool, MountWaitCallback, bool) override {
    ++unmounts;
    return fBsyErr;
  }
  OSErr Mount(bool, bool, MountWaitCallback) override {
    ++mounts;
    return noErr;
  }
  bool mounted = false;
  int unmounts = 0, mounts = 0;
};

TEST(HFSPlusVolume, NoBitmapWrittenWhenTheVolumeCannotBeUnmounted) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  std::vector<UInt8> image = FixtureBytes();
  ZIORef store;
  store.Adopt(voltest::MemoryStore(image));
  auto* volume = new StuckVolume;
  ZHFSPlusVolumeRef holder(volume);
  ASSERT_EQ(volume->OpenOnIO(store, nullptr), noErr);
  ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
  ASSERT_EQ(volume->MarkBlocksUsed(600, 20), noErr);
  volume->mounted = true;
  EXPECT_EQ(volume->WriteAllocationBitmap(false), fBsyErr);
  EXPECT_EQ(volume->unmounts, 1);
  EXPECT_EQ(volume->mounts, 0);
  EXPECT_EQ(voltest::StoreBytes(store), image);
  // Asked to leave it mounted, the caller takes the risk.
  EXPECT_EQ(volume->WriteAllocationBitmap(true), noErr);
  EXPECT_NE(voltest::StoreBytes(store), image);
  EXPECT_EQ(volume->unmounts, 1);
}

// Format choosers on a device and on a store.
TEST(HFSPlusVolume, ChoosersFindTheFormat) {
  std::vector<UInt8> plain = Formatted(HFSVolumeKind::kHFSPlus, 4 << 20, "Chosen");
  {
    // Sector 2 signed neither BD nor H+, the last-but-one sector H+.
    std::vector<UInt8> bytes = plain;
    PutBE16(bytes.data() + kHFSHeaderOffset + kVHSignature, 0);
    auto* device = new voltest::MemoryDevice(bytes);
    ZSharedObjectRef holder(device, false);
    ZMacFsVolume* chosen = ZMacFsVolume::CreateForDevice(device, false);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->IsHFSPlus());
    Str255 name;
    EXPECT_EQ(chosen->GetName(name), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Chosen");
    chosen->Release();
    // Neither copy signed: nothing.
    PutBE16(device->Bytes().data() + AlternateHeaderOffset(device->Bytes().size()) + kVHSignature, 0);
    EXPECT_EQ(ZMacFsVolume::CreateForDevice(device, false), nullptr);
  }
  {
    // A wrapper whose signature is gone but whose embedded fields hold.
    std::vector<UInt8> bytes = Formatted(HFSVolumeKind::kHFSPlusWrapped, 8 << 20, "Inside");
    PutBE16(bytes.data() + kHFSHeaderOffset + kMDBSigWord, 0);
    ZIORef store;
    store.Adopt(voltest::MemoryStore(bytes));
    EXPECT_EQ(ZMacFsVolume::CreateForIO(store, false), nullptr);
    ZMacFsVolume* chosen = ZMacFsVolume::CreateForIO(store, true);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->IsHFSPlus());
    chosen->Release();
    // An embedded extent past the wrapper's blocks fails the test.
    PutBE16(bytes.data() + kHFSHeaderOffset + kMDBNmAlBlks,
            GetBE16(bytes.data() + kHFSHeaderOffset + kMDBEmbedExtent + kHFSExtentBlockCount));
    ZIORef damaged;
    damaged.Adopt(voltest::MemoryStore(bytes));
    EXPECT_EQ(ZMacFsVolume::CreateForIO(damaged, true), nullptr);
  }
}

// A new store goes under every view; the current one changes nothing.
TEST(HFSPlusVolume, NewStoreUnderEveryView) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  std::vector<UInt8> image = FixtureBytes();
  ZIORef first, second;
  first.Adopt(voltest::MemoryStore(image));
  second.Adopt(voltest::MemoryStore(image));
  ZHFSPlusVolume* opened = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, first), noErr);
  ZHFSPlusVolumeRef volume(opened);
  ZIOBTree* catalog = nullptr;
  ZIOBTree* attributes = nullptr;
  ZIO* blocks = nullptr;
  ASSERT_EQ(volume->GetCatalogTree(&catalog, nullptr), noErr);
  ASSERT_EQ(volume->GetAttributesTree(&attributes, nullptr), noErr);
  ASSERT_EQ(volume->GetAllocationBlockIO(&blocks, true), noErr);
  ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
  const SInt32 viewsOnFirst = first->GetRefCount();
  EXPECT_GT(viewsOnFirst, 2);
  volume->SetIO(first);
  EXPECT_EQ(first->GetRefCount(), viewsOnFirst);
  volume->SetIO(second);
  EXPECT_EQ(first->GetRefCount(), 1);  // only ours
  EXPECT_EQ(volume->GetIO(), second.Get());
  ASSERT_EQ(catalog->Reload(), noErr);
  HFSUniStr255 name;
  ASSERT_EQ(volume->GetCatalogRootName(&name), noErr);
  EXPECT_EQ(Units(name), u"hfsplus_test");
  EXPECT_EQ(volume->ReservedQueryA() | volume->ReservedQueryB() | volume->ReservedQueryC(), 0u);
}

}  // namespace
