// Lookups on volumes that other programs wrote, checked against other
// programs' readings: an HFS Plus volume made by xorriso and the shared
// fixture written by Mac OS X, against sleuthkit (every file's catalog
// record, thread and extent lists, and the bytes read through them), and an
// HFS volume made by hfsutils, against hls and hcopy, with a file whose runs
// spill into the extents overflow tree.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/HFSFormat.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeExtentListRef.h"
#include "storage/btree/ZSmallExtentListRef.h"
#include "storage/btree/tests/TestVolumes.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

using namespace btreetest;
using testsupport::HaveProgram;

namespace {

// Gives the runs in list order, neither sorted nor merged, so callers that compare them with
// another reader coalesce both sides first. The extent pointer is fetched again for each field
// instead of being kept, because a handle's block may move.
Runs LargeRuns(Handle list) {
  Runs runs;
  for (UInt32 i = 0; i < GetLargeExtentCount(list); i++)
    runs.push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  return runs;
}

// The same for HFS lists, which have their own count and extent accessors. An empty list gives
// empty Runs.
Runs SmallRuns(Handle list) {
  Runs runs;
  for (UInt32 i = 0; i < GetSmallExtentCount(list); i++)
    runs.push_back({GetSmallExtents(list)[i].startBlock, GetSmallExtents(list)[i].blockCount});
  return runs;
}

// Decodes UTF-8 into UTF-16 units without normalising, so a precomposed letter stays precomposed.
// The input must be well formed: a stray continuation byte would be taken for a two-byte lead.
HFSUniStr255 NameFromUTF8(const std::string& text) {
  HFSUniStr255 name;
  name.length = 0;
  for (size_t i = 0; i < text.size() && name.length < 255;) {
    UInt32 c = UInt8(text[i]);
    // The lead byte tells how many bytes follow and which of its own bits count. For C3 A9 one
    // byte follows: C3 & 1F is 3, and (3 << 6) | 29 gives E9.
    int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
    // The bound on i + k stops a sequence cut off by the end of the text. The step below then
    // moves i past the end, which also ends the outer loop.
    for (int k = 1; k <= more && i + k < text.size(); k++) c = (c << 6) | (UInt8(text[i + k]) & 0x3F);
    i += size_t(more) + 1;
    // Characters beyond 16 bits take two units: the high surrogate is stored here and c becomes
    // the low one, stored by the common line below. U+1F600 leaves F600 after the subtraction,
    // giving D83D and DE00.
    if (c >= 0x10000) {
      name.unicode[name.length++] = UniChar(0xD800 + ((c - 0x10000) >> 10));
      c = 0xDC00 + ((c - 0x10000) & 0x3FF);
    }
    name.unicode[name.length++] = UniChar(c);
  }
  return name;
}

// The trees of an HFS Plus volume inside an image, opened over views made
// from the volume header's runs and the extents tree's overflow records.
class PlusVolumeTrees {
 public:
  // The image is borrowed, not owned, and has to outlive this object. Callers therefore declare
  // their image reference before the trees, so that it is destroyed after them.
  PlusVolumeTrees(ZIO* image, UInt64 volumeOffset) : fImage(image), fOffset(volumeOffset) {}

  // The order matters: the extents tree is opened first, from the header's runs alone, because
  // finding the remaining runs of the catalog and attributes files needs lookups in it. A failed
  // ASSERT leaves only this method, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  void Open() {
    ASSERT_TRUE(ReadPlusVolumeHeader(fImage, fOffset, &fVolume));
    // The last argument is 4 here and 2 where the HFS test reads its record, in step with the
    // 32-bit and 16-bit extent fields of the two formats.
    extentsRuns = RecordRuns(fVolume.extentsFork.data() + kForkExtents, kHFSPlusExtentRecordCount, 4);
    ZIORef extentsView(RunsView(fImage, fOffset, fVolume.blockSize, extentsRuns), false);
    ZIOBTree* raw = nullptr;
    ASSERT_EQ(OpenLargeExtentsTree(&raw, extentsView.Get(), 0), noErr);
    // Ownership passes to the unique_ptr at once, which leaves raw free to receive the next tree.
    extents.reset(raw);
    ASSERT_NO_FATAL_FAILURE(catalogRuns = SpecialFileRuns(fVolume.catalogFork, kHFSCatalogFileID));
    ZIORef catalogView(RunsView(fImage, fOffset, fVolume.blockSize, catalogRuns), false);
    ASSERT_EQ(OpenLargeCatalogTree(&raw, catalogView.Get(), 0), noErr);
    catalog.reset(raw);
    // A volume need not have an attributes file. With no blocks in its fork, attributes stays null
    // and attributesRuns empty, and CheckPlusVolume relies on both.
    if (GetBE32(fVolume.attributesFork.data() + kForkTotalBlocks) != 0) {
      ASSERT_NO_FATAL_FAILURE(attributesRuns = SpecialFileRuns(fVolume.attributesFork, kHFSAttributesFileID));
      ZIORef attributesView(RunsView(fImage, fOffset, fVolume.blockSize, attributesRuns), false);
      ASSERT_EQ(OpenAttributesTree(&raw, attributesView.Get(), 0), noErr);
      attributes.reset(raw);
    }
  }

  UInt32 BlockSize() const { return fVolume.blockSize; }
  std::string Bytes(const Runs& runs, UInt64 size) const {
    return ForkBytes(fImage, fOffset, fVolume.blockSize, runs, size);
  }

  Runs extentsRuns, catalogRuns, attributesRuns;
  std::unique_ptr<ZIOBTree> extents, catalog, attributes;

 private:
  // The runs in the volume header, then the overflow records'.
  Runs SpecialFileRuns(const std::vector<UInt8>& fork, UInt32 fileID) {
    // Failures are recorded with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value. The runs gathered so far are returned even then.
    ZLargeExtentListRef list;
    EXPECT_EQ(AppendLargeExtentRecord(list, fork.data() + kForkExtents, false), noErr);
    // Counts the file's blocks that the header already describes, which is where the overflow
    // records go on. Header runs of 10 and 6 blocks, for example, make covered 16.
    UInt32 covered = 0;
    for (const auto& r : LargeRuns(list)) covered += r.second;
    EXPECT_EQ(CollectLargeOverflowExtents(extents.get(), fileID, kDataForkType, list, true, covered, false), noErr);
    return LargeRuns(list);
  }

  ZIO* fImage;
  UInt64 fOffset;
  PlusVolume fVolume;
};

// "a/b/c" gives "a/b". A path without a slash gives an empty string, which CheckPlusVolume takes
// to mean the root folder.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every file sleuthkit lists: its thread names its parent and name, the
// catalog record found by them is the file's, and each fork's runs and
// bytes (and each inline attribute's bytes) are what sleuthkit reads.
void CheckPlusVolume(const std::string& imagePath, UInt64 volumeOffset, size_t minimumFiles) {
  ZIORef image(OpenFileStore(imagePath, false), false);
  PlusVolumeTrees trees(image.Get(), volumeOffset);
  ASSERT_NO_FATAL_FAILURE(trees.Open());
  // The sleuthkit tools take the volume's offset in 512-byte sectors, so volumeOffset has to be a
  // multiple of 512.
  const std::string offset = std::to_string(volumeOffset / 512);
  auto istat = [&](const std::string& id) {
    testsupport::RunResult r = testsupport::Run({"istat", "-r", "-o", offset, imagePath, id});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ParseIstatAttributes(r.out);
  };
  // The address is a catalog ID, a dash and the attribute ID that istat printed, which selects one
  // fork or extended attribute of the file.
  auto icat = [&](const std::string& address) {
    testsupport::RunResult r = testsupport::Run({"icat", "-o", offset, imagePath, address});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };

  // The special files' own runs.
  const std::vector<std::pair<UInt32, Runs*>> special = {
      {3, &trees.extentsRuns}, {4, &trees.catalogRuns}, {8, &trees.attributesRuns}};
  for (const auto& s : special) {
    // The attributes file may be absent, and then there is nothing to ask istat about.
    if (s.second->empty()) continue;
    const auto attributes = istat(std::to_string(s.first));
    ASSERT_FALSE(attributes.empty()) << s.first;
    // Both sides are coalesced because two readers may divide the same adjoining blocks into runs
    // differently.
    EXPECT_EQ(Coalesced(*s.second), Coalesced(attributes[0].runs)) << "special file " << s.first;
  }

  testsupport::RunResult listing = testsupport::Run({"fls", "-r", "-p", "-o", offset, imagePath});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  const std::vector<ListedFile> files = ParseFls(listing.out);
  // Filled in a pass of its own, so that a parent's ID is known whatever order the listing has. A
  // path missing from the map yields 0, which fails the parent comparison below.
  std::map<std::string, UInt32> folderIDs;
  for (const ListedFile& f : files)
    if (f.type == 'd') folderIDs[f.path] = f.id;
  size_t checked = 0;
  for (const ListedFile& f : files) {
    if (f.id < 16) continue;  // special files have no catalog records
    SCOPED_TRACE(f.path);
    // The thread: parent folder and name.
    UInt8* record;
    UInt32 length;
    const UInt8* data;
    UInt32 dataLength;
    ASSERT_EQ(FindLargeCatalogThread(trees.catalog.get(), f.id, nullptr, &record, &length), noErr);
    ASSERT_EQ(LargeCatalogRecordData(record, length, &data, &dataLength), noErr);
    // The fixed part must be present before its fields are read. Once the name's length is known,
    // a second check makes sure that the name lies within the record too.
    ASSERT_GE(dataLength, UInt32(kHFSPlusThreadName));
    EXPECT_EQ(GetBE16(data + kCatalogRecordType), f.type == 'd' ? kCatalogFolderThreadRecord : kCatalogFileThreadRecord);
    const UInt32 parent = GetBE32(data + kHFSPlusThreadParentID);
    HFSUniStr255 name;
    name.length = GetBE16(data + kHFSPlusThreadNameLength);
    ASSERT_LE(HFSPlusThreadRecordSize(name.length), dataLength);
    for (UInt32 i = 0; i < name.length; i++) name.unicode[i] = GetBE16(data + kHFSPlusThreadName + 2 * i);
    // A path with no parent part belongs to the root folder, whose ID is 2 in HFS Plus.
    EXPECT_EQ(parent, Parent(f.path).empty() ? 2u : folderIDs[Parent(f.path)]);
    EXPECT_EQ(PrintedName(name.unicode, name.length), LastName(f.path));
    // The record found by parent and name is this file's.
    ASSERT_EQ(FindLargeCatalogRecord(trees.catalog.get(), parent, name, nullptr, &record, &length), noErr);
    ASSERT_EQ(LargeCatalogRecordData(record, length, &data, &dataLength), noErr);
    EXPECT_EQ(GetBE16(data + kCatalogRecordType), f.type == 'd' ? kCatalogFolderRecord : kCatalogFileRecord);
    // Folder and file records keep their ID at the same offset, so one read below serves both
    // kinds. The assertion stops the build if the constants ever part.
    static_assert(UInt32(kHFSPlusFolderID) == UInt32(kHFSPlusFileID));
    EXPECT_EQ(GetBE32(data + kHFSPlusFileID), f.id);
    // A name as the reader prints it finds the same record, where it can.
    if (PrintedName(name.unicode, name.length).find('^') == std::string::npos) {
      EXPECT_EQ(FindLargeCatalogRecord(trees.catalog.get(), parent, NameFromUTF8(LastName(f.path)), nullptr,
                                       nullptr, nullptr),
                noErr);
    }
    if (f.type == 'd') continue;

    // A copy is taken because record points into memory of the catalog tree and the variable is
    // used again for attributes further down. From here the catalog record is read from the copy
    // alone.
    const std::vector<UInt8> fileRecord(record, record + length);
    const auto read = istat(std::to_string(f.id));
    for (UInt8 fork : {kDataForkType, kResourceForkType}) {
      const std::string type = fork == kDataForkType ? "DATA" : "RSRC";
      ZLargeExtentListRef list;
      ASSERT_EQ(GetLargeForkExtents(fileRecord.data(), UInt32(fileRecord.size()), trees.extents.get(), fork, list,
                                    true, trees.BlockSize()),
                noErr)
          << type;
      // data - record is the length of what precedes the record's data, its key. The same distance
      // finds the data in the copy, and the fork's offset is added to it.
      const UInt64 logical = GetBE64(fileRecord.data() + (data - record) + (fork == kDataForkType ? kHFSPlusFileDataFork : kHFSPlusFileResourceFork));
      const ReaderAttribute* seen = nullptr;
      for (const ReaderAttribute& a : read)
        if (a.type == type) seen = &a;
      // No such attribute in istat's output means the fork is empty, so the catalog must agree
      // with a logical size of 0 and no extents.
      if (seen == nullptr) {
        EXPECT_EQ(logical, 0u) << type;
        EXPECT_EQ(GetLargeExtentCount(list), 0u) << type;
        continue;
      }
      EXPECT_EQ(logical, seen->size) << type;
      EXPECT_EQ(Coalesced(LargeRuns(list)), Coalesced(seen->runs)) << type;
      // Equal runs alone would not show that they are turned into the right image positions, so
      // the fork's bytes are compared as well.
      EXPECT_EQ(trees.Bytes(LargeRuns(list), logical), icat(std::to_string(f.id) + "-" + seen->id)) << type;
    }
    for (const ReaderAttribute& a : read) {
      // Only extended attributes are left to check. They are expected to be stored inline, and one
      // without an attributes tree is a fatal failure.
      if (a.type != "ExATTR") continue;
      ASSERT_NE(trees.attributes, nullptr);
      ASSERT_EQ(FindAttribute(trees.attributes.get(), f.id, NameFromUTF8(a.name), nullptr, &record, &length), noErr)
          << a.name;
      const UInt8* bytes;
      UInt32 size;
      ASSERT_EQ(GetInlineAttributeData(trees.attributes.get(), record, length, &bytes, &size), noErr);
      EXPECT_EQ(size, a.size);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), icat(std::to_string(f.id) + "-" + a.id));
    }
    checked++;
  }
  // Folders are left out of the count, since the loop goes on to the next entry before reaching
  // it. The minimum keeps a short or empty listing from passing with nothing compared.
  EXPECT_GE(checked, minimumFiles);
}

bool HaveSleuthkit() { return HaveProgram("fls") && HaveProgram("istat") && HaveProgram("icat"); }

TEST(RealVolumes, XorrisoHfsPlusVolumeAgreesWithSleuthkit) {
  if (!HaveProgram("xorriso") || !HaveSleuthkit()) GTEST_SKIP() << "xorriso or sleuthkit missing";
  testsupport::TempDir dir;
  const std::string src = dir / "src";
  testsupport::MakeDirs(src + "/folder/deeper");
  testsupport::MakeDirs(src + "/Unicode caf\xC3\xA9");
  testsupport::WriteFile(src + "/small.txt", std::string("hello\n"));
  testsupport::WriteFile(src + "/empty", std::string());
  testsupport::WriteFile(src + "/Readme", std::string("upper case name\n"));
  std::vector<uint8_t> big(300000);
  // The i / 977 term matters: i * 31 alone repeats every 256 bytes, so all blocks would look alike
  // and a wrong run could go unnoticed. With it, byte 0 is 0 and byte 4096 is 4.
  for (size_t i = 0; i < big.size(); i++) big[i] = uint8_t(i * 31 + i / 977);
  testsupport::WriteFile(src + "/folder/big.bin", big);
  testsupport::WriteFile(src + "/folder/deeper/c", std::string("deep"));
  testsupport::WriteFile(src + "/Unicode caf\xC3\xA9/na\xC3\xAFve.txt", std::string("na\xC3\xAFve"));
  // Sizes run from 0 to 21000 bytes in steps of 3000, so the first of these is a second empty
  // file.
  for (int i = 0; i < 8; i++)
    testsupport::WriteFile(src + "/folder/file number " + std::to_string(i), std::string(size_t(i) * 3000, 'x'));
  const std::string image = dir / "volume.iso";
  testsupport::RunResult made =
      testsupport::RunTool({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-o", image, src});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ZIORef io(OpenFileStore(image, false), false);
  // The image carries a partition map, and the HFS Plus volume starts where its Apple_HFS entry
  // says.
  const UInt64 offset = ApplePartitionOffset(io.Get(), "Apple_HFS");
  ASSERT_NE(offset, 0u);
  // The 14 are the six files written one by one and the eight numbered ones.
  CheckPlusVolume(image, offset, 14);
}

TEST(RealVolumes, MacOSFixtureAgreesWithSleuthkit) {
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  const std::string fixture = testsupport::SharedFixture("mac-hfsplus.raw");
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  // This image has no partition map to go through: the volume starts at byte 0.
  CheckPlusVolume(fixture, 0, 8);
}

// The fixture's attributes tree is of the later layout: read in its own
// order, never written.
TEST(RealVolumes, TheFixturesAttributesTreeIsReadNotWritten) {
  const std::string fixture = testsupport::SharedFixture("mac-hfsplus.raw");
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  // A writable copy, to show that nothing is written even when it could be.
  testsupport::TempDir dir;
  const std::string copy = dir / "copy.raw";
  testsupport::WriteFile(copy, testsupport::ReadFile(fixture));
  const std::string before = testsupport::Sha256(copy);
  {
    // The enclosing block ends before the copy is hashed again, so a write made while the trees or
    // the image are being closed would show as well.
    ZIORef image(OpenFileStore(copy, true), false);
    PlusVolumeTrees trees(image.Get(), 0);
    ASSERT_NO_FATAL_FAILURE(trees.Open());
    ASSERT_NE(trees.attributes, nullptr);
    ZIOBTree* tree = trees.attributes.get();
    EXPECT_EQ(tree->GetHeader().maxKeyLength, 266);
    EXPECT_FALSE(IsAttributesTreeWritable(tree));
    UInt8* record;
    UInt32 length;
    ASSERT_EQ(FindFirstAttributeOfFile(tree, 19, nullptr, &record, &length), noErr);
    const UInt8* bytes;
    UInt32 size;
    ASSERT_EQ(GetInlineAttributeData(tree, record, length, &bytes, &size), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "My extended attribute");
    // The attribute exists as "myxattr", so this shows that attribute names are matched with
    // regard to case.
    EXPECT_EQ(FindAttribute(tree, 19, NameFromUTF8("MYXATTR"), nullptr, nullptr, nullptr), kBTreeErrNotFound);
    EXPECT_EQ(FindFirstAttributeOfFile(tree, 20, nullptr, nullptr, nullptr), kBTreeErrNotFound);
    // File 20 has no attributes, so the insertion cannot fail as a duplicate. The deletion after
    // it names an attribute that does exist. The layout is thus what both are refused for.
    EXPECT_EQ(InsertInlineAttribute(tree, 20, NameFromUTF8("new"), "x", 1), kAttributesErrOtherLayout);
    EXPECT_EQ(DeleteAttribute(tree, 19, NameFromUTF8("myxattr")), kAttributesErrOtherLayout);
    ZLargeExtentListRef list;
    // The attribute is stored inline and has no fork, so asking for fork extents reports a wrong
    // record type, not a missing record.
    EXPECT_EQ(GetAttributeForkExtents(tree, 19, NameFromUTF8("myxattr"), list, true, 4096), kBTreeErrBadRecordType);
  }
  EXPECT_EQ(testsupport::Sha256(copy), before);
}

// --- HFS, written by hfsutils --------------------------------------------------

class HfsVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("hformat") || !HaveProgram("hcopy") || !HaveProgram("hls")) GTEST_SKIP() << "no hfsutils";
    // hfsutils remembers the current volume in a file in the home directory. A temporary HOME
    // carries that state from one command to the next and keeps it out of the user's own.
    env["HOME"] = dir.path();
  }
  testsupport::RunResult H(std::vector<std::string> argv) { return testsupport::Run(argv, "", env); }

  testsupport::TempDir dir;
  std::map<std::string, std::string> env;
};

TEST_F(HfsVolumeTest, EveryNameIsFoundAndEveryFilesBytesReadThroughItsRuns) {
  const std::string image = dir / "volume.hfs";
  testsupport::WriteFile(image, std::vector<uint8_t>(800 * 1024, 0));
  ASSERT_EQ(H({"hformat", "-l", "Test", image}).exitCode, 0);
  ASSERT_EQ(H({"hmkdir", ":small"}).exitCode, 0);
  ASSERT_EQ(H({"hmkdir", ":small:sub"}).exitCode, 0);
  // Fill the volume with small files, then free every other one, so that a
  // large file copied in afterwards is split into many runs.
  testsupport::MakeDirs(dir / "src");
  std::vector<std::string> copy = {"hcopy", "-r"};
  // 600 files of 1500 bytes make 900000 bytes, more than the 819200 of the whole image, so the
  // volume is certain to fill up.
  for (int i = 0; i < 600; i++) {
    const std::string path = dir / "src" + "/f" + std::to_string(1000 + i);
    testsupport::WriteFile(path, std::string(1500, char('a' + i % 26)));
    copy.push_back(path);
  }
  copy.push_back(":small:");
  H(copy);  // runs out of room part way, as intended
  testsupport::RunResult listing = H({"hls", "-1", ":small"});
  ASSERT_EQ(listing.exitCode, 0);
  std::vector<std::string> remove = {"hdel"};
  int n = 0;
  // n advances only for names that begin with f, so the folder "sub" does not disturb the
  // alternation: the first such file is removed, the second kept, and so on.
  for (const auto& entry : ParseHls(listing.out))
    if (entry.second[0] == 'f' && n++ % 2 == 0) remove.push_back(":small:" + entry.second);
  // The first element is the command itself, so this asks for at least 100 deleted files.
  ASSERT_GT(remove.size(), 100u);
  ASSERT_EQ(H(remove).exitCode, 0);
  std::vector<uint8_t> big(150000);
  for (size_t i = 0; i < big.size(); i++) big[i] = uint8_t(i * 7 + i / 251);
  testsupport::WriteFile(dir / "big.bin", big);
  ASSERT_EQ(H({"hcopy", "-r", dir / "big.bin", ":big.bin"}).exitCode, 0);
  testsupport::WriteFile(dir / "note", std::string("in a folder\n"));
  ASSERT_EQ(H({"hcopy", "-r", dir / "note", ":small:sub:note"}).exitCode, 0);

  // Every name hls lists, and every file's bytes as hcopy gives them.
  testsupport::RunResult all = H({"hls", "-a", "-R", "-1"});
  ASSERT_EQ(all.exitCode, 0);
  const auto names = ParseHls(all.out);
  ASSERT_GT(names.size(), 200u);
  std::vector<std::string> out = {"hcopy", "-r"};
  // Leaves out the two folders, since hcopy is to copy files only. They are matched by name, so
  // another folder made above would have to be added here.
  for (const auto& entry : names)
    if (entry.second != "sub" && entry.first + entry.second != ":small") out.push_back(entry.first + entry.second);
  testsupport::MakeDirs(dir / "out");
  // The target comes last, and the files of all folders land in it side by side. Their names must
  // therefore differ across folders, because the copies are looked up by name alone below.
  out.push_back(dir / "out");
  ASSERT_EQ(H(out).exitCode, 0);
  H({"humount"});

  ZIORef io(OpenFileStore(image, false), false);
  HfsVolume volume;
  ASSERT_TRUE(ReadMasterDirectoryBlock(io.Get(), 0, &volume));
  const Runs extentsRuns = RecordRuns(volume.extentsRecord.data(), kHFSExtentRecordCount, 2);
  // HFS counts allocation blocks from the volume's first allocation block, so views start there.
  // HFS Plus counts them from the start of the volume.
  ZIORef extentsView(RunsView(io.Get(), volume.firstBlock, volume.blockSize, extentsRuns), false);
  ZIOBTree* raw;
  ASSERT_EQ(OpenSmallExtentsTree(&raw, extentsView.Get(), 0), noErr);
  std::unique_ptr<ZIOBTree> extents(raw);
  ZSmallExtentListRef catalogList;
  ASSERT_EQ(AppendSmallExtentRecord(catalogList, volume.catalogRecord.data(), false), noErr);
  ASSERT_EQ(CollectSmallOverflowExtents(extents.get(), 4, kDataForkType, catalogList, false, 0, false), noErr);
  ZIORef catalogView(RunsView(io.Get(), volume.firstBlock, volume.blockSize, SmallRuns(catalogList)), false);
  ASSERT_EQ(OpenSmallCatalogTree(&raw, catalogView.Get(), 0), noErr);
  std::unique_ptr<ZIOBTree> catalog(raw);

  // Maps a folder's path, with its closing colon, to its ID, starting from the root's 2. It grows
  // as folders are met, so a folder has to be listed before its contents, which the assertion in
  // the loop checks.
  std::map<std::string, UInt32> folders = {{":", 2}};
  size_t files = 0;
  bool sawOverflow = false;
  for (const auto& entry : names) {
    SCOPED_TRACE(entry.first + entry.second);
    ASSERT_TRUE(folders.count(entry.first));
    const UInt32 parent = folders[entry.first];
    // HFS names are Pascal strings, a length byte followed by the characters: "note" becomes 04
    // and then the four letters.
    std::string name = std::string(1, char(entry.second.size())) + entry.second;
    UInt8* record;
    UInt32 length;
    ASSERT_EQ(FindSmallCatalogRecord(catalog.get(), parent, reinterpret_cast<const UInt8*>(name.data()), nullptr,
                                     &record, &length),
              noErr);
    const UInt8* data;
    UInt32 dataLength;
    ASSERT_EQ(SmallCatalogRecordData(record, length, &data, &dataLength), noErr);
    if (data[kCatalogRecordType] == kCatalogFolderRecord) {
      // The ID is read out before the thread lookup, which reuses record and data.
      const UInt32 id = GetBE32(data + kHFSFolderID);
      folders[entry.first + entry.second + ":"] = id;
      // The folder's thread names its parent and name.
      ASSERT_EQ(FindSmallCatalogThread(catalog.get(), id, nullptr, &record, &length), noErr);
      ASSERT_EQ(SmallCatalogRecordData(record, length, &data, &dataLength), noErr);
      EXPECT_EQ(data[kCatalogRecordType], kCatalogFolderThreadRecord);
      EXPECT_EQ(GetBE32(data + kHFSThreadParentID), parent);
      // The name in the thread is a Pascal string too, with its length at kHFSThreadName and its
      // characters from the next byte on.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + kHFSThreadName + 1), data[kHFSThreadName]), entry.second);
      continue;
    }
    ASSERT_EQ(data[kCatalogRecordType], kCatalogFileRecord);
    const UInt32 fileID = GetBE32(data + kHFSFileID);
    const UInt64 logical = GetBE32(data + kHFSFileDataLogicalSize);
    const std::vector<UInt8> fileRecord(record, record + length);
    ZSmallExtentListRef list;
    ASSERT_EQ(GetSmallForkExtents(fileRecord.data(), UInt32(fileRecord.size()), extents.get(), kDataForkType, list,
                                  true, volume.blockSize),
              noErr);
    // A catalog record has room for three extents per fork. A file that also has an overflow
    // record must therefore end up with more than three in the combined list.
    if (FindFirstSmallExtentRecord(extents.get(), fileID, kDataForkType, nullptr, nullptr) == noErr) {
      sawOverflow = true;
      EXPECT_GT(GetSmallExtentCount(list), 3);
    }
    const std::string bytes = ForkBytes(io.Get(), volume.firstBlock, volume.blockSize, SmallRuns(list), logical);
    const std::vector<uint8_t> copied = testsupport::ReadFile(dir / "out" + "/" + entry.second);
    EXPECT_EQ(bytes, std::string(copied.begin(), copied.end()));
    files++;
  }
  // Without this, the test would pass even if the large file had found enough room in one piece
  // and the overflow tree had never been used.
  EXPECT_TRUE(sawOverflow) << "no file spilled into the extents overflow tree";
  EXPECT_GT(files, 200u);
}

}  // namespace
