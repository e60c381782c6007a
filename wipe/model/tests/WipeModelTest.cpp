// The wipe objects' scriptable rules that need no volume: device names from
// scripts, the pending-task links and their cancelling, the temporary-object
// rule, and the refused device wipe. Also the busy cursors a wipe and the
// volume list turn.
#include <gtest/gtest.h>

#include <cstring>

#include "appframework/ZDeferredTask.h"
#include "devices/DeviceInfo.h"
#include "devices/ZBasicDevice.h"
#include "platform/events/AppleEvents.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "wipe/model/tests/RecordingCursor.h"
#include "wipe/model/tests/WipeTestSupport.h"
#include "wipe/model/YBDeferTasks.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"

namespace {

// Builds a Pascal string: a length byte, then the characters, so "2.5" becomes 3, '2', '.', '5'.
// The length is cut to one byte, so the text must not exceed 255 characters. Callers pass data()
// on, so the vector has to stay in a named variable while that pointer is in use.
std::vector<UInt8> PascalName(const std::string& s) {
  std::vector<UInt8> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

// A device with only an ID word and a kind.
class IDOnlyDevice : public ZBasicDevice {
 public:
  IDOnlyDevice(SInt32 kind, UInt32 idWord) {
    // The two base-class fields are set directly, with no bus access; the tests choose how the ID
    // word is packed for each kind.
    fDeviceKind = kind;
    fIDWord = idWord;
  }
  OSErr Clone(ZBlockedDevice**) override { return paramErr; }
  void GetLocationString(Str255 location) override { location[0] = 0; }
  UInt32 BusQuery() override { return 0; }
  OSErr BusOperation() override { return paramErr; }
  bool GetDeviceAddress(DeviceAddress*) override { return false; }
  OSErr Prepare() override { return noErr; }
  SInt32 CheckReady(bool) override { return 0; }
};

// Text around the numbers only separates them: "bus 2, id 5" reads the same as "2.5", and a name
// without digits is accepted with a count of 0.
TEST(DeviceNames, NumbersAreReadUpToThreeAndRefusedPast255) {
  struct Case {
    const char* text;
    bool ok;
    int count;
    UInt32 a, b, c;
  } cases[] = {
      {"2.5", true, 2, 2, 5, 0},       {"5", true, 1, 5, 0, 0},         {"2.5.1", true, 3, 2, 5, 1},
      {"bus 2, id 5", true, 2, 2, 5, 0}, {"disk", true, 0, 0, 0, 0},     {"", true, 0, 0, 0, 0},
      {"1.300", false, 2, 1, 0, 0},    {"1.2.3.4", true, 3, 1, 2, 3},   {"255.255.255", true, 3, 255, 255, 255},
  };
  for (const Case& c : cases) {
    DeviceNameNumbers numbers;
    const auto name = PascalName(c.text);
    EXPECT_EQ(ParseDeviceName(name.data(), &numbers), c.ok) << c.text;
    // For a refused name only the refusal is checked, so the count and values in the "1.300" row
    // are never compared.
    if (!c.ok) continue;
    EXPECT_EQ(numbers.count, c.count) << c.text;
    EXPECT_EQ(numbers.values[0], c.a) << c.text;
    EXPECT_EQ(numbers.values[1], c.b) << c.text;
    EXPECT_EQ(numbers.values[2], c.c) << c.text;
  }
}

// The SCSI ID word holds the bus in its high 16 bits, the target in bits 8 to 15 and the unit in
// the low byte, so bus 2, target 5, unit 0 is 0x00020500.
TEST(DeviceNames, ScsiNamesGiveBusTargetAndUnit) {
  auto* onBus2 = new IDOnlyDevice(kDeviceKindSCSI, (2u << 16) | (5u << 8) | 0u);
  auto* onBusFF = new IDOnlyDevice(kDeviceKindSCSI, (0xFFu << 16) | (5u << 8) | 0u);
  const auto empty = PascalName("x");
  YBDevice bus2(nullptr, kWipeKindScsi, empty.data(), onBus2);
  YBDevice busFF(nullptr, kWipeKindScsi, empty.data(), onBusFF);
  // Gives up the test's own reference; the checks below still read through the device, so they
  // rely on the YBDevice holding one.
  onBus2->Release();
  onBusFF->Release();
  EXPECT_EQ(bus2.GetBus(), 2u);
  EXPECT_EQ(bus2.GetID(), 5u);
  EXPECT_EQ(bus2.GetLUN(), 0u);
  // A lone number matches only on bus 0xFF: "5" finds busFF but not bus2, which needs "2.5". A
  // third number must equal the unit, so "2.5.1" fails against unit 0, and "disk", which has no
  // numbers, matches neither.
  struct Case {
    const char* name;
    bool bus2, busFF;
  } cases[] = {{"2.5", true, false}, {"5", false, true}, {"2.5.0", true, false},
               {"2.5.1", false, false}, {"3.5", false, false}, {"255.5", false, true}, {"disk", false, false}};
  for (const Case& c : cases) {
    const auto name = PascalName(c.name);
    EXPECT_EQ(bus2.MatchesName(name.data()), c.bus2) << c.name;
    EXPECT_EQ(busFF.MatchesName(name.data()), c.busFF) << c.name;
  }
}

// The name is compared with the whole low half of the ID word: 0x0100 answers to "256" and not to
// "1", although GetID gives 1.
TEST(DeviceNames, AtaNamesAreTheLow16BitsOfTheIDWord) {
  auto* device = new IDOnlyDevice(kDeviceKindATA, 0x00000100u);  // ID 1 on bus 0
  const auto x = PascalName("x");
  YBDevice ata(nullptr, kWipeKindIde, x.data(), device);
  device->Release();
  EXPECT_EQ(ata.GetID(), 1u);
  EXPECT_EQ(ata.GetBus(), 0u);
  const auto n256 = PascalName("256"), n1 = PascalName("1"), past = PascalName("65536");
  EXPECT_TRUE(ata.MatchesName(n256.data()));
  EXPECT_FALSE(ata.MatchesName(n1.data()));
  DeviceNameNumbers numbers;
  // 65536 is the first value that does not fit in 16 bits. The limit is passed explicitly because
  // the default one already refuses numbers past 255.
  EXPECT_FALSE(ParseDeviceName(past.data(), &numbers, DeviceNameLimit(kWipeKindIde)));
}

TEST(ScriptedDeviceWipe, IsRefusedNotReportedDone) {
  auto* device = new IDOnlyDevice(kDeviceKindSCSI, 0x00020500u);
  const auto x = PascalName("x");
  YBDevice scsi(nullptr, kWipeKindScsi, x.data(), device);
  device->Release();
  // The null progress window is enough here, since the call is expected to end in the refusal.
  EXPECT_EQ(scsi.Wipe(nullptr, true, ""), errAEEventNotHandled);
}

TEST(PendingWipes, ACancelledQueuedTaskIsDeletedAndTheObjectFreed) {
  // Counts are compared with this starting value, so tasks already queued do not disturb the test.
  const UInt32 before = ZDeferredTask::CountTasks();
  const auto a = PascalName("a");
  YBFile file(nullptr, a.data(), kRootFolderID);
  // The test keeps no pointer to the task: it is reached through the file's pending link, and
  // cancelling deletes it.
  new YBDeferWipeAll(&file, true, "");
  ASSERT_NE(file.GetPendingTask(), nullptr);
  EXPECT_TRUE(file.IsHeld());
  EXPECT_EQ(ZDeferredTask::CountTasks(), before + 1);
  file.CancelPendingWipe();
  EXPECT_EQ(file.GetPendingTask(), nullptr);
  EXPECT_FALSE(file.IsHeld());
  EXPECT_FALSE(file.IsCancelled());  // nothing runs that would read it
  EXPECT_EQ(ZDeferredTask::CountTasks(), before);
  file.CancelPendingWipe();  // nothing pending: nothing happens
  EXPECT_EQ(ZDeferredTask::CountTasks(), before);
}

// The task holds the file, and the folder containing it is held as well, so both outlast a
// FinalizeLazies call until the task is cancelled.
TEST(PendingWipes, ATemporaryObjectLivesWhileItsTaskHoldsItAndContainers) {
  const auto f = PascalName("f"), x = PascalName("x");
  auto* folder = new YBFolder(nullptr, f.data(), kRootFolderID, 20);
  folder->MakeTemporary();
  auto* file = new YBFile(folder, x.data(), 20);
  file->MakeTemporary();
  AEDesc token;
  // The token lets the test ask whether the object still exists without touching a pointer that
  // may be dangling.
  LModelObject::PutInToken(file, token);
  new YBDeferWipeAll(file, false, "");
  // The event's end deletes what nothing holds: not these two.
  LModelObject::FinalizeLazies();
  ASSERT_EQ(LModelObject::GetModelFromToken(token), file);
  EXPECT_TRUE(folder->IsHeld());
  file->CancelPendingWipe();
  // With the hold gone, this call deletes the file, so the raw pointer must not be used after it.
  LModelObject::FinalizeLazies();
  EXPECT_EQ(LModelObject::GetModelFromToken(token), nullptr);
  AEDisposeDesc(&token);
}

using wipetest::RecordingCursor;

// An item whose wipe notes the busy cursor that shows meanwhile.
class CursorNotingFile : public YBFile {
 public:
  CursorNotingFile(ConstStr255Param name, RecordingCursor* cursor) : YBFile(nullptr, name, kRootFolderID), fCursor(cursor) {}
  OSErr Wipe(WipeProgress* window, bool, const std::string&) override {
    // Copied during the wipe, because the list of shown cursors is empty again once the task has
    // ended.
    during = fCursor->shown;
    return window->Finish();
  }
  std::vector<SInt16> during;

 private:
  // Not owned; the cursor must outlive this file.
  RecordingCursor* fCursor;
};

TEST(BusyCursors, AWipeTurnsTheSpinningDiscAndTheVolumeListTheWatch) {
  RecordingCursor cursor;
  // Supplies a recording window for the queued wipe, which CursorNotingFile::Wipe then finishes.
  SetProgressWindowFactory([](YBObject* object, bool, WipeProgress** out) {
    *out = new wipetest::RecordingWindow(object);
    return noErr;
  });
  const auto name = PascalName("f");
  CursorNotingFile file(name.data(), &cursor);
  new YBDeferWipeAll(&file, false, "");
  // Runs the queued wipe before returning, so the results can be checked right below.
  ZDeferredTask::RunPendingTasks();
  // The factory is shared state; clearing it keeps later tests from getting this recording window.
  SetProgressWindowFactory(nullptr);
  EXPECT_EQ(file.during, std::vector<SInt16>{128}) << "'acur' 128 while the wipe runs";
  EXPECT_TRUE(cursor.shown.empty()) << "and no longer after it";
}

class BusyVolumeList : public testsupport::ImageDiskTest {};

TEST_F(BusyVolumeList, TheWatchTurnsOncePerDrive) {
  RecordingCursor cursor;
  // One mebibyte of zeros: a disk image with no volume on it, which still counts as a drive for
  // the cursor.
  testsupport::WriteFile(dir / "plain.img", std::vector<uint8_t>(1 << 20));
  ASSERT_NE(Attach(dir / "plain.img"), 0);
  YBDiskList list(nullptr);
  (void)list.Rebuild();
  // The watch is begun once for the whole rebuild, however many drives it goes through; the turns
  // are counted separately in spins.
  EXPECT_EQ(cursor.begun, std::vector<SInt16>{22800});
  EXPECT_TRUE(cursor.shown.empty());
  EXPECT_GE(cursor.spins, 1) << "a turn for the disk image found";
}

}  // namespace
