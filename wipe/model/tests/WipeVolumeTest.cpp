// Whole-volume and whole-device wipes under a private platform root (they
// unmount volumes, which takes root). A volume of our newfs_hfs filled with
// marked files, and one hformat wrote: afterwards no marker is left in it,
// it holds a new empty volume of the requested name (sleuthkit, hfsutils)
// mounted again, whatever characters the name holds; a cancel still
// re-initialises; a failed format is reported and keeps the note of the
// unfinished wipe, which goes once a new volume stands; a volume that stays
// mounted is refused with one alert and left as it was. A loop device is wiped
// whole (0xA5 everywhere after a secure wipe, zeros otherwise) or refused
// while one of its volumes stays mounted.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "devices/DeviceInfo.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "wipe/engine/WipeDevice.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/engine/WipeWait.h"
#include "wipe/model/tests/WipeImageSupport.h"
#include "wipe/model/tests/WipeTestSupport.h"

namespace {

using namespace wipetest;

const std::string kFileMarker = "HALVIK-WHOLE-VOLUME-MARKER:";

// The notes of unfinished wipes in the state folder, whoever owns them.
size_t NotesLeft() {
  size_t count = 0;
  if (DIR* d = ::opendir(DiskTable::StateDir().c_str())) {
    while (const dirent* e = ::readdir(d)) count += std::string(e->d_name).rfind("unfinished-wipe-", 0) == 0;
    ::closedir(d);
  }
  return count;
}

int gEventSteps = 0;
void CountEventStep() { ++gEventSteps; }

std::string Fsstat(const std::string& image, const std::string& field) {
  const testsupport::RunResult r = testsupport::Run({"fsstat", image});
  const size_t at = r.out.find(field + ": ");
  if (at == std::string::npos) return "<" + field + " not found>";
  const size_t end = r.out.find('\n', at);
  return r.out.substr(at + field.size() + 2, end - at - field.size() - 2);
}

class VolumeWipe : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    if (!testsupport::IsRoot()) GTEST_SKIP() << "unmounting a volume needs root";
    program.reset(new CompiledResources(WipeResourceSource(), true));
  }
  void TearDown() override {
    SetDiskArbFault(DiskArbFault::kNone);
    DriveClock(false);
    program.reset();
    testsupport::ImageDiskTest::TearDown();
  }
  // An HFS Plus volume by newfs_hfs, with marked files in it. Small where
  // the size is not the point: a wipe writes all of it, three times when
  // secure.
  std::string PlusImage(int megabytes = 16) {
    const std::string image = dir / "plus.img";
    testsupport::RunResult r =
        testsupport::Run({HALVIK_NEWFS_HFS, "-s", std::to_string(megabytes) + "m", "-v", "Old Volume", image});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    {
      hfstest::MountedImage m(image);
      EXPECT_TRUE(m.ok());
      FSRef folder = hfstest::MakeFolder(m.root, u"Folder");
      for (int i = 0; i < 4; i++)
        hfstest::MakeFile(i % 2 ? folder : m.root, hfstest::U("File " + std::to_string(i)), Marker(kFileMarker, 9000),
                          Marker(kFileMarker, 700));
    }
    EXPECT_GT(CountIn(image, kFileMarker), 0u);
    return image;
  }
  std::string HfsImage() {
    const std::string image = dir / "hfs.img";
    EXPECT_TRUE(MakeHfsutilsImage(image, "Old HFS", 8));
    hfstest::Hfsutils h(image);
    testsupport::WriteFile(dir / "marked", Marker(kFileMarker, 5000));
    EXPECT_EQ(h.Run({"hcopy", "-r", dir / "marked", ":Marked"}).exitCode, 0);
    return image;
  }

  std::unique_ptr<CompiledResources> program;
};

TEST_F(VolumeWipe, AnHfsPlusVolumeIsWipedAndComesBackEmptyUnderItsNewName) {
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  std::string sharpS;  // 255 characters (none decomposes), 510 bytes of UTF-8
  for (int i = 0; i < 255; i++) sharpS += "\u00DF";
  struct Case {
    const char* what;
    bool secure;
    std::string name;
    std::string expected;
    std::string leaf;        // of the mount point: the name, cut to fit a path component
    std::string objectName;  // Mac Roman, at most 64 characters
  } cases[] = {
      {"a name the shell would run", false, "a \"b\" $(date) `id`", "a \"b\" $(date) `id`", "a \"b\" $(date) `id`",
       "a \"b\" $(date) `id`"},
      {"no name: the default", true, "", "untitled", "untitled", "untitled"},
      {"255 characters of two bytes each", false, sharpS, sharpS, sharpS.substr(0, 254), std::string(64, '\xA7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = PlusImage(4);
    const std::string disk = dir / "disk.img";
    const int partition = EmbedVolume(image, disk);
    std::string bsd;
    {
      MountedDisk m(disk, partition);
      ASSERT_TRUE(m.ok());
      bsd = m.mounted->bsd;
      RecordingWindow window(m.disk.get());
      AlertCounter alerts;
      EXPECT_EQ(m.disk->Wipe(&window, c.secure, c.name), noErr);
      EXPECT_TRUE(alerts.texts.empty());
      EXPECT_EQ(NotesLeft(), 0u) << "a finished wipe left its note";
      EXPECT_EQ(window.GetCount(), window.GetMaximum());
      const std::string mountPoint = DiskArbMountPoint(bsd);
      EXPECT_EQ(mountPoint.substr(mountPoint.rfind('/') + 1), c.leaf) << "mounted again";
      EXPECT_EQ(VolumeIDKind(m.disk->GetVolume()->GetPartitionDriver()->GetAddress().idWord), kVolumeIDMounted)
          << "the volume object did not find its volume mounted again";
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.disk->GetName() + 1), m.disk->GetName()[0]),
                c.objectName);
    }
    ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
    EXPECT_EQ(CountIn(image, kFileMarker), 0u);
    EXPECT_EQ(Fsstat(image, "Volume Name"), c.expected);
    EXPECT_TRUE(hfstest::FlsPaths(image).empty()) << "the new volume holds items";
  }
}

TEST_F(VolumeWipe, AnHfsVolumeIsWipedAndComesBackEmpty) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  const std::string image = HfsImage();
  const std::string disk = dir / "disk.img";
  const int partition = EmbedVolume(image, disk);
  {
    MountedDisk m(disk, partition);
    ASSERT_TRUE(m.ok());
    RecordingWindow window(m.disk.get());
    EXPECT_EQ(m.disk->Wipe(&window, true, "New HFS"), noErr);
    EXPECT_NE(DiskArbMountPoint(m.mounted->bsd), "");
  }
  ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
  EXPECT_EQ(CountIn(image, kFileMarker), 0u);
  hfstest::Hfsutils h(image);
  ASSERT_TRUE(h.ok());
  EXPECT_NE(h.Run({"hvol"}).out.find("\"New HFS\""), std::string::npos) << h.Run({"hvol"}).out;
  EXPECT_TRUE(h.Paths().empty());
}

TEST_F(VolumeWipe, NamesTheFormatCannotHoldAreRefusedBeforeAnythingIsWritten) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  const std::string image = HfsImage();
  const std::string disk = dir / "disk.img";
  MountedDisk m(disk, EmbedVolume(image, disk));
  ASSERT_TRUE(m.ok());
  const std::string sha = testsupport::Sha256(disk);
  for (const std::string& name : {std::string(28, 'x'), std::string("a:b"), std::string("\xE6\x97\xA5 day")}) {
    RecordingWindow window(m.disk.get());
    EXPECT_EQ(m.disk->Wipe(&window, false, name), paramErr) << name;
  }
  EXPECT_EQ(CheckNewVolumeName(std::string(255, 'y'), true), noErr);
  EXPECT_EQ(CheckNewVolumeName(std::string(256, 'y'), true), paramErr);
  EXPECT_EQ(CheckNewVolumeName(std::string(27, 'z'), false), noErr);
  EXPECT_EQ(testsupport::Sha256(disk), sha);
  EXPECT_NE(DiskArbMountPoint(m.mounted->bsd), "") << "still mounted";
}

// A disk that cannot be written mounts its volume for reading only: the
// wipe is refused with -44 before anything is unmounted or written.
TEST_F(VolumeWipe, AWriteProtectedVolumeIsRefusedAndStaysMounted) {
  if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  const std::string image = HfsImage();
  const std::string disk = dir / "disk.img";
  const int partition = EmbedVolume(image, disk);
  const std::string sha = testsupport::Sha256(disk);
  MountedDisk m(disk, partition, true);
  ASSERT_TRUE(m.ok());
  for (bool freeSpace : {false, true}) {
    RecordingWindow window(m.disk.get());
    EXPECT_EQ(freeSpace ? m.disk->WipeFreeSpace(&window, true) : m.disk->Wipe(&window, true, "Never"), wPrErr);
    EXPECT_EQ(DiskArbMountPoint(m.mounted->bsd), m.mounted->mountPoint) << "unmounted";
  }
  EXPECT_EQ(testsupport::Sha256(disk), sha);
}

TEST_F(VolumeWipe, ACancelStillReinitialisesAFailedFormatIsReportedAMountTimeOutIsNot) {
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  {
    const std::string image = PlusImage(4);
    const std::string disk = dir / "disk.img";
    MountedDisk m(disk, EmbedVolume(image, disk));
    ASSERT_TRUE(m.ok());
    RecordingWindow window(m.disk.get());
    window.onCheck = [](RecordingWindow& w) {
      if (w.GetMaximum() && w.GetCount() > w.GetMaximum() / 2) w.cancelAt = 1;
    };
    EXPECT_EQ(m.disk->Wipe(&window, false, "After Cancel"), userCanceledErr);
    m.Close();
    ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
    EXPECT_EQ(Fsstat(image, "Volume Name"), "After Cancel");
  }
  {
    // The image goes away under the wipe once it has written everything:
    // the format that follows cannot write, and says so.
    const std::string image = PlusImage(4);
    const std::string disk = dir / "disk.img";
    MountedDisk m(disk, EmbedVolume(image, disk));
    ASSERT_TRUE(m.ok());
    RecordingWindow window(m.disk.get());
    bool cut = false;
    window.onCheck = [&](RecordingWindow& w) {
      if (!cut && w.GetMaximum() && w.GetCount() + w.GetMaximum() / 17 >= w.GetMaximum()) {
        cut = true;
        EXPECT_EQ(::truncate(disk.c_str(), 4096), 0);
      }
    };
    const OSErr result = m.disk->Wipe(&window, false, "Never Made");
    EXPECT_TRUE(cut);
    EXPECT_NE(result, noErr);
    EXPECT_NE(result, userCanceledErr);
    // No volume stands on the partition: the note is the way back to it.
    EXPECT_EQ(NotesLeft(), 1u);
  }
  {
    // A mount that does not show in time is no failure: the new volume is
    // there and may still appear.
    const std::string image = PlusImage(4);
    const std::string disk = dir / "disk.img";
    MountedDisk m(disk, EmbedVolume(image, disk));
    ASSERT_TRUE(m.ok());
    DriveClock(true);
    RecordingWindow window(m.disk.get());
    window.onCheck = [](RecordingWindow& w) {
      if (w.GetMaximum() && w.GetCount() > w.GetMaximum() / 2) SetDiskArbFault(DiskArbFault::kNeverAppears);
    };
    EXPECT_EQ(m.disk->Wipe(&window, false, "Late"), noErr);
    SetDiskArbFault(DiskArbFault::kNone);
    EXPECT_EQ(DiskArbMountPoint(m.mounted->bsd), "");
    m.Close();
    ASSERT_NO_FATAL_FAILURE(ExtractVolume(disk, image));
    EXPECT_EQ(Fsstat(image, "Volume Name"), "Late");
  }
}

TEST_F(VolumeWipe, AVolumeThatStaysMountedIsRefusedWithOneAlertAndLeftAsItWas) {
  const std::string image = PlusImage();
  const std::string disk = dir / "disk.img";
  MountedDisk m(disk, EmbedVolume(image, disk));
  ASSERT_TRUE(m.ok());
  YBAppState state;
  AlertCounter alerts;
  const std::string sha = testsupport::Sha256(disk);
  DriveClock(true);
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  gEventSteps = 0;
  SetWipeEventStep(CountEventStep);
  RecordingWindow window(m.disk.get());
  EXPECT_EQ(m.disk->Wipe(&window, true, "Refused"), kWipeErrInUse);
  SetWipeEventStep(nullptr);
  SetDiskArbFault(DiskArbFault::kNone);
  EXPECT_GT(gEventSteps, 0) << "the program's event loop did not run while the unmount was awaited";
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("in use"), std::string::npos) << alerts.texts[0];
  EXPECT_TRUE(state.WasErrorShown(kWipeErrInUse));
  EXPECT_EQ(testsupport::Sha256(disk), sha);
  EXPECT_EQ(NotesLeft(), 0u);
}

TEST_F(VolumeWipe, AListedVolumeKnowsItsLockAndKindAndNoticesARenameOrALock) {
  const std::string image = PlusImage();
  struct Case {
    const char* what;
    bool readOnly;
  } cases[] = {{"attached for writing", false}, {"attached read-only: the medium is locked", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string disk = dir / (c.readOnly ? "locked.img" : "open.img");
    MountedDisk m(disk, EmbedVolume(image, disk), c.readOnly);
    ASSERT_TRUE(m.ok());
    YBDisk& volume = *m.disk;
    volume.SetUp();
    EXPECT_EQ(volume.IsLocked(), c.readOnly);
    EXPECT_TRUE(volume.IsEjectable());
    // Neither the system's volume nor the one this test runs from.
    EXPECT_FALSE(volume.IsStartupVolume());
    EXPECT_FALSE(volume.IsProgramVolume());
    EXPECT_TRUE(volume.GetIdentity().plus);
    EXPECT_EQ(volume.GetIdentity().sectors, UInt64(16) << 11);
    EXPECT_NE(volume.GetIdentity().created, 0u);
    const YBDisk::Identity first = volume.GetIdentity();
    EXPECT_FALSE(volume.Refresh()) << "nothing changed";
    EXPECT_TRUE(volume.GetIdentity() == first);
    // Another name in any case but the volume's own is a change; the
    // volume's name comes back.
    const auto lower = P("old volume"), other = P("Another");
    volume.SetName(lower.data());
    EXPECT_FALSE(volume.Refresh()) << "only the case differs";
    volume.SetName(other.data());
    EXPECT_TRUE(volume.Refresh());
    Str255 name;
    volume.GetModelName(name);
    EXPECT_EQ(std::string(name + 1, name + 1 + name[0]), "Old Volume");
  }
}

// --- A loop device ---------------------------------------------------------------------

class DeviceWipe : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    if (!testsupport::IsRoot() || !testsupport::HaveProgram("losetup")) GTEST_SKIP() << "needs root and losetup";
    image = dir / "device.img";
    std::vector<uint8_t> bytes(16 << 20);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 7 + (i >> 9));
    testsupport::WriteFile(image, bytes);
    std::vector<std::string> attach = {"losetup", "-f", "--show", image};
    if (readOnly) attach.insert(attach.begin() + 1, "-r");
    testsupport::RunResult r = testsupport::Run(attach);
    if (r.exitCode != 0) GTEST_SKIP() << "losetup failed: " << r.err;
    loop = r.out.substr(0, r.out.find('\n'));
    if (!testsupport::ShowBlockDevice(root.path(), loop)) GTEST_SKIP() << "cannot make a device node here";
    ASSERT_NO_FATAL_FAILURE(Discover());
    program.reset(new CompiledResources(WipeResourceSource(), true));
    state.reset(new YBAppState(new YBPrefs));
    state->GetPrefs()->Open();
    SetProgressWindowFactory([this](YBObject* object, bool freeSpace, WipeProgress** out) {
      EXPECT_FALSE(freeSpace);
      *out = window = new RecordingWindow(object);
      return noErr;
    });
  }
  void TearDown() override {
    SetProgressWindowFactory(nullptr);
    SetDiskArbFault(DiskArbFault::kNone);
    DriveClock(false);
    state.reset();
    program.reset();
    if (device) device->Release();
    if (!loop.empty()) testsupport::Run({"losetup", "-d", loop});
    testsupport::ImageDiskTest::TearDown();
  }
  // The device as a list made now finds it (as the device dialog's list
  // does when it is refreshed after a mount): once its contents changed,
  // what it presents changed too.
  void Discover() {
    if (device) device->Release();
    device = nullptr;
    DeviceInfoForget();
    ZBasicDeviceList* list = nullptr;
    ASSERT_EQ(ZBasicDeviceList::Create(&list), noErr);
    ZDiskImageBasicDevice::AddAllToList(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    device = list->ValueAt(0);
    device->Retain();
    delete list;
  }
  std::vector<uint8_t> DeviceBytes() {
    testsupport::RunResult r = testsupport::Run({"cat", loop});
    return std::vector<uint8_t>(r.out.begin(), r.out.end());
  }

  bool readOnly = false;
  std::string image, loop;
  ZBasicDevice* device = nullptr;
  std::unique_ptr<CompiledResources> program;
  std::unique_ptr<YBAppState> state;
  RecordingWindow* window = nullptr;
};

TEST_F(DeviceWipe, EveryByteHoldsTheLastPass) {
  for (bool secure : {true, false}) {
    SCOPED_TRACE(secure ? "secure" : "zeros");
    state->SetSecureDefault(secure);
    YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
    EXPECT_EQ(WipeDevice(device, &object), noErr);
    EXPECT_EQ(state->GetObjectBeingWiped(), nullptr);
    const std::vector<uint8_t> bytes = DeviceBytes();
    ASSERT_EQ(bytes.size(), size_t(16) << 20);
    const uint8_t expected = secure ? 0xA5 : 0x00;
    size_t wrong = 0;
    for (uint8_t b : bytes) wrong += b != expected;
    EXPECT_EQ(wrong, 0u);
  }
}

// The suite's volume on the device is unmounted first, and stays so.
TEST_F(DeviceWipe, ItsMountedVolumeIsUnmountedThenEveryByteWiped) {
  testsupport::RunResult r = testsupport::Run({HALVIK_NEWFS_HFS, "-v", "On Loop", loop});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The volume fills the device: it is mounted from the partition it presents.
  const std::string bsd = std::string(device->GetBSDName()) + "s1";
  ASSERT_EQ(DiskArbRequestMount_auto(bsd.c_str()), 0);
  ASSERT_NE(DiskArbMountPoint(bsd), "");
  ASSERT_NO_FATAL_FAILURE(Discover());
  state->SetSecureDefault(false);
  AlertCounter alerts;
  YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
  EXPECT_EQ(WipeDevice(device, &object), noErr);
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(DiskArbMountPoint(bsd), "") << "mounted again";
  const std::vector<uint8_t> bytes = DeviceBytes();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), std::ptrdiff_t(bytes.size()));
}

// A volume of the device's map that nothing mounted is no reason to refuse,
// even when a mounted volume elsewhere is its copy (the same creation date):
// the wipe goes on and leaves the copy mounted.
TEST_F(DeviceWipe, AnUnmountedVolumeWhoseCopyIsMountedIsNoObstacle) {
  const std::string volume = dir / "volume.img";
  testsupport::WriteFile(volume, std::vector<uint8_t>(size_t(8192) * 512));
  testsupport::RunResult r = testsupport::Run({HALVIK_NEWFS_HFS, "-v", "Twin", volume});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> made = testsupport::ReadFile(volume);
  testsupport::ApplePartitionMapBuilder map(512, 32768);
  map.AddPartition("One", "Apple_HFS", 64, 8192);
  std::vector<uint8_t> bytes = map.Build();
  bytes.resize(size_t(16) << 20);
  std::copy(made.begin(), made.end(), bytes.begin() + 64 * 512);
  testsupport::WriteFile(loop, bytes);
  const int twin = Attach(volume);
  ASSERT_NE(twin, 0);
  const std::string twinName = DiskNamespace::BSDName(twin, kWholeDiskVolumeIndex);
  ASSERT_EQ(DiskArbRequestMount_auto(twinName.c_str()), 0);
  ASSERT_NE(DiskArbMountPoint(twinName), "");
  state->SetSecureDefault(false);
  AlertCounter alerts;
  YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
  EXPECT_EQ(WipeDevice(device, &object), noErr);
  EXPECT_TRUE(alerts.texts.empty());
  const std::vector<uint8_t> after = DeviceBytes();
  EXPECT_EQ(std::count(after.begin(), after.end(), 0), std::ptrdiff_t(after.size()));
  EXPECT_NE(DiskArbMountPoint(twinName), "") << "the copy was unmounted";
  DiskArbUnmountRequest_async_auto(twinName.c_str(), 0);
}

TEST_F(DeviceWipe, ADeviceWhoseVolumeStaysMountedIsRefusedAndUntouched) {
  testsupport::RunResult r = testsupport::Run({HALVIK_NEWFS_HFS, "-v", "On Loop", loop});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The volume fills the device: it is mounted from the partition it presents.
  const std::string bsd = std::string(device->GetBSDName()) + "s1";
  ASSERT_EQ(DiskArbRequestMount_auto(bsd.c_str()), 0);
  ASSERT_NE(DiskArbMountPoint(bsd), "");
  ASSERT_NO_FATAL_FAILURE(Discover());
  const std::vector<uint8_t> before = DeviceBytes();
  AlertCounter alerts;
  DriveClock(true);
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
  EXPECT_EQ(WipeDevice(device, &object), kWipeErrInUse);
  SetDiskArbFault(DiskArbFault::kNone);
  EXPECT_EQ(alerts.texts.size(), 1u);
  EXPECT_TRUE(DeviceBytes() == before) << "the device was written";
  DiskArbUnmountRequest_async_auto(bsd.c_str(), 0);
}

// A file system the system mounted from the device (its own start-up disk
// is one) cannot be unmounted by the wipe: refused before anything is
// written, the suite's nothing to do with it.
TEST_F(DeviceWipe, ADeviceTheSystemMountedIsRefusedAndUntouched) {
  if (!testsupport::HaveProgram("mke2fs")) GTEST_SKIP() << "no mke2fs";
  ASSERT_EQ(testsupport::Run({"mke2fs", "-q", "-F", loop}).exitCode, 0);
  testsupport::TempDir mountPoint("wipe-ext");
  if (testsupport::Run({"mount", loop, mountPoint.path()}).exitCode != 0) GTEST_SKIP() << "cannot mount here";
  struct Unmount {
    std::string path;
    ~Unmount() { testsupport::Run({"umount", path}); }
  } unmount{mountPoint.path()};
  AlertCounter alerts;
  YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
  EXPECT_EQ(WipeDevice(device, &object), kWipeErrInUse);
  EXPECT_EQ(alerts.texts.size(), 1u);
  // The system writes its own file system at unmount; the wipe wrote
  // nothing of it.
  ASSERT_EQ(testsupport::Run({"umount", mountPoint.path()}).exitCode, 0);
  EXPECT_EQ(testsupport::Run({"e2fsck", "-fn", loop}).exitCode, 0) << "the file system was damaged";
}

TEST_F(DeviceWipe, ACancelStopsWithAPrefixWrittenAndNoAlert) {
  const std::vector<uint8_t> before = DeviceBytes();
  state->SetSecureDefault(false);
  SetProgressWindowFactory([this](YBObject* object, bool, WipeProgress** out) {
    window = new RecordingWindow(object);
    window->onCheck = [](RecordingWindow& w) {
      if (w.GetMaximum() && w.GetCount() >= w.GetMaximum() / 2) w.cancelAt = 1;
    };
    *out = window;
    return noErr;
  });
  AlertCounter alerts;
  YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
  EXPECT_EQ(WipeDevice(device, &object), userCanceledErr);
  EXPECT_TRUE(alerts.texts.empty());
  const std::vector<uint8_t> after = DeviceBytes();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.front(), 0);
  EXPECT_EQ(after.back(), before.back()) << "the end of the device was written";
}

class ReadOnlyDeviceWipe : public DeviceWipe {
 protected:
  void SetUp() override {
    readOnly = true;
    DeviceWipe::SetUp();
  }
};

TEST_F(ReadOnlyDeviceWipe, ADeviceThatCannotBeWrittenIsRefusedFirst) {
  const std::vector<uint8_t> before = DeviceBytes();
  AlertCounter alerts;
  YBDevice object(nullptr, kWipeKindDevice, P("Loop").data(), device);
  EXPECT_EQ(WipeDevice(device, &object), wPrErr);
  EXPECT_TRUE(DeviceBytes() == before);
}

}  // namespace
