// Shared pieces of the device tests: a private platform root with the
// registry's fixture and disk state reset around each test, attaching
// images and finding their devices.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/ZBasicDevice.h"
#include "foundation/ZProgress.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/files/FileVolume.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"

namespace devicetest {

// The image-disk fixture, which also checks that a test leaves no registry
// references behind.
class DeviceTest : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  long ioBaseline = 0;
  // The HFS back-end's check before a mount, set aside: these tests mount
  // bare volume headers, with a stub volume standing in for the back-end.
  DiskArbVolumeCheck volumeCheck = nullptr;
};

// `parted mklabel mac` image of `megabytes` with the given mkpart arguments
// (name, file system, start, end per partition). False when parted is missing.
bool MakePartedImage(const std::string& path, int megabytes, const std::vector<std::vector<std::string>>& parts);

// A File Manager volume standing for an HFS volume the platform mounted (the
// platform does not yet serve their files): its root is the mount point.
class StubVolume : public FileVolume {
 public:
  StubVolume(const std::string& mountPath, const std::u16string& name, UInt32 createSeconds)
      : fMountPath(mountPath), fName(name), fCreate(createSeconds) {}
  std::u16string Name() override { return fName; }
  std::string MountPath() override { return fMountPath; }
  OSErr GetVolumeInfo(FSVolumeInfoBitmap, FSVolumeInfo* info) override;
  bool IsReadOnly() override { return true; }
  bool IsNetworkVolume() override { return false; }
  bool HasPersistentIDs() override { return true; }
  OSErr Flush() override { return noErr; }
  OSErr Lookup(HFSCatalogNodeID, std::u16string_view, HFSCatalogNodeID*) override { return fnfErr; }
  OSErr LookupPath(const std::string& relative, HFSCatalogNodeID* node) override;
  OSErr GetCatalogInfo(HFSCatalogNodeID, FSCatalogInfoBitmap, FSCatalogInfo*, std::u16string*,
                       HFSCatalogNodeID*) override;
  OSErr SetCatalogInfo(HFSCatalogNodeID, FSCatalogInfoBitmap, const FSCatalogInfo&) override { return wPrErr; }
  OSErr ListFolder(HFSCatalogNodeID, std::vector<HFSCatalogNodeID>* items) override;
  OSErr Create(HFSCatalogNodeID, std::u16string_view, bool, HFSCatalogNodeID*) override { return wPrErr; }
  OSErr Delete(HFSCatalogNodeID) override { return wPrErr; }
  OSErr Rename(HFSCatalogNodeID, std::u16string_view) override { return wPrErr; }
  OSErr Move(HFSCatalogNodeID, HFSCatalogNodeID) override { return wPrErr; }
  OSErr PathOf(HFSCatalogNodeID node, std::string* path) override;
  OSErr OpenFork(HFSCatalogNodeID, ForkKind, bool, std::unique_ptr<ForkAccess>*) override { return fnfErr; }

 private:
  std::string fMountPath;
  std::u16string fName;
  UInt32 fCreate;
};

// Keeps a stub volume in the File Manager exactly while the platform has
// the node mounted (call Sync from a wait callback).
class MountedStub {
 public:
  explicit MountedStub(const std::string& bsdName) : fBSDName(bsdName) {}
  ~MountedStub() { Remove(); }
  void Sync();
  void Remove();
  SInt16 RefNum() const { return fRefNum; }

 private:
  std::string fBSDName;
  SInt16 fRefNum = 0;
};

// The bytes of a length-prefixed string.
std::string Text(const unsigned char* s);

// A progress that shows nothing: a test overrides what it watches (its
// Check) on top of it.
class QuietProgress : public ZProgress {
 public:
  OSErr SetMax(UInt32) override { return noErr; }
  OSErr Reset() override { return noErr; }
  UInt32 GetMax() override { return 0; }
  UInt32 GetValue() override { return 0; }
  OSErr SetValue(UInt32) override { return noErr; }
  OSErr Finish() override { return noErr; }
};

}  // namespace devicetest
