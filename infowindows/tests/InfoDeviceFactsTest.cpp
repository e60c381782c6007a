// The facts of the device windows: the layout for each kind of device (fake
// device objects), the numbers each bus window shows, the capacity text of
// sound, full and damaged headers (hfsutils' and our formatter's volumes),
// the bad-block count of a volume whose extents tree holds overflow records
// of file 5, and the save of the root folder's
// flags on its failure paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "infowindows/DeviceInfoFacts.h"
#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/bus/ZFireWireBasicDevice.h"
#include "devices/bus/ZSCSIBasicDevice.h"
#include "devices/bus/ZUSBBasicDevice.h"
#include "formats/HFSFormat.h"
#include "foundation/NumberFormatting.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

// ---- fake devices ------------------------------------------------------------------

// More blocks than 32 bits hold: shown whole.
constexpr UInt64 kOver32BitBlocks = 0x100000005ull;

// Derives from the real bus class, so that the code under test meets the type it would meet in the
// program, while geometry, kind and RAID membership come from the test. The devices are built with
// an io_object_t of 0, so there is no hardware to ask.
template <class Bus>
class FakeBusDevice : public Bus {
 public:
  // The first argument stays here; the rest go on to the bus class's constructor, whose parameters
  // differ from bus to bus.
  template <class... Args>
  explicit FakeBusDevice(bool raidMember, Args... args) : Bus(args...), fRaid(raidMember) {
    SetGeometry(kOver32BitBlocks, 2048, 7, 3);
  }
  bool IsAppleRAIDMember() override { return fRaid; }
  // Lets a device claim another kind than its class would have, which the layout test needs.
  void SetKind(SInt32 kind) { this->fDeviceKind = kind; }
  void SetGeometry(UInt64 blocks, SInt32 blockSize, SInt16 mapEntries, SInt16 partitions) {
    // The base is a template parameter, so its members are found only through this->.
    this->fBlockCount = blocks;
    this->fBlockSize = blockSize;
    this->fMapEntryCount = mapEntries;
    this->fPartitionCount = partitions;
  }

 private:
  bool fRaid;
};

// The unit number comes from a virtual call and not from the constructor's number, so the fake
// overrides that call. This also allows -1, a query that failed.
class FakeATAUnit : public FakeBusDevice<ZATABasicDevice> {
 public:
  FakeATAUnit(bool raid, SInt16 unit) : FakeBusDevice<ZATABasicDevice>(raid, 0x0100u, io_object_t(0), 0u), fUnit(unit) {}
  SInt16 GetUnitNumber() override { return fUnit; }

 private:
  SInt16 fUnit;
};

using Maker = std::function<ZBasicDevice*(bool raid)>;

// The number packs three bytes: 0x00020305 is shown as bus 2, target 3 and unit 5.
ZBasicDevice* MakeSCSI(bool raid) { return new FakeBusDevice<ZSCSIBasicDevice>(raid, 0x00020305u, io_object_t(0), 0u); }
ZBasicDevice* MakeATA(bool raid) { return new FakeATAUnit(raid, 1); }
ZBasicDevice* MakeFireWire(bool raid) { return new FakeBusDevice<ZFireWireBasicDevice>(raid, 7u, io_object_t(0)); }
// Just the low byte is shown, 3 of 0x00010203; the bytes above it are filled so that a missing
// mask would be noticed.
ZBasicDevice* MakeUSB(bool raid) { return new FakeBusDevice<ZUSBBasicDevice>(raid, 0x00010203u, io_object_t(0)); }
ZBasicDevice* MakeImageDevice(bool raid) { return new FakeBusDevice<ZDiskImageBasicDevice>(raid, 4u, io_object_t(0)); }
// A USB object with a kind of 9. It must get the generic layout 25203 and not USB's 25208, which
// shows that the kind decides and not the class alone.
ZBasicDevice* MakeOtherKind(bool raid) {
  auto* device = new FakeBusDevice<ZUSBBasicDevice>(raid, 1u, io_object_t(0));
  device->SetKind(9);
  return device;
}
ZBasicDevice* MakePartitionKind(bool raid) {
  auto* device = new FakeBusDevice<ZUSBBasicDevice>(raid, 1u, io_object_t(0));
  device->SetKind(kBlockedDeviceKindPartition);
  return device;
}

// Devices are reference counted, so the holder gives up its reference instead of deleting the
// object.
struct DeviceReleaser {
  void operator()(ZBasicDevice* d) const { d->Release(); }
};
using DeviceHolder = std::unique_ptr<ZBasicDevice, DeviceReleaser>;

TEST(InfoDeviceLayout, EachKindHasItsLayoutAndRaidMembersTheGenericOne) {
  struct Case {
    const char* name;
    Maker make;
    SInt16 layout;
  };
  const Case cases[] = {
      {"SCSI", MakeSCSI, 25204},      {"ATA", MakeATA, 25205},          {"FireWire", MakeFireWire, 25206},
      {"USB", MakeUSB, 25208},        {"disk image", MakeImageDevice, 25209}, {"other kind", MakeOtherKind, 25203},
      {"partition", MakePartitionKind, 25203},
  };
  for (const Case& c : cases) {
    DeviceHolder device(c.make(false));
    EXPECT_EQ(DeviceInfoLayoutFor(device.get()), c.layout) << c.name;
    // The same device as a RAID member: membership outranks the kind, so the bus layout gives way
    // to the generic one.
    DeviceHolder member(c.make(true));
    EXPECT_EQ(DeviceInfoLayoutFor(member.get()), 25203) << c.name << " in an Apple RAID set";
  }
  EXPECT_EQ(DeviceInfoLayoutFor(nullptr), 25203);
}

TEST(InfoDeviceLayout, BusWindowsShowTheirDevicesNumbers) {
  const UInt64 kBig = kOver32BitBlocks;
  // Pairs of a pane number and its value. The values are those the fake's constructor sets: 2048
  // bytes a block, 7 map entries, 3 partitions.
  std::vector<DeviceField> geometry = {{8040, kBig}, {8041, 2048}, {8043, 7}, {8044, 3}};
  // Puts a bus's own fields before the geometry and, for SCSI, two more after it. The vectors are
  // compared element by element, so the order counts too. The head is taken by value and can be
  // extended without touching the caller's list.
  auto with = [&](std::vector<DeviceField> head, std::vector<DeviceField> tail = {}) {
    head.insert(head.end(), geometry.begin(), geometry.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* name;
    std::function<ZBasicDevice*()> make;
    std::vector<DeviceField> fields;
  };
  // The ATA failure shows as 255, which is -1 cut to 8 bits. FireWire was made with number 7 and
  // the disk image with 4, yet both show 0.
  const Case cases[] = {
      {"SCSI: bus, target, unit bytes, no information lists", [] { return MakeSCSI(false); },
       with({{8037, 2}, {8038, 3}, {8039, 5}}, {{8047, 0}, {8046, 0}})},
      {"ATA unit number", [] { return MakeATA(false); }, with({{8037, 1}})},
      {"ATA unit query failed: low 8 bits of -1", [] { return new FakeATAUnit(false, -1); }, with({{8037, 255}})},
      {"USB number, low 8 bits", [] { return MakeUSB(false); }, with({{8038, 3}})},
      {"FireWire keeps no number", [] { return MakeFireWire(false); }, with({{8038, 0}})},
      {"disk image keeps no number", [] { return MakeImageDevice(false); }, with({{8038, 0}})},
  };
  for (const Case& c : cases) {
    DeviceHolder device(c.make());
    EXPECT_EQ(BusDeviceFields(device.get(), DeviceInfoLayoutFor(device.get())), c.fields) << c.name;
  }
  DeviceHolder scsi(MakeSCSI(false));
  // The device is a SCSI one; the layout passed in decides which fields there are. The next line
  // has it the other way round, the SCSI layout without a device.
  EXPECT_TRUE(BusDeviceFields(scsi.get(), 25203).empty()) << "the generic window shows no bus numbers";
  EXPECT_TRUE(BusDeviceFields(nullptr, 25204).empty());

  Str255 text;
  // 0x100000005 is 4294967301. Cut to 32 bits it would read 5.
  DeviceFieldText(kBig, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "4294967301");
  DeviceFieldText(0, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "0");
}

// ---- volumes -------------------------------------------------------------------------

std::string StringOf(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The joiners of the capacity text, as the test's own words.
const char* kCapacityStrings = R"(
resource 'STR#' 25248 {
  "HFS" "HFS Plus" "" "" "" "" "" "" " used, " " free" "unreadable"
}
)";

class InfoDeviceVolume : public ::testing::Test {
 protected:
  // The joiners are added to the shared formatting resources, as the capacity text needs both:
  // sizes from the one, the words around them from the other.
  void SetUp() override { fSession.UseResources(testsupport::SharedResourceText("Formatting.r") + kCapacityStrings); }

  std::string Image(const char* name) const { return fDir / name; }

  // An HFS volume written by hfsutils; false when hformat is missing.
  bool MakeHFS(const std::string& path, int kilobytes) {
    // Asked first, so that a machine without hfsutils yields false, which the callers use to skip
    // the HFS part.
    if (!testsupport::HaveProgram("hformat")) return false;
    testsupport::WriteFile(path, std::vector<uint8_t>(size_t(kilobytes) * 1024, 0));
    // hfsutils keeps its note of the current volume in the home directory. With HOME in the test's
    // own folder, a later hvol finds this volume without being given a path, and the user's own
    // note is left alone.
    return testsupport::Run({"hformat", "-l", "Facts", path}, "", {{"HOME", fDir.path()}}).exitCode == 0;
  }
  // Returns nothing because the ASSERT macros need a void function. They leave just this function,
  // so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void MakeHFSPlus(const std::string& path, UInt64 bytes) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Growing the empty file leaves it reading as zeros up to the wanted size.
    ASSERT_EQ(::ftruncate(fd, off_t(bytes)), 0);
    ZBSDFileIORef store(fd, true);
    HFSFormatOptions options;
    options.name = "Facts";
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store, 0, bytes), noErr) << formatter.GetProblem();
  }
  // Gives null when the file cannot be opened.
  static ZIO* Store(const std::string& path, bool writable) {
    int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
    return fd < 0 ? nullptr : new ZBSDFileIO(fd, true);
  }
  // Writes through a descriptor of its own, so a header can be changed beneath a volume that is
  // already open, even one opened read-only. The file keeps its length as long as the patch lies
  // inside it.
  static void Patch(const std::string& path, UInt64 at, const std::vector<UInt8>& bytes) {
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
    ::close(fd);
  }

  uitest::Session fSession;
  testsupport::TempDir fDir{"dinfo"};
};

// HFS and HFS Plus store their numbers high byte first: 0xFFFFFFF0 becomes FF FF FF F0.
std::vector<UInt8> BE32(UInt32 v) { return {UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v)}; }
std::vector<UInt8> BE16(UInt16 v) { return {UInt8(v >> 8), UInt8(v)}; }

// Uses the program's own size format for the expected text. The capacity tests therefore check the
// numbers and how the parts are joined, not how a size is written.
std::string Sized(UInt64 bytes) {
  Str255 s;
  FormatByteSize(bytes, s);
  return StringOf(s);
}

TEST_F(InfoDeviceVolume, HFSCapacityAgreesWithHfsutilsAndDamagedHeadersSayUnreadable) {
  const std::string image = Image("hfs.img");
  if (!MakeHFS(image, 1600)) GTEST_SKIP() << "hfsutils missing";
  // Names no image: it reports on the volume that hformat has just made current under the same
  // HOME.
  const std::string hvol = testsupport::Run({"hvol"}, "", {{"HOME", fDir.path()}}).out;
  const size_t at = hvol.find("Volume has ");
  ASSERT_NE(at, std::string::npos) << hvol;
  // Skips the 11 characters of "Volume has "; the conversion stops at the first character after
  // the digits.
  const UInt64 hfsutilsFree = std::stoull(hvol.substr(at + 11));

  // The master directory block lies 1024 bytes into the volume and its alternate 1024 bytes before
  // the end, here at 1638400 - 1024 = 1637376.
  const UInt64 mdb = 1024, alternate = 1600 * 1024 - 1024;
  struct Case {
    const char* name;
    std::vector<std::pair<UInt64, std::vector<UInt8>>> patches;
    bool readable;
    bool full;
  };
  // A count beyond the number of blocks and a block size of 0 must be refused rather than computed
  // with: free space would exceed the total, or the total would be 0. Clearing the first two bytes
  // of a block removes its signature, so one lost block is survived and two are not.
  const Case cases[] = {
      {"sound", {}, true, false},
      {"full: no free block", {{mdb + kMDBFreeBks, BE16(0)}}, true, true},
      {"more free blocks than blocks", {{mdb + kMDBFreeBks, BE16(0xFFFF)}}, false, false},
      {"allocation block size 0", {{mdb + kMDBAlBlkSiz, BE32(0)}}, false, false},
      {"primary master directory block lost: the alternate holds", {{mdb, BE16(0)}}, true, false},
      {"no master directory block", {{mdb, BE16(0)}, {alternate, BE16(0)}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = Image("hfs-copy.img");
    // A fresh copy for each case, so that damage does not add up from one to the next.
    testsupport::WriteFile(copy, testsupport::ReadFile(image));
    ZIORef store(Store(copy, false), false);
    ZHFSVolume* raw = nullptr;
    // Must run before the patches, as the volume has to open on a sound header whatever the case
    // does later.
    ASSERT_EQ(ZHFSVolume::CreateOnIO(&raw, store.Get()), noErr);
    ZHFSVolumeRef volume(raw);
    // Damage after opening: what the window reads is the header on disk now.
    for (const auto& [offset, bytes] : c.patches) Patch(copy, offset, bytes);

    VolumeCapacity capacity;
    Str255 text;
    GetCapacityText(volume.Get(), text);
    if (!c.readable) {
      EXPECT_NE(ReadVolumeCapacity(volume.Get(), &capacity), noErr);
      EXPECT_EQ(StringOf(text), "unreadable");
      continue;
    }
    ASSERT_EQ(ReadVolumeCapacity(volume.Get(), &capacity), noErr);
    // Widened before multiplying, so that the product is computed in 64 bits.
    const UInt64 total = UInt64(capacity.totalBlocks) * capacity.blockSize;
    if (c.full) {
      EXPECT_EQ(capacity.FreeBytes(), 0u);
      EXPECT_EQ(StringOf(text), Sized(total) + " used, " + Sized(0) + " free");
    } else {
      // The free space is checked against hfsutils, a reader independent of the code under test.
      EXPECT_EQ(capacity.FreeBytes(), hfsutilsFree);
      EXPECT_EQ(StringOf(text), Sized(total - hfsutilsFree) + " used, " + Sized(hfsutilsFree) + " free");
    }
  }
}

TEST_F(InfoDeviceVolume, HFSPlusCapacityFromBothHeaders) {
  // 8388608 bytes, which puts the alternate header at 8387584.
  const UInt64 kBytes = 8u << 20;
  const std::string image = Image("plus.img");
  ASSERT_NO_FATAL_FAILURE(MakeHFSPlus(image, kBytes));
  const UInt64 primary = 1024, alternate = kBytes - 1024;
  struct Case {
    const char* name;
    // An offset inside the header, so that one value serves to patch both copies.
    UInt32 field;
    std::vector<UInt8> value;
    bool readable;
  };
  const Case cases[] = {
      {"full: no free block", kVHFreeBlocks, BE32(0), true},
      {"more free blocks than blocks", kVHFreeBlocks, BE32(0xFFFFFFF0u), false},
      {"no header left", kVHSignature, BE16(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = Image("plus-copy.img");
    testsupport::WriteFile(copy, testsupport::ReadFile(image));
    ZIORef store(Store(copy, false), false);
    ZHFSPlusVolume* raw = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
    ZHFSPlusVolumeRef volume(raw);
    VolumeCapacity sound;
    // Read while the header is still sound. The same volume object must later report the damage,
    // so a capacity remembered from this call would fail the test.
    ASSERT_EQ(ReadVolumeCapacity(volume.Get(), &sound), noErr);
    EXPECT_EQ(UInt64(sound.totalBlocks) * sound.blockSize, kBytes);
    // Both copies damaged alike, so that no search finds a sound one.
    Patch(copy, primary + c.field, c.value);
    Patch(copy, alternate + c.field, c.value);
    Str255 text;
    GetCapacityText(volume.Get(), text);
    if (c.readable)
      EXPECT_EQ(StringOf(text), Sized(kBytes) + " used, " + Sized(0) + " free");
    else
      EXPECT_EQ(StringOf(text), "unreadable");
  }
  Str255 text;
  // No volume at all gives the same word as a damaged one.
  GetCapacityText(nullptr, text);
  EXPECT_EQ(StringOf(text), "unreadable");
}

TEST_F(InfoDeviceVolume, BadBlocksAreTheOverflowExtentsOfFileFive) {
  // Ten runs: more than one overflow record holds, in either format.
  const std::vector<std::pair<UInt32, UInt32>> runs = {{1500, 2}, {1510, 1}, {1520, 3}, {1530, 1}, {1540, 4},
                                                       {1550, 1}, {1560, 2}, {1570, 1}, {1580, 5}, {1590, 1}};
  // The lengths add up to 21 blocks. An HFS record holds three runs and an HFS Plus record eight,
  // so the ten runs take four records or two, and a count that stopped after the first record
  // would fall short.
  UInt64 expected = 0;
  for (const auto& run : runs) expected += run.second;
  const std::string hfs = Image("bad-hfs.img"), plus = Image("bad-plus.img");
  ASSERT_NO_FATAL_FAILURE(MakeHFSPlus(plus, 8u << 20));
  std::vector<std::string> images = {plus};
  // The HFS Plus image is checked in any case; the HFS one joins when hfsutils is there.
  if (MakeHFS(hfs, 1600)) images.push_back(hfs);
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    {
      // The writing has a scope of its own, so that its volume and file references are released
      // before the image is opened again for counting.
      ZIORef store(Store(image, true), false);
      TSharedRef<ZMacFsVolume> volume(ZMacFsVolume::CreateForIO(store.Get(), false), false);
      ASSERT_NE(volume.Get(), nullptr);
      // Starts at 99, so that the 0 must come from the call.
      UInt64 blocks = 99;
      ASSERT_EQ(CountBadBlocks(volume.Get(), &blocks), noErr);
      EXPECT_EQ(blocks, 0u) << "a fresh volume has no bad blocks";
      // The trees the count may have opened are closed before the extents file is opened for the
      // changes.
      volume->CloseTrees();

      ZIO* file = nullptr;
      ASSERT_EQ(volume->OpenExtentsFile(&file, true), noErr);
      ZIORef extentsFile(file, false);
      ZIOBTree* tree = nullptr;
      ASSERT_EQ(volume->GetExtentsTree(&tree, extentsFile.Get()), noErr);
      Handle list = nullptr;
      if (volume->IsHFSPlus()) {
        ASSERT_EQ(NewLargeExtentList(&list, 0), noErr);
        for (const auto& run : runs) ASSERT_EQ(AppendLargeExtent(list, run.first, run.second), noErr);
        // File 5 is the number both formats reserve for bad blocks. EXPECT and not ASSERT, so that
        // a failure still reaches the DisposeHandle below.
        EXPECT_EQ(InsertLargeOverflowExtents(tree, 5, kDataForkType, list), noErr);
      } else {
        ASSERT_EQ(NewSmallExtentList(&list, 0), noErr);
        // A small extent packs the start into the high 16 bits and the length into the low 16:
        // 1500 and 2 become 0x05DC0002. Both must therefore stay below 65536.
        for (const auto& run : runs) ASSERT_EQ(AppendSmallExtent(list, (run.first << 16) | run.second), noErr);
        EXPECT_EQ(InsertSmallOverflowExtents(tree, 5, kDataForkType, list), noErr);
      }
      DisposeHandle(list);
      // Written out before the volume goes away, as the count below reads the image afresh.
      ASSERT_EQ(tree->Flush(), noErr);
      EXPECT_EQ(tree->Verify(nullptr), noErr) << "the records went into a sound tree";
      volume->CloseTrees();
    }
    // Opened anew and read-only, so the 21 blocks can come only from what reached the file.
    ZIORef store(Store(image, false), false);
    TSharedRef<ZMacFsVolume> volume(ZMacFsVolume::CreateForIO(store.Get(), false), false);
    ASSERT_NE(volume.Get(), nullptr);
    UInt64 blocks = 0;
    ASSERT_EQ(CountBadBlocks(volume.Get(), &blocks), noErr);
    EXPECT_EQ(blocks, expected);
    // Just for the HFS image, since hfsutils does not read HFS Plus.
    if (image == hfs) {
      EXPECT_EQ(testsupport::Run({"hmount", image}, "", {{"HOME", fDir.path()}}).exitCode, 0)
          << "hfsutils still reads it";
    }
  }
}

TEST(InfoDeviceRename, OnlyWritableVolumesWhoseNameMayChange) {
  // The root file system is the kernel's: its name is not ours to change.
  HParamBlockRec pb{};
  // Asks by position in the volume list, so the reference number is an answer here and not an
  // input. The block is zeroed, which leaves the name pointer null and no name requested.
  pb.volumeParam.ioVolIndex = 1;
  ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
  const SInt16 kernelVolume = pb.volumeParam.ioVRefNum;
  struct Case {
    const char* name;
    SInt16 vRefNum;
    bool writable;
    bool allowed;
  };
  // The kernel's volume is passed as writable, so its refusal cannot come from that flag. The
  // number -7001 is not in the volume list, and there the flag alone decides.
  const Case cases[] = {
      {"mounted by the kernel", kernelVolume, true, false},
      {"not listed, writable", -7001, true, true},
      {"not listed, read-only", -7001, false, false},
  };
  for (const Case& c : cases) {
    // A variable of its own, because the call takes a pointer and the table is const.
    bool writable = c.writable;
    EXPECT_EQ(CanRenameVolume(c.vRefNum, &writable), c.allowed) << c.name;
  }
}

// ---- saving the root's flags -------------------------------------------------------

struct SaveScript {
  // The fields down to helperAnswer are what the fake calls return; the rest record what the code
  // under test asked for.
  OSErr getAnswer = noErr;
  UInt16 flagsOnDisk = 0;
  OSErr setAnswer = noErr;
  OSErr pathAnswer = noErr;
  SInt32 helperAnswer = 0;
  // What was asked.
  int sets = 0;
  UInt16 flagsSet = 0;
  int helperCalls = 0;
  std::string helperPath;
  UInt16 helperFlags = 0;
};
// The lambdas of the writer capture nothing and reach the script through this pointer. It must
// point at a living script whenever a save runs.
SaveScript* gScript = nullptr;

// Builds a writer whose four calls touch no disk: read the folder's flags, write them, find the
// root's path, and have the helper set them by path. Each one returns the script's answer, so a
// test can make any single step fail.
RootFlagsWriter ScriptedWriter() {
  RootFlagsWriter w;
  w.getCatInfo = [](CInfoPBPtr pb) -> OSErr {
    // Directory 2 is the root folder of an HFS volume.
    EXPECT_EQ(pb->dirInfo.ioDrDirID, 2);
    pb->dirInfo.ioDrUsrWds.frFlags = gScript->flagsOnDisk;
    return gScript->getAnswer;
  };
  w.setCatInfo = [](CInfoPBPtr pb) -> OSErr {
    ++gScript->sets;
    gScript->flagsSet = pb->dirInfo.ioDrUsrWds.frFlags;
    return gScript->setAnswer;
  };
  w.rootPath = [](SInt16, char* path, UInt32 room) -> OSErr {
    // Filled in even when the answer is an error, so the code under test has to go by the result
    // and not by whether there is a path.
    std::snprintf(path, room, "/media/Facts");
    return gScript->pathAnswer;
  };
  w.setFinderFlags = [](const char* path, UInt16 flags) -> SInt32 {
    ++gScript->helperCalls;
    gScript->helperPath = path;
    gScript->helperFlags = flags;
    return gScript->helperAnswer;
  };
  return w;
}

TEST(InfoDeviceSave, OnlyZeroOrTheHelpersZeroIsSuccess) {
  struct Case {
    const char* name;
    OSErr setAnswer;
    OSErr pathAnswer;
    SInt32 helperAnswer;
    bool saved;
    int helperCalls;
  };
  // Only a denied access leads to the helper. The last three rows would succeed if it were asked,
  // as its answer is 0, so they show that other errors end the save at once. Without a path the
  // helper is not called either.
  const Case cases[] = {
      {"written", noErr, noErr, 0, true, 0},
      {"refused, the helper writes", afpAccessDenied, noErr, 0, true, 1},
      {"refused, the helper fails", afpAccessDenied, noErr, -1, false, 1},
      {"refused, the root has no path", afpAccessDenied, fnfErr, 0, false, 0},
      {"I/O error", ioErr, noErr, 0, false, 0},
      {"volume locked", wPrErr, noErr, 0, false, 0},
      {"volume write-protected by software", vLckdErr, noErr, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveScript script;
    // 0x4401 in all. Turning the custom icon off removes 0x0400 and locking the name adds 0x1000,
    // which makes 0x5001; 0x4000 and 0x0001 have no box and must survive.
    script.flagsOnDisk = 0x4000 | 0x0400 | 0x0001;  // custom icon on, others to keep
    script.setAnswer = c.setAnswer;
    script.pathAnswer = c.pathAnswer;
    script.helperAnswer = c.helperAnswer;
    gScript = &script;
    // Starts at 99, so that noErr must be written by the call. It reports the reading alone and
    // stays noErr even when the write fails.
    OSErr readError = 99;
    EXPECT_EQ(SaveRootFinderFlags(-101, false, true, &readError, ScriptedWriter()), c.saved);
    EXPECT_EQ(readError, noErr);
    // The direct write is tried exactly once, also where the helper takes over afterwards.
    EXPECT_EQ(script.sets, 1);
    // Custom icon cleared, name lock set, the unshown flags kept.
    EXPECT_EQ(script.flagsSet, 0x4000 | 0x1000 | 0x0001);
    EXPECT_EQ(script.helperCalls, c.helperCalls);
    // The helper must get the same merged flags as the direct write, not the two boxes alone.
    if (c.helperCalls) {
      EXPECT_EQ(script.helperPath, "/media/Facts");
      EXPECT_EQ(script.helperFlags, 0x4000 | 0x1000 | 0x0001);
    }
  }
  SaveScript unreadable;
  unreadable.getAnswer = dirNFErr;
  gScript = &unreadable;
  // Here it starts as noErr, the other way round from above, so that the error must come from the
  // call.
  OSErr readError = noErr;
  EXPECT_FALSE(SaveRootFinderFlags(-101, true, true, &readError, ScriptedWriter()));
  EXPECT_EQ(readError, dirNFErr);
  EXPECT_EQ(unreadable.sets, 0) << "nothing is written without the flags to keep";
  // The scripts are locals, so the pointer is cleared before the last one goes out of scope.
  gScript = nullptr;
}

}  // namespace
