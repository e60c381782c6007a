// A device window on a volume the suite mounted from a partitioned disk
// image: the disk-image window shows the disk's numbers, the root's flags
// can be edited, and a save
// reaches the disk (read back after the volume was unmounted and mounted
// again, with the trees still sound).
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "appframework/AlertsAndErrors.h"
#include "infowindows/InfoClasses.h"
#include "infowindows/ZDiskInfo.h"
#include "devices/DeviceInfo.h"
#include "devices/ZBasicDevice.h"
#include "devices/privileged/PrivateFsClient.h"
#include "platform/disks/IOKitLib.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ZAppClasses.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

// The same length is asked of MakePartitionedImage and later cut back out of the image for the
// tree check, so both uses must keep this one constant.
constexpr size_t kVolumeBytes = 4 << 20;
// Where MakePartitionedImage puts the first volume (sector 64).
constexpr size_t kFirstVolumeStart = 64 * 512;

// Reads the root's Finder flags through the mounted file system. A refused read marks the test as
// failed, but the caller still gets 0 and goes on.
UInt16 RootFlags(FSVolumeRefNum vRefNum) {
  UInt16 flags = 0;
  EXPECT_EQ(GetRootFinderFlags(vRefNum, &flags), noErr);
  return flags;
}

// The registry of the test's own attached disks, not the machine's.
class InfoDeviceMounted : public ::testing::TestWithParam<HFSVolumeKind> {
 protected:
  // The machine's source is switched off and an empty fixture put in its place before the refresh,
  // so that the refresh reads the new settings.
  void SetUp() override {
    IORegistryUseSysfs(false);
    IORegistrySetFixture("");
    IORegistryRefresh();
    DeviceInfoForget();
  }
  // Registry, device facts and helper client belong to the process and not to this fixture, so
  // what the test put there is dropped here.
  void TearDown() override {
    DeviceInfoForget();
    PrivateFsUnload();
    IORegistryRefresh();
    IORegistryUseSysfs(true);
  }
  testsupport::ScopedPlatformRoot root;
  // Declared after root and so destroyed before it.
  testsupport::TempDir dir{"dinfo-mounted"};
};

TEST_P(InfoDeviceMounted, RootFlagsSavedReachTheDisk) {
  const std::string image = dir / "disk.img";
  std::vector<int> indexes;
  // One kind is passed, so the image holds one volume and its partition number is indexes[0].
  ASSERT_TRUE(MakePartitionedImage(image, {GetParam()}, kVolumeBytes, &indexes));
  {
    // The enclosing block limits this mount: it must be gone before the image is read as plain
    // bytes and mounted a second time below.
    MountedImage mounted(image, false, indexes[0]);
    ASSERT_TRUE(mounted.ok());
    // Taken before any edit. The check at the end of the block needs it to show that the save set
    // the flags and not the formatter.
    const UInt16 before = RootFlags(mounted.vRefNum);
    // Where request 23 would be sent when the catalog refuses.
    char path[4096];
    ASSERT_EQ(RootFlagsWriter().rootPath(mounted.vRefNum, path, sizeof path), noErr);
    EXPECT_EQ(std::string(path), mounted.mountPoint);
    TSharedRef<ZMacFsVolume> volume(ZMacFsVolume::CreateForVRefNum(mounted.vRefNum), false);
    ASSERT_NE(volume.Get(), nullptr);
    ASSERT_TRUE(volume->IsMounted());
    // The disk was attached after SetUp refreshed the registry, so a second refresh has to come
    // before the device is looked up by mounted.disk.
    IORegistryRefresh();
    TSharedRef<ZBasicDevice> device(testsupport::RetainedImageDevice(mounted.disk), false);
    DeviceInfoForget();
    ASSERT_NE(device.Get(), nullptr);

    uitest::Session session;
    // The windows are built from these resource texts, so they are loaded before the first window
    // is opened.
    session.UseResources(
        testsupport::SharedResourceText("DeviceInfoLayouts.r") + testsupport::SharedResourceText("GetInfo.r") +
        testsupport::SharedResourceText("Formatting.r") + testsupport::SharedResourceText("BusyCursors.r"));
    RegisterAppClasses();
    RegisterInfoWindowClasses();
    LApplication* app = session.MakeApplication();
    ResetAlertState();
    SetDialogHeadlessAnswers(true);
    int alerts = 0;
    // Counts each dialog shown while the window opens and saves; the test wants none.
    SetModalDialogShownHook([&](DialogRef) { ++alerts; });

    ZDiskInfo* window = OpenDeviceInfoWindow(volume.Get(), device.Get(), nullptr, app, true);
    ASSERT_NE(window, nullptr);
    // typeid compares the exact class, where a dynamic_cast would also accept a subclass.
    EXPECT_EQ(typeid(*window), typeid(ZDiskImageInfo));
    // The device's own numbers: the disk's 512-byte blocks.
    Str255 text;
    window->FindPaneByID(8040)->GetDescriptor(text);
    // A Str255 holds its length in byte 0 and its characters from byte 1. The expected count
    // covers the whole image and not just the volume: 4 MiB starting at sector 64 makes at least
    // 64 + 8192 = 8256 blocks.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]),
              std::to_string(testsupport::ReadFile(image).size() / 512));
    EXPECT_TRUE(window->IsWritable());
    EXPECT_TRUE(window->CanRenameVolume(volume.Get())) << "a volume the suite mounted";
    auto* customIcon = dynamic_cast<LControl*>(window->FindPaneByID(8006));
    auto* nameLocked = dynamic_cast<LControl*>(window->FindPaneByID(8007));
    ASSERT_TRUE(customIcon && nameLocked);
    // SetValue is called from code, so the test first makes sure that a user could have reached
    // the boxes too.
    ASSERT_TRUE(customIcon->IsEnabled() && nameLocked->IsEnabled());
    customIcon->SetValue(1);
    nameLocked->SetValue(1);
    ASSERT_TRUE(window->IsChanged());
    // Saving goes through the command, the way a menu choice arrives, and not straight to
    // SaveChanges.
    window->ObeyCommand(cmd_InfoSave, nullptr);
    EXPECT_FALSE(window->IsChanged()) << "saved";
    EXPECT_EQ(alerts, 0);
    EXPECT_FALSE(window->CanRenameVolume(volume.Get())) << "the name is locked now";
    // The window was given volume and device as plain pointers, so it is deleted while both
    // references are still held.
    delete window;

    // The hook refers to the local alerts, so it has to be cleared before this block ends.
    SetModalDialogShownHook(nullptr);
    SetDialogHeadlessAnswers(false);
    // Unmounting comes before the image is read below, so that the checks see what reached the
    // file and not what the mount still holds.
    mounted.Unmount();
    // Clearing two bits leaves the value unchanged only if neither was set before.
    EXPECT_EQ(before & UInt16(~(kRootCustomIconFlag | kRootNameLockedFlag)), before) << "fresh volume";
  }
  {
    // The checker reads a whole-disk volume: the partition's bytes alone.
    const std::vector<uint8_t> disk = testsupport::ReadFile(image);
    // Guards the iterator arithmetic below: the cut ends at byte 32768 + 4194304 = 4227072.
    ASSERT_GE(disk.size(), kFirstVolumeStart + kVolumeBytes);
    const std::string alone = dir / "volume.img";
    testsupport::WriteFile(alone, std::vector<uint8_t>(disk.begin() + kFirstVolumeStart,
                                                       disk.begin() + kFirstVolumeStart + kVolumeBytes));
    // The result is text, so a mismatch prints what the checker found.
    EXPECT_EQ("", CheckVolumeTrees(alone));
  }
  MountedImage again(image, false, indexes[0]);
  ASSERT_TRUE(again.ok());
  // Masking leaves out other root flags; both saved bits must be there, and one alone fails the
  // comparison.
  EXPECT_EQ(RootFlags(again.vRefNum) & (kRootCustomIconFlag | kRootNameLockedFlag),
            kRootCustomIconFlag | kRootNameLockedFlag);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InfoDeviceMounted, ::testing::Values(HFSVolumeKind::kHFS, HFSVolumeKind::kHFSPlus),
                         [](const ::testing::TestParamInfo<HFSVolumeKind>& info) {
                           // GoogleTest puts this after the test's name, where only letters,
                           // digits and underscores may stand.
                           return info.param == HFSVolumeKind::kHFS ? std::string("HFS") : std::string("HFSPlus");
                         });

}  // namespace
