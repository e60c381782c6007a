// The disk registry over images attached under a private root: which
// volumes and partitions it lists, in which order, their states, when it
// rebuilds, and that no descriptor of a disk stays open after it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/core/tests/support/UiTestSession.h"
#include "platform/resources/TextResources.h"
#include "recovery/app/JMDiskRegistry.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "storage/io/ZBSDFileIO.h"
#include "platform/disks/DiskNamespace.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

// Namespace-scope rather than a fixture member, so the captureless busy hook can read it. It
// outlives each test, which is why SetUp clears it.
bool sBusy = false;

// Descriptors of this process open on the file.
int OpenDescriptorsOn(const std::string& path) {
  // Linux only: each entry of /proc/self/fd is a symbolic link to what that descriptor has open,
  // so counting the links that point at the file counts its open descriptors. Two descriptors on
  // the same file count as two.
  int count = 0;
  // The kernel gives link targets as resolved absolute paths. Without resolving the argument the
  // same way, a temporary directory reached through a symbolic link would never match and the
  // count would stay 0.
  const std::string canonical = std::filesystem::weakly_canonical(path).string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The error-code overload keeps an unreadable link from throwing; that entry is skipped.
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target.string() == canonical) ++count;
  }
  return count;
}

// Gives an empty string both for an entry without a volume and for a volume whose name can't be
// read, so a comparison with an expected name fails instead of crashing. The name passes through
// VolumeNameToPString, whose result holds its length in byte 0 and its text from byte 1.
std::string NameOf(const JMDisk& disk) {
  HFSUniStr255 name{};
  if (disk.GetVolume() == nullptr || disk.GetVolume()->GetUnicodeName(&name) != noErr) return {};
  Str255 p;
  VolumeNameToPString(name, p);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class DiskRegistryTest : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    // The hooks are set on the class, not on one registry, so they must be in place before a test
    // builds its registry, and TearDown puts default ones back for whatever runs next in this
    // process.
    DiskRegistryHooks hooks;
    hooks.busy = [] { return sBusy; };
    JMDiskRegistry::SetHooks(hooks);
    sBusy = false;
    sample = dir.path() + "/sample.img";
    // Fills in plus and hfs with the name, map index and byte range of the two volumes; the tests
    // take their expected values from these rather than from constants.
    recoverytest::MakeSmallSampleDisk(sample, &plus, &hfs);
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    JMDiskRegistry::SetHooks(DiskRegistryHooks{});
    ImageDiskTest::TearDown();
  }

  std::string sample;
  SampleVolume plus, hfs;
};

TEST_F(DiskRegistryTest, MountedVolumesFirstThenUnmountedPartitions) {
  // Mounts only the HFS Plus partition, leaving the HFS one as a bare partition of the same
  // device. Being declared before the registry, the mount outlasts it.
  hfstest::MountedImage mounted(sample, false, plus.mapIndex);
  ASSERT_TRUE(mounted.ok());
  JMDiskRegistry registry;
  uitest::SpyListener spy;
  registry.AddListener(&spy);
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  const JMDiskArray& list = registry.GetList();
  // Two entries, not three: the mounted volume is also a partition of the attached device, but
  // must not be listed a second time as one.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0]->IsMounted());
  EXPECT_FALSE(list[0]->IsPartitionEntry());
  EXPECT_EQ(list[0]->GetVRefNum(), mounted.vRefNum);
  EXPECT_EQ(NameOf(*list[0]), plus.name);
  EXPECT_EQ(list[0]->GetState(), kDiskUsable);
  EXPECT_NE(list[0]->GetDevice(), nullptr);
  EXPECT_FALSE(list[1]->IsMounted());
  EXPECT_TRUE(list[1]->IsPartitionEntry());
  EXPECT_EQ(list[1]->GetPartitionIndex(), hfs.mapIndex);
  // An entry that isn't mounted has no volume reference number, shown as 0.
  EXPECT_EQ(list[1]->GetVRefNum(), 0);
  EXPECT_EQ(NameOf(*list[1]), hfs.name);
  EXPECT_EQ(list[1]->GetState(), kDiskUsable);
  // One broadcast for the mounted pass, one for the device that gave a
  // partition.
  std::vector<MessageT> heard = spy.Messages();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), msg_DiskListChanged), 2);
  EXPECT_FALSE(registry.IsStale());
}

TEST_F(DiskRegistryTest, AReadOnlyDiskGivesWriteProtectedRows) {
  hfstest::MountedImage mounted(sample, true, plus.mapIndex);
  ASSERT_TRUE(mounted.ok());
  JMDiskRegistry registry;
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  ASSERT_EQ(registry.GetList().size(), 2u);
  // Only one volume is mounted, yet both rows must be write-protected: the unmounted partition
  // takes its state from the read-only device too.
  for (const auto& disk : registry.GetList()) EXPECT_EQ(disk->GetState(), kDiskWriteProtected);
}

TEST_F(DiskRegistryTest, StartupAndProgramVolumesByReferenceNumber) {
  hfstest::MountedImage mounted(sample, false, plus.mapIndex);
  ASSERT_TRUE(mounted.ok());
  JMDiskRegistry registry;
  // The first argument names the startup volume, the second the program's; 0 stands for none. The
  // test passes the same mounted volume first in one role and then in the other, expecting its
  // state to follow.
  JMDiskRegistry::SetSpecialVolumes(mounted.vRefNum, 0);
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  ASSERT_FALSE(registry.GetList().empty());
  EXPECT_EQ(registry.GetList()[0]->GetState(), kDiskStartupVolume);
  JMDiskRegistry::SetSpecialVolumes(0, mounted.vRefNum);
  // Needed before the second refresh, since a list that isn't stale isn't rebuilt.
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  EXPECT_EQ(registry.GetList()[0]->GetState(), kDiskProgramVolume);
  // The numbers are static and would outlive this registry, so a later test whose volume got the
  // same number would see the wrong state.
  JMDiskRegistry::SetSpecialVolumes(0, 0);
}

TEST_F(DiskRegistryTest, RebuildsOnlyWhenStaleAndNotBusy) {
  // Attached but not mounted, so both volumes come out as partition entries.
  ASSERT_NE(Attach(sample), 0);
  JMDiskRegistry registry;
  // A new registry doesn't start out stale, and passing true doesn't force a build.
  registry.RefreshIfNeeded(true);
  EXPECT_TRUE(registry.GetList().empty()) << "not stale: nothing built";
  registry.MarkStale();
  sBusy = true;
  registry.RefreshIfNeeded(false);
  EXPECT_TRUE(registry.GetList().empty()) << "busy: nothing built";
  // A refresh refused while busy must leave the stale mark standing; the next call, once idle,
  // then rebuilds without another MarkStale.
  EXPECT_TRUE(registry.IsStale());
  sBusy = false;
  registry.RefreshIfNeeded(false);
  EXPECT_EQ(registry.GetList().size(), 2u);
  // A rebuilt list holds new entries; rows holding old ones keep them.
  std::shared_ptr<JMDisk> held = registry.GetList()[0];
  registry.MarkStale();
  registry.RefreshIfNeeded(false);
  // Comparing addresses is sound because held keeps the old entry alive, so its memory can't have
  // been reused for the new one.
  EXPECT_NE(registry.GetList()[0].get(), held.get());
  EXPECT_NE(held->GetVolume(), nullptr);
}

TEST_F(DiskRegistryTest, NoDescriptorOfTheDiskStaysOpen) {
  hfstest::MountedImage mounted(sample, false, plus.mapIndex);
  ASSERT_TRUE(mounted.ok());
  // Taken after mounting, so descriptors the mount itself may hold are part of the baseline and
  // only the registry's own show up as a difference.
  const int before = OpenDescriptorsOn(sample);
  JMDiskRegistry registry;
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  ASSERT_EQ(registry.GetList().size(), 2u);
  EXPECT_EQ(OpenDescriptorsOn(sample), before);
  // Reading the volumes opens them again; CloseAllVolumes closes them.
  for (const auto& disk : registry.GetList()) (void)disk->CheckWriteProtected();
  // The counts don't matter; the calls are there to make each volume read from the disk.
  for (const auto& disk : registry.GetList()) {
    UInt32 files = 0;
    (void)disk->GetVolume()->GetFileCount(&files);
  }
  registry.CloseAllVolumes();
  EXPECT_EQ(OpenDescriptorsOn(sample), before);
}

// The sample disk's HFS partition formatted anew as HFS Plus inside an HFS
// wrapper: listed once, by the embedded volume's name and format, whether
// mounted or only a partition of the disk.
TEST_F(DiskRegistryTest, AWrappedVolumeIsListedOnceAsItsHFSPlusVolume) {
  {
    // The inner block ends the formatter and its store before the image is attached below.
    // Formatting is confined to the HFS partition's byte range, so the HFS Plus volume beside it
    // stays as it was.
    HFSFormatOptions options;
    options.kind = HFSVolumeKind::kHFSPlusWrapped;
    options.name = "Wrapped";
    HFSFormatter formatter(options);
    TSharedRef<ZBSDFileIO> store(new ZBSDFileIO(::open(sample.c_str(), O_RDWR | O_CLOEXEC), true), false);
    ASSERT_EQ(formatter.Format(store.Get(), hfs.startBytes, hfs.lengthBytes), noErr) << formatter.GetProblem();
    // An offset above 0 shows that the volume really lies inside a wrapper; otherwise the rest of
    // the test would prove nothing.
    ASSERT_GT(formatter.GetResult().embeddedOffset, 0u);
  }
  for (const bool mountIt : {false, true}) {
    SCOPED_TRACE(mountIt ? "mounted" : "a partition");
    std::unique_ptr<hfstest::MountedImage> mounted;
    int attached = 0;
    if (mountIt) {
      mounted = std::make_unique<hfstest::MountedImage>(sample, false, hfs.mapIndex);
      ASSERT_TRUE(mounted->ok());
    } else {
      attached = Attach(sample);
      ASSERT_NE(attached, 0);
    }
    JMDiskRegistry registry;
    registry.MarkStale();
    registry.RefreshIfNeeded(true);
    std::vector<std::string> names;
    // Points into the registry's list without owning the entry, so it holds only while the
    // registry lives and isn't refreshed.
    const JMDisk* wrapped = nullptr;
    for (const auto& disk : registry.GetList()) {
      names.push_back(NameOf(*disk));
      if (names.back() == "Wrapped") wrapped = disk.get();
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "Wrapped"), 1) << ::testing::PrintToString(names);
    EXPECT_EQ(std::count(names.begin(), names.end(), plus.name), 1) << ::testing::PrintToString(names);
    // The untouched HFS Plus volume and the wrapped one. Listing the wrapper as well would give
    // three rows.
    EXPECT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->IsMounted(), mountIt);
    EXPECT_NE(dynamic_cast<ZHFSPlusVolume*>(wrapped->GetVolume()), nullptr) << "the embedded volume, not its wrapper";
    // Each pass must let go of the image, or the next would find the same disk still attached and
    // its volumes could be listed twice.
    if (mounted) mounted->Unmount();
    else EXPECT_EQ(DiskNamespace::Detach(attached), 0);
  }
}

// An image whose partition map spaces its entries 2048 bytes apart (as
// xorriso writes it): its HFS Plus volume is listed, by name.
TEST_F(DiskRegistryTest, AMapOf2048ByteEntriesListsItsVolume) {
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "needs xorriso";
  const std::string tree = dir.path() + "/tree";
  testsupport::MakeDirs(tree);
  testsupport::WriteFile(tree + "/file.txt", std::string("some text\n"));
  const std::string iso = dir.path() + "/apm2048.iso";
  ASSERT_EQ(testsupport::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-apm-block-size", "2048", "-V",
                                  "SPACED", "-o", iso, tree})
                .exitCode,
            0);
  ASSERT_NE(Attach(iso), 0);
  JMDiskRegistry registry;
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  std::vector<std::string> names;
  for (const auto& disk : registry.GetList()) names.push_back(NameOf(*disk));
  // Exactly one row: the ISO 9660 file system that shares the image must not add another. The
  // assertion also guards the index 0 below.
  ASSERT_EQ(names, std::vector<std::string>{"SPACED"});
  const auto& disk = registry.GetList()[0];
  EXPECT_TRUE(disk->IsPartitionEntry());
  EXPECT_FALSE(disk->IsMounted());
  EXPECT_NE(dynamic_cast<ZHFSPlusVolume*>(disk->GetVolume()), nullptr);
}

// An HFS partition whose volume is gone (zeroed, or random bytes over it)
// is listed without a volume; its scan ends in the scan's error dialog
// saying that nothing was found there.
TEST_F(DiskRegistryTest, AnHFSPartitionWithoutAVolumeIsListedAndItsScanSaysNothingWasFound) {
  uitest::Session session;
  // Must come before GetIndString, which looks the expected message up in these resources.
  session.UseResources(recoverytest::ProgramResourceText());
  Str255 said;
  GetIndString(said, kScanErrorStringsID, kScanErrorNothingFoundIndex);
  // An empty message would let the comparison with the dialog's text pass without showing
  // anything.
  ASSERT_GT(said[0], 0);
  for (const bool random : {false, true}) {
    SCOPED_TRACE(random ? "random bytes" : "zeroed");
    // Read afresh in each pass, so the damage is always done to an intact disk. Only the HFS Plus
    // partition's bytes are overwritten; the partition map survives, which is why the partition
    // can still be listed.
    std::vector<uint8_t> bytes = testsupport::ReadFile(sample);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 noise(7);
    for (UInt64 at = plus.startBytes; at < plus.startBytes + plus.lengthBytes; ++at)
      bytes[at] = random ? uint8_t(noise()) : 0;
    const std::string image = dir.path() + (random ? "/random.img" : "/zeroed.img");
    testsupport::WriteFile(image, bytes);
    ASSERT_GT(Attach(image), 0);
    JMDiskRegistry registry;
    registry.MarkStale();
    registry.RefreshIfNeeded(true);
    std::shared_ptr<JMDisk> gone;
    // Matches on the map index and on having a device but no volume; the name is no help, as there
    // is no volume to read it from.
    for (const auto& disk : registry.GetList())
      if (disk->IsPartitionEntry() && disk->GetPartitionIndex() == plus.mapIndex && disk->GetDevice() != nullptr &&
          disk->GetVolume() == nullptr)
        gone = disk;
    ASSERT_NE(gone, nullptr) << "the partition is listed";
    TestRecoveryHost host;
    {
      JmScavenge scan(&host.progress, &host.mainWindow);
      EXPECT_EQ(scan.Scan(gone.get(), false), 0);
    }
    // Exactly one dialog, the scan's error. Its text at index 2 is the message and at index 3 the
    // error code in decimal.
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kDialogScanError});
    EXPECT_EQ(host.lastPromptTexts[2], std::string(reinterpret_cast<const char*>(said + 1), said[0]));
    EXPECT_EQ(host.lastPromptTexts[3], std::to_string(ScanErrorNothingFound));
    EXPECT_FALSE(host.Called("NewVirtualRebuild")) << "nothing is rebuilt";
  }
}

TEST(VolumeNames, ControlsAndForeignCharactersBecomeReplacements) {
  HFSUniStr255 name{};
  const char16_t text[] = u"A\x1B[2Jb\x00E9\x4E2D";
  // Eight units: A, escape, [, 2, J, b, U+00E9 and U+4E2D. Each becomes one byte, so positions in
  // the result match those in the input.
  name.length = 8;
  for (int i = 0; i < 8; ++i) name.unicode[i] = UniChar(text[i]);
  Str255 p;
  VolumeNameToPString(name, p);
  const std::string shown(reinterpret_cast<const char*>(p + 1), p[0]);
  ASSERT_EQ(shown.size(), 8u);
  // Only the escape character itself is replaced; the printable rest of the terminal sequence
  // stays, harmless without it.
  EXPECT_EQ(shown.substr(0, 6), "A?[2Jb");
  // 0x8E is e acute in Mac Roman. The cast matters where char is signed, as the byte would
  // otherwise compare as a negative number.
  EXPECT_EQ(UInt8(shown[6]), 0x8E) << "e acute in the application's encoding";
  // U+4E2D has no place in that encoding, so it gets the same replacement as a control character.
  EXPECT_EQ(shown[7], '?');
}

}  // namespace
