#include "recovery/engine/JmCatalogRebuild.h"

#include <algorithm>
#include <new>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZDiskDriverIO.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/ZBusyCursorHost.h"
#include "foundation/ZCompactStringList.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/RecoveryHost.h"
#include "recovery/engine/RemountAfterWrite.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Event-loop steps of a long pass come at most this often.
constexpr UInt32 kIdleStepTicks = 45;

// The rebuild's busy cursor.
constexpr SInt16 kRebuildCursorID = 22800;
constexpr UInt32 kRebuildCursorFrameTicks = 12;

// Special files of the preview store.
constexpr UInt32 kExtentsFileID = 3;
constexpr UInt32 kCatalogFileID = 4;

// Holds a store reference.
struct StoreHolder {
  ZIO* io = nullptr;
  ~StoreHolder() {
    if (io) io->Release();
  }
};

}  // namespace

JmCatalogRebuild::JmCatalogRebuild(ZMacFsVolume* volume) : JmCatalogRebuild(volume, JmScanResults()) {}

JmCatalogRebuild::JmCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan)
    : fVolume(volume),
      fBlockCount(0),
      fBlockSize(0),
      fFirstBlockSector(0),
      fScanCatalogTree(nullptr),
      fScanTreeOwned(false),
      fScanExtentsTree(scan.extentsTree),
      fNameList(nullptr),
      fNewCatalogTree(nullptr),
      fNewExtentsTree(nullptr),
      fNextID(16),
      fFoundItemsFolderID(0),
      fFileCount(0),
      fFolderCount(0),
      fLastIdleTick(0),
      fCatalogFileSize(0),
      fExtentsFileSize(0),
      fAllocationFileSize(0),
      fFormatWord1(0),
      fFormatWord2(0),
      fPreview(false),
      fScan(scan) {
  if (fVolume) {
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 firstSector = 0;
    if (fVolume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr) == noErr) {
      fBlockSize = blockSize;
      fBlockCount = totalBlocks;
      // An HFS volume's blocks start within its first 2^32 sectors.
      fFirstBlockSector = firstSector <= 0xFFFFFFFFu ? UInt32(firstSector) : 0;
    }
  }
}

JmCatalogRebuild::~JmCatalogRebuild() {
  DestroyNewTrees();
  if (fScanTreeOwned) delete fScanCatalogTree;
  delete fNameList;
  // Takes down a preview this rebuild made; nothing when there is none.
  if (RecoveryController* controller = GetRecoveryHost().controller) (void)controller->DiscardPreview();
}

void JmCatalogRebuild::DestroyNewTrees() {
  delete fNewCatalogTree;
  fNewCatalogTree = nullptr;
  delete fNewExtentsTree;
  fNewExtentsTree = nullptr;
}

void JmCatalogRebuild::Idle() {
  // Called once a record: reading the clock each time costs more than some
  // records do, and 32 records take far less than a tick.
  if (fIdleCalls++ % 32 != 0) return;
  ZBusyCursorHost::Get().Spin();
  const UInt32 now = TickCount();
  if (now - fLastIdleTick > kIdleStepTicks) {
    GetRecoveryProgram().EventStep();
    fLastIdleTick = now;
  }
}

// --- Shared pieces -------------------------------------------------------------

OSErr JmCatalogRebuild::NewCatalogID(UInt32* outID) {
  // The header's next catalog ID is next ID + 1: it must not wrap either.
  if (fNextID >= 0xFFFFFFFEu) return kRebuildOutOfIDsErr;
  *outID = ++fNextID;
  return noErr;
}

OSErr JmCatalogRebuild::NoteDuplicateFolder(UInt32 folderID) { return AppendToList(fDuplicateList, folderID); }

OSErr JmCatalogRebuild::NoteMissingFolder(UInt32 folderID) { return AppendToList(fMissingList, folderID); }

void JmCatalogRebuild::GetScanName(UInt32 offset, HFSUniStr255* name) const {
  name->length = 0;
  if (fNameList == nullptr) return;
  UInt8 stored[2 + 2 * 255];
  if (fNameList->GetStringAtOffset(stored, offset, 255) == nullptr) return;
  const UInt16 length = std::min<UInt16>(GetBE16(stored), 255);
  for (UInt16 i = 0; i < length; i++) name->unicode[i] = GetBE16(stored + 2 + 2 * i);
  name->length = length;
}

bool JmCatalogRebuild::IsBlockUsed(UInt32 block) const {
  if (block >= fBlockCount || block / 8 >= fBitmap.size()) return false;
  return (fBitmap[block / 8] & (0x80 >> (block % 8))) != 0;
}

bool JmCatalogRebuild::MarkBlocksUsed(UInt64 first, UInt64 count) {
  const UInt64 limit = std::min<UInt64>(fBlockCount, UInt64(fBitmap.size()) * 8);
  const bool inside = first <= limit && count <= limit - first;
  if (first >= limit) return inside;
  const UInt64 end = first + std::min(count, limit - first);
  for (UInt64 block = first; block < end; block++) fBitmap[block / 8] |= UInt8(0x80 >> (block % 8));
  return inside;
}

UInt32 JmCatalogRebuild::CountUsedBlocks() const {
  UInt32 used = 0;
  for (UInt8 byte : fBitmap) used += UInt32(__builtin_popcount(byte));
  return used;
}

JMVirtualRebuild* JmCatalogRebuild::GetVirtualRebuild() const {
  RecoveryController* controller = GetRecoveryHost().controller;
  return controller ? controller->GetVirtualRebuild() : nullptr;
}

UInt32 JmCatalogRebuild::Now() { return CurrentDateTime1904(); }

// --- Header dates ------------------------------------------------------------------

void JmCatalogRebuild::ReconcileHeaderDates(UInt32* primary, UInt32* alternate, bool primaryValid,
                                            bool alternateValid, UInt32 now) {
  if (primaryValid) {
    *alternate = *primary;
  } else if (alternateValid) {
    *primary = *alternate;
  } else {
    *primary = *alternate = now;
  }
}

void JmCatalogRebuild::ReconcileCreateDates(UInt32* primary, UInt32* alternate, UInt32 now) {
  ReconcileHeaderDates(primary, alternate, IsValidCreateDate(*primary, now), IsValidCreateDate(*alternate, now), now);
}

// --- The run -----------------------------------------------------------------------

OSErr JmCatalogRebuild::Run(bool preview) {
  // The callers unmount first; writing under a mounted file system would
  // race it and be undone by it.
  if (!preview && fVolume && fVolume->IsMounted()) return fBsyErr;
  StBusyCursor cursor(kRebuildCursorID, true, kRebuildCursorFrameTicks);

  if (!preview && fVolume && fVolume->GetDevice()) {
    // Every write goes straight to the device.
    ZBlockedDevice* device = fVolume->GetDevice();
    ZBlockDeviceIO* io = nullptr;
    if (device->GetDeviceKind() == kBlockedDeviceKindPartition) {
      io = new (std::nothrow) ZDiskDriverIO(device);
    } else if (OSErr err = ZBlockDeviceIO::CreateForDevice(device, &io)) {
      return err;
    }
    if (io == nullptr) return memFullErr;
    device->Retain();
    fVolume->SetIO(io);
    // A whole disk is not a partition driver: the volume keeps its device.
    if (fVolume->GetDevice() == nullptr) fVolume->SetDevice(device);
    device->Release();
    io->Release();
  }

  OSErr err = BuildTrees(preview);
  if (err == noErr) err = WriteVolumeAndTrees(preview);
  if (err == noErr) err = ReattachVolume(preview);

  if (preview) {
    char rawName[kDeviceBSDNameSize + 1] = "r";
    SInt32 blockSize = 0;
    if (ZBlockedDevice* device = fVolume ? fVolume->GetDevice() : nullptr) {
      const io_object_t entry = device->GetIOObject();
      (void)DeviceInfoGetPartitionBSDName(entry, VolumeIDMapIndex(device->GetIDWord()), rawName + 1);
      UInt64 blockCount = 0;
      (void)DeviceInfoGetGeometry(entry, &blockSize, &blockCount, 0);
    }
    if (blockSize <= 0) blockSize = 512;
    RecoveryController* controller = GetRecoveryHost().controller;
    OSErr imageErr = paramErr;
    if (controller) imageErr = controller->CreatePreviewImage(rawName, UInt32(blockSize));
    if (err == noErr) err = imageErr;
    // Why the disk tool refused is its own (a number at best): the scan
    // says in words what failed.
    if (err == noErr && controller->MountPreview() != noErr) err = ScanErrorPreviewMount;
  }
  return err;
}

OSErr JmCatalogRebuild::WriteVolumeAndTrees(bool preview) {
  fCommitPending = false;
  // Renamed before the volume sizes the catalog file: a longer root name
  // may split a node.
  if (preview && fNewCatalogTree) {
    if (OSErr err = RenameRootForPreview()) return err;
  }
  if (OSErr err = WriteVolume(preview)) return err;
  if (fCommitPending) {
    fCommitPending = false;
    return CommitVolume();
  }
  return WriteTrees(preview);
}

void JmCatalogRebuild::MarkOldBlocks(UInt64 first, UInt64 count) {
  if (fOldMap.size() < fBitmap.size()) fOldMap.resize(fBitmap.size(), 0);
  const UInt64 limit = std::min<UInt64>(fBlockCount, UInt64(fOldMap.size()) * 8);
  if (first >= limit) return;
  const UInt64 end = first + std::min(count, limit - first);
  for (UInt64 block = first; block < end; block++) fOldMap[block / 8] |= UInt8(0x80 >> (block % 8));
}

void JmCatalogRebuild::MarkOldBitmap(const UInt8* map, UInt64 bytes) {
  if (map == nullptr) return;
  if (fOldMap.size() < fBitmap.size()) fOldMap.resize(fBitmap.size(), 0);
  const UInt64 bits = std::min<UInt64>({bytes * 8, fBlockCount, UInt64(fOldMap.size()) * 8});
  for (UInt64 i = 0; i < bits / 8; i++) fOldMap[i] |= map[i];
  // The last byte's bits beyond the volume stay clear.
  if (bits % 8) fOldMap[bits / 8] |= UInt8(map[bits / 8] & (0xFF00 >> (bits % 8)));
}

OSErr JmCatalogRebuild::WriteTreeToRuns(ZBTree** tree, UInt64 volumeBase, const std::vector<JmForkRun>& runs,
                                        UInt64 size) {
  ZIO* device = fVolume ? fVolume->GetIO() : nullptr;
  if (*tree == nullptr || device == nullptr || runs.empty()) return paramErr;
  std::vector<IORange> ranges;
  for (const JmForkRun& run : runs) ranges.push_back({volumeBase + UInt64(run.first) * fBlockSize, UInt64(run.count) * fBlockSize});
  ZMultiRangeIO* io = nullptr;
  OSErr err = ZMultiRangeIO::Create(&io, device, UInt32(ranges.size()), ranges.data());
  if (err == noErr) {
    err = WriteTreeImage(*tree, io, size);
    io->Release();
  }
  delete *tree;
  *tree = nullptr;
  return err;
}

OSErr JmCatalogRebuild::WriteTrees(bool preview) {
  // The extents first: the catalog file's overflow extents are read from
  // the new extents file when the catalog file opens.
  if (OSErr err = WriteOneTree(&fNewExtentsTree, kExtentsFileID, fExtentsFileSize, preview)) return err;
  return WriteOneTree(&fNewCatalogTree, kCatalogFileID, fCatalogFileSize, preview);
}

OSErr JmCatalogRebuild::WriteOneTree(ZBTree** tree, UInt32 fileID, UInt64 size, bool preview) {
  if (*tree == nullptr || fVolume == nullptr) return paramErr;
  StoreHolder target;
  OSErr err = noErr;
  if (preview) {
    // Straight into the preview store's runs of the file, which keep
    // nothing for the zeroed nodes at its end.
    JMVirtualRebuild* store = GetVirtualRebuild();
    if (store == nullptr) return paramErr;
    err = store->OpenFileStore(fileID, &target.io);
    if (err == noErr && target.io->GetLength() != size) err = paramErr;
  } else if (fileID == kExtentsFileID) {
    err = fVolume->OpenExtentsFile(&target.io, true);
  } else {
    err = fVolume->OpenCatalogFile(&target.io, true);
  }
  if (err == noErr && target.io == nullptr) err = paramErr;
  if (err == noErr) err = WriteTreeImage(*tree, target.io, size);
  if (err == noErr) err = target.io->Flush();
  delete *tree;
  *tree = nullptr;
  return err;
}

OSErr JmCatalogRebuild::ReattachVolume(bool preview) {
  ZIO* io = fVolume ? fVolume->GetIO() : nullptr;
  if (io == nullptr) return -1;
  auto* base = dynamic_cast<ZBlockDeviceIO*>(io->GetBaseStore());
  // Not over a device (a disk image's file, a test's store): nothing is
  // mounted there to come back.
  if (base == nullptr || base->GetDevice() == nullptr) return noErr;
  ZBlockedDevice* device = base->GetDevice();
  device->Retain();
  io->Retain();
  ZPartitionDriver* partition = nullptr;
  // After a preview the damaged volume comes back for reading only: it must
  // not change before a rebuild is confirmed.
  OSErr err = RemountAfterWrite(device, &partition, io, 0, preview, preview);
  if (err == noErr && partition != nullptr) {
    if (auto* store = new (std::nothrow) ZDiskDriverIO(partition)) {
      fVolume->SetIO(store);
      store->Release();
    }
  }
  if (partition) partition->Release();
  io->Release();
  device->Release();
  if (preview) return noErr;
  return err;
}

OSErr JmCatalogRebuild::FindFreeRun(UInt32 wanted, UInt32* outFirst, UInt32* outCount) {
  if (wanted == 0) return paramErr;
  const UInt32 limit = UInt32(std::min<UInt64>(fBlockCount, UInt64(fBitmap.size()) * 8));
  auto oldByte = [&](UInt32 block) -> UInt8 { return block / 8 < fOldMap.size() ? fOldMap[block / 8] : 0; };
  auto taken = [&](UInt32 block) { return IsBlockUsed(block) || IsOldBlock(block); };
  UInt32 bestFirst = 0, bestCount = 0;
  UInt32 block = 0;
  while (block < limit) {
    // Whole bytes at a time where they are all in use or all free.
    while (block < limit && taken(block))
      block += block % 8 == 0 && limit - block >= 8 && (fBitmap[block / 8] == 0xFF || oldByte(block) == 0xFF) ? 8 : 1;
    if (block >= limit) break;
    const UInt32 first = block;
    // No further than the run wanted: a large volume's free space is long.
    while (block < limit && block - first < wanted && !taken(block))
      block += block % 8 == 0 && limit - block >= 8 && fBitmap[block / 8] == 0 && oldByte(block) == 0 ? 8 : 1;
    const UInt32 count = std::min(block - first, wanted);
    if (count >= wanted) {
      bestFirst = first;
      bestCount = wanted;
      break;
    }
    if (count > bestCount) {
      bestFirst = first;
      bestCount = count;
    }
  }
  if (bestCount == 0) return dskFulErr;
  MarkBlocksUsed(bestFirst, bestCount);
  *outFirst = bestFirst;
  *outCount = bestCount;
  return noErr;
}
