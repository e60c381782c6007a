// The device windows built from the suite's layouts: the window class of
// each kind of device, its bus numbers and volume facts, a volume that is
// not mounted (nothing editable, nothing written), and saves that fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "appframework/AlertsAndErrors.h"
#include "infowindows/InfoClasses.h"
#include "infowindows/ZDiskInfo.h"
#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/bus/ZFireWireBasicDevice.h"
#include "devices/bus/ZSCSIBasicDevice.h"
#include "devices/bus/ZUSBBasicDevice.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZAppClasses.h"
#include "ui/ZMLTEPane.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"

namespace {

// This is 2^32 + 5, or 4294967301. A window that cut the count to 32 bits would show 5.
constexpr UInt64 kFakeBlocks = 0x100000005ull;

// Wraps a real bus class, so that windows are chosen by the true device type while the numbers
// come from the test.
template <class Bus>
class FakeDevice : public Bus {
 public:
  // The first argument is the RAID answer; the rest go to the bus class's own constructor, which
  // differs from bus to bus.
  template <class... Args>
  explicit FakeDevice(bool raidMember, Args... args) : Bus(args...), fRaid(raidMember) {
    // The base depends on the template parameter, so its fields are found only through this->.
    this->fBlockCount = kFakeBlocks;
    this->fBlockSize = 512;
    // The two counts differ on purpose to the reader of a failure: pane 8043 must show 4, so
    // showing the partition count of 2 would be noticed.
    this->fMapEntryCount = 4;
    this->fPartitionCount = 2;
  }
  bool IsAppleRAIDMember() override { return fRaid; }

 private:
  bool fRaid;
};

// Answers 1 for the unit number whatever the location argument says. The raid flag lets one ATA
// device serve both as a plain disk and as a RAID member.
class FakeATA : public FakeDevice<ZATABasicDevice> {
 public:
  explicit FakeATA(bool raid) : FakeDevice<ZATABasicDevice>(raid, 0x0100u, io_object_t(0), 0u) {}
  SInt16 GetUnitNumber() override { return 1; }
};

// Lets unique_ptr hold a counted object by giving back its reference instead of deleting it.
// unique_ptr skips the deleter for null, so the cases without a device need no special care.
struct Released {
  void operator()(ZSharedObject* d) const { d->Release(); }
};

// A volume the File Manager lists under a reference number of the test's
// choosing, as if the suite had mounted it.
class MountedPlusVolume : public ZHFSPlusVolume {
 public:
  // Zero means not mounted: OpenVolume(0) gives a volume that is only open, while
  // OpenVolume(-7001) gives one that claims to be mounted.
  explicit MountedPlusVolume(SInt16 vRefNum) : fVRefNum(vRefNum) {}
  bool IsMounted() override { return fVRefNum != 0; }
  SInt16 GetVRefNum() override { return fVRefNum; }

 private:
  SInt16 fVRefNum;
};

// The strings of a 'STR#' are found by position, so the empty ones keep places. "save failed" has
// to stay the 18th, since the failed-save cases look for that text in the alert.
const char* kTestStrings = R"(
resource 'STR#' 25248 {
  "HFS" "HFS Plus" "" "" "" "" "" "" " used, " " free" "unreadable" "" "" "" "" "" "rename failed" "save failed"
}
)";

// A pane that is not in the layout gives "<missing>", so the comparison fails with a readable text
// instead of a null pointer being followed.
std::string PaneDescriptor(LPane* window, PaneIDT id) {
  LPane* pane = window->FindPaneByID(id);
  if (pane == nullptr) return "<missing>";
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// A missing pane counts as disabled.
bool Enabled(LPane* window, PaneIDT id) {
  LPane* pane = window->FindPaneByID(id);
  return pane != nullptr && pane->IsEnabled();
}

class InfoDeviceWindow : public ::testing::Test {
 protected:
  // Resources and window classes have to be in place before a window is created from a layout. The
  // alert state is reset as well, so nothing carries over from an earlier test.
  void SetUp() override {
    fSession.UseResources(testsupport::SharedResourceText("DeviceInfoLayouts.r") +
                          testsupport::SharedResourceText("Formatting.r") +
                          testsupport::SharedResourceText("BusyCursors.r") + kTestStrings);
    RegisterAppClasses();
    RegisterInfoWindowClasses();
    fApp = fSession.MakeApplication();
    ResetAlertState();
    SetDialogHeadlessAnswers(true);
    // Keeps the text of each dialog, so tests can check both how many alerts came and what they
    // said.
    SetModalDialogShownHook([this](DialogRef d) { fAlerts.push_back(DialogText(d)); });

    Format("Device");
  }
  // Makes an 8 MiB HFS Plus image under a fixed file name. A second call in the same test
  // truncates and replaces the first image, which is how LongVolumeNames gets its own volume name;
  // volumes must be opened after that call.
  void Format(const std::string& name) {
    fImage = fDir / "plus.img";
    int fd = ::open(fImage.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Gives the file its full size without writing; the new bytes read as zeros.
    ASSERT_EQ(::ftruncate(fd, off_t(8u << 20)), 0);
    ZBSDFileIORef store(fd, true);
    HFSFormatOptions options;
    options.name = name;
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store, 0, 8u << 20), noErr);
  }
  // The hook captured this fixture, so it must not outlive it.
  void TearDown() override {
    SetModalDialogShownHook(nullptr);
    SetDialogHeadlessAnswers(false);
    ResetAlertState();
  }

  // The image's volume opened into `volume` (not mounted unless vRefNum).
  ZHFSPlusVolume* OpenVolume(SInt16 vRefNum) {
    // The image is opened read-only, so even a volume that claims to be mounted cannot change the
    // file. Saves in these tests are seen through the scripted writer instead.
    ZIORef store(new ZBSDFileIO(::open(fImage.c_str(), O_RDONLY), true), false);
    auto* volume = new MountedPlusVolume(vRefNum);
    // An ASSERT may only stand in a function returning void, so a failed open is recorded and the
    // volume is returned all the same. The caller owns the reference.
    EXPECT_EQ(volume->OpenOnIO(store.Get(), nullptr), noErr);
    return volume;
  }

  uitest::Session fSession;
  LApplication* fApp = nullptr;
  testsupport::TempDir fDir{"dinfo-window"};
  std::string fImage;
  std::vector<std::string> fAlerts;
};

TEST_F(InfoDeviceWindow, EachKindOfDeviceOpensItsWindow) {
  // make is a factory, so each device is created inside its own round and released at its end. A
  // null busText marks the cases whose plain window has no bus panes to check.
  struct Case {
    const char* name;
    std::function<ZBasicDevice*()> make;
    // type_info cannot be copied, but the object typeid refers to lasts as long as the program, so
    // a reference is enough.
    const std::type_info& window;
    PaneIDT busPane;
    const char* busText;
  };
  // The SCSI and USB texts match the low byte of the first device argument: 0x00020305 goes with
  // "5" and 0x00010203 with "3". The RAID member is an ATA device too, yet it must open the plain
  // ZDiskInfo window.
  const Case cases[] = {
      {"SCSI", [] { return new FakeDevice<ZSCSIBasicDevice>(false, 0x00020305u, io_object_t(0), 0u); },
       typeid(ZSCSIInfo), 8039, "5"},
      {"ATA", [] { return new FakeATA(false); }, typeid(ZATAInfo), 8037, "1"},
      {"FireWire", [] { return new FakeDevice<ZFireWireBasicDevice>(false, 7u, io_object_t(0)); }, typeid(ZFWInfo),
       8038, "0"},
      {"USB", [] { return new FakeDevice<ZUSBBasicDevice>(false, 0x00010203u, io_object_t(0)); }, typeid(ZUSBInfo),
       8038, "3"},
      {"disk image", [] { return new FakeDevice<ZDiskImageBasicDevice>(false, 4u, io_object_t(0)); },
       typeid(ZDiskImageInfo), 8038, "0"},
      {"Apple RAID member", [] { return new FakeATA(true); }, typeid(ZDiskInfo), 0, nullptr},
      {"no device", [] { return nullptr; }, typeid(ZDiskInfo), 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ZBasicDevice, Released> device(c.make());
    std::unique_ptr<ZHFSPlusVolume, Released> volume(OpenVolume(0));
    ZDiskInfo* window = OpenDeviceInfoWindow(volume.get(), device.get(), nullptr, fApp, true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(typeid(*window), c.window);
    EXPECT_TRUE(window->IsVisible());
    ZVolume* shown = nullptr;
    window->GetVolume(shown);
    EXPECT_EQ(shown, volume.get());

    if (c.busText) {
      EXPECT_EQ(PaneDescriptor(window, c.busPane), c.busText);
      EXPECT_EQ(PaneDescriptor(window, 8040), "4294967301") << "the whole block count";
      EXPECT_EQ(PaneDescriptor(window, 8043), "4");
    }
    HFSUniStr255 shownName{};
    window->GetNameField(shownName);
    // The name is a count and UTF-16 units with no terminator, so the length is passed along.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shownName.unicode), shownName.length), u"Device");
    auto* name = dynamic_cast<ZMLTEPane*>(window->FindPaneByID(8001));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValueMessage(), 0u) << "the name is shown, not edited";
    EXPECT_EQ(PaneDescriptor(window, 8002), "Format: HFS Plus");
    Str255 capacity;
    // The expected text comes from the same function the suite uses, so the test checks that it
    // lands in the pane and not what the formatter left free.
    GetCapacityText(volume.get(), capacity);
    EXPECT_EQ(PaneDescriptor(window, 8003), std::string(reinterpret_cast<char*>(capacity + 1), capacity[0]));
    EXPECT_EQ(PaneDescriptor(window, 8035), "0");
    EXPECT_EQ(PaneDescriptor(window, 8034), "4096");

    // Not mounted: the flags cannot be written, so they cannot be edited,
    // and a save writes nothing.
    EXPECT_FALSE(Enabled(window, 8006));
    EXPECT_FALSE(Enabled(window, 8007));
    EXPECT_FALSE(Enabled(window, 8001));
    // Both catalog calls are traps: reaching either one fails the test, which proves more than a
    // refused write would.
    RootFlagsWriter untouchable;
    untouchable.getCatInfo = [](CInfoPBPtr) -> OSErr {
      ADD_FAILURE() << "read for a volume that is not mounted";
      return ioErr;
    };
    untouchable.setCatInfo = [](CInfoPBPtr) -> OSErr {
      ADD_FAILURE() << "written for a volume that is not mounted";
      return ioErr;
    };
    window->SetRootFlagsWriter(untouchable);
    // With nothing that can be written the save still reports success.
    EXPECT_TRUE(window->SaveChanges());
    delete window;
  }
  // The list is not cleared between rounds, so this covers all of the cases.
  EXPECT_TRUE(fAlerts.empty());
}

// Scripted catalog answers for a mounted volume's root.
OSErr gSetAnswer = noErr;
// Zero is the helper's success; the table uses -1 for its failure.
SInt32 gHelperAnswer = 0;
int gSets = 0;
int gHelperCalls = 0;
UInt16 gFlagsSet = 0;

// A writer that touches no disk: reading gives fixed flags, writing records what it got and
// returns the answer the test chose, and the helper counts its calls.
RootFlagsWriter Scripted() {
  RootFlagsWriter w;
  w.getCatInfo = [](CInfoPBPtr pb) -> OSErr {
    // 0x4000 is neither of the two flags the tests look at through the boxes. It is there to show
    // that a save keeps the bits it was not asked to change.
    pb->dirInfo.ioDrUsrWds.frFlags = 0x4000 | kRootCustomIconFlag;
    return noErr;
  };
  w.setCatInfo = [](CInfoPBPtr pb) -> OSErr {
    ++gSets;
    gFlagsSet = pb->dirInfo.ioDrUsrWds.frFlags;
    return gSetAnswer;
  };
  // The path is only text handed on to the scripted helper, so no such directory is needed.
  w.rootPath = [](SInt16, char* path, UInt32 room) -> OSErr {
    std::snprintf(path, room, "/media/Device");
    return noErr;
  };
  w.setFinderFlags = [](const char*, UInt16) -> SInt32 {
    ++gHelperCalls;
    return gHelperAnswer;
  };
  return w;
}

TEST_F(InfoDeviceWindow, MountedVolumeSavesOnlyWhenTheFlagsWereWritten) {
  struct Case {
    const char* name;
    OSErr setAnswer;
    SInt32 helperAnswer;
    bool saved;
    int helperCalls;
  };
  // Only afpAccessDenied passes the save on to the helper. For ioErr and wPrErr the helper would
  // answer 0, so a call made by mistake would turn the failure into a success and be noticed.
  const Case cases[] = {
      {"written", noErr, 0, true, 0},
      {"refused, then written by the helper", afpAccessDenied, 0, true, 1},
      {"refused, and the helper failed", afpAccessDenied, -1, false, 1},
      {"I/O error", ioErr, 0, false, 0},
      {"locked volume", wPrErr, 0, false, 0},
  };
  std::unique_ptr<ZBasicDevice, Released> device(new FakeDevice<ZDiskImageBasicDevice>(false, 4u, io_object_t(0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSetAnswer = c.setAnswer;
    gHelperAnswer = c.helperAnswer;
    gSets = gHelperCalls = 0;
    fAlerts.clear();
    std::unique_ptr<ZHFSPlusVolume, Released> volume(OpenVolume(-7001));
    // Built straight from the layout and not by OpenDeviceInfoWindow, because the scripted writer
    // has to be set before LoadDevice reads the root's flags.
    auto* window = dynamic_cast<ZDiskInfo*>(LWindow::CreateWindow(kDiskImageInfoLayout, fApp));
    ASSERT_NE(window, nullptr);
    window->SetRootFlagsWriter(Scripted());
    window->LoadDevice(volume.get(), device.get(), nullptr, -7001, true);
    EXPECT_TRUE(Enabled(window, 8006)) << "mounted and writable: the boxes can be edited";
    EXPECT_TRUE(Enabled(window, 8007));
    EXPECT_FALSE(window->FindPaneByID(8048)->IsVisible());
    EXPECT_TRUE(window->GetCustomIcon()) << "the root's flags as loaded";
    EXPECT_FALSE(window->GetNameLocked());
    EXPECT_FALSE(window->IsChanged()) << "loading marks nothing";

    // The user ticks "Name locked"; Save writes it with the other flags kept.
    auto* box = dynamic_cast<LControl*>(window->FindPaneByID(8007));
    ASSERT_NE(box, nullptr);
    box->SetValue(1);
    EXPECT_TRUE(window->IsChanged());
    uitest::SpyListener spy;
    // The spy joins after loading and ticking, so it hears only what the save sends.
    window->AddListener(&spy);
    window->ObeyCommand(cmd_InfoSave, nullptr);
    // The catalog is tried once in each case, also when the helper ends up doing the write.
    EXPECT_EQ(gSets, 1);
    // Loaded 0x4000 and custom icon, plus the box just ticked: the whole word is written back, not
    // the new bit alone.
    EXPECT_EQ(gFlagsSet, 0x4000 | kRootCustomIconFlag | kRootNameLockedFlag);
    EXPECT_EQ(gHelperCalls, c.helperCalls);
    // The message goes out whether or not the save succeeded, so a listener cannot take it as
    // proof of a write.
    EXPECT_EQ(spy.Messages(), std::vector<MessageT>{msg_InfoVolumeSaved});
    if (c.saved) {
      EXPECT_TRUE(fAlerts.empty());
      EXPECT_FALSE(window->IsChanged());
    } else {
      ASSERT_EQ(fAlerts.size(), 1u);
      EXPECT_NE(fAlerts[0].find("save failed"), std::string::npos) << fAlerts[0];
      EXPECT_TRUE(window->IsChanged()) << "a failed save leaves the window changed";
    }
    // The spy is a local of this round, so it leaves the window before either is destroyed.
    window->RemoveListener(&spy);
    // Failed cases still carry the changed mark; it is cleared before the window goes.
    window->SetChanged(false);
    delete window;
  }
}

// An HFS Plus name is longer than an FSSpec holds: the window keeps it
// whole in the name field and cut in the root's FSSpec, and nothing beside
// that FSSpec is overwritten.
TEST_F(InfoDeviceWindow, LongVolumeNames) {
  // 200 characters fit an HFS Plus name, which holds up to 255, but not the 63 of an FSSpec.
  const std::string longName(200, 'n');
  // A fatal failure inside a helper only leaves that helper; this macro ends the test as well.
  ASSERT_NO_FATAL_FAILURE(Format(longName));
  std::unique_ptr<ZHFSPlusVolume, Released> volume(OpenVolume(-7001));
  auto* window = dynamic_cast<ZDiskInfo*>(LWindow::CreateWindow(kDiskInfoLayout, fApp));
  ASSERT_NE(window, nullptr);
  window->SetRootFlagsWriter(Scripted());
  window->LoadDevice(volume.get(), nullptr, nullptr, -7001, true);
  HFSUniStr255 shown{};
  window->GetNameField(shown);
  EXPECT_EQ(shown.length, longName.size());
  // The globals keep the last values of earlier tests, where the final case leaves wPrErr, so they
  // are set afresh.
  gSetAnswer = noErr;
  gSets = 0;
  // The scripted calls are stored in the window, so a name written past the FSSpec could damage
  // them; one successful write shows they still work.
  EXPECT_TRUE(window->SaveChanges()) << "the save's own calls are intact";
  EXPECT_EQ(gSets, 1);
  delete window;
}

TEST_F(InfoDeviceWindow, ReadOnlyVolumesCannotBeEdited) {
  struct Case {
    const char* name;
    SInt16 vRefNum;
    bool writable;
    bool withDevice;
    bool indicator;
  };
  // The first row is writable by its argument and is refused for its reference number alone. The
  // other two are refused by the argument, and without a device the indicator stays hidden too.
  const Case cases[] = {
      {"the File Manager's first volume", kReadOnlyVolumeRefNum, true, true, true},
      {"opened read-only", -7001, false, true, true},
      {"read-only without a device", -7001, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ZBasicDevice, Released> device(
        c.withDevice ? new FakeDevice<ZUSBBasicDevice>(false, 1u, io_object_t(0)) : nullptr);
    std::unique_ptr<ZHFSPlusVolume, Released> volume(OpenVolume(c.vRefNum));
    // The layout is picked from the device, which is null in the last case.
    auto* window = dynamic_cast<ZDiskInfo*>(LWindow::CreateWindow(DeviceInfoLayoutFor(device.get()), fApp));
    ASSERT_NE(window, nullptr);
    window->SetRootFlagsWriter(Scripted());
    window->LoadDevice(volume.get(), device.get(), nullptr, c.vRefNum, c.writable);
    EXPECT_FALSE(window->IsWritable());
    EXPECT_FALSE(Enabled(window, 8006));
    EXPECT_FALSE(Enabled(window, 8007));
    EXPECT_FALSE(Enabled(window, 8001));
    EXPECT_EQ(window->FindPaneByID(8048)->IsVisible(), c.indicator);
    delete window;
  }
}

}  // namespace
