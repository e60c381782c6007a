/*
 * Keeps one list of sharers for the whole program, which add themselves on construction and drop
 * out on destruction, and answers from it which others sit on a given disk and whether a volume is
 * still in use. Two models are matched by the disk number parsed from the names of their device or
 * partition driver. The list holds plain pointers, and callers of All see the live list, not a
 * copy.
 */
#include "blockeditor/data/QXDiskSharers.h"

#include <algorithm>
#include <string>

#include "blockeditor/data/QXDevice.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/Files.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

std::vector<QXDiskSharer*>& Sharers() {
  static std::vector<QXDiskSharer*> sharers;
  return sharers;
}

// The disk table's number of the disk under the model; -1 when it has none
// (a store of a file, a file of the host).
int DiskNumberOf(QXDevice* device) {
  // The parsers also fill partition and raw, which are ignored here, so two partitions of one disk
  // yield the same number.
  int disk = -1, partition = 0;
  bool raw = false;
  if (auto* whole = dynamic_cast<ZBasicDevice*>(device->GetDevice()); whole != nullptr && whole->GetBSDName() != nullptr)
    if (DiskNamespace::ParseBSDName(whole->GetBSDName(), &disk, &partition)) return disk;
  ZMacFsVolume* volume = device->GetVolume();
  auto* driver = volume != nullptr ? dynamic_cast<ZPartitionDriver*>(volume->GetDevice()) : nullptr;
  if (driver == nullptr) return -1;
  driver->RefreshBSDName();
  if (DiskNamespace::ParseBSDName(driver->GetBSDName(), &disk, &partition)) return disk;
  if (DiskNamespace::ParseNodePath(driver->GetPath(), &disk, &partition, &raw)) return disk;
  return -1;
}

}  // namespace

QXDiskSharer::QXDiskSharer() { Sharers().push_back(this); }

QXDiskSharer::~QXDiskSharer() { std::erase(Sharers(), this); }

const std::vector<QXDiskSharer*>& QXDiskSharer::All() { return Sharers(); }

std::vector<QXDiskSharer*> QXDiskSharer::OthersOnDisk(const QXDiskSharer* self, QXDevice* device) {
  std::vector<QXDiskSharer*> found;
  for (QXDiskSharer* sharer : Sharers())
    if (sharer != self && QXOnSameDisk(device, sharer->GetSharedDevice())) found.push_back(sharer);
  return found;
}

Boolean QXVolumeIsBusy(FSVolumeRefNum volume, QXDiskSharer* asking) {
  SInt16 iterator = 0;
  FSIORefNum refNum = 0;
  // With iterator 0 and a volume given, the call looks for the first fork open on it, so noErr
  // already means one is open.
  if (FSGetForkCBInfo(0, volume, &iterator, &refNum, nullptr, nullptr, nullptr) == noErr) return true;
  for (QXDiskSharer* sharer : Sharers()) {
    if (sharer == asking) continue;
    QXDevice* device = sharer->GetSharedDevice();
    ZMacFsVolume* model = device != nullptr ? device->GetVolume() : nullptr;
    if (model != nullptr && model->IsMounted() && model->GetVRefNum() == volume && sharer->HoldsUnwrittenChanges())
      return true;
  }
  return false;
}

Boolean QXOnSameDisk(QXDevice* a, QXDevice* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  const int disk = DiskNumberOf(a);
  // The >= 0 test keeps two models without a number, both -1, from counting as one disk.
  return disk >= 0 && disk == DiskNumberOf(b);
}
