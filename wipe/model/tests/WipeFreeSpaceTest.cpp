// The free-space wipe on an hfsutils volume and on a copy of the Mac OS X
// fixture, attached and mounted under a private platform root (the wipe
// unmounts and mounts it again, which takes root): a deleted file's data,
// a live file's slack, a free catalog node and the gap of a used node lose
// their markers; every live file reads the same with hfsutils or sleuthkit;
// both trees pass the checker; the snapshot files are removed and the
// snapshot tool is run once with the mount path. A volume whose header and
// bitmap disagree (21008) or whose tree claims too many nodes (19001) is
// left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/disks/DiskArbitration.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "storage/btree/ExtentLists.h"
#include "wipe/engine/WipeFreeSpace.h"
#include "wipe/model/tests/WipeImageSupport.h"
#include "wipe/model/tests/WipeTestSupport.h"

namespace {

using namespace wipetest;

const std::string kDeletedMarker = "HALVIK-DELETED-FILE:";
const std::string kSlackMarker = "HALVIK-SLACK-MARKER:";
const std::string kTreeMarker = "TREEMARK";

// The snapshot files, made through the File Manager at the volume's root.
void MakeSnapshotFiles(const hfstest::MountedImage& m) {
  for (const char* name : kWipedSnapshotFileNames) hfstest::MakeFile(m.root, hfstest::U(name), "snapshot");
}
bool AnySnapshotFile(const hfstest::MountedImage& m) {
  for (const char* name : kWipedSnapshotFileNames) {
    FSSpec spec{};
    if (FSMakeFSSpec(m.vRefNum, kRootFolderID, P(name).data(), &spec) == noErr) return true;
  }
  return false;
}

void MarkSlack(const std::string& image, const std::string& content, UInt32 blockSize) {
  MarkFileSlack(image, content, blockSize, kSlackMarker);
}

void MarkCatalog(const std::string& image) { MarkCatalogFreeSpace(image, kTreeMarker); }

// Writes a node count into the catalog's header record: `claim` gets the
// number of nodes the catalog file holds.
void ClaimCatalogNodes(const std::string& image, UInt32 (*claim)(UInt32 held)) {
  ZIORef store(btreetest::OpenFileStore(image, true), false);
  TSharedRef<ZMacFsVolume> volume(ZMacFsVolume::CreateForIO(store.Get(), true), false);
  ZIO* file = nullptr;
  ASSERT_EQ(volume->OpenCatalogFile(&file, true), noErr);
  ZIORef catalog(file, false);
  UInt8 header[kBTreeMinNodeSize];
  UInt32 moved = 0;
  ASSERT_EQ(file->ReadAt(header, 0, sizeof header, &moved), noErr);
  const UInt32 held = UInt32(file->GetLength() / GetBE16(header + kHeaderRecordOffset + kHdrNodeSize));
  PutBE32(header + kHeaderRecordOffset + kHdrTotalNodes, claim(held));
  ASSERT_EQ(file->WriteAt(header, 0, sizeof header, &moved), noErr);
  ASSERT_EQ(file->Flush(), noErr);
}

class FreeSpaceWipe : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    if (!testsupport::IsRoot()) GTEST_SKIP() << "unmounting a volume needs root";
    tool.reset(new SnapshotToolStandIn(dir.path()));
  }
  void TearDown() override {
    SetDiskArbFault(DiskArbFault::kNone);
    DriveClock(false);
    testsupport::ImageDiskTest::TearDown();
  }

  std::unique_ptr<SnapshotToolStandIn> tool;
};

TEST_F(FreeSpaceWipe, AnHfsutilsVolumeKeepsOnlyItsLiveData) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  const std::string image = dir / "hfs.img";
  ASSERT_TRUE(MakeHfsutilsImage(image, "Free Space", 8));
  const std::string a = Marker("HALVIK-LIVE-A:", 600), c = Marker("HALVIK-LIVE-C:", 5000);
  {
    hfstest::Hfsutils h(image);
    ASSERT_TRUE(h.ok());
    testsupport::WriteFile(dir / "a", a);
    testsupport::WriteFile(dir / "b", Marker(kDeletedMarker, 3000));
    testsupport::WriteFile(dir / "c", c);
    ASSERT_EQ(h.Run({"hmkdir", ":Folder"}).exitCode, 0);
    ASSERT_EQ(h.Run({"hcopy", "-r", dir / "a", ":A"}).exitCode, 0);
    ASSERT_EQ(h.Run({"hcopy", "-r", dir / "b", ":B"}).exitCode, 0);
    ASSERT_EQ(h.Run({"hcopy", "-r", dir / "c", ":Folder:C"}).exitCode, 0);
    ASSERT_EQ(h.Run({"hdel", ":B"}).exitCode, 0);
  }
  ASSERT_NO_FATAL_FAILURE(MarkSlack(image, a, 512));
  ASSERT_NO_FATAL_FAILURE(MarkCatalog(image));
  for (const std::string& m : {kDeletedMarker, kSlackMarker, kTreeMarker}) ASSERT_GT(CountIn(image, m), 0u) << m;
  std::set<std::string> listed;
  {
    hfstest::Hfsutils h(image);
    listed = h.Paths();
  }
  const std::string disk = dir / "disk.img";
  const int partition = EmbedVolume(image, disk);
  {
    MountedDisk m(disk, partition);
    ASSERT_TRUE(m.ok());
    MakeSnapshotFiles(*m.mounted);
    const std::string mountPoint = m.mounted->mountPoint;
    RecordingWindow window(m.disk.get());
    AlertCounter alerts;
    EXPECT_EQ(m.disk->WipeFreeSpace(&window, true), noErr);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_EQ(window.GetCount(), window.GetMaximum());
    EXPECT_EQ(tool->Runs(), std::vector<std::string>{"1|" + mountPoint});
    EXPECT_EQ(DiskArbMountPoint(m.mounted->bsd), mountPoint) << "mounted again";
    m.mounted->vRefNum = hfstest::VolumeAt(mountPoint);
    FSGetVolumeInfo(m.mounted->vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &m.mounted->root);
    EXPECT_FALSE(AnySnapshotFile(*m.mounted));
  }
  ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
  for (const std::string& m : {kDeletedMarker, kSlackMarker, kTreeMarker}) EXPECT_EQ(CountIn(image, m), 0u) << m;
  hfstest::Hfsutils h(image);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h.Paths(), listed);
  EXPECT_EQ(h.Copy(":A"), a);
  EXPECT_EQ(h.Copy(":Folder:C"), c);
  ExpectSoundTrees(image);
}

TEST_F(FreeSpaceWipe, TheMacOSFixtureKeepsEveryFileAndLosesItsMarkers) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  const std::string image = dir / "copy.raw";
  testsupport::WriteFile(image, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  const std::map<std::string, UInt32> before = hfstest::FlsPaths(image);
  std::map<std::string, std::string> contents;
  for (const auto& [path, inode] : before)
    if (path.back() != '/') contents[path] = hfstest::Icat(image, inode);
  ASSERT_NO_FATAL_FAILURE(MarkSlack(image, contents.at("passwords.txt"), 4096));
  ASSERT_NO_FATAL_FAILURE(MarkCatalog(image));
  // Free blocks too, as a deleted file leaves them.
  {
    std::vector<uint8_t> bytes = testsupport::ReadFile(image);
    const std::set<UInt32> free = hfstest::BlklsFree(image);
    ASSERT_GT(free.size(), 10u);
    const std::string block = Marker(kDeletedMarker, 4096);
    for (UInt32 b : free)
      if (b % 97 == 0) std::memcpy(bytes.data() + size_t(b) * 4096, block.data(), 4096);
    testsupport::WriteFile(image, bytes);
  }
  for (const std::string& m : {kDeletedMarker, kSlackMarker, kTreeMarker}) ASSERT_GT(CountIn(image, m), 0u) << m;
  const std::string disk = dir / "disk.img";
  const int partition = EmbedVolume(image, disk);
  {
    MountedDisk m(disk, partition);
    ASSERT_TRUE(m.ok());
    const std::string mountPoint = m.mounted->mountPoint;
    RecordingWindow window(m.disk.get());
    EXPECT_EQ(m.disk->WipeFreeSpace(&window, false), noErr);
    EXPECT_EQ(tool->Runs(), std::vector<std::string>{"1|" + mountPoint});
  }
  ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
  for (const std::string& m : {kDeletedMarker, kSlackMarker, kTreeMarker}) EXPECT_EQ(CountIn(image, m), 0u) << m;
  const std::map<std::string, UInt32> after = hfstest::FlsPaths(image);
  EXPECT_EQ(after, before);
  for (const auto& [path, bytes] : contents) EXPECT_EQ(hfstest::Icat(image, after.at(path)), bytes) << path;
  ExpectSoundTrees(image);
}

// Damage found before anything is written: the image stays byte for byte
// as it was, the volume is mounted again and the tool still runs.
TEST_F(FreeSpaceWipe, DamageThatStopsTheWipeLeavesTheImageAsItWas) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  struct Case {
    const char* what;
    OSErr result;
    std::function<void(const std::string& image)> damage;
  } cases[] = {
      {"one free block too many in the header", kWipeErrBitmapDisagrees,
       [](const std::string& image) {
         std::vector<uint8_t> bytes = testsupport::ReadFile(image);
         UInt8* mdb = bytes.data() + kHFSHeaderOffset;
         PutBE16(mdb + kMDBFreeBks, UInt16(GetBE16(mdb + kMDBFreeBks) + 1));
         testsupport::WriteFile(image, bytes);
       }},
      {"a catalog header claiming 0x8000 nodes", kWipeErrTooManyNodes,
       [](const std::string& image) { ClaimCatalogNodes(image, [](UInt32) { return 0x8000u; }); }},
      {"a catalog header claiming more nodes than its file holds", kBTreeErrBadTotalNodes,
       [](const std::string& image) { ClaimCatalogNodes(image, [](UInt32 held) { return held + 40; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = dir / "damaged.img";
    ASSERT_TRUE(MakeHfsutilsImage(image, "Damaged", 4));
    {
      hfstest::Hfsutils h(image);
      testsupport::WriteFile(dir / "b", Marker(kDeletedMarker, 3000));
      ASSERT_EQ(h.Run({"hcopy", "-r", dir / "b", ":B"}).exitCode, 0);
      ASSERT_EQ(h.Run({"hdel", ":B"}).exitCode, 0);
    }
    const std::string disk = dir / "damaged-disk.img";
    const int partition = EmbedVolume(image, disk);
    MountedDisk m(disk, partition);
    ASSERT_TRUE(m.ok());
    // Damaged behind the mounted volume's back, as a failing disk would.
    ASSERT_NO_FATAL_FAILURE(c.damage(image));
    ASSERT_NO_FATAL_FAILURE(WriteVolumeBack(image, disk));
    const std::string sha = testsupport::Sha256(disk);
    RecordingWindow window(m.disk.get());
    EXPECT_EQ(m.disk->WipeFreeSpace(&window, true), c.result);
    EXPECT_EQ(testsupport::Sha256(disk), sha);
    EXPECT_GT(CountIn(disk, kDeletedMarker), 0u);
    m.Close();
    EXPECT_EQ(testsupport::Sha256(disk), sha);
  }
}

// A file record whose fork lengths do not fit its blocks stops the slack
// wipe with its error; what the wipe wrote before was free space only, so
// every live file still reads as it did.
TEST_F(FreeSpaceWipe, AFileRecordThatLiesStopsTheSlackWipeAndTouchesNoLiveData) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  struct Case {
    const char* what;
    UInt32 physical;  // the data fork's physical length written into A's record
    OSErr result;
  } cases[] = {
      {"not whole blocks", 1000, kWipeErrForkNotWholeBlocks},
      {"shorter than the data", 512, kWipeErrForkShorterThanData},
      {"more blocks than its extents hold", 8 * 512, kBTreeErrExtentsVsSize},
  };
  const std::string a = Marker("HALVIK-LIVE-A:", 600), c = Marker("HALVIK-LIVE-C:", 5000);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string image = dir / "lying.img";
    ASSERT_TRUE(MakeHfsutilsImage(image, "Lying", 4));
    {
      hfstest::Hfsutils h(image);
      testsupport::WriteFile(dir / "a", a);
      testsupport::WriteFile(dir / "c", c);
      ASSERT_EQ(h.Run({"hcopy", "-r", dir / "a", ":A"}).exitCode, 0);
      ASSERT_EQ(h.Run({"hcopy", "-r", dir / "c", ":C"}).exitCode, 0);
    }
    // A's leaf record: key length 7, parent 2, name "A"; the record
    // follows at the key's next even offset.
    std::vector<uint8_t> bytes = testsupport::ReadFile(image);
    const std::string text(bytes.begin(), bytes.end());
    const std::string key("\x07\x00\x00\x00\x00\x02\x01" "A", 8);
    size_t at = text.find(key);
    while (at != std::string::npos && bytes[at + 8] != kCatalogFileRecord) at = text.find(key, at + 1);
    ASSERT_NE(at, std::string::npos);
    PutBE32(bytes.data() + at + 8 + kHFSFileDataPhysicalSize, k.physical);
    testsupport::WriteFile(image, bytes);
    const std::string disk = dir / "lying-disk.img";
    const int partition = EmbedVolume(image, disk);
    {
      MountedDisk m(disk, partition);
      ASSERT_TRUE(m.ok());
      RecordingWindow window(m.disk.get());
      EXPECT_EQ(m.disk->WipeFreeSpace(&window, false), k.result);
      EXPECT_EQ(tool->Runs().size(), 1u);
    }
    ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
    hfstest::Hfsutils h(image);
    EXPECT_EQ(h.Copy(":C"), c);
    std::string copied = h.Copy(":A");
    EXPECT_EQ(copied.substr(0, a.size()), a);
    testsupport::Run({"rm", "-f", dir / "snapwarden.log"});
  }
}

// The suite installed under the platform root: its own snapshot tool, run
// by the wipe at its installed path, writes the volume's snapshot files
// again once the volume is back.
TEST_F(FreeSpaceWipe, TheInstalledSnapshotToolWritesTheSnapshotFilesAgain) {
  const std::string image = dir / "plus.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 16 << 20, "Snapshots"));
  testsupport::RunResult installed = testsupport::Run(
      {"bash", std::string(HALVIK_SOURCE_DIR) + "/scripts/install-suite.sh", HALVIK_BINARY_DIR, root.path()});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  const std::string disk = dir / "disk.img";
  MountedDisk m(disk, EmbedVolume(image, disk));
  ASSERT_TRUE(m.ok());
  MakeSnapshotFiles(*m.mounted);
  RecordingWindow window(m.disk.get());
  EXPECT_EQ(m.disk->WipeFreeSpace(&window, false), noErr);
  m.mounted->vRefNum = hfstest::VolumeAt(m.mounted->mountPoint);
  ASSERT_NE(m.mounted->vRefNum, 0) << "not mounted again";
  FSSpec spec{};
  EXPECT_EQ(FSMakeFSSpec(m.mounted->vRefNum, kRootFolderID, P("Halvik KW Volume").data(), &spec), noErr)
      << "the snapshot tool wrote no volume file";
  EXPECT_EQ(FSMakeFSSpec(m.mounted->vRefNum, kRootFolderID, P("Halvik KW Data").data(), &spec), fnfErr)
      << "the wipe left the removed file";
}

TEST_F(FreeSpaceWipe, AVolumeInUseIsRefusedOnceAndGetsItsSnapshotFilesBack) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  wipetest::CompiledResources program(WipeResourceSource(), true);
  const std::string image = dir / "busy.img";
  ASSERT_TRUE(MakeHfsutilsImage(image, "Busy", 4));
  const std::string disk = dir / "busy-disk.img";
  MountedDisk m(disk, EmbedVolume(image, disk));
  ASSERT_TRUE(m.ok());
  YBAppState state;
  AlertCounter alerts;
  DriveClock(true);
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  RecordingWindow window(m.disk.get());
  EXPECT_EQ(m.disk->WipeFreeSpace(&window, false), kWipeErrInUse);
  SetDiskArbFault(DiskArbFault::kNone);
  EXPECT_EQ(alerts.texts.size(), 1u);
  EXPECT_TRUE(state.WasErrorShown(kWipeErrInUse)) << "the task must not show it again";
  EXPECT_EQ(tool->Runs(), std::vector<std::string>{"1|" + m.mounted->mountPoint});
}

TEST_F(FreeSpaceWipe, ACancelStillMountsTheVolumeAndRunsTheTool) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  const std::string image = dir / "cancel.img";
  ASSERT_TRUE(MakeHfsutilsImage(image, "Cancelled", 4));
  const std::string disk = dir / "cancel-disk.img";
  MountedDisk m(disk, EmbedVolume(image, disk));
  ASSERT_TRUE(m.ok());
  RecordingWindow window(m.disk.get());
  window.onCheck = [](RecordingWindow& w) {
    if (w.GetCount() > w.GetMaximum() / 64) w.cancelAt = 1;
  };
  EXPECT_EQ(m.disk->WipeFreeSpace(&window, true), userCanceledErr);
  EXPECT_EQ(DiskArbMountPoint(m.mounted->bsd), m.mounted->mountPoint);
  EXPECT_EQ(tool->Runs().size(), 1u);
}

}  // namespace
