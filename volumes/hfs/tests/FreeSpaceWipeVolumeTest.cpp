// A volume's free space wiped the way the secure wipe program does it (the
// free allocation blocks, then the free space of the catalog, extents and
// attributes trees), checked with other programs: on a copy of the Mac OS X
// fixture every live file reads the same through sleuthkit and the free
// blocks hold only the pattern; on an hfsutils volume every live file
// copies out the same and a deleted file's data and name are gone.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/WipeBTreeFreeSpace.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZIOAllocBlkWiper.h"

using testsupport::HaveProgram;
using btreetest::OpenFileStore;

namespace {

constexpr UInt8 kWipePattern = 0xA5;
// 25 bytes long, a number the threshold in the fixture test depends on.
const std::string kFreeMarker = "HALVIK-FREE-SPACE-MARKER:";

// Supplies the bytes that the base class writes over free blocks. The whole buffer gets the same
// value, so it does not matter which part of it lands where.
class FillingWiper : public ZIOAllocBlkWiper {
 public:
  OSErr FillBuffer() override {
    std::fill(fBuffer, fBuffer + fBufferSize, kWipePattern);
    return noErr;
  }
};

size_t Occurrences(const std::vector<uint8_t>& bytes, const std::string& text) {
  const std::string haystack(bytes.begin(), bytes.end());
  size_t count = 0;
  // Moves on by one byte after each hit, so overlapping matches would count too. Zero bytes in the
  // image are no obstacle, because std::string searches by length.
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) count++;
  return count;
}

void FillWithMarker(UInt8* bytes, size_t length) {
  // The text starts anew with each call and is cut off at the end: 4,096 bytes hold 163 whole
  // markers and 21 bytes of another. A gap under 25 bytes gets only a piece, which Occurrences
  // does not count.
  for (size_t i = 0; i < length; i++) bytes[i] = UInt8(kFreeMarker[i % kFreeMarker.size()]);
}

// Puts the marker into the tree file's free space as the wipe sees it: free
// nodes whole, and each used node's gap between records and table.
void MarkTreeFreeSpace(ZIO* file) {
  // The whole tree file is read, marked in memory and written back in one piece.
  btreetest::TreeBytes tree(std::vector<UInt8>(size_t(file->GetLength())));
  UInt32 moved = 0;
  ASSERT_EQ(file->ReadAt(tree.bytes.data(), 0, UInt32(tree.bytes.size()), &moved), noErr);
  // Built again from the bytes just read, since the first object was made over a buffer of zeros
  // and could not know the real node size.
  tree = btreetest::TreeBytes(tree.bytes);
  const UInt32 total = tree.Header().totalNodes;
  // MapBit is trusted only for nodes that the header node's own map covers. A larger tree keeps
  // further bits in map nodes, so the helper stops there.
  ASSERT_LE(total, HeaderMapBits(tree.nodeSize)) << "a tree with map nodes";
  // Starts at 1 because node 0 is the header node, which is in use and has a layout of its own.
  for (UInt32 n = 1; n < total; n++) {
    UInt8* node = tree.Node(n);
    if (!tree.MapBit(n)) {
      FillWithMarker(node, tree.nodeSize);
      continue;
    }
    const UInt16 count = NodeRecordCount(node);
    // The offset table has one entry more than there are records; that last entry tells where the
    // free space begins.
    const UInt32 gapStart = NodeOffset(node, tree.nodeSize, count);
    // The table sits at the node's end with two bytes an entry. With 10 records in a 4,096-byte
    // node it takes 22 bytes, so the gap ends at 4,074.
    const UInt32 gapEnd = tree.nodeSize - 2 * (count + 1u);
    // A full node has no gap, and the test also keeps the unsigned subtraction from wrapping.
    if (gapEnd > gapStart) FillWithMarker(node + gapStart, gapEnd - gapStart);
  }
  ASSERT_EQ(file->WriteAt(tree.bytes.data(), 0, UInt32(tree.bytes.size()), &moved), noErr);
  // Flushed because the test goes on to read the image by its path instead of through this store.
  ASSERT_EQ(file->Flush(), noErr);
}

// The shape shared by the openers of the catalog, extents and attributes trees, so the helpers
// below serve both volume formats.
typedef OSErr (*TreeOpener)(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);

void WipeTree(ZIO* file, TreeOpener open) {
  ZIOBTree* raw = nullptr;
  ASSERT_EQ(open(&raw, file, 0), noErr);
  std::unique_ptr<ZIOBTree> tree(raw);
  // One node's worth of pattern, sized from the tree itself because node sizes differ between
  // trees.
  const std::vector<UInt8> pattern(tree->GetNodeSize(), kWipePattern);
  std::vector<BTreeNodeNumber> skipped;
  EXPECT_EQ(WipeBTreeFreeSpace(tree.get(), nullptr, pattern.data(), 0, &skipped), noErr);
  // A result of noErr alone would not show that nodes were passed over, so the list must be empty
  // too.
  EXPECT_TRUE(skipped.empty());
}

// The tree's checker finds nothing, through a fresh tree over the file.
void ExpectSoundTree(ZIO* file, TreeOpener open) {
  ZIOBTree* raw = nullptr;
  ASSERT_EQ(open(&raw, file, 0), noErr);
  std::unique_ptr<ZIOBTree> tree(raw);
  EXPECT_TRUE(btreetest::CheckerFindsNothing(file, tree->GetRecordDescriptor()));
}

// --- Mac OS X fixture, against sleuthkit ----------------------------------------------

struct LiveFile {
  // The inode stays text because it goes back to icat as it came; the path only labels failures.
  std::string inode, path;
};

std::vector<LiveFile> RegularFiles(const std::string& image) {
  std::vector<LiveFile> files;
  testsupport::RunResult listed = testsupport::Run({"fls", "-r", "-p", image});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  std::istringstream in(listed.out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(":\t");
    // Keeps entries that are regular files by both name and metadata. The line "r/r 20:", a tab
    // and "passwords.txt" gives inode 20 and path passwords.txt.
    if (line.rfind("r/r ", 0) != 0 || colon == std::string::npos) continue;
    // The volume's own special files (catalog node IDs below 16) are no
    // user's files: their free space is what the wipe overwrites.
    const std::string inode = line.substr(4, colon - 4);
    if (std::stoul(inode) < 16) continue;
    files.push_back({inode, line.substr(colon + 2)});
  }
  return files;
}

std::vector<UInt32> FreeBlocks(const std::string& image) {
  std::vector<UInt32> blocks;
  testsupport::RunResult listed = testsupport::Run({"blkls", "-l", image});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  std::istringstream in(listed.out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t bar = line.find('|');
    // Accepts only digits followed by "|f", such as "43|f", which passes over the heading lines of
    // the listing.
    if (bar == std::string::npos || line.substr(bar) != "|f" || line.find_first_not_of("0123456789") != bar)
      continue;
    blocks.push_back(UInt32(std::stoul(line.substr(0, bar))));
  }
  return blocks;
}

// Sleuthkit's view of the files and free blocks is recorded first, then the free space is marked,
// wiped and compared. Marking first matters: free space that was already blank could not show
// whether the wipe reached it.
TEST(FreeSpaceWipe, MacOSFixtureKeepsEveryLiveFileAndHoldsOnlyThePatternInFreeBlocks) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!HaveProgram("fls") || !HaveProgram("icat") || !HaveProgram("blkls")) GTEST_SKIP() << "no sleuthkit";
  const std::string fixture = testsupport::SharedFixture("mac-hfsplus.raw");
  testsupport::TempDir dir;
  const std::string image = dir / "copy.raw";
  // Works on a copy, as marking and wiping would ruin the shared fixture for other tests.
  testsupport::WriteFile(image, testsupport::ReadFile(fixture));

  const std::vector<LiveFile> files = RegularFiles(image);
  // Guards against an empty listing, with which the comparison at the end would pass without
  // checking a single file.
  ASSERT_GE(files.size(), 5u);
  std::printf("%zu live files\n", files.size());
  std::map<std::string, std::string> contents;
  for (const LiveFile& f : files) contents[f.inode] = testsupport::Run({"icat", image, f.inode}).out;

  // The marker in every free block, and in the trees' free space.
  const std::vector<UInt32> freeBlocks = FreeBlocks(image);
  // The same number as the free block count in the fixture's volume header.
  ASSERT_EQ(freeBlocks.size(), 971u);
  {
    std::vector<uint8_t> bytes = testsupport::ReadFile(image);
    // Block b begins at byte b x 4,096, so block 10 is at 40,960.
    for (UInt32 b : freeBlocks) FillWithMarker(bytes.data() + size_t(b) * 4096, 4096);
    testsupport::WriteFile(image, bytes);
  }
  // Opened only after the marked image is written, so the store sees the markers.
  ZIORef store(OpenFileStore(image, true), false);
  {
    ZHFSPlusVolume* raw = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
    ZHFSPlusVolumeRef volume(raw);
    // Reused for three results; each is handed to its own reference before the next call
    // overwrites it.
    ZIO* file = nullptr;
    ASSERT_EQ(volume->OpenCatalogFile(&file, true), noErr);
    ZIORef catalog(file, false);
    ASSERT_EQ(volume->OpenExtentsFile(&file, true), noErr);
    ZIORef extents(file, false);
    ASSERT_EQ(volume->OpenAttributesFile(&file, true), noErr);
    ZIORef attributes(file, false);
    // A failed ASSERT inside a helper returns from the helper only; this macro makes it end the
    // test as well.
    for (ZIO* tree : {catalog.Get(), extents.Get(), attributes.Get()}) ASSERT_NO_FATAL_FAILURE(MarkTreeFreeSpace(tree));
    // Marked only where nothing lives: the trees are still sound.
    ExpectSoundTree(catalog.Get(), OpenLargeCatalogTree);
    ExpectSoundTree(attributes.Get(), OpenAttributesTree);
    const size_t marked = Occurrences(testsupport::ReadFile(image), kFreeMarker);
    // The free blocks alone cannot reach this: 971 blocks with 163 whole markers give 158,273,
    // while the bound is 971 x 4,096 / 25 = 159,088. The rest must come from the trees.
    ASSERT_GT(marked, freeBlocks.size() * 4096 / kFreeMarker.size());

    // The wipe.
    FillingWiper wiper;
    ASSERT_EQ(wiper.InitForVolume(volume.Get(), nullptr, false, 1 << 20), noErr);
    ASSERT_EQ(wiper.WipeFreeBlocks(), noErr);
    // The trees need a pass of their own, because their unused nodes and gaps lie inside allocated
    // blocks, which WipeFreeBlocks leaves alone.
    WipeTree(catalog.Get(), OpenLargeCatalogTree);
    WipeTree(extents.Get(), OpenLargeExtentsTree);
    WipeTree(attributes.Get(), OpenAttributesTree);
    ExpectSoundTree(catalog.Get(), OpenLargeCatalogTree);
    ExpectSoundTree(extents.Get(), OpenLargeExtentsTree);
    ExpectSoundTree(attributes.Get(), OpenAttributesTree);
  }
  // The store is let go before the image is read back by path.
  store.Clear();

  EXPECT_EQ(Occurrences(testsupport::ReadFile(image), kFreeMarker), 0u);
  for (const LiveFile& f : files)
    EXPECT_TRUE(testsupport::Run({"icat", image, f.inode}).out == contents[f.inode]) << f.path;
  // The wipe must not allocate or free anything, so the list has to match block for block.
  EXPECT_EQ(FreeBlocks(image), freeBlocks);
  const std::string unallocated = testsupport::Run({"blkls", "-A", image}).out;
  // Checked before the contents, since an empty output would also hold no foreign byte. The size
  // should be 971 x 4,096 = 3,977,216 bytes.
  EXPECT_EQ(unallocated.size(), freeBlocks.size() * 4096);
  EXPECT_EQ(unallocated.find_first_not_of(char(kWipePattern)), std::string::npos) << "free blocks hold more than the pattern";
}

// --- hfsutils ---------------------------------------------------------------------------

class HfsutilsWipe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("hformat") || !HaveProgram("hcopy") || !HaveProgram("hdel") || !HaveProgram("hls"))
      GTEST_SKIP() << "no hfsutils";
    // The hfsutils commands remember the current volume in a file under HOME. A private one lets
    // them follow each other without touching the user's own state.
    env["HOME"] = dir.path();
  }
  testsupport::RunResult H(std::vector<std::string> argv) { return testsupport::Run(argv, "", env); }

  // Every file of the volume copied out: name to bytes.
  std::map<std::string, std::vector<uint8_t>> CopyOut(const std::string& image, const std::string& into) {
    std::map<std::string, std::vector<uint8_t>> out;
    EXPECT_EQ(H({"hmount", image}).exitCode, 0);
    testsupport::RunResult listed = H({"hls", "-1", ":folder"});
    EXPECT_EQ(listed.exitCode, 0);
    testsupport::MakeDirs(into);
    std::istringstream in(listed.out);
    std::string name;
    while (std::getline(in, name)) {
      // Raw mode copies the data fork without translating line ends, so the bytes can be compared
      // exactly.
      EXPECT_EQ(H({"hcopy", "-r", ":folder:" + name, into + "/" + name}).exitCode, 0) << name;
      out[name] = testsupport::ReadFile(into + "/" + name);
    }
    H({"humount"});
    return out;
  }

  testsupport::TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(HfsutilsWipe, LiveFilesStayAndADeletedFilesDataAndNameAreGone) {
  const std::string image = dir / "volume.hfs";
  // Starts as zeros, so any marker found later was put there by this test.
  testsupport::WriteFile(image, std::vector<uint8_t>(2 << 20, 0));
  ASSERT_EQ(H({"hformat", "-l", "Wiped", image}).exitCode, 0);
  ASSERT_EQ(H({"hmkdir", ":folder"}).exitCode, 0);
  testsupport::MakeDirs(dir / "src");
  std::vector<std::string> copy = {"hcopy", "-r"};
  for (int i = 0; i < 60; i++) {
    const std::string path = dir / "src" + "/kept " + std::to_string(i);
    std::string text;
    // Between 50 lines (file 0) and 350 lines (file 6), so the files end at varying places within
    // their blocks.
    for (int k = 0; k < 50 * (i % 7 + 1); k++) text += "file " + std::to_string(i) + " line " + std::to_string(k) + "\n";
    testsupport::WriteFile(path, text);
    copy.push_back(path);
  }
  const std::string dataMarker = "SECRET-CONTENTS-THAT-MUST-GO";
  const std::string nameMarker = "SECRETNAMEMARK";
  std::string secret;
  while (secret.size() < 30000) secret += dataMarker + "\n";
  // Each line is 29 bytes, so the text ends at 1,035 lines or 30,015 bytes, far above the 100 hits
  // demanded below.
  testsupport::WriteFile(dir / "src" + "/" + nameMarker, secret);
  copy.push_back(dir / "src" + "/" + nameMarker);
  copy.push_back(":folder:");
  ASSERT_EQ(H(copy).exitCode, 0);
  ASSERT_EQ(H({"hdel", ":folder:" + nameMarker}).exitCode, 0);
  H({"humount"});
  // Both markers must still be there after the deletion, or the zero counts at the end would prove
  // nothing.
  ASSERT_GT(Occurrences(testsupport::ReadFile(image), dataMarker), 100u) << "deleting leaves the data behind";
  ASSERT_GT(Occurrences(testsupport::ReadFile(image), nameMarker), 0u) << "and the name in the catalog's free space";

  // Taken after the deletion, so it holds the 60 kept files and not the deleted one.
  const auto before = CopyOut(image, dir / "before");
  ASSERT_EQ(before.size(), 60u);
  {
    ZIORef store(OpenFileStore(image, true), false);
    ZHFSVolume* raw = nullptr;
    ASSERT_EQ(ZHFSVolume::CreateOnIO(&raw, store.Get()), noErr);
    ZHFSVolumeRef volume(raw);
    FillingWiper wiper;
    ASSERT_EQ(wiper.InitForVolume(volume.Get(), nullptr, false, 1 << 20), noErr);
    ASSERT_EQ(wiper.WipeFreeBlocks(), noErr);
    ZIO* file = nullptr;
    ASSERT_EQ(volume->OpenCatalogFile(&file, true), noErr);
    ZIORef catalog(file, false);
    ASSERT_EQ(volume->OpenExtentsFile(&file, true), noErr);
    ZIORef extents(file, false);
    // HFS trees need the small-key openers, and there are only two trees here, as HFS has no
    // attributes file.
    WipeTree(catalog.Get(), OpenSmallCatalogTree);
    WipeTree(extents.Get(), OpenSmallExtentsTree);
    ExpectSoundTree(catalog.Get(), OpenSmallCatalogTree);
    ExpectSoundTree(extents.Get(), OpenSmallExtentsTree);
  }
  const std::vector<uint8_t> after = testsupport::ReadFile(image);
  EXPECT_EQ(Occurrences(after, dataMarker), 0u);
  // This depends on the catalog pass, while the data above depends on the free block pass.
  EXPECT_EQ(Occurrences(after, nameMarker), 0u) << "the name stayed in the catalog's free space";
  // Compares names as well as bytes, so a lost or added file fails too.
  EXPECT_TRUE(CopyOut(image, dir / "after") == before);
}

}  // namespace
