// The snapshot file search on the snapshot tool's own saves: the sample
// disk's two volumes, a wrapped HFS Plus volume, a copy of mac-hfsplus.raw
// and an HFS Plus volume that fills its disk, each saved twice a day apart
// so that both volume files hold a finished save. Undamaged, the files
// found by name are not listed again by the probes; with the catalog
// header and index nodes zeroed the name step finds nothing, the last 2 %
// leads through the index to both files (the one not current marked older)
// and the whole device lists each once. No search writes.
#include <gtest/gtest.h>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/SnapshotSaveFixture.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "snapshot/KwVolumeHeader.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using namespace scanfix;

class SnapshotSavesSearch : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
    ASSERT_GT(resources, 0);
  }
  void TearDown() override {
    if (resources > 0) CloseResFile(resources);
    ImageDiskTest::TearDown();
  }

  // Searches one volume of the attached disk: the steps in order, and what
  // each leaves found.
  void Search(int number, const SavedVolume& v, bool damaged);

  SInt16 resources = 0;
  TestRecoveryHost host;
};

UInt32 FinishDate(const VsResult& r) {
  KwVolumeHeader header;
  UInt32 got = 0;
  if (r.fileIO->ReadAt(header.Bytes(), 0, KwVolumeHeader::kSize, &got) != noErr || got != KwVolumeHeader::kSize)
    return 0;
  return header.GetSaveFinishDate();
}

// Both volume files, once each, the older save's marked.
void ExpectBothFilesOnce(const JmSnapshotSearch& search) {
  const std::vector<VsResult>* found = search.GetFoundFiles();
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->size(), 2u);
  const VsResult& a = (*found)[0];
  const VsResult& b = (*found)[1];
  EXPECT_NE(a.location, b.location);
  ASSERT_NE(a.older, b.older) << "exactly one of the two files is the older save";
  const VsResult& older = a.older ? a : b;
  const VsResult& current = a.older ? b : a;
  EXPECT_GE(FinishDate(current), FinishDate(older) + 86400) << "the current slot holds the later save";
}

void SnapshotSavesSearch::Search(int number, const SavedVolume& v, bool damaged) {
  ZBasicDevice* device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(v.mapIndex), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(v.mapIndex));
  ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);
  {
    JmSnapshotSearch search(volume, driver, nullptr, nullptr, false, device);
    ASSERT_NE(search.GetDeviceIO(), nullptr);
    if (damaged) {
      (void)search.RunStep(2);
      EXPECT_EQ(search.GetFoundFiles(), nullptr) << "found by name without a catalog";
      EXPECT_EQ(search.RunStep(3), noErr);
      // Step 3 probes the last 2 % only: the files were reached through the index there.
      EXPECT_TRUE(search.GetStateFlags() & JmSnapshotSearch::kIndexFollowed);
      ExpectBothFilesOnce(search);
    } else {
      EXPECT_EQ(search.RunStep(2), noErr);
      ExpectBothFilesOnce(search);
      // Found by name, then again by the probes: still once each.
      EXPECT_EQ(search.RunStep(3), noErr);
      ExpectBothFilesOnce(search);
    }
    EXPECT_EQ(search.RunStep(6), noErr);
    EXPECT_TRUE(search.GetStateFlags() & JmSnapshotSearch::kWholeVolumeDone);
    ExpectBothFilesOnce(search);
  }
  volume->Release();
  driver->Release();
  device->Release();
}

TEST_F(SnapshotSavesSearch, BothSavesFoundOnceEachWithAndWithoutTheCatalog) {
  int made = 0;
  for (SavedDiskKind kind :
       {SavedDiskKind::kSampleDisk, SavedDiskKind::kWrapped, SavedDiskKind::kMacOSX, SavedDiskKind::kWholeDisk}) {
    SCOPED_TRACE(SavedDiskName(kind));
    std::string problem;
    if (!CanMakeSavedDisk(kind, &problem)) continue;
    SavedDisk disk;
    ASSERT_TRUE(MakeSavedDisk(kind, dir.path(), 2, false, &disk, &problem)) << problem;
    ++made;
    for (bool damaged : {false, true}) {
      SCOPED_TRACE(damaged ? "catalog header and index nodes zeroed" : "undamaged");
      if (damaged) {
        for (const SavedVolume& v : disk.volumes) {
          DamageReport report;
          ASSERT_TRUE(ApplyDamage(v.now, Damage::kCatalogHeaderZeroed, &report, &problem)) << problem;
          ASSERT_TRUE(ApplyDamage(v.now, Damage::kIndexNodesZeroed, &report, &problem)) << problem;
        }
      }
      const std::string before = testsupport::Sha256(disk.image);
      const int number = Attach(disk.image);
      ASSERT_GT(number, 0);
      for (const SavedVolume& v : disk.volumes) {
        SCOPED_TRACE(v.atSave.label);
        Search(number, v, damaged);
      }
      DiskNamespace::Detach(number);
      EXPECT_EQ(testsupport::Sha256(disk.image), before) << "a search wrote to the disk";
    }
  }
  if (made == 0) GTEST_SKIP() << "no saved disk can be made here";
}

}  // namespace
