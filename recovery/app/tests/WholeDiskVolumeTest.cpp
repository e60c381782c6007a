// Volumes that fill their disk (hformat's HFS, our HFS Plus, an HFS Plus
// volume in an HFS wrapper) and the same volumes alone in an Apple
// partition map, mounted or attached without mounting, through the
// program: the disk list shows each once with its name and size; a catalog
// whose root index node was zeroed (cut to one record where the volume is
// to be mounted: without its root it does not mount) is scanned and
// rebuilt onto the disk, after which sleuthkit or hfsutils read every file
// back as it was, the whole-volume check passes and no map was written. A
// disk of zeros or of random bytes lists nothing; a volume claiming more
// than its disk holds fares as in a map, never reaching past the disk's end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "recovery/app/JMBroker.h"
#include "recovery/app/JMDiskRegistry.h"
#include "recovery/app/JMDiskTable.h"
#include "recovery/app/JMFileList.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMRebuildDialogs.h"
#include "recovery/app/MorrowbyApp.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/SnapshotSaveFixture.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;

// Every prompt answered OK, as a person pressing Return.
class WholeDiskMorrowby : public MorrowbyApp {
 public:
  SInt32 RunModalPrompt(SInt16 windowID, const PaneText* panes, size_t count) override {
    prompts.push_back(windowID);
    std::string text = std::to_string(windowID);
    for (size_t i = 0; i < count; ++i)
      if (panes[i].text != nullptr) text += std::string(" ") + panes[i].text;
    texts.push_back(text);
    return kPromptOK;
  }
  std::vector<SInt16> prompts;
  std::vector<std::string> texts;  // each prompt's number and texts
};

constexpr UInt32 kMapStart = 64;  // the partition's first block in a map

std::string Narrow(const HFSUniStr255& name) {
  std::string s;
  for (UInt16 i = 0; i < name.length; ++i) s.push_back(name.unicode[i] < 0x80 ? char(name.unicode[i]) : '?');
  return s;
}

// One volume of each source, made once for every row (making one fills it
// through the File Manager and lists it with the readers).
const FixtureVolume& Made(VolumeSource source) {
  static testsupport::TempDir folder("whole-disk-fixtures");
  static std::map<VolumeSource, FixtureVolume> made;
  auto found = made.find(source);
  if (found != made.end()) return found->second;
  FixtureVolume volume;
  std::string problem;
  const std::string place = folder / SourceName(source);
  testsupport::MakeDirs(place);
  EXPECT_TRUE(MakeFixtureVolume(source, place, &volume, &problem)) << problem;
  EXPECT_EQ(volume.partitionOffset, 0u) << "a volume image";
  return made[source] = volume;
}

// The volume on a disk of its own, or alone in the one partition (exactly
// its size) of an Apple map; `out` describes the disk image.
void PlaceOnDisk(const FixtureVolume& volume, bool mapped, const std::string& image, FixtureVolume* out) {
  std::string problem;
  ASSERT_TRUE(CopyFixture(volume, image, out, &problem)) << problem;
  if (!mapped) return;
  const UInt32 blocks = UInt32(volume.partitionBytes / 512);
  testsupport::ApplePartitionMapBuilder map(512, kMapStart + blocks);
  out->mapIndex = map.AddPartition("Volume", "Apple_HFS", kMapStart, blocks);
  std::vector<UInt8> disk = map.Build();
  const std::vector<UInt8> bytes = testsupport::ReadFile(volume.image);
  std::copy(bytes.begin(), bytes.end(), disk.begin() + UInt64(kMapStart) * 512);
  testsupport::WriteFile(image, disk);
  out->mapBlockSize = 512;
  out->partitionOffset = UInt64(kMapStart) * 512;
}

// Damage to the catalog's root node (an index node: the tree is deeper
// than one level), in the image. Zeroed, the disk layer refuses to mount
// the volume; cut to its first record, with the first leaf linking to no
// other, the volume mounts but most of its items no longer list. No
// record is lost either way.
void DamageCatalogRoot(const FixtureVolume& v, bool zeroed, DamageReport* report) {
  *report = DamageReport();
  const std::string header = ReadThroughExtents(v, v.catalog.extents, v.catalog.nodeSize);
  ASSERT_EQ(header.size(), v.catalog.nodeSize);
  const auto* h = reinterpret_cast<const UInt8*>(header.data()) + kHeaderRecordOffset;
  ASSERT_GE(GetBE16(h + kHdrTreeDepth), 2) << "the root is an index node";
  const UInt32 root = GetBE32(h + kHdrRootNode), firstLeaf = GetBE32(h + kHdrFirstLeafNode);
  ASSERT_LT(root, v.catalog.totalNodes);
  const auto at = [&](UInt32 node, UInt64 offset) {
    const UInt64 where = v.TreeFileOffset(v.catalog, UInt64(node) * v.catalog.nodeSize + offset);
    EXPECT_NE(where, ~0ull);
    return off_t(where);
  };
  const int fd = ::open(v.image.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  if (zeroed) {
    const std::vector<UInt8> zeros(512, 0);
    for (UInt64 offset = 0; offset < v.catalog.nodeSize; offset += 512)
      EXPECT_EQ(::pwrite(fd, zeros.data(), zeros.size(), at(root, offset)), 512);
  } else {
    UInt8 one[2], none[4] = {};
    PutBE16(one, 1);
    EXPECT_EQ(::pwrite(fd, one, sizeof one, at(root, kNodeRecordCount)), 2);
    EXPECT_EQ(::pwrite(fd, none, sizeof none, at(firstLeaf, kNodeForwardLink)), 4);
  }
  ::close(fd);
  report->zeroedNodes.push_back(root);
}

// How many of the expected items (the root aside) the independent reader
// of the volume's format lists as they were: kind, parent, name and the
// contents of both forks.
size_t Readable(const FixtureVolume& v, const std::map<UInt32, ExpectedEntry>& expected) {
  std::vector<ListedItem> now;
  std::string problem;
  const bool listed = v.hfsPlus ? ListWithSleuthkit(v.image, v.VolumeOffset() / 512, &now, &problem)
                                : ListWithHfsutils(v.image, v.partitionOffset, v.partitionBytes, &now, &problem);
  if (!listed) return 0;
  std::map<UInt32, const ListedItem*> byID;
  for (const ListedItem& item : now) byID[item.id] = &item;
  size_t same = 1;  // the root
  for (const auto& [id, e] : expected) {
    auto found = byID.find(id);
    if (id == kHFSRootFolderID || found == byID.end()) continue;
    const ListedItem& item = *found->second;
    const bool forks = e.listed == nullptr || (item.data.contentHash == e.listed->data.contentHash &&
                                               item.rsrc.contentHash == e.listed->rsrc.contentHash);
    if (item.kind == e.kind && item.parentID == e.parentID && item.name == e.name && forks) {
      ++same;
    } else {
      ADD_FAILURE() << id << " " << Printable(e.name) << " listed otherwise: " << Printable(item.name);
    }
  }
  return same;
}

class WholeDiskProgram : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root (an ordinary user's preview goes through the helper)";
    ASSERT_TRUE(InstallPreviewDiskTools(root.path()));
  }
  void TearDown() override {
    session.reset();
    ImageDiskTest::TearDown();
  }
  void Start() {
    session = std::make_unique<uitest::Session>();
    session->UseResources(recoverytest::ProgramResourceText());
    app = session->MakeApplication<WholeDiskMorrowby>();
    broker = app->GetBroker();
    app->OnInitialize();
    ASSERT_NE(broker->GetMainWindow(), nullptr);
    Relist();
  }
  void Relist() {
    broker->GetRegistry().MarkStale();
    for (int i = 0; i < 5; ++i) app->ProcessNextEvent();
  }
  const JMDiskArray& Listed() { return broker->GetRegistry().GetList(); }
  // Scans the selected row and takes the options window's button; the
  // comparison window, when there are differences, is OK'd.
  void ScanAndChoose(MessageT choice) {
    broker->ScanSelectedVolume();
    if (auto* compare = dynamic_cast<LListener*>(broker->GetComparisonWindow())) compare->ListenToMessage(900, nullptr);
    auto* options = dynamic_cast<LListener*>(broker->GetOptionsWindow());
    ASSERT_NE(options, nullptr) << "the scan ends in the options window";
    options->ListenToMessage(choice, nullptr);
    EXPECT_FALSE(broker->IsPreviewPresent());
  }

  std::unique_ptr<uitest::Session> session;
  WholeDiskMorrowby* app = nullptr;
  JMBroker* broker = nullptr;
};

struct Row {
  VolumeSource source;
  bool mapped;
  bool mounted;
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::string(SourceName(info.param.source)) + (info.param.mapped ? "InAMap" : "AloneOnItsDisk") +
         (info.param.mounted ? "Mounted" : "NotMounted");
}

class WholeDiskRows : public WholeDiskProgram, public ::testing::WithParamInterface<Row> {};

TEST_P(WholeDiskRows, ListedScannedAndRebuiltOntoTheDisk) {
  const Row row = GetParam();
  std::string missing;
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  const FixtureVolume& made = Made(row.source);
  ASSERT_FALSE(made.items.empty());
  FixtureVolume disk;
  ASSERT_NO_FATAL_FAILURE(PlaceOnDisk(made, row.mapped, dir / "disk.img", &disk));
  // A volume without its catalog's root is refused by the disk layer: the
  // mounted rows' root is cut instead.
  DamageReport report;
  ASSERT_NO_FATAL_FAILURE(DamageCatalogRoot(disk, !row.mounted, &report));
  const std::map<UInt32, ExpectedEntry> expected = ExpectedAfterDamage(disk, report);
  EXPECT_LT(Readable(disk, expected), expected.size()) << "the damage hides items";
  const std::vector<UInt8> before = testsupport::ReadFile(disk.image);
  const int number = Attach(disk.image);
  ASSERT_GT(number, 0);
  const int index = row.mapped ? disk.mapIndex : kWholeDiskVolumeIndex;
  const std::string node = DiskNamespace::BSDName(number, index);
  if (row.mounted) { ASSERT_EQ(DiskArbRequestMount_auto(node.c_str()), 0); }

  Start();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Listed().size(), 1u);
  JMDisk& listed = *Listed()[0];
  HFSUniStr255 name{};
  ASSERT_EQ(listed.GetVolume()->GetUnicodeName(&name), noErr);
  const std::string volumeName = row.source == VolumeSource::kHformat ? "Hformat Vol"
                                 : row.source == VolumeSource::kWrapper ? "Wrapped"
                                                                        : "Newfs Plus";
  EXPECT_EQ(Narrow(name), volumeName);
  // The volume's size (a wrapper's: the volume inside it), as for any partition.
  EXPECT_EQ(listed.GetVolume()->GetSectorCount() * 512, made.volumeBytes);
  EXPECT_EQ(listed.IsMounted(), row.mounted);
  EXPECT_EQ(listed.IsPartitionEntry(), !row.mounted);
  EXPECT_NE(listed.GetDevice(), nullptr) << "found on its disk";
  JMDiskRow selected;
  ASSERT_TRUE(broker->GetMainWindow()->GetTable()->GetSelectedRow(selected));
  ASSERT_EQ(selected.disk.get(), &listed);

  ScanAndChoose(msg_JMRebuildOnDisk);
  EXPECT_NE(std::find(app->prompts.begin(), app->prompts.end(), kDialogRebuildOnDisk), app->prompts.end());
  EXPECT_NE(std::find(app->prompts.begin(), app->prompts.end(), kJMScanDoneAlert), app->prompts.end());
  session.reset();
  ASSERT_EQ(DiskNamespace::Detach(number), 0);

  // Every item as it was, read by the independent readers.
  EXPECT_EQ(Readable(disk, expected), expected.size());
  const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(disk.image, disk.VolumeOffset());
  EXPECT_TRUE(check.ok()) << check.Text();

  // Outside the volume nothing was written: no map on the bare disk, the
  // map as it was on the other.
  const std::vector<UInt8> after = testsupport::ReadFile(disk.image);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(disk.partitionOffset), after.begin()));
  const PartitionMapInfo map = hfstest::MapOfImage(disk.image);
  EXPECT_EQ(map.present, row.mapped);
  EXPECT_EQ(map.wholeVolume, !row.mapped);
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (VolumeSource source : {VolumeSource::kHformat, VolumeSource::kNewfsHFSPlus, VolumeSource::kWrapper})
    for (bool mapped : {false, true})
      for (bool mounted : {true, false}) rows.push_back({source, mapped, mounted});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Volumes, WholeDiskRows, ::testing::ValuesIn(AllRows()), RowName);

TEST_F(WholeDiskProgram, DisksOfZerosOrRandomBytesListNoVolume) {
  std::vector<UInt8> zeros(1 << 20, 0), noise(1 << 20);
  std::mt19937 random(70);
  for (UInt8& b : noise) b = UInt8(random());
  testsupport::WriteFile(dir / "zeros.img", zeros);
  testsupport::WriteFile(dir / "noise.img", noise);
  ASSERT_GT(Attach(dir / "zeros.img"), 0);
  ASSERT_GT(Attach(dir / "noise.img"), 0);
  for (const char* image : {"zeros.img", "noise.img"}) {
    const PartitionMapInfo map = hfstest::MapOfImage(dir / image);
    EXPECT_TRUE(map.partitions.empty()) << image;
    EXPECT_FALSE(map.wholeVolume) << image;
  }
  Start();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Listed().empty());
}

// Volumes that claim more than their disk holds, alone on it and alone in
// a map whose entry claims as much: listed, never mounted for writing, and
// scanning and rebuilding them goes as it goes for the mapped one (each
// step's answer the same), never past the disk's end: the image keeps its
// length. One cut short is said so in words (8007) before any preview.
TEST_F(WholeDiskProgram, AVolumeLargerThanItsDiskIsTreatedAsInAMapAndNeverWrittenPastTheEnd) {
  struct Case {
    const char* what;
    HFSVolumeKind kind;
    std::function<void(std::vector<UInt8>&)> damage;  // of the volume's bytes
  } cases[] = {
      {"an image cut short of its volume", HFSVolumeKind::kHFSPlus,
       [](std::vector<UInt8>& b) { b.resize(b.size() - (1 << 20)); }},
      {"a block count past the disk's end", HFSVolumeKind::kHFSPlus,
       [](std::vector<UInt8>& b) {
         PutBE32(b.data() + 1024 + kVHTotalBlocks, GetBE32(b.data() + 1024 + kVHTotalBlocks) * 2);
       }},
      {"an HFS image cut short", HFSVolumeKind::kHFS, [](std::vector<UInt8>& b) { b.resize(b.size() / 2); }},
      {"an HFS Plus image cut to 40 %", HFSVolumeKind::kHFSPlus,
       [](std::vector<UInt8>& b) { b.resize(b.size() * 2 / 5); }},
      {"a wrapper whose embedded volume runs past the end", HFSVolumeKind::kHFSPlusWrapped,
       [](std::vector<UInt8>& b) {
         UInt8* count = b.data() + 1024 + kMDBEmbedExtent + kHFSExtentBlockCount;
         PutBE16(count, UInt16(GetBE16(count) * 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> answers[2];
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(mapped ? "in a map" : "alone on its disk");
      const std::string volume = dir / "volume.img", image = dir / "claims.img";
      ASSERT_TRUE(hfstest::MakeImage(volume, c.kind, 4 << 20, "Claims"));
      FixtureVolume made, disk;
      made.image = volume;
      made.partitionBytes = 4 << 20;
      ASSERT_NO_FATAL_FAILURE(PlaceOnDisk(made, mapped, image, &disk));
      std::vector<UInt8> bytes = testsupport::ReadFile(image);
      std::vector<UInt8> tail(bytes.begin() + long(disk.partitionOffset), bytes.end());
      c.damage(tail);
      bytes.resize(disk.partitionOffset);
      bytes.insert(bytes.end(), tail.begin(), tail.end());
      testsupport::WriteFile(image, bytes);

      const int number = Attach(image);
      ASSERT_GT(number, 0);
      DiskArbMountNote note;
      const int index = mapped ? disk.mapIndex : kWholeDiskVolumeIndex;
      const int mounted = DiskArbMountVolume(DiskNamespace::BSDName(number, index).c_str(), &note);
      EXPECT_TRUE(mounted != 0 || note.readOnly) << "mounted for writing";
      answers[mapped].push_back("mount " + std::to_string(mounted) + ": " + note.reason);

      Start();
      if (HasFatalFailure()) return;
      Str255 cut;
      GetIndString(cut, kScanErrorStringsID, kScanErrorVolumeCutIndex);
      const std::string saysCut = std::to_string(kDialogScanError) + " " +
                                  std::string(reinterpret_cast<const char*>(cut + 1), cut[0]) + " " +
                                  std::to_string(ScanErrorVolumeCut);
      ASSERT_EQ(Listed().size(), 1u);
      broker->ScanSelectedVolume();
      if (auto* compare = dynamic_cast<LListener*>(broker->GetComparisonWindow()))
        compare->ListenToMessage(900, nullptr);
      if (auto* options = dynamic_cast<LListener*>(broker->GetOptionsWindow()))
        options->ListenToMessage(msg_JMRebuildOnDisk, nullptr);
      answers[mapped].insert(answers[mapped].end(), app->texts.begin(), app->texts.end());
      EXPECT_EQ(app->texts, std::vector<std::string>{saysCut}) << "before any preview";
      session.reset();
      ASSERT_EQ(DiskNamespace::Detach(number), 0);
      EXPECT_EQ(testsupport::ReadFile(image).size(), bytes.size()) << "written past the disk's end";
    }
    EXPECT_EQ(answers[0], answers[1]);
  }
}

// The snapshot tool saves a volume that fills its disk; the files deleted
// after the save come back through the program's search and restore,
// nothing outside the volume is written and the whole-volume check passes.
TEST_F(WholeDiskProgram, ASavedVolumeIsRestoredFromItsSnapshot) {
  std::string problem;
  if (!CanMakeSavedDisk(SavedDiskKind::kWholeDisk, &problem)) GTEST_SKIP() << problem;
  SavedDisk disk;
  ASSERT_TRUE(MakeSavedDisk(SavedDiskKind::kWholeDisk, dir.path(), 1, false, &disk, &problem)) << problem;
  ASSERT_EQ(disk.volumes.size(), 1u);
  const FixtureVolume& volume = disk.volumes[0].now;
  auto mounted = std::make_unique<hfstest::MountedImage>(disk.image);
  ASSERT_TRUE(mounted->ok());
  Start();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Listed().size(), 1u);
  JMMainWindow* window = broker->GetMainWindow();
  window->StartSnapshotSearch(4);
  JMFileList* files = window->GetFileList();
  ASSERT_NE(files, nullptr);
  ASSERT_GE(files->CountRows(), 1);
  files->SelectOnly(Cell{0, 0});
  window->ListenToMessage(msg_JMRestore, nullptr);
  EXPECT_EQ(app->prompts, (std::vector<SInt16>{kJMRestoreConfirmDialog, kJMRestoredDialog}));
  EXPECT_EQ(window->GetTarget().disk->GetState(), kDiskRestored);
  session.reset();
  mounted.reset();

  std::vector<ListedItem> items;
  ASSERT_TRUE(ListVolume(volume, &items, &problem)) << problem;
  for (const char16_t* name : {u"Doomed 1", u"Doomed 2"})
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const ListedItem& item) {
      return item.parentID == kHFSRootFolderID && item.name == name;
    })) << "a file deleted after the save is not back";
  const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(disk.image, 0);
  EXPECT_TRUE(check.ok()) << check.Text();
  const PartitionMapInfo map = hfstest::MapOfImage(disk.image);
  EXPECT_FALSE(map.present);
  EXPECT_TRUE(map.wholeVolume);
}

}  // namespace
