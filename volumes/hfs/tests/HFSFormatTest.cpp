// The on-disk definitions against volumes other programs wrote: the HFS
// Plus fixture written by Mac OS X, and HFS volumes written by hfsutils.
#include <gtest/gtest.h>

#include <map>

#include "formats/HFSFormat.h"
#include "storage/btree/CatalogLookups.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/tests/VolumeImages.h"

using namespace volumetest;

namespace {

std::vector<UInt8> MacImageBytes() {
  return testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw"));
}

// Zeroes the unused units. The text must fit the 255 units an HFSUniStr255 holds.
HFSUniStr255 Name(const std::u16string& units) {
  HFSUniStr255 name{UInt16(units.size()), {}};
  std::copy(units.begin(), units.end(), name.unicode);
  return name;
}

// Checks single fields first and the whole header last: decoding and encoding again must lose no
// byte of what Mac OS X wrote.
TEST(HFSFormat, VolumeHeaderOfAMacOSXVolumeDecodesAndEncodesBackToTheSameBytes) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const std::vector<UInt8> image = MacImageBytes();
  // A shorter file might not reach the end of the header, and the pointer below would then lead
  // outside the buffer.
  if (image.size() < 4096) GTEST_SKIP() << "fixture missing";
  const UInt8* bytes = image.data() + kHFSHeaderOffset;
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(bytes, &vh);
  EXPECT_EQ(vh.signature, kHFSPlusSigWord);
  EXPECT_EQ(vh.version, kHFSPlusVersion);
  EXPECT_TRUE(vh.attributes & kVolumeUnmountedMask);
  EXPECT_FALSE(vh.attributes & kVolumeJournaledMask);
  EXPECT_EQ(vh.lastMountedVersion, UInt32(kMountVersionMacOSX));
  EXPECT_EQ(vh.blockSize, 4096u);
  EXPECT_EQ(vh.totalBlocks, 1014u);
  EXPECT_EQ(vh.freeBlocks, 971u);
  // Above the IDs that the catalog test finds in this volume, such as 18 and 20.
  EXPECT_EQ(vh.nextCatalogID, 28u);
  EXPECT_EQ(vh.encodingsBitmap, 1u);
  // 1,014 x 4,096 = 4,153,344 bytes: the blocks cover the image exactly, with no tail behind the
  // last one.
  EXPECT_EQ(UInt64(vh.totalBlocks) * vh.blockSize, image.size());
  // Special files as the fixture's notes give them.
  EXPECT_EQ(vh.extentsFile.logicalSize, 32768u);
  EXPECT_EQ(vh.catalogFile.logicalSize, 32768u);
  EXPECT_EQ(vh.allocationFile.logicalSize, 4096u);
  EXPECT_EQ(vh.attributesFile.logicalSize, 65536u);
  EXPECT_EQ(vh.startupFile.logicalSize, 0u);
  // The catalog lies in one extent. The catalog test relies on that when it reads the tree as a
  // single range.
  EXPECT_EQ(vh.catalogFile.totalBlocks, vh.catalogFile.extents[0].blockCount);
  EXPECT_EQ(SpecialForkOffset(kHFSCatalogFileID), UInt32(kVHCatalogFile));
  HFSPlusForkData viaOffset;
  // Reaches the fork through its file ID instead of the decoded struct, and both ways must agree.
  DecodeForkData(bytes + SpecialForkOffset(kHFSAttributesFileID), &viaOffset);
  EXPECT_EQ(viaOffset.extents[0].startBlock, vh.attributesFile.extents[0].startBlock);
  // The bad blocks file has no fork in the volume header, and an offset of 0 says so.
  EXPECT_EQ(SpecialForkOffset(kHFSBadBlocksFileID), 0u);

  UInt8 again[kHFSHeaderSize];
  // Filled with a value other than zero, so a byte the encoder fails to write shows up in the
  // comparison instead of passing as a zero field.
  std::memset(again, 0xA5, sizeof again);
  EncodeVolumeHeader(vh, again);
  EXPECT_EQ(std::vector<UInt8>(again, again + kHFSHeaderSize), std::vector<UInt8>(bytes, bytes + kHFSHeaderSize));
}

TEST(HFSFormat, CatalogRecordsOfAMacOSXVolumeReadAtTheirOffsets) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const std::vector<UInt8> image = MacImageBytes();
  if (image.size() < 4096) GTEST_SKIP() << "fixture missing";
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(image.data() + kHFSHeaderOffset, &vh);
  // Block 0 is the start of the volume in HFS Plus, so the block number times the block size is
  // the byte offset. It is widened first to avoid 32-bit overflow.
  const UInt64 start = UInt64(vh.catalogFile.extents[0].startBlock) * vh.blockSize;
  LoadedTree catalog = LoadTree(
      std::vector<UInt8>(image.begin() + start, image.begin() + start + vh.catalogFile.logicalSize),
      OpenLargeCatalogTree);
  ASSERT_EQ(catalog.error, noErr);

  UInt8* record;
  UInt32 length;
  // A thread is found by the folder's own ID and yields its parent and name, which are the key of
  // the folder record looked up next.
  ASSERT_EQ(FindLargeCatalogThread(catalog.tree.get(), kHFSRootFolderID, nullptr, &record, &length), noErr);
  // A found record begins with its key. The data follows it, so each offset below counts from past
  // the key.
  const UInt8* thread = record + LargeKeySize(record);
  EXPECT_EQ(GetBE16(thread + kCatalogRecordType), kCatalogFolderThreadRecord);
  EXPECT_EQ(GetBE32(thread + kHFSPlusThreadParentID), kHFSRootParentID);
  EXPECT_EQ(length - LargeKeySize(record), HFSPlusThreadRecordSize(12));  // "hfsplus_test"
  // The units are big-endian on disk, so they are read one by one instead of being compared as
  // memory.
  std::u16string threadName;
  for (UInt16 i = 0; i < GetBE16(thread + kHFSPlusThreadNameLength); i++)
    threadName += char16_t(GetBE16(thread + kHFSPlusThreadName + 2 * i));
  EXPECT_EQ(threadName, u"hfsplus_test");

  // The root folder is filed under the root parent ID with the volume's name.
  ASSERT_EQ(FindLargeCatalogRecord(catalog.tree.get(), kHFSRootParentID, Name(u"hfsplus_test"), nullptr, &record,
                                   &length),
            noErr);
  const UInt8* root = record + LargeKeySize(record);
  EXPECT_EQ(GetBE16(root + kCatalogRecordType), kCatalogFolderRecord);
  EXPECT_EQ(GetBE32(root + kHFSPlusFolderID), kHFSRootFolderID);
  // The mask drops the permission bits and leaves only the file type.
  EXPECT_EQ(GetBE16(root + kHFSPlusFolderPermissions + kBSDFileMode) & kBSDModeTypeMask, kBSDModeDirectory);

  ASSERT_EQ(FindLargeCatalogRecord(catalog.tree.get(), kHFSRootFolderID, Name(u"a_directory"), nullptr, &record,
                                   &length),
            noErr);
  const UInt8* folder = record + LargeKeySize(record);
  EXPECT_EQ(GetBE32(folder + kHFSPlusFolderID), 18u);
  // Valence counts the items directly inside the folder.
  EXPECT_EQ(GetBE32(folder + kHFSPlusFolderValence), 3u);

  ASSERT_EQ(FindLargeCatalogRecord(catalog.tree.get(), kHFSRootFolderID, Name(u"passwords.txt"), nullptr, &record,
                                   &length),
            noErr);
  const UInt8* file = record + LargeKeySize(record);
  EXPECT_EQ(GetBE16(file + kCatalogRecordType), kCatalogFileRecord);
  EXPECT_EQ(GetBE32(file + kHFSPlusFileID), 20u);
  EXPECT_EQ(GetBE16(file + kHFSPlusFilePermissions + kBSDFileMode) & kBSDModeTypeMask, kBSDModeRegular);
  HFSPlusForkData data;
  DecodeForkData(file + kHFSPlusFileDataFork, &data);
  EXPECT_EQ(data.logicalSize, 116u);
  // 116 bytes still take a whole block of 4,096.
  EXPECT_EQ(data.totalBlocks, 1u);
  HFSPlusForkData resource;
  DecodeForkData(file + kHFSPlusFileResourceFork, &resource);
  EXPECT_EQ(resource.logicalSize, 0u);

  ASSERT_EQ(FindLargeCatalogRecord(catalog.tree.get(), kHFSRootFolderID, Name(u"a_link"), nullptr, &record, &length),
            noErr);
  const UInt8* link = record + LargeKeySize(record);
  EXPECT_EQ(GetBE16(link + kHFSPlusFilePermissions + kBSDFileMode) & kBSDModeTypeMask, kBSDModeSymbolicLink);
  DecodeForkData(link + kHFSPlusFileDataFork, &data);
  // A symbolic link is stored as a file whose data fork holds the target path, so this is the
  // length of that path.
  EXPECT_EQ(data.logicalSize, 24u);
}

// An HFS volume written by hfsutils, with one file copied in.
class HFSUtilsVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveProgram("hformat") || !testsupport::HaveProgram("hcopy")) GTEST_SKIP() << "hfsutils missing";
    image = dir / "hfs.img";
    ASSERT_TRUE(MakeImage(image, 6 << 20));
    // hfsutils keeps its current volume under HOME, so all three commands must share this one.
    std::map<std::string, std::string> env = {{"HOME", dir.path()}};
    ASSERT_EQ(testsupport::Run({"hformat", "-l", "Written Elsewhere", image}, "", env).exitCode, 0);
    payload.resize(5000);
    // Gives 7, 38, 69 and so on, repeating only after 256 bytes, so a read that is off by a few
    // bytes cannot match.
    for (size_t i = 0; i < payload.size(); i++) payload[i] = UInt8(i * 31 + 7);
    testsupport::WriteFile(dir / "payload", payload);
    ASSERT_EQ(testsupport::Run({"hcopy", "-r", dir / "payload", ":Payload"}, "", env).exitCode, 0);
    ASSERT_EQ(testsupport::Run({"humount"}, "", env).exitCode, 0);
  }

  testsupport::TempDir dir;
  std::string image;
  std::vector<UInt8> payload;
};

TEST_F(HFSUtilsVolume, MasterDirectoryBlockDecodesAndEncodesBackToTheSameBytes) {
  const std::vector<UInt8> sector = ReadBytes(image, kHFSHeaderOffset, kHFSHeaderSize);
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(sector.data(), &mdb);
  EXPECT_EQ(mdb.drSigWord, kHFSSigWord);
  // A Pascal string: byte 0 is the length and the text starts at byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mdb.drVN + 1), mdb.drVN[0]), "Written Elsewhere");
  EXPECT_EQ(mdb.drFilCnt, 1u);
  // This counts the files in the root folder, and the field before it those of the whole volume.
  // They agree because the one file sits in the root.
  EXPECT_EQ(mdb.drNmFls, 1u);
  // The root folder itself is not counted.
  EXPECT_EQ(mdb.drDirCnt, 0u);
  EXPECT_EQ(mdb.drAlBlkSiz % 512, 0u);
  // The first allocation block is given in 512-byte sectors, the rest in allocation blocks.
  // Together they must end within the 6 MiB image.
  EXPECT_EQ(UInt64(mdb.drAlBlSt) * 512 + UInt64(mdb.drNmAlBlks) * mdb.drAlBlkSiz <= (6u << 20), true);
  EXPECT_FALSE(IsHFSWrapper(mdb));
  // Each tree fills exactly its first extent, so the next test can read the catalog as one range.
  EXPECT_EQ(mdb.drXTFlSize, UInt32(mdb.drXTExtRec[0].blockCount) * mdb.drAlBlkSiz);
  EXPECT_EQ(mdb.drCTFlSize, UInt32(mdb.drCTExtRec[0].blockCount) * mdb.drAlBlkSiz);

  UInt8 again[kHFSHeaderSize];
  std::memset(again, 0, sizeof again);
  EncodeMasterDirectoryBlock(mdb, again);
  // Compares kMDBSize bytes, which is as far as the encoder writes; the sector goes on after that.
  EXPECT_EQ(std::vector<UInt8>(again, again + kMDBSize), std::vector<UInt8>(sector.begin(), sector.begin() + kMDBSize));
}

TEST_F(HFSUtilsVolume, CatalogRecordsReadAtTheirOffsets) {
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(ReadBytes(image, kHFSHeaderOffset, kHFSHeaderSize).data(), &mdb);
  // HFS counts allocation blocks from drAlBlSt and not from the start of the volume, so this
  // offset is added to every block position below.
  const UInt64 blocks = UInt64(mdb.drAlBlSt) * 512;
  LoadedTree catalog = LoadTree(
      ReadBytes(image, blocks + UInt64(mdb.drCTExtRec[0].startBlock) * mdb.drAlBlkSiz, mdb.drCTFlSize),
      OpenSmallCatalogTree);
  ASSERT_EQ(catalog.error, noErr);

  UInt8* record;
  UInt32 length;
  ASSERT_EQ(FindSmallCatalogThread(catalog.tree.get(), kHFSRootFolderID, nullptr, &record, &length), noErr);
  const UInt8* thread = record + SmallKeySize(record);
  // The record type is a single byte in HFS, where HFS Plus has a 16-bit number.
  EXPECT_EQ(thread[kCatalogRecordType], kCatalogFolderThreadRecord);
  EXPECT_EQ(GetBE32(thread + kHFSThreadParentID), kHFSRootParentID);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(thread + kHFSThreadName + 1), thread[kHFSThreadName]),
            "Written Elsewhere");

  // The length byte 0x11 is 17, the number of letters and the space. The escape ends before the W,
  // which is not a hexadecimal digit.
  const UInt8 rootName[] = "\x11Written Elsewhere";
  ASSERT_EQ(FindSmallCatalogRecord(catalog.tree.get(), kHFSRootParentID, rootName, nullptr, &record, &length), noErr);
  const UInt8* root = record + SmallKeySize(record);
  EXPECT_EQ(root[kCatalogRecordType], kCatalogFolderRecord);
  EXPECT_EQ(GetBE16(root + kHFSFolderValence), 1);
  EXPECT_EQ(GetBE32(root + kHFSFolderID), kHFSRootFolderID);
  // The root folder and the volume carry the same creation date.
  EXPECT_EQ(GetBE32(root + kHFSFolderCreateDate), mdb.drCrDate);

  const UInt8 fileName[] = "\x07Payload";
  ASSERT_EQ(FindSmallCatalogRecord(catalog.tree.get(), kHFSRootFolderID, fileName, nullptr, &record, &length), noErr);
  const UInt8* file = record + SmallKeySize(record);
  EXPECT_EQ(file[kCatalogRecordType], kCatalogFileRecord);
  EXPECT_GE(GetBE32(file + kHFSFileID), kHFSFirstUserCatalogNodeID);
  EXPECT_EQ(GetBE32(file + kHFSFileDataLogicalSize), payload.size());
  EXPECT_EQ(GetBE32(file + kHFSFileRsrcLogicalSize), 0u);
  HFSExtentDescriptor extents[kHFSExtentRecordCount];
  DecodeHFSExtentRecord(file + kHFSFileDataExtents, extents);
  // The first extent covers the whole physical size, so the file's bytes can be read from one
  // place.
  EXPECT_EQ(UInt32(extents[0].blockCount) * mdb.drAlBlkSiz, GetBE32(file + kHFSFileDataPhysicalSize));
  // The extent holds the file's bytes.
  EXPECT_EQ(ReadBytes(image, blocks + UInt64(extents[0].startBlock) * mdb.drAlBlkSiz, payload.size()), payload);
}

TEST(HFSFormat, WrapperGeometry) {
  HFSMasterDirectoryBlock mdb;
  mdb.drSigWord = kHFSSigWord;
  mdb.drAlBlSt = 16;
  mdb.drAlBlkSiz = 8192;
  mdb.drEmbedSigWord = kHFSPlusSigWord;
  // Starts at block 3 with the largest count that 16 bits can hold.
  mdb.drEmbedExtent = {3, 0xFFFF};
  EXPECT_TRUE(IsHFSWrapper(mdb));
  // A block of 8,192 bytes is 16 sectors, so the embedded volume starts at 16 + 3 x 16 = sector
  // 64.
  EXPECT_EQ(EmbeddedVolumeStartSector(mdb), 16u + 16 * 3);
  // Computed in 64 bits: 16 x 65,535 sectors.
  EXPECT_EQ(EmbeddedVolumeSectorCount(mdb), 16ull * 0xFFFF);
  // Only this signature changes, so it alone must decide whether the volume is a wrapper.
  mdb.drEmbedSigWord = 0;
  EXPECT_FALSE(IsHFSWrapper(mdb));
}

TEST(HFSFormat, MasterDirectoryBlockNameNeverSpillsIntoTheNextField) {
  HFSMasterDirectoryBlock mdb;
  mdb.drVN[0] = 200;  // a damaged length
  std::memset(mdb.drVN + 1, 'n', kHFSMaxVolumeNameLength);
  // A known value behind the name: copying 200 characters would overwrite it.
  mdb.drVolBkUp = 0x01020304;
  UInt8 bytes[kMDBSize];
  EncodeMasterDirectoryBlock(mdb, bytes);
  // The stored length is cut as well as the text, so a reader of the block is not led past the
  // name.
  EXPECT_EQ(bytes[kMDBVN], kHFSMaxVolumeNameLength);
  EXPECT_EQ(GetBE32(bytes + kMDBVolBkUp), 0x01020304u);
}

TEST(HFSFormat, JournalHeaderInEitherByteOrder) {
  UInt8 big[kJournalHeaderLength] = {}, little[kJournalHeaderLength] = {};
  PutBE32(big + kJournalHeaderMagicOffset, kJournalHeaderMagic);
  PutBE32(big + kJournalHeaderEndianOffset, kJournalHeaderEndian);
  // Start and end differ by 8,192 bytes, which is why the journal must not count as empty below.
  PutBE64(big + kJournalHeaderStart, 4096);
  PutBE64(big + kJournalHeaderEnd, 12288);
  PutBE64(big + kJournalHeaderSize, 8 << 20);
  PutBE32(big + kJournalHeaderBlockListHeaderSize, 4096);
  PutBE32(big + kJournalHeaderHeaderSize, 512);
  // The same header as a little-endian writer leaves it.
  auto reverse = [&](UInt32 at, UInt32 width) {
    // Turns the bytes round within one field, so the width must be the field's own. Reversing an
    // 8-byte number as two halves of 4 would leave the halves in the wrong order.
    for (UInt32 i = 0; i < width; i++) little[at + i] = big[at + width - 1 - i];
  };
  reverse(kJournalHeaderMagicOffset, 4);
  reverse(kJournalHeaderEndianOffset, 4);
  reverse(kJournalHeaderStart, 8);
  reverse(kJournalHeaderEnd, 8);
  reverse(kJournalHeaderSize, 8);
  reverse(kJournalHeaderBlockListHeaderSize, 4);
  reverse(kJournalHeaderHeaderSize, 4);
  for (const UInt8* bytes : {big, little}) {
    JournalHeader h;
    ASSERT_TRUE(DecodeJournalHeader(bytes, kJournalHeaderLength, &h));
    EXPECT_EQ(h.start, 4096u);
    EXPECT_EQ(h.end, 12288u);
    EXPECT_EQ(h.size, 8u << 20);
    EXPECT_EQ(h.blockListHeaderSize, 4096u);
    EXPECT_EQ(h.headerSize, 512u);
    EXPECT_FALSE(JournalIsEmpty(h));
  }
  JournalHeader h;
  // One byte short is refused. This comes before the header is damaged, so only the length can be
  // the cause.
  EXPECT_FALSE(DecodeJournalHeader(big, kJournalHeaderLength - 1, &h));
  // Flips one bit of the first byte and leaves the length right, so the refusal that follows comes
  // from the contents.
  big[0] ^= 1;
  EXPECT_FALSE(DecodeJournalHeader(big, kJournalHeaderLength, &h));
}

}  // namespace
