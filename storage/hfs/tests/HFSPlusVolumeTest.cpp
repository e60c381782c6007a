// HFS Plus volumes written by other programs (Mac OS X, xorriso) and by our
// formatter, read through ZHFSPlusVolume and compared with what sleuthkit
// reports: the volume's name, dates, counts and geometry, and every file's
// fork sizes, extents and bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "HFSFormat.h"
#include "HFSFormatter.h"
#include "VolumeImages.h"
#include "VolumeTestSupport.h"
#include "ZBasicPartition.h"
#include "ZIOBTree.h"
#include "VolumeID.h"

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
void ExpectSameAsSleuthkit(ZHFSPlusVolume* volume, const std::string& image, UInt64 sectorOffset,
                           bool withFiles = true) {
  VolumeFacts theirs = voltest::Fsstat(image, sectorOffset);
  VolumeFacts ours = voltest::VolumeFactsOf(volume);
  ASSERT_FALSE(theirs.name.empty()) << "fsstat read nothing";
  EXPECT_EQ(ours.name, theirs.name);
  EXPECT_EQ(ours.created, theirs.created);
  EXPECT_EQ(ours.modified, theirs.modified);
  EXPECT_EQ(ours.files, theirs.files);
  EXPECT_EQ(ours.folders, theirs.folders);
  EXPECT_EQ(ours.blockSize, theirs.blockSize);
  EXPECT_EQ(ours.totalBlocks, theirs.totalBlocks);
  EXPECT_EQ(ours.freeBlocks, theirs.freeBlocks);

  std::map<UInt32, TreePosition> files = voltest::CatalogFiles(volume);
  std::vector<voltest::ListedFile> listed = voltest::Fls(image, sectorOffset);
  ASSERT_EQ(listed.empty(), !withFiles);
  for (const voltest::ListedFile& f : listed) {
    SCOPED_TRACE(f.path);
    ASSERT_EQ(files.count(f.inode), 1u);
    ForkFacts mine, other = voltest::Istat(image, f.inode, sectorOffset);
    ASSERT_TRUE(voltest::ReadForks(volume, files[f.inode], &mine));
    EXPECT_EQ(mine.dataSize, other.dataSize);
    EXPECT_EQ(mine.rsrcSize, other.rsrcSize);
    EXPECT_EQ(mine.dataBlocks, other.dataBlocks);
    EXPECT_EQ(mine.rsrcBlocks, other.rsrcBlocks);
    EXPECT_EQ(mine.data, other.data);
  }
}

TEST(HFSPlusVolume, MacOSXVolumeAnswersAsSleuthkitReadsIt) {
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

class HFSPlusOnDisks : public voltest::DiskTest {};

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
  ASSERT_EQ(testsupport::Run({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-V", "HYBRID",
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
