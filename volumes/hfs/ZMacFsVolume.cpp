/*
 * Chooses the HFS or HFS Plus class from a signature and carries out the work both classes share.
 * The trees, the allocation-block view and the bitmap are state that outlives a single call, so
 * mounting, unmounting and changing the store each have to bring the trees back in step with what
 * lies beneath them. The bitmap is loaded on demand into a handle and changed in memory, apart
 * from the trees. Geometry, bitmap transfer and special-file opening are left to the subclasses.
 */
#include "volumes/hfs/ZMacFsVolume.h"

#include "devices/VolumePlace.h"
#include "devices/ZBasicPartition.h"
#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZIO.h"
#include "storage/io/ZUsesProxyIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

constexpr OSErr kUnmountRemountPending = -3215;  // the unmount left a remount to do

enum class Format { kNone, kHFS, kHFSPlus };

Format FormatOfHeader(const UInt8* sector, bool embedded) {
  UInt16 signature = GetBE16(sector + kMDBSigWord);
  if (signature == kHFSSigWord)
    return embedded && GetBE16(sector + kMDBEmbedSigWord) == kHFSPlusSigWord ? Format::kHFSPlus : Format::kHFS;
  if (signature == kHFSPlusSigWord) return Format::kHFSPlus;
  // An embedded signature with a plausible extent is enough even when the main signature is
  // neither of the two known ones.
  if (embedded && PassesEmbeddedTest(sector)) return Format::kHFSPlus;
  return Format::kNone;
}

// Counts in 512-byte units whatever the device's own block size: 1000 blocks of 2048 bytes give
// 4000.
UInt64 DeviceSectorCount(ZBlockedDevice* device) {
  if (auto* driver = dynamic_cast<ZPartitionDriver*>(device)) {
    UInt64 bytes = 0;
    driver->GetByteCount(&bytes);
    return bytes / 512;
  }
  return device->GetBlockCount() * UInt64(device->GetBlockSize()) / 512;
}

ZPartitionVolume* MakePartitionVolume(DeviceAddress mounted, UInt16 signature) {
  if (signature == kHFSSigWord) {
    ZHFSVolume* volume = nullptr;
    ZHFSVolume::CreateOnDiskDriver(&volume, mounted.idWord, mounted.ioObject);
    return volume;
  }
  if (signature == kHFSPlusSigWord) {
    ZHFSPlusVolume* volume = nullptr;
    ZHFSPlusVolume::CreateOnDiskDriver(&volume, mounted.idWord, mounted.ioObject);
    return volume;
  }
  return nullptr;
}

}  // namespace

// The sum is taken in 32 bits: start 65000 with count 1000 is 66000 and fails the test, where a
// 16-bit sum would wrap to 464 and could pass.
bool PassesEmbeddedTest(const UInt8* mdb) {
  UInt16 start = GetBE16(mdb + kMDBEmbedExtent + kHFSExtentStartBlock);
  UInt16 count = GetBE16(mdb + kMDBEmbedExtent + kHFSExtentBlockCount);
  return GetBE16(mdb + kMDBEmbedSigWord) == kHFSPlusSigWord && start != 0 && count != 0 &&
         UInt32(GetBE16(mdb + kMDBNmAlBlks)) >= UInt32(start) + count;
}

ZMacFsVolume::ZMacFsVolume()
    : fCatalogTree(nullptr), fExtentsTree(nullptr), fAllocationBlockIO(nullptr), fSpare(2), fBitmap(nullptr) {}

ZMacFsVolume::~ZMacFsVolume() {
  // Called from a destructor, this reaches the CloseTrees of this class even when a subclass
  // overrides it.
  CloseTrees();
  if (fAllocationBlockIO) fAllocationBlockIO->Release();
  DisposeBitmapHandle();
}

// --- Mounting ------------------------------------------------------------------

OSErr ZMacFsVolume::CloseTreeStores(bool* catalogClosed, bool* extentsClosed) {
  *catalogClosed = *extentsClosed = false;
  // The first error ends the loop, and a flag is set only after its store has closed, so the flags
  // tell the caller which trees need a new store.
  for (auto [tree, closed] : {std::pair{fCatalogTree, catalogClosed}, std::pair{fExtentsTree, extentsClosed}}) {
    if (tree == nullptr) continue;
    if (OSErr err = tree->Flush()) return err;
    if (tree->GetFile() && tree->GetFile()->IsOpen()) {
      if (OSErr err = tree->GetFile()->Close()) return err;
      *closed = true;
    }
  }
  return noErr;
}

// The tree is reloaded even when the new store could not be opened or set; the earlier error is
// the one answered.
OSErr ZMacFsVolume::RefreshTree(ZIOBTree* tree, bool newStore, bool catalog) {
  OSErr first = noErr;
  if (newStore) {
    ZIO* store = nullptr;
    first = catalog ? OpenCatalogFile(&store, false) : OpenExtentsFile(&store, false);
    if (first == noErr) {
      first = tree->SetFile(store);
      // The opener handed over a reference, which is dropped here whether or not SetFile
      // succeeded.
      store->Release();
    }
  }
  OSErr err = tree->Reload();
  return first != noErr ? first : err;
}

OSErr ZMacFsVolume::Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback) {
  bool catalogClosed, extentsClosed;
  if (OSErr err = CloseTreeStores(&catalogClosed, &extentsClosed)) return err;
  if (OSErr err = ZVolume::Mount(reservedFlag, keepSpecialFiles, callback)) return err;
  // Closing either store overrides keepSpecialFiles, and then both trees get new stores.
  bool fresh = !keepSpecialFiles || catalogClosed || extentsClosed;
  OSErr first = noErr;
  if (fExtentsTree) first = RefreshTree(fExtentsTree, fresh, false);
  if (fCatalogTree) {
    OSErr err = RefreshTree(fCatalogTree, fresh, true);
    // A failure on the extents tree does not keep the catalog tree from being refreshed; the first
    // error is kept.
    if (first == noErr) first = err;
  }
  return first;
}

OSErr ZMacFsVolume::Unmount(bool reservedFlagA, bool reservedFlagB, MountWaitCallback callback, bool registerRemount) {
  ZPartitionDriver* driver = GetPartitionDriver();
  if (driver == nullptr) return nsDrvErr;
  if (!driver->IsMounted()) return noErr;
  bool catalogClosed, extentsClosed;
  if (OSErr err = CloseTreeStores(&catalogClosed, &extentsClosed)) return err;
  OSErr answer = ZVolume::Unmount(reservedFlagA, reservedFlagB, callback, registerRemount);
  // These three answers go on to the refresh because the tree stores were already closed above,
  // even if the volume turned out to be busy.
  if (answer != noErr && answer != fBsyErr && answer != kUnmountRemountPending) return answer;
  // Unlike in Mount, each tree gets a new store only if its own was closed; otherwise it is just
  // reloaded.
  if (fExtentsTree)
    if (OSErr err = RefreshTree(fExtentsTree, extentsClosed, false)) return err;
  if (fCatalogTree)
    if (OSErr err = RefreshTree(fCatalogTree, catalogClosed, true)) return err;
  return answer;
}

// The trees go first, so that what they write out is covered by the volume's own flush.
OSErr ZMacFsVolume::Flush() {
  if (fCatalogTree)
    if (OSErr err = fCatalogTree->Flush()) return err;
  if (fExtentsTree)
    if (OSErr err = fExtentsTree->Flush()) return err;
  return ZVolume::Flush();
}

SInt16 ZMacFsVolume::GetVRefNum() {
  if (fDevice) return ZVolume::GetVRefNum();
  if (fIO == nullptr) return 0;
  // A copy of an image holds a volume with the same dates: where the
  // store's bytes lie decides, the date only where that is not known.
  DiskPlace place;
  if (PlaceOfStore(fIO, &place)) return MountedVolumeAtPlace(place);
  UInt8 header[512];
  UInt32 moved = 0;
  if (fIO->ReadAt(header, kHFSHeaderOffset, sizeof header, &moved) != noErr || moved != sizeof header) return 0;
  // The two formats keep the creation date at different offsets, so the signature picks which one
  // to read.
  UInt32 key = GetBE16(header) == kHFSPlusSigWord ? GetBE32(header + kVHCreateDate) : GetBE32(header + kMDBCrDate);
  // Volume indexes start at 1, and the walk ends at the first index that answers an error. The
  // first volume with a matching date is taken.
  for (ItemCount index = 1;; ++index) {
    FSVolumeRefNum vRefNum = 0;
    FSVolumeInfo info{};
    if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoCreateDate, &info, nullptr, nullptr) != noErr) return 0;
    if (info.createDate.lowSeconds == key) return vRefNum;
  }
}

void ZMacFsVolume::Relink(ZIO* view, ZIO* newStore) {
  if (view == nullptr) return;
  // Flushed while the chain still leads to the old store, so that pending writes go where they
  // belong.
  view->Flush();
  // Follows the proxies down until one of them is fIO and replaces that link only. With view over
  // layer over fIO, the layer gets the new store and the view is left as it is. A layer that uses
  // no proxy ends the walk with nothing changed.
  for (ZIO* layer = view;;) {
    auto* user = dynamic_cast<ZUsesProxyIO*>(layer);
    if (user == nullptr) return;
    ZIO* proxy = user->GetProxy();
    if (proxy == fIO) {
      user->SetProxy(newStore);
      return;
    }
    layer = proxy;
  }
}

void ZMacFsVolume::SetIO(ZIO* store) {
  if (store != fIO) {
    if (fExtentsTree) Relink(fExtentsTree->GetFile(), store);
    if (fCatalogTree) Relink(fCatalogTree->GetFile(), store);
    Relink(fAllocationBlockIO, store);
  }
  // Has to come after the relinking, which recognises the old store by comparing with fIO.
  ZVolume::SetIO(store);
}

// --- Bitmap ----------------------------------------------------------------------

void ZMacFsVolume::DisposeBitmapHandle() {
  if (fBitmap) DisposeHandle(fBitmap);
  fBitmap = nullptr;
}

UInt32 ZMacFsVolume::GetBitmapSectorCount() {
  UInt32 blockSize = 0, total = 0;
  UInt64 first = 0;
  if (GetGeometry(&blockSize, &first, &total, nullptr) != noErr) return 0;
  // One sector maps 4096 blocks, rounded up: 4096 blocks need 1 sector and 4097 need 2. The sum is
  // widened so that a total near the 32-bit limit cannot wrap.
  return UInt32((UInt64(total) + 4095) / 4096);
}

OSErr ZMacFsVolume::LoadAllocationBitmap() {
  // A reload disposes the old handle, so one obtained earlier from GetAllocationBitmap is no
  // longer valid after this.
  DisposeBitmapHandle();
  Flush();
  UInt64 bytes = UInt64(GetBitmapSectorCount()) * 512;
  Handle bitmap = NewHandleClear(Size(bytes));
  if (bitmap == nullptr) return MemErrorOrFull();
  fBitmap = bitmap;
  OSErr err = ReadAllocationBitmap();
  if (err != noErr) DisposeBitmapHandle();  // a half-read bitmap must not pass for the volume's
  return err;
}

OSErr ZMacFsVolume::DisposeAllocationBitmap(bool writeFirst) {
  if (fBitmap == nullptr) return noErr;
  OSErr err = writeFirst ? WriteAllocationBitmap(false) : OSErr(noErr);
  DisposeBitmapHandle();
  return err;
}

// Changes the bitmap in memory only; it has to be written separately to reach the volume.
OSErr ZMacFsVolume::MarkBlocksUsed(UInt32 firstBlock, UInt32 count) {
  if (fBitmap == nullptr)
    if (OSErr err = LoadAllocationBitmap()) return err;
  // Checked against the bits the handle holds, in 64 bits so that a large first block plus count
  // cannot wrap past the test.
  if (UInt64(firstBlock) + count > UInt64(GetHandleSize(fBitmap)) * 8) return paramErr;
  SetBitRange(*fBitmap, firstBlock, count);
  return noErr;
}

OSErr ZMacFsVolume::MarkBlocksFree(UInt32 firstBlock, UInt32 count) {
  if (fBitmap == nullptr)
    if (OSErr err = LoadAllocationBitmap()) return err;
  if (UInt64(firstBlock) + count > UInt64(GetHandleSize(fBitmap)) * 8) return paramErr;
  ClearBitRange(*fBitmap, firstBlock, count);
  return noErr;
}

OSErr ZMacFsVolume::GetAllocationBitmap(Handle* outBitmap, bool load) {
  *outBitmap = nullptr;
  if (fBitmap == nullptr && load)
    if (OSErr err = LoadAllocationBitmap()) return err;
  *outBitmap = fBitmap;
  return noErr;
}

void ZMacFsVolume::SetAllocationBitmap(Handle bitmap) {
  if (bitmap != fBitmap) DisposeBitmapHandle();
  fBitmap = bitmap;
}

// A block past the end of the bitmap also answers false, so false alone does not prove that a
// block is free.
bool ZMacFsVolume::IsBlockUsed(UInt32 block) {
  if (fBitmap == nullptr && LoadAllocationBitmap() != noErr) return false;
  if (UInt64(block) >= UInt64(GetHandleSize(fBitmap)) * 8) return false;
  return TestBit(*fBitmap, block);
}

// --- Trees and views -------------------------------------------------------------

void ZMacFsVolume::CloseTrees() {
  delete fCatalogTree;
  fCatalogTree = nullptr;
  delete fExtentsTree;
  fExtentsTree = nullptr;
}

void ZMacFsVolume::SetAllocationBlockIO(ZIO* store) {
  // Retained before the old one is released, so that setting the same store again cannot drop its
  // last reference.
  if (store) store->Retain();
  if (fAllocationBlockIO) fAllocationBlockIO->Release();
  fAllocationBlockIO = store;
}

void ZMacFsVolume::SetExtentsTree(ZIOBTree* tree) {
  // Setting the tree already held must not delete it, since the pointer is stored again below.
  if (tree != fExtentsTree) delete fExtentsTree;
  fExtentsTree = tree;
}

void ZMacFsVolume::SetCatalogTree(ZIOBTree* tree) {
  if (tree != fCatalogTree) delete fCatalogTree;
  fCatalogTree = tree;
}

// --- Sectors -----------------------------------------------------------------------

OSErr ZMacFsVolume::ReadSectors(void* buffer, UInt64 firstSector, UInt32 count) {
  if (fIO == nullptr) return nsDrvErr;
  UInt64 bytes = UInt64(count) * 512;
  // The transfer length is 32 bits wide, so 8388607 sectors is the most one call can take; one
  // more makes 4 GiB. The second test keeps the byte offset from wrapping.
  if (bytes > 0xFFFFFFFFull || firstSector > (~UInt64(0)) / 512) return paramErr;
  UInt32 moved = 0;
  OSErr err = fIO->ReadAt(buffer, firstSector * 512, UInt32(bytes), &moved);
  // A short read becomes an error, so noErr means the whole buffer was filled. WriteSectors does
  // the same with ioErr.
  if (err == noErr && moved != bytes) err = eofErr;
  return err;
}

OSErr ZMacFsVolume::WriteSectors(const void* buffer, UInt64 firstSector, UInt32 count) {
  if (fIO == nullptr) return nsDrvErr;
  UInt64 bytes = UInt64(count) * 512;
  if (bytes > 0xFFFFFFFFull || firstSector > (~UInt64(0)) / 512) return paramErr;
  UInt32 moved = 0;
  OSErr err = fIO->WriteAt(buffer, firstSector * 512, UInt32(bytes), &moved);
  if (err == noErr && moved != bytes) err = ioErr;
  return err;
}

// --- Format choosers ---------------------------------------------------------------

ZMacFsVolume* ZMacFsVolume::CreateForDevice(ZBlockedDevice* device, bool embedded) {
  if (device == nullptr) return nullptr;
  UInt8 sector[512];
  if (device->ReadSector512(sector, kHFSHeaderSector) != noErr) return nullptr;
  Format format = FormatOfHeader(sector, embedded);
  if (format == Format::kNone) {
    UInt64 sectors = DeviceSectorCount(device);
    // On 1000 sectors the alternate header is sector 998. The minimum of 4 keeps the subtraction
    // from wrapping and the alternate from falling before sector 2.
    if (sectors < 4 || device->ReadSector512(sector, sectors - 2) != noErr) return nullptr;
    format = FormatOfHeader(sector, embedded);
  }
  if (format == Format::kHFS) {
    ZHFSVolume* volume = nullptr;
    ZHFSVolume::CreateOnDevice(&volume, device);
    return volume;
  }
  if (format == Format::kHFSPlus) {
    ZHFSPlusVolume* volume = nullptr;
    ZHFSPlusVolume::CreateOnDevice(&volume, device);
    return volume;
  }
  return nullptr;
}

// Looks at the primary header only: unlike CreateForDevice, it does not go on to the alternate
// one.
ZMacFsVolume* ZMacFsVolume::CreateForIO(ZIO* store, bool embedded) {
  if (store == nullptr) return nullptr;
  UInt8 sector[512];
  UInt32 moved = 0;
  if (store->ReadAt(sector, kHFSHeaderOffset, sizeof sector, &moved) != noErr || moved != sizeof sector)
    return nullptr;
  switch (FormatOfHeader(sector, embedded)) {
    case Format::kHFS: {
      ZHFSVolume* volume = nullptr;
      ZHFSVolume::CreateOnIO(&volume, store);
      return volume;
    }
    case Format::kHFSPlus: {
      ZHFSPlusVolume* volume = nullptr;
      ZHFSPlusVolume::CreateOnIO(&volume, store);
      return volume;
    }
    case Format::kNone:
      break;
  }
  return nullptr;
}

ZMacFsVolume* ZMacFsVolume::CreateForVolumeParam(const HVolumeParam* param) {
  if (param == nullptr) return nullptr;
  // Trusts the signature in the parameter block and reads no header, so there is no embedded
  // choice here.
  if (param->ioVSigWord == kHFSSigWord) {
    ZHFSVolume* volume = nullptr;
    ZHFSVolume::CreateForVRefNum(&volume, param->ioVRefNum);
    return volume;
  }
  if (param->ioVSigWord == kHFSPlusSigWord) {
    ZHFSPlusVolume* volume = nullptr;
    ZHFSPlusVolume::CreateForVRefNum(&volume, param->ioVRefNum);
    return volume;
  }
  return nullptr;
}

ZMacFsVolume* ZMacFsVolume::CreateForVRefNum(SInt16 vRefNum) {
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = vRefNum;
  // An index of 0 makes the call look the volume up by its reference number instead of by
  // position.
  pb.volumeParam.ioVolIndex = 0;
  if (PBHGetVInfoSync(&pb) != noErr) return nullptr;
  return CreateForVolumeParam(&pb.volumeParam);
}

// MakePartitionVolume is local to this file, so registering it here is how the device layer gets
// to call it.
void ZMacFsVolume::InstallPartitionVolumeFactory() { ZBasicPartition::SetVolumeFactory(MakePartitionVolume); }
