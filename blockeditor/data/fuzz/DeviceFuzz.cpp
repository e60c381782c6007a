// A memory image whose first bytes are the input (map, headers and special
// files arbitrary; the rest zeros) opened as a device's first Apple_HFS
// partition and as a volume object, with every special file's extent list
// then mapped block by block and node by node. Failures are the library's
// exception, never a crash; the sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXNavigation.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

void Walk(QXDevice* device) {
  const bool isHFS = device->GetFileSystemKind() == kQXFileSystemHFS;
  QXExtentList lists[] = {device->GetHFSCatalogExtents(), device->GetHFSExtentsFileExtents()};
  QXExtentList large[] = {device->GetHFSPlusCatalogExtents(), device->GetHFSPlusExtentsFileExtents(),
                          device->GetAllocationFileExtents(), device->GetStartupFileExtents(),
                          device->GetAttributesFileExtents()};
  for (QXExtentList list : lists) {
    const UInt64 blocks = ExtentListBlockCount(list, true);
    for (UInt64 b = 0; b <= blocks && b < 4096; ++b) {
      UInt32 out = 0;
      (void)MapForkBlockToVolumeBlock(list, b, true, &out);
      (void)HFSExtentListContains(UInt32(b), list);
    }
  }
  for (QXExtentList list : large) {
    const UInt64 blocks = ExtentListBlockCount(list, false);
    for (UInt64 b = 0; b <= blocks && b < 4096; ++b) {
      UInt32 out = 0;
      (void)MapForkBlockToVolumeBlock(list, b, false, &out);
      (void)HFSPlusExtentListContains(UInt32(b), list);
    }
  }
  QXDeviceNavigationHandler nav(device);
  for (UInt32 n = 0; n < 256; ++n) {
    (void)nav.CatalogNodeToSector(n);
    (void)nav.ExtentsNodeToSector(n);
    (void)nav.AttributesNodeToSector(n);
    (void)nav.BlockToSector(n * 977);
    UInt64 block = 0;
    (void)nav.SectorToBlock(UInt64(n) * 131, &block);
  }
  (void)isHFS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kImage = 1 << 20;
  if (size > kImage) size = kImage;
  ZHandleIO* io = new ZHandleIO(kImage);
  if (io->SetLength(kImage) != noErr) {
    io->Release();
    return 0;
  }
  UInt32 written = 0;
  if (size > 0) (void)io->WriteAt(data, 0, UInt32(size), &written);
  const bool wrapperWanted = size > 0 && (data[0] & 1);
  // The device path: the store is taken over, so it gets a reference of its own.
  try {
    io->Retain();
    auto* device = new QXDevice();
    device->AddUser(nullptr);
    try {
      device->OpenDeviceStore(io, 512, 1, wrapperWanted);
      Walk(device);
    } catch (const ToolboxException&) {
    }
    device->RemoveUser(nullptr);
  } catch (const ToolboxException&) {
  }
  // The volume path, over the whole image.
  if (ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(io, true)) {
    try {
      QXDevice device(volume, wrapperWanted);
      Walk(&device);
    } catch (const ToolboxException&) {
    }
    volume->Release();
  }
  io->Release();
  return 0;
}
