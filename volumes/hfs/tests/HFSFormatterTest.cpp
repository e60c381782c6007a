// Volumes written by the formatter, read back by independent programs
// (sleuthkit, 7-Zip and libfshfs for HFS Plus; hfsutils for HFS) and by
// the suite's own tree code.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "formats/HFSFormat.h"
#include "platform/text/UTFConversion.h"
#include "platform/text/UnicodeDecomposition.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/tests/VolumeImages.h"

using namespace volumetest;
using testsupport::RunResult;

namespace {

constexpr UInt64 kMiB = 1ull << 20;
constexpr SInt64 kTime = 1700000000;  // 2023-11-14

// Builds the UTF-16 name the catalog should hold. The swap of ':' to '/' comes before
// decomposition, and a '/' already in the name stays, so "Gigabyte: with/slash" becomes "Gigabyte/
// with/slash". The checks compare stored names with this unit by unit.
std::u16string Decomposed(const std::string& utf8) {
  std::u16string units;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so compile
  // only in functions returning void.
  EXPECT_TRUE(DecodeUTF8ToUTF16(utf8, &units));
  for (char16_t& c : units)
    if (c == u':') c = u'/';
  return HFSPlusDecompose(units);
}

// How the readers show an HFS Plus volume name: the stored (decomposed)
// name in UTF-8, with ':' for the catalog's '/' (the POSIX form).
std::string Shown(const std::string& name) {
  std::string utf8;
  EXPECT_TRUE(EncodeUTF16ToUTF8(Decomposed(name), &utf8));
  // After this both kinds of separator read as ':', so "Gigabyte: with/slash" is expected back as
  // "Gigabyte: with:slash". Replacing single bytes cannot damage a longer character, since every
  // byte of a multibyte UTF-8 sequence is 0x80 or above.
  std::replace(utf8.begin(), utf8.end(), '/', ':');
  return utf8;
}

// Returns a special file's whole contents by reading its first extent. `volumeOffset` is added
// because fork extents count blocks from the start of the volume, not of the image. The casts to
// 64 bits come before the multiplications, so a large block number times the block size cannot
// wrap.
std::vector<UInt8> ForkBytes(const std::string& image, UInt64 volumeOffset, UInt32 blockSize,
                             const HFSPlusForkData& fork) {
  // A new volume's special files are one extent each.
  EXPECT_EQ(fork.extents[1].blockCount, 0u);
  // The extent must be exactly as long as the file, with no spare blocks behind its end.
  EXPECT_EQ(UInt64(fork.extents[0].blockCount) * blockSize, fork.logicalSize);
  return ReadBytes(image, volumeOffset + UInt64(fork.extents[0].startBlock) * blockSize, size_t(fork.logicalSize));
}

// Everything this suite and the independent readers can say about an HFS
// Plus volume at byte `volumeOffset` of the image.
void ExpectSoundHFSPlus(const std::string& image, UInt64 volumeOffset, UInt64 volumeBytes, const std::string& name,
                        const HFSFormatResult& r) {
  // The ASSERTs below leave only this function, so the calling test carries on with its next
  // check. The trace names image and offset in each failure, which tells the plain, wrapped and
  // mid-disk callers apart.
  SCOPED_TRACE(image + " at " + std::to_string(volumeOffset));
  // Headers: primary and alternate agree, and describe the result.
  const std::vector<UInt8> primary = ReadBytes(image, volumeOffset + kHFSHeaderOffset, kHFSHeaderSize);
  // A short read must stop here, because the decoder is given only a pointer to these bytes.
  ASSERT_EQ(primary.size(), kHFSHeaderSize);
  // The alternate header is expected in two places: counted back from the end of the volume's
  // bytes, and from the end of its last whole block. They differ when the length is no multiple of
  // the block size: 10 MiB + 1536 bytes holds 2560 blocks of 4096, so the two copies lie 1536
  // bytes apart. For other sizes both checks read the same place.
  EXPECT_EQ(ReadBytes(image, volumeOffset + AlternateHeaderOffset(volumeBytes), kHFSHeaderSize), primary);
  const UInt64 blocksEnd = UInt64(r.totalBlocks) * r.blockSize;
  EXPECT_EQ(ReadBytes(image, volumeOffset + AlternateHeaderOffset(blocksEnd), kHFSHeaderSize), primary);
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(primary.data(), &vh);
  EXPECT_EQ(vh.signature, kHFSPlusSigWord);
  EXPECT_EQ(vh.version, kHFSPlusVersion);
  EXPECT_EQ(vh.attributes, kVolumeUnmountedMask);
  EXPECT_EQ(vh.blockSize, r.blockSize);
  EXPECT_EQ(vh.totalBlocks, r.totalBlocks);
  EXPECT_EQ(vh.freeBlocks, r.freeBlocks);
  EXPECT_EQ(vh.nextCatalogID, kHFSFirstUserCatalogNodeID);
  EXPECT_EQ(UInt64(vh.totalBlocks) * vh.blockSize, volumeBytes / vh.blockSize * vh.blockSize);

  // The allocation file marks exactly the blocks before nextAllocation and
  // those holding the alternate header.
  const std::vector<UInt8> bitmap = ForkBytes(image, volumeOffset, vh.blockSize, vh.allocationFile);
  ASSERT_GE(bitmap.size() * 8, vh.totalBlocks);
  UInt32 used = 0;
  // Runs over every bit of the file, not just `totalBlocks`, so that the padding bits after the
  // last block are checked to be clear as well.
  for (UInt32 b = 0; b < bitmap.size() * 8; b++) {
    // Bits run from the most significant down: block 10 is in byte 1 under mask 0x80 >> 2 = 0x20.
    const bool set = (bitmap[b >> 3] & (0x80 >> (b & 7))) != 0;
    // A block counts as holding the alternate header when its end lies past the header's start,
    // 1024 bytes before `blocksEnd`. With 4096-byte blocks that is the last block alone; with
    // 512-byte blocks on 20 MiB it is the last two, 40958 and 40959. The bound on `totalBlocks`
    // keeps the padding bits out of this rule.
    const bool expected = b < vh.nextAllocation || (b < vh.totalBlocks && UInt64(b + 1) * vh.blockSize >
                                                                              blocksEnd - kHFSAlternateHeaderFromEnd);
    // Reports only mismatches and goes on, so one run lists every wrong bit.
    if (set != expected) ADD_FAILURE() << "bitmap bit " << b << " is " << set;
    used += set;
  }
  EXPECT_EQ(vh.totalBlocks - used, vh.freeBlocks);

  // Our own trees.
  const std::vector<UInt8> catalogBytes = ForkBytes(image, volumeOffset, vh.blockSize, vh.catalogFile);
  LoadedTree catalog = LoadTree(catalogBytes, OpenLargeCatalogTree);
  // Fatal, because the tree is dereferenced from here on.
  ASSERT_EQ(catalog.error, noErr);
  EXPECT_TRUE(TreeIsSound(*catalog.tree));
  // An empty volume's catalog has just the root folder's record and its thread, and both are
  // looked up below.
  EXPECT_EQ(catalog.tree->GetLeafRecordCount(), 2u);
  const std::u16string units = Decomposed(name);
  UInt8* record;
  UInt32 length;
  // The lookups follow the catalog's two routes. The thread is found by folder ID and yields
  // parent and name; the folder record is then found by parent and name and must yield the same
  // ID. Each record starts with its key, so `LargeKeySize` is added to reach the data.
  ASSERT_EQ(FindLargeCatalogThread(catalog.tree.get(), kHFSRootFolderID, nullptr, &record, &length), noErr);
  const UInt8* thread = record + LargeKeySize(record);
  EXPECT_EQ(GetBE32(thread + kHFSPlusThreadParentID), kHFSRootParentID);
  // Fatal, so that the loop below compares units only when both names are equally long.
  ASSERT_EQ(GetBE16(thread + kHFSPlusThreadNameLength), units.size());
  for (size_t i = 0; i < units.size(); i++) EXPECT_EQ(GetBE16(thread + kHFSPlusThreadName + 2 * i), units[i]);
  // The struct has room for 255 units, which is enough because the formatter refuses a name of
  // 256.
  HFSUniStr255 rootName{UInt16(units.size()), {}};
  std::copy(units.begin(), units.end(), rootName.unicode);
  ASSERT_EQ(FindLargeCatalogRecord(catalog.tree.get(), kHFSRootParentID, rootName, nullptr, &record, &length), noErr);
  const UInt8* folder = record + LargeKeySize(record);
  EXPECT_EQ(GetBE16(folder + kCatalogRecordType), kCatalogFolderRecord);
  EXPECT_EQ(GetBE32(folder + kHFSPlusFolderID), kHFSRootFolderID);
  // A directory with mode 0755, which is what the formatter gives when `rootMode` is left alone. A
  // volume formatted with another mode would fail here, so callers must keep the default.
  EXPECT_EQ(GetBE16(folder + kHFSPlusFolderPermissions + kBSDFileMode), 040755);
  const TreeHeaderBytes catalogHeader = ReadTreeHeaderBytes(catalogBytes);
  EXPECT_EQ(catalogHeader.keyCompareType, kHFSKeyCompareCaseFolding);
  EXPECT_EQ(catalogHeader.clumpSize, vh.catalogFile.clumpSize);
  EXPECT_EQ(catalogHeader.attributes, UInt32(kBTBigKeysMask | kBTVariableIndexKeysMask));

  const std::vector<UInt8> extentsBytes = ForkBytes(image, volumeOffset, vh.blockSize, vh.extentsFile);
  LoadedTree extents = LoadTree(extentsBytes, OpenLargeExtentsTree);
  ASSERT_EQ(extents.error, noErr);
  EXPECT_TRUE(TreeIsSound(*extents.tree));
  // Every special file fits in one extent, so nothing has overflowed into this tree yet.
  EXPECT_EQ(extents.tree->GetLeafRecordCount(), 0u);
  // Unlike the catalog and attributes trees, this one must not have the variable index keys bit:
  // its keys all have one length.
  EXPECT_EQ(ReadTreeHeaderBytes(extentsBytes).attributes, UInt32(kBTBigKeysMask));

  const std::vector<UInt8> attributesBytes = ForkBytes(image, volumeOffset, vh.blockSize, vh.attributesFile);
  LoadedTree attributes = LoadTree(attributesBytes, OpenAttributesTree);
  ASSERT_EQ(attributes.error, noErr);
  EXPECT_TRUE(TreeIsSound(*attributes.tree));
  // The layout current systems write (the Mac OS X volume's header has the
  // same fields): 266-byte keys, big and variable index keys, names in
  // binary order under key compare type 0.
  const TreeHeaderBytes attributesHeader = ReadTreeHeaderBytes(attributesBytes);
  EXPECT_EQ(attributesHeader.maxKeyLength, ZAttributesRecord::kLaterMaxKeyLength);
  EXPECT_EQ(attributesHeader.attributes, UInt32(kBTBigKeysMask | kBTVariableIndexKeysMask));
  EXPECT_EQ(attributesHeader.keyCompareType, 0);
  EXPECT_EQ(attributesHeader.btreeType, kHFSBTreeType);
  EXPECT_EQ(attributesHeader.clumpSize, vh.attributesFile.clumpSize);
  const auto* layout = dynamic_cast<const ZAttributesRecord*>(attributes.tree->GetRecordDescriptor());
  // The cast gives null when the descriptor is of another class, and `layout` is dereferenced
  // next.
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetLayout(), ZAttributesRecord::kLaterLayout);
  EXPECT_FALSE(IsAttributesTreeWritable(attributes.tree.get())) << "the early layout's writer leaves it alone";

  // sleuthkit.
  const std::string sectorOffset = std::to_string(volumeOffset / 512);
  // A reader that is not installed is passed over without a failure, so on a bare machine only the
  // checks made with the suite's own code count.
  if (testsupport::HaveProgram("fsstat")) {
    RunResult fs = testsupport::Run({"fsstat", "-o", sectorOffset, image});
    ASSERT_EQ(fs.exitCode, 0) << fs.err;
    EXPECT_EQ(Field(fs.out, "File System Type: "), "HFS+");
    EXPECT_EQ(Field(fs.out, "Volume Name: "), Shown(name));
    EXPECT_EQ(Field(fs.out, "Allocation Block Size: "), std::to_string(r.blockSize));
    EXPECT_EQ(Field(fs.out, "Block Range: "), "0 - " + std::to_string(r.totalBlocks - 1));
    EXPECT_EQ(Field(fs.out, "Number of Free Blocks: "), std::to_string(r.freeBlocks));
    EXPECT_NE(fs.out.find("Volume Unmounted Properly"), std::string::npos);

    RunResult fls = testsupport::Run({"fls", "-r", "-o", sectorOffset, image});
    ASSERT_EQ(fls.exitCode, 0) << fls.err;
    // The whole output is compared, so any further entry in the new volume fails the test. The
    // names with '$' are sleuthkit's own for the special files, listed under their fixed catalog
    // IDs.
    EXPECT_EQ(fls.out,
              "r/r 3:\t$ExtentsFile\nr/r 4:\t$CatalogFile\nr/r 5:\t$BadBlockFile\nr/r 6:\t$AllocationFile\n"
              "r/r 8:\t$AttributesFile\n");

    RunResult blkls = testsupport::Run({"blkls", "-l", "-o", sectorOffset, image});
    ASSERT_EQ(blkls.exitCode, 0) << blkls.err;
    // Counts the blocks that sleuthkit itself finds free in the bitmap, which is a separate check
    // from the header's free count read by fsstat.
    EXPECT_EQ(CountLinesEndingWith(blkls.out, "|f"), r.freeBlocks);
  }
  if (testsupport::HaveProgram("fshfsinfo")) {
    RunResult info = testsupport::Run({"fshfsinfo", "-o", std::to_string(volumeOffset), image});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(Field(info.out, "Name\t\t\t\t: "), Shown(name));
    RunResult tree = testsupport::Run({"fshfsinfo", "-H", "-o", std::to_string(volumeOffset), image});
    // Only the exit code matters here: the reader must be able to walk the folder tree, whatever
    // it prints.
    EXPECT_EQ(tree.exitCode, 0) << tree.err;
  }
}

// 7-Zip reads whole images only.
void Expect7ZipLists(const std::string& image, const std::string& name, const HFSFormatResult& r) {
  // Also returns quietly when the program is missing. No offset is passed on, so the volume, or
  // the wrapper around it, must begin at byte 0 of the image.
  if (!testsupport::HaveProgram("7zz")) return;
  RunResult z = testsupport::Run({"7zz", "l", image});
  ASSERT_EQ(z.exitCode, 0) << z.out << z.err;
  EXPECT_EQ(Field(z.out, "Method = "), "HFS+");
  EXPECT_EQ(Field(z.out, "Cluster Size = "), std::to_string(r.blockSize));
  EXPECT_EQ(Field(z.out, "Free Space = "), std::to_string(UInt64(r.freeBlocks) * r.blockSize));
  EXPECT_NE(z.out.find("0 files, 1 folders"), std::string::npos) << z.out;
  (void)name;
}

struct PlusCase {
  const char* label;
  UInt64 bytes;
  // 0 leaves the choice to the formatter, which is expected to take 4096 for every such case in
  // the table, from 1 MiB to 1 GiB.
  UInt32 blockSize;
  const char* name;
};

TEST(HFSFormatter, HFSPlusVolumesOfSeveralSizesAndNamesAreAcceptedByEveryReader) {
  const PlusCase cases[] = {
      {"one MiB", 1 * kMiB, 0, "Tiny"},
      {"forty MiB", 40 * kMiB, 0, "Test Volume"},
      {"odd length", 10 * kMiB + 1536, 0, "Odd \"quoted\" 'name'"},
      {"512-byte blocks", 20 * kMiB, 512, "Small Blocks"},
      {"64 KiB blocks", 64 * kMiB, 65536, "Big Blocks"},
      {"one GiB, 8 KiB catalog nodes", 1ull << 30, 0, "Gigabyte: with/slash"},
      {"accents", 8 * kMiB, 0, "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
  };
  testsupport::TempDir dir;
  for (const PlusCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string image = dir / "plus.img";
    ASSERT_TRUE(MakeImage(image, c.bytes));
    HFSFormatOptions options;
    options.name = c.name;
    options.blockSize = c.blockSize;
    options.createTime = kTime;
    HFSFormatResult r;
    std::string problem;
    ASSERT_EQ(FormatImage(image, options, 0, c.bytes, &r, &problem), noErr) << problem;
    EXPECT_EQ(r.blockSize, c.blockSize ? c.blockSize : 4096u);
    // The division rounds down, so bytes after the last whole block belong to no allocation block.
    EXPECT_EQ(r.totalBlocks, c.bytes / r.blockSize);
    ExpectSoundHFSPlus(image, 0, c.bytes, c.name, r);
    Expect7ZipLists(image, c.name, r);
  }
}

TEST(HFSFormatter, HFSPlusHeaderDatesAndOwnership) {
  testsupport::TempDir dir;
  const std::string image = dir / "plus.img";
  ASSERT_TRUE(MakeImage(image, 4 * kMiB));
  HFSFormatOptions options;
  options.name = "Dates";
  options.createTime = kTime;
  options.ownerID = 501;
  options.groupID = 20;
  options.rootMode = 0700;
  ASSERT_EQ(FormatImage(image, options, 0, 4 * kMiB), noErr);
  HFSPlusVolumeHeader vh;
  // The temporary vector lives until the end of this full statement, so the pointer stays valid
  // while the header is decoded.
  DecodeVolumeHeader(ReadBytes(image, kHFSHeaderOffset, kHFSHeaderSize).data(), &vh);
  // The creation date is local time; every other HFS Plus date is UTC.
  EXPECT_EQ(vh.createDate, UnixToMacLocalTime(kTime));
  // HFS Plus dates count seconds from 1904 in an unsigned 32-bit field. For `kTime` the sum is
  // 1700000000 + 2082844800 = 3782844800, which fits UInt32 but would overflow a signed field.
  EXPECT_EQ(vh.modifyDate, UInt32(kTime + kMacEpochOffset));
  EXPECT_EQ(vh.checkedDate, UInt32(kTime + kMacEpochOffset));
  EXPECT_EQ(vh.lastMountedVersion, UInt32(kMountVersionMacOSX));
  EXPECT_EQ(vh.encodingsBitmap, 1u);

  // The header checks above have already run by now; skipping marks only the root folder's part as
  // not done.
  if (!testsupport::HaveProgram("istat")) GTEST_SKIP() << "sleuthkit missing";
  // Inode 2 is the root folder's catalog ID, so this reads back the owner, group and mode set in
  // the options.
  RunResult root = testsupport::Run({"istat", image, "2"});
  ASSERT_EQ(root.exitCode, 0) << root.err;
  EXPECT_EQ(Field(root.out, "Mode:\t"), "drwx------");
  EXPECT_EQ(Field(root.out, "uid / gid: "), "501 / 20");
  EXPECT_EQ(Field(root.out, "Created:\t"), "2023-11-14 22:13:20 (UTC)");
}

// Shows that the result depends on the options alone and not on what the medium held before. Stale
// bytes left in any region that the format is meant to fill would make the two hashes differ.
// `createTime` is fixed so that the clock cannot cause a difference.
TEST(HFSFormatter, FormattingTwiceWithTheSameOptionsWritesTheSameBytes) {
  testsupport::TempDir dir;
  HFSFormatOptions options;
  options.name = "Again";
  options.createTime = kTime;
  for (HFSVolumeKind kind : {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFSPlusWrapped, HFSVolumeKind::kHFS}) {
    options.kind = kind;
    ASSERT_TRUE(MakeImage(dir / "a.img", 6 * kMiB));
    ASSERT_TRUE(MakeImage(dir / "b.img", 6 * kMiB));
    // The second image starts out full of another volume.
    options.name = "Other";
    ASSERT_EQ(FormatImage(dir / "b.img", options, 0, 6 * kMiB), noErr);
    options.name = "Again";
    ASSERT_EQ(FormatImage(dir / "a.img", options, 0, 6 * kMiB), noErr);
    ASSERT_EQ(FormatImage(dir / "b.img", options, 0, 6 * kMiB), noErr);
    EXPECT_EQ(testsupport::Sha256(dir / "a.img"), testsupport::Sha256(dir / "b.img")) << int(kind);
  }
}

// hfsutils keeps its state in $HOME: each run gets its own.
class HFSUtils {
 public:
  // hmount records the current volume under this directory and the later commands look it up
  // there. One object must therefore serve a whole session from hmount to humount, and the
  // directory has to outlive it.
  explicit HFSUtils(const std::string& home) : fEnv{{"HOME", home}} {}
  RunResult operator()(const std::vector<std::string>& argv) { return testsupport::Run(argv, "", fEnv); }

 private:
  std::map<std::string, std::string> fEnv;
};

// Checks an HFS volume that starts at byte 0 and fills the image, since its size is taken from the
// file. With `writable` set it also copies a file in and out through hfsutils, which changes the
// image, so any comparison of the fresh volume must come first.
void ExpectSoundHFS(const std::string& image, const std::string& name, const HFSFormatResult& r, bool writable) {
  SCOPED_TRACE(image);
  const std::vector<UInt8> primary = ReadBytes(image, kHFSHeaderOffset, kHFSHeaderSize);
  ASSERT_EQ(primary.size(), kHFSHeaderSize);
  struct stat st;
  ASSERT_EQ(::stat(image.c_str(), &st), 0);
  EXPECT_EQ(ReadBytes(image, AlternateHeaderOffset(UInt64(st.st_size) / 512 * 512), kHFSHeaderSize), primary);
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(primary.data(), &mdb);
  EXPECT_EQ(mdb.drSigWord, kHFSSigWord);
  EXPECT_EQ(mdb.drAlBlkSiz, r.blockSize);
  EXPECT_EQ(mdb.drNmAlBlks, r.totalBlocks);
  EXPECT_EQ(mdb.drFreeBks, r.freeBlocks);
  EXPECT_GE(mdb.drAlBlSt, 3);
  // A bitmap for the most blocks possible, 65,535, takes 16 sectors. Starting at sector 3 it ends
  // before sector 19, so this limit leaves one sector to spare.
  EXPECT_LE(mdb.drAlBlSt, 20);
  // Tests the single bit rather than the whole field, because a wrapper also has the spared blocks
  // bit set.
  EXPECT_TRUE(mdb.drAtrb & kVolumeUnmountedMask);
  // The name is a Pascal string with its length in the first byte. Comparing it directly with
  // `name` works for ASCII names, whose bytes are the same in Mac OS Roman and UTF-8.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mdb.drVN + 1), mdb.drVN[0]), name);

  // HFS counts allocation blocks from sector `drAlBlSt`, not from the start of the volume as HFS
  // Plus does. That field is in 512-byte sectors whatever the allocation block size is.
  const UInt64 blocks = UInt64(mdb.drAlBlSt) * 512;
  const std::vector<UInt8> catalogBytes =
      ReadBytes(image, blocks + UInt64(mdb.drCTExtRec[0].startBlock) * mdb.drAlBlkSiz, mdb.drCTFlSize);
  LoadedTree catalog = LoadTree(catalogBytes, OpenSmallCatalogTree);
  ASSERT_EQ(catalog.error, noErr);
  EXPECT_TRUE(TreeIsSound(*catalog.tree));
  UInt8* record;
  UInt32 length;
  ASSERT_EQ(FindSmallCatalogThread(catalog.tree.get(), kHFSRootFolderID, nullptr, &record, &length), noErr);
  const UInt8* thread = record + SmallKeySize(record);
  EXPECT_EQ(GetBE32(thread + kHFSThreadParentID), kHFSRootParentID);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(thread + kHFSThreadName + 1), thread[kHFSThreadName]), name);
  const std::vector<UInt8> extentsBytes =
      ReadBytes(image, blocks + UInt64(mdb.drXTExtRec[0].startBlock) * mdb.drAlBlkSiz, mdb.drXTFlSize);
  LoadedTree extents = LoadTree(extentsBytes, OpenSmallExtentsTree);
  ASSERT_EQ(extents.error, noErr);
  // The number of records is not checked, because this function also serves wrappers, whose tree
  // holds one record for the embedded volume.
  EXPECT_TRUE(TreeIsSound(*extents.tree));

  if (!testsupport::HaveProgram("hmount")) return;
  testsupport::TempDir home;
  HFSUtils h(home.path());
  RunResult mount = h({"hmount", image});
  ASSERT_EQ(mount.exitCode, 0) << mount.err;
  RunResult vol = h({"hvol"});
  EXPECT_EQ(Field(vol.out, "Volume name is "), "\"" + name + "\"");
  EXPECT_EQ(Field(vol.out, "Volume has "), std::to_string(UInt64(r.freeBlocks) * r.blockSize) + " bytes free");
  RunResult ls = h({"hls", "-a"});
  EXPECT_EQ(ls.exitCode, 0) << ls.err;
  EXPECT_EQ(ls.out, "");
  if (writable) {
    const std::string local = home / "payload";
    std::vector<uint8_t> payload(70000);
    // i * 7 repeats every 256 bytes, so by itself it would make all sectors alike. Adding i >> 9
    // shifts each 512-byte sector by one, byte 512 being 1 where byte 0 is 0, so sectors swapped
    // or written twice show up. The pattern would first recur after 131,072 bytes, beyond the
    // 70,000 used.
    for (size_t i = 0; i < payload.size(); i++) payload[i] = uint8_t(i * 7 + (i >> 9));
    testsupport::WriteFile(local, payload);
    EXPECT_EQ(h({"hmkdir", "Folder"}).exitCode, 0);
    RunResult copy = h({"hcopy", "-r", local, ":Folder:Data File"});
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    RunResult listing = h({"hls", "-R"});
    EXPECT_EQ(listing.out, "Folder\n\n:Folder:\nData File\n");
    RunResult back = h({"hcopy", "-r", ":Folder:Data File", home / "back"});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(testsupport::ReadFile(home / "back"), payload);
  }
  EXPECT_EQ(h({"humount"}).exitCode, 0);
}

struct HFSCase {
  const char* label;
  UInt64 bytes;
  UInt32 blockSize;
  const char* name;
  // The smallest multiple of 512 that divides the whole volume into at most 65,535 blocks. For 64
  // MiB, 1024 would give 65,536, one too many, so 1536 is expected; for 1 GiB the same step leads
  // from 16384 to 16896.
  UInt32 expectedBlockSize;
};

TEST(HFSFormatter, HFSVolumesOfSeveralSizesAreAcceptedByHFSUtils) {
  const HFSCase cases[] = {
      {"floppy", 800 * 1024, 0, "Floppy", 512},
      {"twenty MiB", 20 * kMiB, 0, "Old \"Disk\" / Two", 512},
      {"given block size", 10 * kMiB, 4096, "Four K", 4096},
      // At each power of two from 32 MiB on, the whole volume's sectors
      // over 65,535 need the next multiple of 512.
      {"32 MiB", 32 * kMiB, 0, "Thirty-two", 1024},
      {"64 MiB", 64 * kMiB, 0, "Sixty-four", 1536},
      {"one GiB", 1ull << 30, 0, "Gigabyte", 16896},
      {"largest", HFSFormatter::kMaxHFSBytes, 0, "Largest", 33280},
      {"27-byte name", 3 * kMiB, 0, "abcdefghijklmnopqrstuvwxyz0", 512},
  };
  testsupport::TempDir dir;
  for (const HFSCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string image = dir / "hfs.img";
    ASSERT_TRUE(MakeImage(image, c.bytes));
    HFSFormatOptions options;
    options.kind = HFSVolumeKind::kHFS;
    options.name = c.name;
    options.blockSize = c.blockSize;
    HFSFormatResult r;
    std::string problem;
    ASSERT_EQ(FormatImage(image, options, 0, c.bytes, &r, &problem), noErr) << problem;
    EXPECT_EQ(r.blockSize, c.expectedBlockSize);
    EXPECT_LE(r.totalBlocks, 65535u);
    // Stricter than the line before, as `totalBlocks` leaves out the sectors before and after the
    // allocation blocks.
    EXPECT_LE(c.bytes / r.blockSize, 65535u) << "the whole volume counted in blocks";
    ExpectSoundHFS(image, c.name, r, true);
  }
}

TEST(HFSFormatter, WrappedHFSPlusVolume) {
  testsupport::TempDir dir;
  const std::string image = dir / "wrapped.img";
  const UInt64 bytes = 64 * kMiB;
  ASSERT_TRUE(MakeImage(image, bytes));
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFSPlusWrapped;
  // Longer than an HFS name: the wrapper keeps the first 27 bytes.
  const std::string name = "A \"wrapped\" volume: forty characters...";
  options.name = name;
  HFSFormatResult r;
  ASSERT_EQ(FormatImage(image, options, 0, bytes, &r), noErr);

  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(ReadBytes(image, kHFSHeaderOffset, kHFSHeaderSize).data(), &mdb);
  ASSERT_TRUE(IsHFSWrapper(mdb));
  EXPECT_EQ(EmbeddedVolumeStartSector(mdb) * 512, r.embeddedOffset);
  EXPECT_EQ(EmbeddedVolumeSectorCount(mdb) * 512, r.embeddedBytes);
  // With this and the aligned start, every wrapper block covers a whole number of embedded blocks.
  EXPECT_EQ(mdb.drAlBlkSiz % r.blockSize, 0u);
  EXPECT_EQ(r.embeddedOffset % r.blockSize, 0u);  // the HFS Plus blocks are aligned on the medium
  EXPECT_EQ(mdb.drFreeBks, 0);
  // The embedded extent runs to the wrapper's last allocation block, which fits with no block
  // being free.
  EXPECT_EQ(mdb.drEmbedExtent.startBlock + mdb.drEmbedExtent.blockCount, mdb.drNmAlBlks);
  EXPECT_EQ(mdb.drAtrb, kVolumeUnmountedMask | kVolumeSparedBlocksMask);
  // The ':' is stored as '/', since HFS does not allow a colon in a name. A plain HFS volume with
  // a colon in its name is refused instead. The embedded volume keeps the full name, as checked
  // below.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mdb.drVN + 1), mdb.drVN[0]),
            "A \"wrapped\" volume/ forty c");

  // The embedded volume's blocks belong to the wrapper's bad block file.
  const UInt64 blocks = UInt64(mdb.drAlBlSt) * 512;
  LoadedTree extents = LoadTree(
      ReadBytes(image, blocks + UInt64(mdb.drXTExtRec[0].startBlock) * mdb.drAlBlkSiz, mdb.drXTFlSize),
      OpenSmallExtentsTree);
  ASSERT_EQ(extents.error, noErr);
  EXPECT_TRUE(TreeIsSound(*extents.tree));
  std::vector<std::vector<UInt8>> records;
  ASSERT_TRUE(btreetest::CollectLeafRecords(*extents.tree, &records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(GetBE32(records[0].data() + kHFSExtentKeyFileID), kHFSBadBlocksFileID);
  HFSExtentDescriptor bad[3];
  // The extents follow an 8-byte key: length byte, fork type, four bytes of file ID and two of
  // start block.
  DecodeHFSExtentRecord(records[0].data() + 8, bad);
  EXPECT_EQ(bad[0].startBlock, mdb.drEmbedExtent.startBlock);
  EXPECT_EQ(bad[0].blockCount, mdb.drEmbedExtent.blockCount);

  ExpectSoundHFSPlus(image, r.embeddedOffset, r.embeddedBytes, name, r);
  // `ExpectSoundHFS` reads only these three fields, so the wrapper's figures are put in a result
  // of their own. It is called as not writable because the wrapper has no free block to take a
  // file.
  HFSFormatResult wrapper;
  wrapper.blockSize = r.wrapperBlockSize;
  wrapper.totalBlocks = r.wrapperBlocks;
  wrapper.freeBlocks = 0;
  ExpectSoundHFS(image, "A \"wrapped\" volume/ forty c", wrapper, false);

  // Readers that find the embedded volume through the wrapper.
  if (testsupport::HaveProgram("fsstat")) {
    // No offset is passed this time, so fsstat has to find the embedded volume from the wrapper by
    // itself.
    RunResult fs = testsupport::Run({"fsstat", image});
    ASSERT_EQ(fs.exitCode, 0) << fs.err;
    EXPECT_NE(fs.out.find("embedded in an HFS wrapper at offset " + std::to_string(r.embeddedOffset)),
              std::string::npos);
    EXPECT_EQ(Field(fs.out, "Volume Name: "), Shown(name));
  }
  Expect7ZipLists(image, name, r);
}

// The first 2 MiB and the last 1 MiB of an image: where a format writes.
std::vector<UInt8> Ends(const std::string& image, UInt64 bytes) {
  // The minimums keep both reads inside a small image: for 4096 bytes each covers all of it. The
  // image of just over the HFS limit costs only 3 MiB of reading.
  std::vector<UInt8> ends = ReadBytes(image, 0, size_t(std::min<UInt64>(bytes, 2 * kMiB)));
  const std::vector<UInt8> tail = ReadBytes(image, bytes - std::min<UInt64>(bytes, kMiB), size_t(std::min<UInt64>(bytes, kMiB)));
  ends.insert(ends.end(), tail.begin(), tail.end());
  return ends;
}

TEST(HFSFormatter, RefusalsLeaveTheImageUntouched) {
  struct Refusal {
    const char* label;
    HFSVolumeKind kind;
    UInt64 bytes;
    // Null stands for a name of 256 letters, built in the loop.
    const char* name;
    UInt32 blockSize;
    OSErr error;
  };
  // Several cases sit just past a limit: 28 bytes against 27, 512 bytes over the largest volume,
  // and 32 MiB in 512-byte blocks, which makes 65,536 blocks against 65,535. The size 3072 is a
  // multiple of 512 and fails only the power of two rule of HFS Plus.
  const Refusal cases[] = {
      {"colon in an HFS name", HFSVolumeKind::kHFS, 4 * kMiB, "a:b", 0, bdNamErr},
      {"HFS name of 28 bytes", HFSVolumeKind::kHFS, 4 * kMiB, "abcdefghijklmnopqrstuvwxyz01", 0, bdNamErr},
      {"HFS name Mac OS Roman lacks", HFSVolumeKind::kHFS, 4 * kMiB, "\xE6\x97\xA5", 0, bdNamErr},
      {"empty name", HFSVolumeKind::kHFSPlus, 4 * kMiB, "", 0, bdNamErr},
      {"malformed UTF-8", HFSVolumeKind::kHFSPlus, 4 * kMiB, "bad \xC3", 0, bdNamErr},
      {"256 units", HFSVolumeKind::kHFSPlus, 4 * kMiB, nullptr, 0, bdNamErr},
      {"HFS beyond 2 GiB", HFSVolumeKind::kHFS, HFSFormatter::kMaxHFSBytes + 512, "Big", 0, dskFulErr},
      {"HFS block size not a multiple of 512", HFSVolumeKind::kHFS, 4 * kMiB, "B", 1000, paramErr},
      {"HFS too many blocks", HFSVolumeKind::kHFS, 64 * kMiB, "B", 512, paramErr},
      {"HFS whole volume of 65,536 blocks", HFSVolumeKind::kHFS, 32 * kMiB, "B", 512, paramErr},
      {"HFS Plus block size not a power of two", HFSVolumeKind::kHFSPlus, 4 * kMiB, "B", 3072, paramErr},
      {"HFS Plus too small", HFSVolumeKind::kHFSPlus, 64 * 1024, "Small", 0, dskFulErr},
      {"HFS too small", HFSVolumeKind::kHFS, 4096, "Small", 0, dskFulErr},
      {"wrapper too small", HFSVolumeKind::kHFSPlusWrapped, 64 * 1024, "Small", 0, dskFulErr},
  };
  testsupport::TempDir dir;
  const std::string image = dir / "old.img";
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    // An old volume that must survive.
    ASSERT_TRUE(MakeImage(image, c.bytes));
    HFSFormatOptions old;
    old.name = "Old";
    // Images outside these sizes get no old volume; there the comparison shows that the image
    // stays as `MakeImage` left it.
    if (c.bytes >= 1 * kMiB && c.bytes <= 64 * kMiB) {
      ASSERT_EQ(FormatImage(image, old, 0, c.bytes), noErr);
    }
    const std::vector<UInt8> before = Ends(image, c.bytes);
    HFSFormatOptions options;
    options.kind = c.kind;
    options.name = c.name ? c.name : std::string(256, 'x');
    options.blockSize = c.blockSize;
    std::string problem;
    EXPECT_EQ(FormatImage(image, options, 0, c.bytes, nullptr, &problem), c.error);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(Ends(image, c.bytes), before);
  }
}

// A store that fails every write from the n-th on.
class FailingStore : public ZBSDFileIO {
 public:
  FailingStore(int fd, int failAt) : ZBSDFileIO(fd, true), fFailAt(failAt) {}
  OSErr WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override {
    // Counting starts at 1, so `failAt` 1 fails the first write and 4 lets three through. Since
    // every later write fails too, the formatter cannot tidy up after the error: what is left on
    // the medium depends only on the order of its writes.
    if (++fCalls >= fFailAt) {
      if (outCount) *outCount = 0;
      return ioErr;
    }
    return ZBSDFileIO::WriteAt(buffer, position, count, outCount);
  }

 private:
  int fFailAt;
  int fCalls = 0;
};

TEST(HFSFormatter, AFormatThatFailsPartWayLeavesNoHeader) {
  testsupport::TempDir dir;
  const std::string image = dir / "old.img";
  for (HFSVolumeKind kind : {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFS}) {
    for (int failAt : {1, 2, 4}) {
      SCOPED_TRACE(failAt);
      ASSERT_TRUE(MakeImage(image, 8 * kMiB));
      HFSFormatOptions options;
      options.kind = kind;
      options.name = "Old";
      ASSERT_EQ(FormatImage(image, options, 0, 8 * kMiB), noErr);
      options.name = "New";
      HFSFormatter formatter(options);
      TSharedRef<FailingStore> store(new FailingStore(::open(image.c_str(), O_RDWR), failAt), false);
      EXPECT_EQ(formatter.Format(store, 0, 8 * kMiB), ioErr);
      EXPECT_NE(formatter.GetProblem().find("failed"), std::string::npos);
      const std::vector<UInt8> header = ReadBytes(image, kHFSHeaderOffset, 2);
      // The first write clears the old header; when even that failed, the old
      // volume is untouched.
      if (failAt == 1) {
        // Any nonzero signature will do, because the loop covers both HFS Plus and HFS volumes.
        EXPECT_NE(GetBE16(header.data()), 0);
      } else {
        // Even after three successful writes the new signature must not be there yet, so the
        // primary header has to be written later than those.
        EXPECT_EQ(GetBE16(header.data()), 0);
      }
    }
  }
}

TEST(HFSFormatter, FormatsAVolumeInsideALargerStore) {
  testsupport::TempDir dir;
  const std::string image = dir / "disk.img";
  ASSERT_TRUE(MakeImage(image, 24 * kMiB));
  HFSFormatOptions options;
  options.name = "Middle";
  HFSFormatResult r;
  // The volume takes bytes 4 MiB to 20 MiB of a 24 MiB image, leaving 4 MiB on each side to be
  // checked for stray writes.
  ASSERT_EQ(FormatImage(image, options, 4 * kMiB, 16 * kMiB, &r), noErr);
  ExpectSoundHFSPlus(image, 4 * kMiB, 16 * kMiB, "Middle", r);
  // Nothing outside the range was written.
  const std::vector<UInt8> before = ReadBytes(image, 0, 4 * kMiB);
  const std::vector<UInt8> after = ReadBytes(image, 20 * kMiB, 4 * kMiB);
  EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](UInt8 b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](UInt8 b) { return b == 0; }));
  HFSFormatter odd(options);
  ZBSDFileIORef store(::open(image.c_str(), O_RDWR), true);
  // The range would fit in the store, so the refusal is due to the offset: 100 is not a multiple
  // of the sector size.
  EXPECT_EQ(odd.Format(store, 100, 16 * kMiB), paramErr);
}

}  // namespace
