// The tree checker on trees that other programs wrote: hfsutils' HFS
// catalogs and extents trees, xorriso's HFS Plus catalogs, the Mac OS X
// fixture's trees, and our formatter's. Sound trees pass without a single
// report; the table of single corruptions on such trees gives its codes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/btree/tests/TestVolumes.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

using namespace btreetest;
using testsupport::HaveProgram;

namespace {

// Runs the B-tree checker over the special files of HFS and HFS Plus volumes, and over damaged
// versions of three of their catalogs. An image becomes a store, PlusFiles or HfsFiles opens a
// volume on it and hands out its trees as stores, and the checker reads those through a record
// descriptor. The descriptor must fit the tree's format; one test passes the wrong attributes
// layout on purpose. For the corruption table, AllBytes first copies the catalog into memory. The
// opening helpers report failures without ending the test and may leave a reference null, so the
// catalog or attributes reference is asserted before the code that depends on it.
struct ReleaseDescriptor {
  void operator()(ZBTreeRecord* d) const { d->Release(); }
};
// Gives back the reference taken from GetShared by calling Release; a plain unique_ptr would
// delete a descriptor that others may share.
typedef std::unique_ptr<ZBTreeRecord, ReleaseDescriptor> Descriptor;

// Any length other than the later one selects the early layout, including the 0 that MaxKeyLength
// returns for a store too short to hold a header.
Descriptor AttributesDescriptor(UInt16 maxKeyLength) {
  return Descriptor(ZAttributesRecord::GetShared(maxKeyLength == ZAttributesRecord::kLaterMaxKeyLength
                                                     ? ZAttributesRecord::kLaterLayout
                                                     : ZAttributesRecord::kEarlyLayout));
}

// Reads the whole store in one call. The count is 32 bits wide, so this suits tree files below 4
// GiB. A failed or short read is recorded as a test failure, yet the full-sized vector is still
// returned, with zeros where nothing was read.
std::vector<UInt8> AllBytes(ZIO* store) {
  std::vector<UInt8> bytes(size_t(store->GetLength()));
  UInt32 moved = 0;
  EXPECT_EQ(store->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved), noErr);
  EXPECT_EQ(moved, bytes.size());
  return bytes;
}

// Takes the value from the header record in node 0. The first 512 bytes are enough whatever the
// node size, so the size need not be known first. The field is big-endian on disk; 0 means the
// head could not be read in full.
UInt16 MaxKeyLength(ZIO* store) {
  const std::vector<UInt8> head = ReadBytes(store, 0, 512);
  return head.size() == 512 ? GetBE16(head.data() + kHeaderRecordOffset + kHdrMaxKeyLength) : 0;
}

// The special files of a volume, as stores of our volume models.
struct SpecialFiles {
  // A reference stays null when its file was not opened; attributes is also null for HFS volumes
  // and for HFS Plus volumes whose attributes fork is empty.
  ZIORef extents, catalog, attributes;
};

// The volume object is local and goes away on return, while the three stores live on in `files`
// and are read afterwards. If no volume can be created, `files` is left untouched.
void PlusFiles(ZIO* volumeStore, SpecialFiles* files) {
  ZHFSPlusVolume* raw = nullptr;
  EXPECT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, volumeStore), noErr);
  ZHFSPlusVolumeRef volume(raw);
  if (!raw) return;
  ZIO* store = nullptr;
  EXPECT_EQ(volume->OpenExtentsFile(&store, false), noErr);
  files->extents.Adopt(store);
  EXPECT_EQ(volume->OpenCatalogFile(&store, false), noErr);
  files->catalog.Adopt(store);
  // A logical size of 0 means the volume has no attributes tree, which is legal, so the null
  // reference is left for the test to judge.
  if (volume->GetSpecialFork(ZHFSPlusVolume::kAttributesFork).logicalSize != 0) {
    EXPECT_EQ(volume->OpenAttributesFile(&store, false), noErr);
    files->attributes.Adopt(store);
  }
}

// The HFS counterpart of PlusFiles. This format has no attributes file, so that reference is never
// set here.
void HfsFiles(ZIO* volumeStore, SpecialFiles* files) {
  ZHFSVolume* raw = nullptr;
  EXPECT_EQ(ZHFSVolume::CreateOnIO(&raw, volumeStore), noErr);
  ZHFSVolumeRef volume(raw);
  if (!raw) return;
  ZIO* store = nullptr;
  EXPECT_EQ(volume->OpenExtentsFile(&store, false), noErr);
  files->extents.Adopt(store);
  EXPECT_EQ(volume->OpenCatalogFile(&store, false), noErr);
  files->catalog.Adopt(store);
}

// Depth and leaves of a tree file, for the trace.
std::string Shape(const std::vector<UInt8>& file) {
  TreeBytes t(file);
  return "depth " + std::to_string(t.Header().treeDepth) + ", " + std::to_string(t.Level(1).size()) +
         " leaves, " + std::to_string(t.Header().leafRecords) + " records, " + std::to_string(t.NodeCount()) +
         " nodes of " + std::to_string(t.nodeSize);
}

// --- Mac OS X -------------------------------------------------------------------

class FixtureTrees : public ::testing::Test {
 protected:
  // A skip or a fatal failure in SetUp keeps the test body from running, so the tests below can
  // use the attributes store without checking it again.
  void SetUp() override {
    if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
    const std::string fixture = testsupport::SharedFixture("mac-hfsplus.raw");
    image.Adopt(OpenFileStore(fixture, false));
    PlusFiles(image.Get(), &files);
    ASSERT_NE(files.attributes.Get(), nullptr);
  }
  ZIORef image;
  SpecialFiles files;
};

TEST_F(FixtureTrees, CatalogExtentsAndAttributesPass) {
  Descriptor catalog(ZLargeCatalogRecord::GetShared()), extents(ZLargeExtentsRecord::GetShared());
  EXPECT_TRUE(CheckerFindsNothing(files.catalog.Get(), catalog.get())) << Shape(AllBytes(files.catalog.Get()));
  EXPECT_TRUE(CheckerFindsNothing(files.extents.Get(), extents.get())) << Shape(AllBytes(files.extents.Get()));
  // The attributes tree with the descriptor of its own, later layout.
  ASSERT_EQ(MaxKeyLength(files.attributes.Get()), ZAttributesRecord::kLaterMaxKeyLength);
  Descriptor later = AttributesDescriptor(ZAttributesRecord::kLaterMaxKeyLength);
  EXPECT_TRUE(CheckerFindsNothing(files.attributes.Get(), later.get()));
}

// Checked as the early published layout, the attributes tree differs in its
// maximum key length and in its inline records; every difference is
// reported and the check comes to its end.
TEST_F(FixtureTrees, AttributesTreeReportsWhatDiffersFromTheEarlyLayout) {
  Descriptor early = AttributesDescriptor(ZAttributesRecord::kEarlyMaxKeyLength);
  OSErr err;
  auto tree = CollectingTree::Open(files.attributes.Get(), early.get(), &err);
  ASSERT_EQ(err, noErr);
  // The collecting tree notes each problem and carries on, so Verify returns noErr even though the
  // list is not empty.
  EXPECT_EQ(tree->Verify(nullptr), noErr) << tree->Text();
  ASSERT_FALSE(tree->problems.empty());
  EXPECT_EQ(tree->problems[0].code, kBTreeErrBadMaxKeyLength) << tree->Text();
  // After the mismatch the checker goes on with the descriptor's maximum key length, not the one
  // stored in the file.
  EXPECT_EQ(tree->GetHeader().maxKeyLength, ZAttributesRecord::kEarlyMaxKeyLength);
  // Apart from the key length, the two layouts may differ only inside leaf records. A problem of
  // another kind would mean that the wrong descriptor had upset the check of the tree's structure.
  for (const Problem& p : tree->problems) {
    if (p.code == kBTreeErrBadMaxKeyLength) continue;
    EXPECT_EQ(p.kind, kProblemInLeaf) << tree->Text();
  }
  // An upper bound, so that a single mismatch cannot set off a flood of follow-on reports
  // unnoticed.
  EXPECT_LT(tree->problems.size(), 100u) << tree->Text();
  std::printf("early layout: %s\n", tree->Text().c_str());

  // The same file through a tree that does not collect: here the key length mismatch comes back as
  // Verify's own result.
  ZIOBTree* plain = nullptr;
  ASSERT_EQ(ZIOBTree::Create(&plain, files.attributes.Get(), early.get(), 0, 0), noErr);
  std::unique_ptr<ZIOBTree> owner(plain);
  EXPECT_EQ(plain->Verify(nullptr), kBTreeErrBadMaxKeyLength);
}

TEST_F(FixtureTrees, CorruptionsOfTheCatalog) {
  Descriptor catalog(ZLargeCatalogRecord::GetShared());
  const std::vector<UInt8> file = AllBytes(files.catalog.Get());
  std::printf("fixture catalog: %s\n", Shape(file).c_str());
  const std::vector<UInt8> attributes = AllBytes(files.attributes.Get());
  TreeBytes a(attributes);
  std::vector<UInt8> foreign;
  // A foreign leaf can replace a catalog node only if both trees have the same node size;
  // otherwise `foreign` stays empty.
  if (a.nodeSize == TreeBytes(file).nodeSize) {
    const UInt8* leaf = a.Node(a.Level(1)[0]);
    foreign.assign(leaf, leaf + a.nodeSize);
  }
  // One leaf, no index node: what needs a second leaf or an index level
  // does not apply.
  RunCorruptionTable("fixture catalog", file, catalog.get(), SingleCorruptions(2, foreign), 19);
}

// --- hfsutils -------------------------------------------------------------------

class HfsutilsTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    // hfsutils keeps its notion of the current volume in the home directory. A private HOME lets
    // one command's volume carry over to the next without touching the user's own state.
    if (!HaveProgram("hformat") || !HaveProgram("hcopy") || !HaveProgram("hdel")) GTEST_SKIP() << "no hfsutils";
    env["HOME"] = dir.path();
  }
  testsupport::RunResult H(std::vector<std::string> argv) { return testsupport::Run(argv, "", env); }

  // A volume whose catalog has index levels and whose extents tree holds
  // overflow records: many small files, every other one deleted, then a
  // large file that must take the scattered free blocks.
  std::string MakeVolume(const std::string& name, int files) {
    const std::string image = dir / name;
    testsupport::WriteFile(image, std::vector<uint8_t>(1200 * 1024, 0));
    EXPECT_EQ(H({"hformat", "-l", "Test", image}).exitCode, 0);
    EXPECT_EQ(H({"hmkdir", ":folder"}).exitCode, 0);
    testsupport::MakeDirs(dir / "src");
    // Sources are listed one by one instead of copying the directory. The second volume of a test
    // shares `src`, so with 300 files first and 20 later, the 280 left over stay out of the second
    // volume.
    std::vector<std::string> copy = {"hcopy", "-r"};
    std::vector<std::string> remove = {"hdel"};
    for (int i = 0; i < files; i++) {
      // Starting at 1000 keeps the numbers four digits long, so for 300 files the names run from
      // "file 1000" to "file 1299" and sort in the order of creation.
      const std::string leaf = "file " + std::to_string(1000 + i);
      testsupport::WriteFile(dir / "src" + "/" + leaf, std::string(1500, char('a' + i % 26)));
      copy.push_back(dir / "src" + "/" + leaf);
      if (i % 2 == 0) remove.push_back(":folder:" + leaf);
    }
    // The destination has to be the last argument, after all the sources.
    copy.push_back(":folder:");
    EXPECT_EQ(H(copy).exitCode, 0);
    EXPECT_EQ(H(remove).exitCode, 0);
    testsupport::WriteFile(dir / "big.bin", std::vector<uint8_t>(120000, 0x5A));
    EXPECT_EQ(H({"hcopy", "-r", dir / "big.bin", ":big.bin"}).exitCode, 0);
    H({"humount"});
    return image;
  }

  testsupport::TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(HfsutilsTrees, CatalogAndExtentsPassAndEachCorruptionGivesItsCode) {
  const std::string image = MakeVolume("volume.hfs", 300);
  ZIORef store(OpenFileStore(image, false), false);
  SpecialFiles files;
  HfsFiles(store.Get(), &files);
  ASSERT_NE(files.catalog.Get(), nullptr);
  Descriptor catalog(ZCatalogRecord::GetShared()), extents(ZExtentsRecord::GetShared());
  const std::vector<UInt8> catalogFile = AllBytes(files.catalog.Get());
  const std::vector<UInt8> extentsFile = AllBytes(files.extents.Get());
  std::printf("hfsutils catalog: %s; extents: %s\n", Shape(catalogFile).c_str(), Shape(extentsFile).c_str());
  // Without an index level the corruptions of index nodes would have nothing to act on, and the
  // full count expected below could not be reached.
  EXPECT_GE(TreeBytes(catalogFile).Header().treeDepth, 2);
  // An HFS catalog record has room for three extents per fork; further pieces go to the extents
  // tree. One record there proves that the large file really was scattered, so the extents check
  // is not run on an empty tree.
  EXPECT_GE(TreeBytes(extentsFile).Header().leafRecords, 1u);
  EXPECT_TRUE(CheckerFindsNothing(files.catalog.Get(), catalog.get()));
  EXPECT_TRUE(CheckerFindsNothing(files.extents.Get(), extents.get()));

  // A catalog leaf of another volume is the foreign node.
  const std::string other = MakeVolume("other.hfs", 20);
  ZIORef otherStore(OpenFileStore(other, false), false);
  SpecialFiles otherFiles;
  HfsFiles(otherStore.Get(), &otherFiles);
  ASSERT_NE(otherFiles.catalog.Get(), nullptr);
  const std::vector<UInt8> otherCatalog = AllBytes(otherFiles.catalog.Get());
  TreeBytes o(otherCatalog);
  const UInt8* leaf = o.Node(o.Level(1).back());
  const auto table = SingleCorruptions(2, std::vector<UInt8>(leaf, leaf + o.nodeSize));
  // This tree has index levels and a foreign leaf to offer, so the whole table is expected to
  // apply.
  RunCorruptionTable("hfsutils catalog", catalogFile, catalog.get(), table, table.size());
}

// --- xorriso --------------------------------------------------------------------

TEST(XorrisoTrees, CatalogAndExtentsPassAndEachCorruptionGivesItsCode) {
  if (!HaveProgram("xorriso")) GTEST_SKIP() << "no xorriso";
  testsupport::TempDir dir;
  const std::string src = dir / "src";
  for (int folder = 0; folder < 6; folder++) {
    const std::string path = src + "/folder " + std::to_string(folder);
    testsupport::MakeDirs(path);
    // 6 folders of 60 files with long names make 360 files, enough to push the catalog beyond one
    // leaf. Sizes run from 0 to 590 bytes, so each folder also has an empty file.
    for (int i = 0; i < 60; i++)
      testsupport::WriteFile(path + "/a file with a long name, number " + std::to_string(i),
                             std::string(size_t(i) * 10, 'x'));
  }
  const std::string image = dir / "volume.iso";
  testsupport::RunResult made =
      testsupport::RunTool({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-o", image, src});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ZIORef io(OpenFileStore(image, false), false);
  // The HFS Plus volume lies inside the ISO image and is found through the Apple partition map. An
  // offset of 0 is taken as not found, since the start of the image cannot be the partition.
  const UInt64 offset = ApplePartitionOffset(io.Get(), "Apple_HFS");
  ASSERT_NE(offset, 0u);
  // The window runs from the partition's start to the end of the image in whole 512-byte blocks; a
  // partial block at the end is dropped. Offsets seen by the volume then count from its own start.
  ZChunkedWithOffsetIORef volumeStore(io.Get(), 512, (io->GetLength() - offset) / 512, offset);
  SpecialFiles files;
  PlusFiles(volumeStore.Get(), &files);
  ASSERT_NE(files.catalog.Get(), nullptr);
  Descriptor catalog(ZLargeCatalogRecord::GetShared()), extents(ZLargeExtentsRecord::GetShared());
  const std::vector<UInt8> catalogFile = AllBytes(files.catalog.Get());
  std::printf("xorriso catalog: %s\n", Shape(catalogFile).c_str());
  EXPECT_GE(TreeBytes(catalogFile).Header().treeDepth, 2);
  EXPECT_TRUE(CheckerFindsNothing(files.catalog.Get(), catalog.get()));
  EXPECT_TRUE(CheckerFindsNothing(files.extents.Get(), extents.get()));
  // xorriso leaves no free node, and its catalog has one index node.
  const auto table = SingleCorruptions(2, {});
  RunCorruptionTable("xorriso catalog", catalogFile, catalog.get(), table, table.size() - 3);
}

// --- our formatter --------------------------------------------------------------

TEST(FormatterTrees, EveryKindOfVolumePasses) {
  for (HFSVolumeKind kind : {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFSPlusWrapped, HFSVolumeKind::kHFS}) {
    SCOPED_TRACE(int(kind));
    testsupport::TempDir dir;
    const std::string image = dir / "volume";
    testsupport::WriteFile(image, std::vector<uint8_t>(40 << 20, 0));
    // Opened for writing, because the formatter lays the volume down in this same store and the
    // checks then read it back.
    ZIORef store(OpenFileStore(image, true), false);
    HFSFormatOptions options;
    options.kind = kind;
    options.name = "Checked";
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store.Get(), 0, store->GetLength()), noErr) << formatter.GetProblem();
    if (kind == HFSVolumeKind::kHFS) {
      SpecialFiles files;
      HfsFiles(store.Get(), &files);
      Descriptor catalog(ZCatalogRecord::GetShared()), extents(ZExtentsRecord::GetShared());
      EXPECT_TRUE(CheckerFindsNothing(files.catalog.Get(), catalog.get()));
      EXPECT_TRUE(CheckerFindsNothing(files.extents.Get(), extents.get()));
      continue;
    }
    const UInt64 offset = formatter.GetResult().embeddedOffset;
    ZChunkedWithOffsetIORef volumeStore(store.Get(), 512, formatter.GetResult().embeddedBytes / 512, offset);
    SpecialFiles files;
    // A nonzero offset means the HFS Plus volume sits inside an HFS wrapper and must be read
    // through the window; otherwise it starts at byte 0 and the whole store is used.
    PlusFiles(offset != 0 ? static_cast<ZIO*>(volumeStore.Get()) : store.Get(), &files);
    Descriptor catalog(ZLargeCatalogRecord::GetShared()), extents(ZLargeExtentsRecord::GetShared());
    EXPECT_TRUE(CheckerFindsNothing(files.catalog.Get(), catalog.get()));
    EXPECT_TRUE(CheckerFindsNothing(files.extents.Get(), extents.get()));
    ASSERT_NE(files.attributes.Get(), nullptr);
    // The layout follows the key length found in the file, so this test accepts either attributes
    // layout as long as the tree agrees with it.
    Descriptor attributes = AttributesDescriptor(MaxKeyLength(files.attributes.Get()));
    EXPECT_TRUE(CheckerFindsNothing(files.attributes.Get(), attributes.get()));
  }
}

}  // namespace
