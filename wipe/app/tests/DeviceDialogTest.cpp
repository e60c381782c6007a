// The device dialog on registry fixtures whose media are images: which
// drives it lists (never a disk image), their volumes column, and Wipe and
// Eject as the selected drive allows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceInfo.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "ui/ToolkitClasses.h"
#include "wipe/app/YBDeviceWindow.h"
#include "wipe/app/tests/KeyFocusSupport.h"
#include "wipe/model/tests/RecordingCursor.h"

namespace {

// A USB stick with two HFS volumes, a write-protected ATA disk and an ATAPI
// CD drive.
constexpr const char* kDrives =
    "IOUSBHubDevice USBBusNumber=1\n"
    "  IOUSBDevice \"USB Address\"=3 \"USB Vendor Name\"=\"Acme\"\n"
    "    IOUSBMassStorageClass\n"
    "      IOSCSIPeripheralDeviceNub \"Vendor Identification\"=\"Acme\" \"Product Identification\"=\"Stick\"\n"
    "        IOSCSIPeripheralDeviceType00\n"
    "          IOBlockStorageDriver\n"
    "            IOMedia @backing=\"STICKPATH\" Ejectable=true\n"
    "IOPCIDevice \"AAPL,bus-id\"=<00000000>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=0 \"ata device type\"=\"ata\" \"device model\"=\"LOCKED-1\" \"device revision\"=\"1.0\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia @backing=\"LOCKPATH\" @readonly=true Writable=false Ejectable=false\n"
    "IOPCIDevice \"AAPL,bus-id\"=<00000001>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=0 \"ata device type\"=\"atapi\" \"device model\"=\"ACME CD-52\" \"device revision\"=\"1.0\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOCDBlockStorageDriver\n"
    "          IOMedia \"BSD Name\"=\"disk97\" Size=1024 \"Preferred Block Size\"=2048 Ejectable=true Writable=false Content=\"CD_partition_scheme\"\n";

class DeviceDialog : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    session = std::make_unique<uitest::Session>();
    RegisterToolkitClasses();
    RegisterDeviceWindowClasses();
    const std::vector<uint8_t> text =
        testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR) + "/resources/wipe/WipeWindows.r");
    session->UseResources(std::string(text.begin(), text.end()));
  }
  void TearDown() override {
    delete window;
    window = nullptr;
    LCommander::SwitchTarget(nullptr);
    session.reset();
    IORegistrySetFixture("");
    DeviceInfoForget();
    ImageDiskTest::TearDown();
  }
  std::string Image(const std::string& file, const std::vector<std::string>& names) {
    const uint64_t blocks = 4096;
    testsupport::ApplePartitionMapBuilder b(512, blocks);
    std::vector<uint32_t> starts;
    uint32_t start = 128;
    for (const std::string& name : names) {
      b.AddPartition(name, "Apple_HFS", start, 1024);
      starts.push_back(start);
      start += 1024;
    }
    std::vector<uint8_t> image = b.Build();
    for (size_t i = 0; i < names.size(); ++i)
      testsupport::ApplePartitionMapBuilder::PutHFSHeader(image, uint64_t(starts[i]) * 512, names[i], 1 + UInt32(i));
    const std::string path = dir / file;
    testsupport::WriteFile(path, image);
    return path;
  }
  void ShowDrives(const std::string& stick, const std::string& locked) {
    std::string text = kDrives;
    text.replace(text.find("STICKPATH"), 9, stick);
    text.replace(text.find("LOCKPATH"), 8, locked);
    IORegistrySetFixture(text);
    IORegistryRefresh();
    DeviceInfoForget();
  }
  YBDeviceListBox* Open() {
    window = dynamic_cast<YBDeviceWindow*>(LWindow::CreateWindow(kYBDeviceWindowID, &above));
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    window->Activate();
    return window->GetList();
  }
  bool Enabled(PaneIDT id) const { return window->FindPaneByID(id)->IsEnabled(); }
  int RowNamed(YBDeviceListBox* list, const std::string& part) {
    for (UInt32 i = 0; i < list->CountDevices(); ++i)
      if (list->RowName(i).find(part) != std::string::npos) return int(i);
    return -1;
  }

  std::unique_ptr<uitest::Session> session;
  LCommander above;
  YBDeviceWindow* window = nullptr;
};

TEST_F(DeviceDialog, ListsTheDrivesWithTheirVolumesAndNoDiskImage) {
  ShowDrives(Image("stick.img", {"Alpha", "Beta"}), Image("locked.img", {"Kept"}));
  // An image attached as such is no drive of the dialog.
  ASSERT_NE(Attach(Image("plain.img", {"Imaged"})), 0);
  YBDeviceListBox* list = Open();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CountDevices(), 3u);
  for (UInt32 i = 0; i < list->CountDevices(); ++i)
    EXPECT_EQ(list->RowVolumes(i).find("Imaged"), std::string::npos) << list->RowName(i);
  const int stick = RowNamed(list, "USB");
  ASSERT_GE(stick, 0);
  EXPECT_EQ(list->RowVolumes(UInt32(stick)), "Alpha,Beta");
  const int locked = RowNamed(list, "ATA Bus");
  ASSERT_GE(locked, 0);
  EXPECT_EQ(list->RowVolumes(UInt32(locked)), "Kept");
  // The column titles went into the list's header.
  EXPECT_FALSE(window->FindPaneByID(kYBDeviceNameTitlePane)->IsVisible());
}

TEST_F(DeviceDialog, WipeAndEjectFollowTheSelectedDrive) {
  ShowDrives(Image("stick.img", {"Alpha"}), Image("locked.img", {"Kept"}));
  YBDeviceListBox* list = Open();
  ASSERT_NE(list, nullptr);
  // Nothing selected: nothing to press.
  EXPECT_FALSE(Enabled(kYBDeviceWipePane));
  EXPECT_FALSE(Enabled(kYBDeviceEjectPane));
  struct Case {
    const char* row;
    bool wipe, eject;
  } cases[] = {
      {"USB", true, true},         // removable, ready, writable
      {"ATA Bus", false, false},   // write-protected, fixed
      {"ATAPI", false, true},      // a CD drive: ejected, never wiped
  };
  for (const Case& c : cases) {
    const int row = RowNamed(list, c.row);
    ASSERT_GE(row, 0) << c.row;
    list->SelectOnly(Cell{SInt16(row), 0});
    EXPECT_EQ(Enabled(kYBDeviceWipePane), c.wipe) << c.row;
    EXPECT_EQ(Enabled(kYBDeviceEjectPane), c.eject) << c.row;
  }
  // A refresh keeps the selection on the same drive.
  const int stick = RowNamed(list, "USB");
  list->SelectOnly(Cell{SInt16(stick), 0});
  list->BuildList();
  ASSERT_NE(list->GetSelectedDevice(), nullptr);
  EXPECT_EQ(list->RowName(UInt32(RowNamed(list, "USB"))), list->RowName(UInt32(stick)));
  EXPECT_TRUE(Enabled(kYBDeviceWipePane));
}

// With disk images alone attached the list has no row: it says why, on
// the cells a terminal shows.
TEST_F(DeviceDialog, AnEmptyListSaysThatDiskImagesAreWipedWithWipeVolume) {
  IORegistrySetFixture("IOPCIDevice \"AAPL,bus-id\"=<00000000>\n");
  IORegistryRefresh();
  DeviceInfoForget();
  ASSERT_NE(Attach(Image("plain.img", {"Imaged"})), 0);
  YBDeviceListBox* list = Open();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CountDevices(), 0u);
  window->UpdatePort();
  std::string shown;
  for (SInt32 row = 0; row < 18; ++row) {
    for (SInt32 col = 0; col < 60; ++col) {
      const SampledCell cell = cellsampler::Sample(GetWindowPort(window->GetMacWindow()), col, row);
      // Frame lines are spaces here.
      shown += cell.glyph.empty() || UInt8(cell.glyph[0]) >= 0x80 ? ' ' : char(cell.glyph[0]);
    }
    shown += ' ';
  }
  // The note wraps inside the list: its words in order, spaces squeezed.
  std::string squeezed;
  for (char c : shown)
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
  EXPECT_NE(squeezed.find("No drives to wipe; disk images are wiped with Wipe Volume"), std::string::npos) << shown;
}

// The drives are gathered under the watch ('acur' 129), when the dialog
// opens and at each refresh, and it is gone once the rows show.
TEST_F(DeviceDialog, TheDrivesAreGatheredUnderTheWatch) {
  ShowDrives(Image("stick.img", {"Alpha"}), Image("locked.img", {"Kept"}));
  wipetest::RecordingCursor cursor;
  YBDeviceListBox* list = Open();
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->CountDevices(), 0u);
  EXPECT_EQ(cursor.begun, std::vector<SInt16>{kYBDeviceCursorID});
  EXPECT_TRUE(cursor.shown.empty());
  cursor.begun.clear();
  list->BuildList();
  EXPECT_EQ(cursor.begun, std::vector<SInt16>{kYBDeviceCursorID});
  EXPECT_TRUE(cursor.shown.empty());
}

// Eject on a drive none of whose volumes is mounted takes its medium out
// all the same: its disk leaves the namespace. The fixed ATA disk stays.
TEST_F(DeviceDialog, EjectTakesOutADriveNothingOfWhichIsMounted) {
  if (geteuid() != 0) GTEST_SKIP() << "an eject as another user goes through the helper tool";
  const std::string stick = Image("stick.img", {"Alpha"}), locked = Image("locked.img", {"Kept"});
  ShowDrives(stick, locked);
  YBDeviceListBox* list = Open();
  ASSERT_NE(list, nullptr);
  auto attached = [](const std::string& backing) {
    for (const DiskRecord& d : DiskNamespace::Disks())
      if (d.backing == backing) return true;
    return false;
  };
  ASSERT_TRUE(attached(stick));
  list->SelectOnly(Cell{SInt16(RowNamed(list, "USB")), 0});
  ASSERT_TRUE(Enabled(kYBDeviceEjectPane));
  EXPECT_EQ(EjectDevice(list->GetSelectedDevice()), noErr);
  EXPECT_FALSE(attached(stick));
  EXPECT_TRUE(attached(locked));
}

// The keys reach the buttons: from the list, Tab walks Eject, Refresh,
// Close and Wipe, the focused title shows in reverse video, and Space
// presses the button that has it.
TEST_F(DeviceDialog, TabTakesTheKeysToTheButtonsAndSpacePressesWipe) {
  ShowDrives(Image("stick.img", {"Alpha"}), Image("locked.img", {"Kept"}));
  YBDeviceListBox* list = Open();
  ASSERT_NE(list, nullptr);
  list->SelectOnly(Cell{SInt16(RowNamed(list, "USB")), 0});
  LCommander::SwitchTarget(list);
  using keyfocus::Press;
  auto focused = [&] { return keyfocus::Focused(window); };
  auto reversed = [&](const std::string& title) { return keyfocus::Reversed(window, 240, title); };
  EXPECT_FALSE(reversed("Wipe"));
  const PaneIDT walk[] = {kYBDeviceEjectPane, kYBDeviceRefreshPane, 2, kYBDeviceWipePane};
  for (PaneIDT id : walk) {
    Press(kTabCharCode);
    EXPECT_EQ(focused(), id);
  }
  EXPECT_TRUE(reversed("Wipe"));
  EXPECT_FALSE(reversed("Close"));
  // On round to the list, which takes the arrows again; Shift-Tab back.
  Press(kTabCharCode);
  EXPECT_EQ(focused(), 0);
  EXPECT_EQ(LCommander::GetTarget(), list);
  EXPECT_FALSE(reversed("Wipe"));
  Press(kTabCharCode, shiftKey);
  EXPECT_EQ(focused(), kYBDeviceWipePane);

  uitest::SpyListener heard;
  dynamic_cast<LBroadcaster*>(window->FindPaneByID(kYBDeviceWipePane))->AddListener(&heard);
  Press(kSpaceCharCode);
  EXPECT_EQ(heard.Messages(), std::vector<MessageT>{msg_YBDeviceWipe});
}

}  // namespace
