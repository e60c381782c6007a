// Volumes that fill their disk, for the wipe program, beside the same
// volumes alone in an Apple map: its volume list shows each mounted one
// with its name and size, bound to its disk's partition; a whole-volume
// wipe sets the volume up again empty under its new name and mounts it;
// a free-space wipe takes a deleted file's marker out and leaves the live
// files as they were. No map is written onto a bare disk, and the
// whole-volume check passes after each wipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"
#include "wipe/model/tests/WipeImageSupport.h"
#include "wipe/model/tests/WipeTestSupport.h"
#include "wipe/model/YBDiskList.h"

namespace {

using namespace wipetest;

// The marker is looked for in the raw bytes of the disk image, so a file's content is found
// whether or not the catalog still names it. Neither marker contains the other, so counts of
// deleted and live data never mix.
const std::string kWholeDiskDeletedMarker = "HALVIK-WHOLE-DISK-DELETED:";
const std::string kLiveMarker = "HALVIK-WHOLE-DISK-LIVE:";

// One way of making the volume. hformat picks both the tool that builds it and the tool that reads
// it back after the wipe; wrapped is only looked at in MakeVolume when hformat is false.
struct Kind {
  const char* name;
  bool hformat, wrapped;
};
const Kind kKinds[] = {{"Old Disk", true, false}, {"Plus Disk", false, false}, {"Wrapped Disk", false, true}};

// Where the volume whose items live on it starts: a wrapper's embedded one.
UInt64 ItemsVolumeOffset(const std::string& image, UInt64 partitionOffset) {
  // The master directory block lies 1024 bytes into a volume. A short read or a volume that is no
  // wrapper adds nothing, so the partition's own offset comes back; the result counts from the
  // start of the image, not of the partition.
  const std::vector<UInt8> mdb = testsupport::ReadFile(image, partitionOffset + 1024, 512);
  return partitionOffset + (mdb.size() == 512 && IsHFSWrapperHeader(mdb.data()) ? EmbeddedVolumeOffset(mdb.data()) : 0);
}

class WholeDiskWipe : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    // A skip here returns from SetUp and keeps the test body from running, but TearDown still
    // runs, so its resets must cope with pointers that were never filled.
    if (!testsupport::IsRoot()) GTEST_SKIP() << "unmounting a volume needs root";
    if (!hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
    program.reset(new CompiledResources(WipeResourceSource(), true));
    tool.reset(new SnapshotToolStandIn(dir.path()));
  }
  void TearDown() override {
    // The list was made over the mounted volume, so it goes before the mount, and both go before
    // the base class cleans up.
    list.reset();
    mounted.reset();
    program.reset();
    testsupport::ImageDiskTest::TearDown();
  }
  // The kind's volume, with a live file and a deleted one.
  std::string MakeVolume(const Kind& kind) {
    const std::string volume = dir / "volume.img";
    if (kind.hformat) {
      EXPECT_TRUE(MakeHfsutilsImage(volume, kind.name, 4));
      hfstest::Hfsutils h(volume);
      testsupport::WriteFile(dir / "live", Marker(kLiveMarker, 3000));
      testsupport::WriteFile(dir / "gone", Marker(kWholeDiskDeletedMarker, 3000));
      // The raw mode copies the bytes untranslated, which lets the marker be found in the image
      // and the file be compared byte for byte later.
      EXPECT_EQ(h.Run({"hcopy", "-r", dir / "live", ":Live"}).exitCode, 0);
      EXPECT_EQ(h.Run({"hcopy", "-r", dir / "gone", ":Gone"}).exitCode, 0);
      // Deleting drops the catalog entry but leaves the data in blocks that are now free, which is
      // what the free-space wipe has to find.
      EXPECT_EQ(h.Run({"hdel", ":Gone"}).exitCode, 0);
      return volume;
    }
    std::vector<std::string> argv = {HALVIK_NEWFS_HFS, "-s", "8m", "-v", kind.name};
    if (kind.wrapped) argv.push_back("-w");
    argv.push_back(volume);
    const testsupport::RunResult r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    hfstest::MountedImage m(volume);
    EXPECT_TRUE(m.ok());
    hfstest::MakeFile(m.root, u"Live", Marker(kLiveMarker, 3000));
    const FSRef gone = hfstest::MakeFile(m.root, u"Gone", Marker(kWholeDiskDeletedMarker, 3000));
    EXPECT_EQ(FSDeleteObject(&gone), noErr);
    return volume;
  }
  // The volume alone on its disk or in a map, attached and mounted, and the
  // program's volume list over it; the disk's partition index.
  int MountAndList(const std::string& volume, bool mapped, const std::string& disk) {
    // Without a map the index stays at the whole-disk value; with one, EmbedVolume gives the
    // partition the volume was put in.
    int index = kWholeDiskVolumeIndex;
    if (mapped) {
      index = EmbedVolume(volume, disk);
    } else {
      // The disk is a copy, so the volume file stays as made and can be used again for another
      // layout.
      testsupport::WriteFile(disk, testsupport::ReadFile(volume));
    }
    // The mount takes 0 for a disk without a map, while the name check below and the caller use
    // the whole-disk index.
    mounted = std::make_unique<hfstest::MountedImage>(disk, false, mapped ? index : 0);
    EXPECT_TRUE(mounted->ok());
    EXPECT_EQ(mounted->bsd, DiskNamespace::BSDName(mounted->disk, index));
    YBDiskList* made = nullptr;
    EXPECT_EQ(YBDiskList::Create(&made, nullptr), noErr);
    list.reset(made);
    return index;
  }
  void CheckVolume(const std::string& disk, UInt64 partitionOffset, bool hfsutilsWrote = false) {
    // For a wrapped volume the check runs on the embedded volume, not on the wrapper around it.
    const hfstest::VolumeCheckReport check =
        hfstest::CheckVolumeFile(disk, ItemsVolumeOffset(disk, partitionOffset));
    // hcopy's records keep the first blocks it writes in their reserved fields.
    EXPECT_TRUE(hfsutilsWrote ? check.SoundButReservedFields() : check.ok()) << check.Text();
  }

  // Members are destroyed in reverse order, so the list goes before the mount and the mount before
  // the resources, as in TearDown.
  std::unique_ptr<CompiledResources> program;
  std::unique_ptr<SnapshotToolStandIn> tool;
  std::unique_ptr<hfstest::MountedImage> mounted;
  std::unique_ptr<YBDiskList> list;
};

TEST_F(WholeDiskWipe, ListedAsInAMap) {
  for (const Kind& kind : kKinds) {
    const std::string volume = MakeVolume(kind);
    const std::vector<UInt8> bytes = testsupport::ReadFile(volume);
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(bytes.data() + 1024, &mdb);
    // A wrapped volume is listed with the size of the embedded volume, which is smaller than the
    // image; the others fill their image, so the file's length is the size.
    const UInt64 size = kind.wrapped ? EmbeddedVolumeSectorCount(mdb) * 512 : bytes.size();
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (mapped ? " in a map" : " alone on its disk"));
      const int index = MountAndList(volume, mapped, dir / "disk.img");
      ASSERT_EQ(list->Count(), 1u);
      YBDisk* disk = list->DiskAt(1);
      // The name is a Pascal string with its length in the first byte: "Old Disk" is an 8 followed
      // by eight characters.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk->GetName() + 1), disk->GetName()[0]), kind.name);
      EXPECT_EQ(disk->GetVolume()->GetSectorCount() * 512, size);
      ZPartitionDriver* driver = disk->GetVolume()->GetPartitionDriver();
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(driver->GetMapIndex(), index) << "bound to its disk's partition";
      // Both must go before the next pass writes disk.img anew.
      list.reset();
      mounted.reset();
    }
  }
}

TEST_F(WholeDiskWipe, AWholeVolumeWipeSetsTheVolumeUpAgainWithoutAMap) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string disk = dir / "disk.img";
    MountAndList(MakeVolume(kind), false, disk);
    ASSERT_EQ(list->Count(), 1u);
    YBDisk* object = list->DiskAt(1);
    RecordingWindow window(object);
    AlertCounter alerts;
    EXPECT_EQ(object->Wipe(&window, false, "Fresh"), noErr);
    EXPECT_TRUE(alerts.texts.empty());
    // The mount point is asked for while the mount is still held, since the reset below gives up
    // the BSD name with it.
    const std::string point = DiskArbMountPoint(mounted->bsd);
    // The last path component is the volume's name: in "/Volumes/Fresh" the last slash is at 8, so
    // the name starts at 9. With no mount point, rfind's npos plus one wraps to 0 and the
    // comparison fails on an empty string.
    EXPECT_EQ(point.substr(point.rfind('/') + 1), "Fresh") << "mounted again";
    list.reset();
    mounted.reset();

    EXPECT_EQ(CountIn(disk, kLiveMarker), 0u);
    const PartitionMapInfo map = hfstest::MapOfImage(disk);
    EXPECT_FALSE(map.present);
    EXPECT_TRUE(map.wholeVolume);
    EXPECT_FALSE(IsDriverDescriptor(testsupport::ReadFile(disk, 0, 512).data()));
    if (kind.hformat) {
      hfstest::Hfsutils h(disk);
      ASSERT_TRUE(h.ok());
      EXPECT_NE(h.Run({"hvol"}).out.find("\"Fresh\""), std::string::npos);
      EXPECT_TRUE(h.Paths().empty());
    } else if (hfstest::HaveSleuthkit()) {
      const UInt64 offset = ItemsVolumeOffset(disk, 0);
      // fsstat takes its offset in sectors, so a byte offset of 1048576 is passed as 2048.
      const testsupport::RunResult fsstat = testsupport::Run({"fsstat", "-o", std::to_string(offset / 512), disk});
      EXPECT_NE(fsstat.out.find("Volume Name: Fresh\n"), std::string::npos) << fsstat.out;
    }
    // The strict check holds for the hformat kind too, because the wipe has replaced the records
    // hcopy wrote.
    CheckVolume(disk, 0);
  }
}

TEST_F(WholeDiskWipe, AFreeSpaceWipeKeepsTheLiveFilesAndWritesNoMap) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string disk = dir / "disk.img";
    MountAndList(MakeVolume(kind), false, disk);
    // Without the marker there beforehand, finding none after the wipe would prove nothing.
    ASSERT_GT(CountIn(disk, kWholeDiskDeletedMarker), 0u);
    ASSERT_EQ(list->Count(), 1u);
    YBDisk* object = list->DiskAt(1);
    RecordingWindow window(object);
    AlertCounter alerts;
    EXPECT_EQ(object->WipeFreeSpace(&window, false), noErr);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_NE(DiskArbMountPoint(mounted->bsd), "") << "mounted again";
    list.reset();
    mounted.reset();

    EXPECT_EQ(CountIn(disk, kWholeDiskDeletedMarker), 0u);
    EXPECT_GT(CountIn(disk, kLiveMarker), 0u);
    const PartitionMapInfo map = hfstest::MapOfImage(disk);
    EXPECT_FALSE(map.present);
    EXPECT_TRUE(map.wholeVolume);
    if (kind.hformat) {
      hfstest::Hfsutils h(disk);
      ASSERT_TRUE(h.ok());
      EXPECT_EQ(h.Copy(":Live"), Marker(kLiveMarker, 3000));
    } else if (hfstest::HaveSleuthkit()) {
      const std::string volume = dir / "items.img";
      const UInt64 offset = ItemsVolumeOffset(disk, 0);
      const std::vector<UInt8> all = testsupport::ReadFile(disk);
      // The items' volume is cut out from its offset to the end of the disk, so the file tools can
      // read it from byte 0.
      testsupport::WriteFile(volume, std::vector<UInt8>(all.begin() + long(offset), all.end()));
      const std::map<std::string, UInt32> files = hfstest::FlsPaths(volume);
      // This has to stop the test, as at() would throw on a missing name.
      ASSERT_TRUE(files.count("Live"));
      EXPECT_EQ(hfstest::Icat(volume, files.at("Live")), Marker(kLiveMarker, 3000));
    }
    // The live file's records from hcopy outlast a free-space wipe, so the hformat kind gets the
    // looser check.
    CheckVolume(disk, 0, kind.hformat);
  }
}

}  // namespace
