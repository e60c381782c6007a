#include "devices/tests/DeviceTestSupport.h"

#include <unistd.h>

#include <cstdlib>

#include "devices/DeviceInfo.h"
#include "formats/HFSSignatures.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/VolumeList.h"

namespace devicetest {

void DeviceTest::SetUp() {
  ImageDiskTest::SetUp();
  // Counted after the base has set up, so registry objects the base creates are not charged to the
  // test.
  ioBaseline = IOKitLiveObjectCount();
  volumeCheck = DiskArbSetVolumeCheck(nullptr);
}

void DeviceTest::TearDown() {
  DiskArbSetVolumeCheck(volumeCheck);
  // Remembered device information goes before the count below, or references it holds would look
  // like leaks.
  DeviceInfoForget();
  EXPECT_EQ(IOKitLiveObjectCount(), ioBaseline) << "registry references left";
  ImageDiskTest::TearDown();
}

bool MakePartedImage(const std::string& path, int megabytes, const std::vector<std::vector<std::string>>& parts) {
  if (!testsupport::HaveProgram("parted")) return false;
  if (testsupport::Run({"truncate", "-s", std::to_string(megabytes) + "M", path}).exitCode != 0) return false;
  std::vector<std::string> argv = {"parted", "-s", path, "mklabel", "mac"};
  for (const auto& p : parts) {
    argv.push_back("mkpart");
    argv.insert(argv.end(), p.begin(), p.end());
  }
  return testsupport::Run(argv).exitCode == 0;
}

OSErr StubVolume::GetVolumeInfo(FSVolumeInfoBitmap, FSVolumeInfo* info) {
  *info = FSVolumeInfo{};
  info->createDate.lowSeconds = fCreate;
  info->blockSize = 512;
  info->filesystemID = 0;
  info->signature = kHFSSigWord;
  info->flags = kFSVolFlagHardwareLockedMask;
  return noErr;
}

OSErr StubVolume::LookupPath(const std::string& relative, HFSCatalogNodeID* node) {
  if (!relative.empty()) return fnfErr;
  *node = fsRtDirID;
  return noErr;
}

OSErr StubVolume::GetCatalogInfo(HFSCatalogNodeID node, FSCatalogInfoBitmap, FSCatalogInfo* info,
                                 std::u16string* name, HFSCatalogNodeID* parent) {
  if (node != fsRtDirID) return fnfErr;
  if (info) *info = FSCatalogInfo{};
  if (name) *name = fName;
  // In the File Manager the root's parent is the fixed ID 1, which is no real folder.
  if (parent) *parent = 1;
  return noErr;
}

OSErr StubVolume::ListFolder(HFSCatalogNodeID, std::vector<HFSCatalogNodeID>* items) {
  items->clear();
  return noErr;
}

OSErr StubVolume::PathOf(HFSCatalogNodeID node, std::string* path) {
  if (node != fsRtDirID) return fnfErr;
  *path = fMountPath;
  return noErr;
}

void MountedStub::Sync() {
  std::string point = DiskArbMountPoint(fBSDName);
  if (point.empty()) {
    Remove();
  } else if (fRefNum == 0) {
    // /Volumes/Disk gives Disk; without a slash, npos + 1 wraps to 0 and the whole string is
    // taken.
    std::string leaf = point.substr(point.find_last_of('/') + 1);
    fRefNum = VolumeList::Instance().Add(std::make_shared<StubVolume>(point, std::u16string(leaf.begin(), leaf.end()), 1));
  }
}

void MountedStub::Remove() {
  if (fRefNum != 0) VolumeList::Instance().Remove(fRefNum);
  // Zero means no volume is registered, so a repeated Remove, such as the destructor's, does
  // nothing.
  fRefNum = 0;
}

std::string Text(const unsigned char* s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string("<null>");
}

}  // namespace devicetest
