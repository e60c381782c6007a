/*
 * Reads and writes the on-disk structures of an HFS volume: master directory block, bitmap,
 * extents file and catalog file. Opening attaches a store and clears the geometry; a later call
 * that needs the master directory block reads it and adopts its fields into members that the other
 * methods share. The extents file is opened from the runs in that block, the extents tree from
 * that file, and the catalog file needs the tree to find its overflow runs. While the volume is
 * mounted, the special files come through the private file system instead, and a bitmap write can
 * unmount the volume for its duration.
 */
#include "volumes/hfs/ZHFSVolume.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "devices/VolumeID.h"
#include "devices/ZDiskDriverIO.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "volumes/hfs/ZBSDDirectoryFile.h"
#include "volumes/hfs/ZHFSPlusVolume.h"

namespace {

constexpr UInt32 kNodeSize = kHFSTreeNodeSize;
// An extents leaf record is an 8-byte key followed by a 12-byte extent record, so records lie 20
// bytes apart; WalkExtentsOverflow steps by this size.
constexpr UInt32 kExtentsRecordSize = kHFSExtentKeySize + kHFSExtentRecordSize;

// Owns an extent list handle so that early error returns free it. Copying is disabled because two
// owners would dispose the same handle. Error() must be checked before the list is used, as the
// allocation in the constructor can fail.
class SmallExtentList {
 public:
  SmallExtentList() { fError = NewSmallExtentList(&fList, 0); }
  ~SmallExtentList() {
    if (fList) DisposeHandle(fList);
  }
  SmallExtentList(const SmallExtentList&) = delete;
  SmallExtentList& operator=(const SmallExtentList&) = delete;
  OSErr Error() const { return fError; }
  operator Handle() const { return fList; }
  UInt16 Count() const { return GetSmallExtentCount(fList); }

 private:
  Handle fList = nullptr;
  OSErr fError;
};

// Shared body of the factories: the opener runs on a new volume, and a failed open releases that
// volume, so the caller gets either an open volume or null with the error.
template <class Open>
OSErr MakeVolume(ZHFSVolume** outVolume, Open opener) {
  *outVolume = nullptr;
  ZHFSVolume* volume = new (std::nothrow) ZHFSVolume();
  if (volume == nullptr) return memFullErr;
  OSErr err = opener(volume);
  if (err != noErr) {
    volume->Release();
    return err;
  }
  *outVolume = volume;
  return noErr;
}

void EncodeDescriptors(const HFSExtentDescriptor extents[kHFSExtentRecordCount], UInt8* record) {
  EncodeHFSExtentRecord(extents, record);
}

}  // namespace

ZHFSVolume::ZHFSVolume()
    : fBitmapStart(0),
      fBitmapSectorCount(0),
      fFirstAllocationSector(0),
      fTotalBlocks(0),
      fBlockSize(0),
      fExtentsFileSize(0),
      fCatalogFileSize(0),
      fExtentsExtents{},
      fCatalogExtents{},
      fEmbeddedSignature(0),
      fFreeBlocks(0),
      fHaveMDB(false) {}

// --- Factories ------------------------------------------------------------------

OSErr ZHFSVolume::CreateOnDiskDriver(ZHFSVolume** outVolume, UInt32 volumeID, io_object_t object) {
  return MakeVolume(outVolume, [&](ZHFSVolume* v) { return v->OpenOnVolumeID(volumeID, object); });
}

OSErr ZHFSVolume::CreateOnDevice(ZHFSVolume** outVolume, ZBlockedDevice* device) {
  return MakeVolume(outVolume, [&](ZHFSVolume* v) { return v->OpenOnDevice(device); });
}

OSErr ZHFSVolume::CreateForVRefNum(ZHFSVolume** outVolume, SInt16 vRefNum) {
  // A reference number is turned into a volume ID, so this factory shares the path of
  // CreateOnDiskDriver, with 0 for the I/O object.
  DeviceAddress mounted = MakeMountedVolumeID(vRefNum);
  return MakeVolume(outVolume, [&](ZHFSVolume* v) { return v->OpenOnVolumeID(mounted.idWord, 0); });
}

OSErr ZHFSVolume::CreateOnIO(ZHFSVolume** outVolume, ZIO* store) {
  return MakeVolume(outVolume, [&](ZHFSVolume* v) { return v->OpenOnIO(store, nullptr); });
}

OSErr ZHFSVolume::CreateWrapperOf(ZHFSVolume** outVolume, ZHFSPlusVolume* embedded) {
  *outVolume = nullptr;
  // A volume that starts at offset 0 has nothing around it, so there is no wrapper to open.
  if (embedded == nullptr || embedded->GetVolumeStart() == 0) return paramErr;
  return MakeVolume(outVolume,
                    [&](ZHFSVolume* v) { return v->OpenOnIO(embedded->GetIO(), embedded->GetDevice()); });
}

// --- Opening ----------------------------------------------------------------------

OSErr ZHFSVolume::FinishOpen() {
  // Zero block size and first sector mark the geometry as unknown, which makes the next
  // GetGeometry fetch it again. No header is read here, so a successful open does not show that
  // the store holds HFS.
  fFirstAllocationSector = 0;
  fTotalBlocks = 0;
  fBlockSize = 0;
  fExtentsFileSize = 0;
  fCatalogFileSize = 0;
  fFreeBlocks = 0;
  return noErr;
}

OSErr ZHFSVolume::OpenOnVolumeID(UInt32 volumeID, io_object_t object) {
  ZBlockDeviceIO* store = nullptr;
  if (OSErr err = ZDiskDriverIO::Create(volumeID, object, &store)) return err;
  TakeStore(store, store->GetDevice());
  // Drops the reference that came with creation; from here the volume's own hold, made by
  // TakeStore, keeps the store alive.
  store->Release();
  return FinishOpen();
}

OSErr ZHFSVolume::OpenOnDevice(ZBlockedDevice* device) {
  if (device == nullptr) return paramErr;
  SetDevice(device);
  ZBlockDeviceIO* store = nullptr;
  if (OSErr err = ZDiskDriverIO::Create(device, &store)) return err;
  TakeStore(store, device);
  store->Release();
  return FinishOpen();
}

OSErr ZHFSVolume::OpenOnIO(ZIO* store, ZBlockedDevice* device) {
  if (store == nullptr) return paramErr;
  TakeStore(store, device);
  return FinishOpen();
}

// --- Master directory block ----------------------------------------------------------

void ZHFSVolume::AdoptMasterDirectoryBlock(const UInt8* block) {
  fBitmapStart = GetBE16(block + kMDBVBMSt);
  fTotalBlocks = GetBE16(block + kMDBNmAlBlks);
  // One bitmap sector holds 4096 bits, one per allocation block, and the division rounds up: 4096
  // blocks give 8191 / 4096 = 1 sector, 4097 give 8192 / 4096 = 2, and the largest count, 65535,
  // gives 16.
  fBitmapSectorCount = UInt16((UInt32(fTotalBlocks) + 4095) / 4096);
  fFirstAllocationSector = GetBE16(block + kMDBAlBlSt);
  fBlockSize = GetBE32(block + kMDBAlBlkSiz);
  fExtentsFileSize = GetBE32(block + kMDBXTFlSize);
  fCatalogFileSize = GetBE32(block + kMDBCTFlSize);
  DecodeHFSExtentRecord(block + kMDBXTExtRec, fExtentsExtents);
  DecodeHFSExtentRecord(block + kMDBCTExtRec, fCatalogExtents);
  fEmbeddedSignature = GetBE16(block + kMDBEmbedSigWord);
  fFreeBlocks = GetBE16(block + kMDBFreeBks);
  // From here GetBitmapSectorCount and GetEmbeddedSignature answer from the members without
  // another read.
  fHaveMDB = true;
}

OSErr ZHFSVolume::ReadMasterDirectoryBlock(UInt8* block, bool alternate) {
  if (alternate) {
    UInt64 sectors = GetSectorCount();
    // The alternate is the next to last sector. Four sectors put it at sector 2, the primary's own
    // place; with fewer it would fall before that or the unsigned subtraction would wrap.
    if (sectors < 4) return eofErr;
    return ReadSectors(block, sectors - 2, 1);
  }
  if (OSErr err = ReadSectors(block, kHFSHeaderSector, 1)) return err;
  // Only the alternate left (the primary lost): the volume is read from it
  // until a primary is written again.
  if (GetBE16(block + kMDBSigWord) != kHFSSigWord) {
    UInt8 alternate[512];
    // The inner call asks for the alternate and returns before reaching this point, so the
    // recursion is one level deep. If the alternate cannot be read or lacks the signature, the
    // block keeps the bytes of the primary sector and the result is still noErr: callers that need
    // proof of HFS must check the signature.
    if (ReadMasterDirectoryBlock(alternate, true) == noErr && GetBE16(alternate + kMDBSigWord) == kHFSSigWord)
      std::memcpy(block, alternate, sizeof alternate);
  }
  AdoptMasterDirectoryBlock(block);
  return noErr;
}

OSErr ZHFSVolume::ReadHeaderInForce(UInt8* block) { return ReadMasterDirectoryBlock(block, false); }

OSErr ZHFSVolume::WriteMasterDirectoryBlock(const UInt8* block, bool alternate) {
  if (alternate) {
    UInt64 sectors = GetSectorCount();
    if (sectors < 4) return eofErr;
    return WriteSectors(block, sectors - 2, 1);
  }
  // The write comes before the adoption, so a failed write leaves the members describing the block
  // adopted earlier.
  if (OSErr err = WriteSectors(block, kHFSHeaderSector, 1)) return err;
  AdoptMasterDirectoryBlock(block);
  return noErr;
}

UInt64 ZHFSVolume::GetHeaderSector(bool primary) {
  if (primary) return kHFSHeaderSector;
  UInt64 sectors = GetSectorCount();
  // A store of fewer than two sectors answers 0 instead of letting the subtraction wrap to a huge
  // sector number.
  return sectors >= 2 ? sectors - 2 : 0;
}

OSErr ZHFSVolume::ReadHeaderFields(HeaderFields* fields) {
  *fields = HeaderFields{};
  UInt8 block[512];
  // The fields were cleared first, so a failed read leaves zeros and not values from an earlier
  // call.
  if (OSErr err = ReadHeaderInForce(block)) return err;
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(block, &mdb);
  fields->blessedFolder = mdb.drFndrInfo[kFinderInfoBlessedFolder];
  fields->createDate = mdb.drCrDate;
  fields->modifyDate = mdb.drLsMod;
  fields->fileCount = mdb.drFilCnt;
  fields->folderCount = mdb.drDirCnt;
  return noErr;
}

UInt16 ZHFSVolume::GetEmbeddedSignature() {
  if (!fHaveMDB) {
    UInt8 mdb[512];
    // The buffer is thrown away: the read is made for its side effect of adopting the block. If it
    // fails, the signature is still the 0 set by the constructor.
    ReadHeaderInForce(mdb);
  }
  return fEmbeddedSignature;
}

// --- Geometry -------------------------------------------------------------------------

OSErr ZHFSVolume::GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks) {
  OSErr err = noErr;
  // Either value being 0 means the geometry is not known yet, since sector 0 belongs to the boot
  // blocks and a block cannot be empty. Otherwise the members answer without any read.
  if (fFirstAllocationSector == 0 || fBlockSize == 0) {
    UInt32 bs = 0, total = 0, free = 0;
    UInt64 start = 0;
    // The device layer is asked first; when it fails, reading the master directory block fills the
    // same members by adoption.
    err = ZVolume::GetGeometry(&bs, &start, &total, &free);
    if (err == noErr) {
      fBlockSize = bs;
      fFirstAllocationSector = UInt16(start);
      fTotalBlocks = UInt16(total);
      fFreeBlocks = UInt16(free);
    } else {
      UInt8 mdb[512];
      err = ReadHeaderInForce(mdb);
    }
  }
  // Only the answers asked for: any output may be null.
  if (blockSize) *blockSize = fBlockSize;
  // The outputs are filled even when an error is returned, so callers must look at the result
  // before using them.
  if (firstSector) *firstSector = fFirstAllocationSector;
  if (totalBlocks) *totalBlocks = fTotalBlocks;
  if (freeBlocks) *freeBlocks = fFreeBlocks;
  return err;
}

OSErr ZHFSVolume::CheckGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks) {
  UInt32 bs = 0, total = 0;
  UInt64 first = 0;
  if (OSErr err = GetGeometry(&bs, &first, &total, nullptr)) return err;
  // Block sizes are converted to whole sectors elsewhere, so a size that is not a multiple of 512
  // would place the ranges wrongly.
  if (bs < 512 || bs % 512 != 0) return volOffLinErr;
  UInt64 sectors = GetSectorCount();
  // Sectors 0 to 2 hold the boot blocks and the master directory block, so 3 is the lowest
  // possible start. A full bitmap takes 16 sectors, and 3 + 16 = 19 stays within the upper limit.
  // A block is at least one sector, so there cannot be more blocks than sectors. The outputs are
  // set after these tests and stay untouched on failure.
  if (sectors * 512 < bs || first < 3 || first > 20 || total <= 3 || sectors < total) return volOffLinErr;
  *blockSize = bs;
  *firstSector = first;
  *totalBlocks = total;
  return noErr;
}

OSErr ZHFSVolume::GetAllocationBlockIO(ZIO** outStore, bool create) {
  *outStore = fAllocationBlockIO;
  // Without `create`, a missing view is no error: the answer is null with noErr.
  if (fAllocationBlockIO || !create) return noErr;
  UInt32 bs = 0, total = 0;
  UInt64 first = 0;
  if (OSErr err = CheckGeometry(&bs, &first, &total)) return err;
  fBlockSize = bs;
  fFirstAllocationSector = UInt16(first);
  fTotalBlocks = UInt16(total);
  // The view starts at the first allocation block, so its offsets count from block 0 of the
  // volume; `first` is in sectors and is turned into bytes here.
  ZIO* view = new (std::nothrow) ZChunkedWithOffsetIO(fIO, bs, total, first * 512);
  if (view == nullptr) return memFullErr;
  SetAllocationBlockIO(view);
  // The volume holds the view after SetAllocationBlockIO, so the creation reference is dropped.
  // The caller gets a borrowed pointer and must not release it.
  view->Release();
  *outStore = view;
  return noErr;
}

// Makes no read: the count is the one last taken by GetGeometry or from an adopted block, and 0
// after opening until then.
OSErr ZHFSVolume::GetFreeBlockCount(UInt32* count) {
  *count = fFreeBlocks;
  return noErr;
}

// --- Bitmap ------------------------------------------------------------------------------

UInt32 ZHFSVolume::GetBitmapSectorCount() {
  if (!fHaveMDB) {
    // The bitmap's place and size are in the master directory block only.
    UInt8 mdb[512];
    ReadHeaderInForce(mdb);
  }
  return fBitmapSectorCount;
}

OSErr ZHFSVolume::ReadAllocationBitmap() {
  if (fBitmap == nullptr) return noErr;
  // This call must come before the transfer: when no block was adopted yet, it reads the one that
  // also sets fBitmapStart.
  UInt32 sectors = GetBitmapSectorCount();
  // A handle smaller than the bitmap is refused, as the read would run past its end.
  if (UInt64(GetHandleSize(fBitmap)) < UInt64(sectors) * 512) return paramErr;
  // The handle is locked so that its memory cannot move while the read fills it through the bare
  // pointer.
  HLock(fBitmap);
  OSErr err = ReadSectors(*fBitmap, fBitmapStart, sectors);
  HUnlock(fBitmap);
  return err;
}

OSErr ZHFSVolume::WriteAllocationBitmap(bool leaveMounted) {
  if (fBitmap == nullptr) return noErr;
  bool unmounted = false;
  if (!leaveMounted && IsMounted()) {
    // Never behind a mounted file system's back.
    if (OSErr err = Unmount(true, false, nullptr, true)) return err;
    // Remembered so that the volume is mounted again below only if it was unmounted here.
    unmounted = true;
  }
  UInt32 sectors = GetBitmapSectorCount();
  OSErr err = noErr;
  if (UInt64(GetHandleSize(fBitmap)) < UInt64(sectors) * 512) {
    err = paramErr;
  } else {
    HLock(fBitmap);
    err = WriteSectors(*fBitmap, fBitmapStart, sectors);
    HUnlock(fBitmap);
    // Flushed before the remount, so that the file system does not mount while bitmap sectors are
    // still held back in the store.
    if (err == noErr && fIO) err = fIO->Flush();
  }
  if (unmounted) {
    // The remount is tried even after a failed write. The write's error is the one reported; a
    // mount error shows only when the write succeeded.
    OSErr mountErr = Mount(true, false, nullptr);
    if (err == noErr) err = mountErr;
  }
  return err;
}

// --- Special files --------------------------------------------------------------------------

void ZHFSVolume::SmallExtentListToByteRanges(Handle list, UInt32 blockSize, UInt64 firstSector,
                                             std::vector<IORange>* ranges) {
  // Worked example: with 1024-byte blocks perBlock is 2, so a run of 3 blocks from block 10, with
  // the allocation area at sector 16, starts at byte (16 + 2 * 10) * 512 = 18432 and is 2 * 3 *
  // 512 = 3072 bytes long. The 64-bit type keeps the products from overflowing.
  const UInt64 perBlock = blockSize / 512;
  UInt16 count = GetSmallExtentCount(list);
  const SmallExtentPair* pairs = GetSmallExtents(list);
  ranges->clear();
  for (UInt16 i = 0; i < count; ++i)
    ranges->push_back(IORange{(firstSector + perBlock * pairs[i].startBlock) * 512,
                              perBlock * pairs[i].blockCount * 512});
}

// Adds the extents file's overflow runs to the list by reading raw leaf nodes. The extents tree
// cannot be used for this, because GetExtentsTree itself opens the file through OpenExtentsFile.
// The nodes visited must lie in the runs the store already covers.
OSErr ZHFSVolume::WalkExtentsOverflow(ZIO* store, Handle list) {
  UInt8 node[kNodeSize];
  UInt32 moved = 0;
  if (OSErr err = store->ReadAt(node, 0, kNodeSize, &moved)) return err;
  if (moved != kNodeSize) return eofErr;
  const UInt8* header = node + kHeaderRecordOffset;
  UInt16 n = UInt16(GetBE32(header + kHdrFirstLeafNode));
  const UInt16 total = UInt16(GetBE32(header + kHdrTotalNodes));
  // Node 0 is the header node, so a link of 0 ends the chain. The bound on `visited` stops a
  // damaged file whose links form a loop, and the bound on `n` stops a link beyond the file's node
  // count.
  for (UInt32 visited = 0; n != 0 && n < total && visited < total; ++visited) {
    if (OSErr err = store->ReadAt(node, UInt64(n) * kNodeSize, kNodeSize, &moved)) return err;
    if (moved != kNodeSize) return eofErr;
    UInt32 count = NodeRecordCount(node);
    for (UInt32 i = 0; i < count; ++i) {
      UInt32 at = kNodeDescriptorSize + i * kExtentsRecordSize;
      // The record count comes from the disk, so the position is checked as well. After the
      // 14-byte descriptor 24 records fit; the next would span bytes 494 to 514 of a 512-byte
      // node.
      if (at + kExtentsRecordSize > kNodeSize) return noErr;
      const UInt8* r = node + at;
      // Leaf records are sorted by file ID first, and the extents file has a lower ID than the
      // other files with overflow records. Its records therefore lead the first leaf, and the
      // first foreign one ends the walk.
      if (GetBE32(r + kHFSExtentKeyFileID) != kHFSExtentsFileID) return noErr;
      if (OSErr err = AppendSmallExtentRecord(list, r + kHFSExtentKeySize, false)) return err;
    }
    n = UInt16(NodeForwardLink(node));
  }
  return noErr;
}

OSErr ZHFSVolume::OpenExtentsFile(ZIO** outStore, bool, bool walkOverflow) {
  *outStore = nullptr;
  if (IsMounted() && fDevice) {
    ZBSDDirectoryFile* file = nullptr;
    MountedVolume mounted;  // looked up once, then passed to the private file system
    FindMountedVolume(fDevice->GetAddress(), &mounted);
    OSErr err = ZBSDDirectoryFile::Create(&file, mounted, kHFSExtentsFileID);
    *outStore = file;
    return err;
  }
  UInt8 mdb[512];
  // Besides filling the buffer, this adopts the block, which sets the fBlockSize and
  // fFirstAllocationSector used for the ranges below.
  if (OSErr err = ReadHeaderInForce(mdb)) return err;
  // The runs come from the disk: each must lie inside the volume's blocks.
  HFSExtentDescriptor runs[kHFSExtentRecordCount];
  DecodeHFSExtentRecord(mdb + kMDBXTExtRec, runs);
  // Start and length are added in 32 bits: a run of 1000 blocks from 65000 ends at 66000, which
  // exceeds any 16-bit block count and is refused, where a 16-bit sum would wrap to 464. Empty
  // descriptors are passed over.
  const UInt32 blocks = GetBE16(mdb + kMDBNmAlBlks);
  for (const HFSExtentDescriptor& run : runs)
    if (run.blockCount != 0 && UInt32(run.startBlock) + run.blockCount > blocks) return badMDBErr;
  SmallExtentList list;
  if (OSErr err = list.Error()) return err;
  if (OSErr err = AppendSmallExtentRecord(list, mdb + kMDBXTExtRec, false)) return err;
  if (list.Count() == 0) return fnfErr;
  std::vector<IORange> ranges;
  SmallExtentListToByteRanges(list, fBlockSize, fFirstAllocationSector, &ranges);
  ZMultiRangeIO* store = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&store, fIO, UInt32(ranges.size()), ranges.data())) return err;
  // Takes over the creation reference, so the error returns below release the store; Take() hands
  // it to the caller at the end.
  ZIORef holder(store, false);
  // The master directory block has room for three runs. Fewer mean that the file ends there, while
  // a full record may continue in the overflow records. `walkOverflow` forces the walk either way.
  if (walkOverflow || list.Count() == kHFSExtentRecordCount) {
    if (OSErr err = WalkExtentsOverflow(store, list)) return err;
    if (list.Count() > kHFSExtentRecordCount) {
      // The ranges are rebuilt from the longer list and put into the same store, which then covers
      // the whole file.
      SmallExtentListToByteRanges(list, fBlockSize, fFirstAllocationSector, &ranges);
      if (OSErr err = store->SetRanges(UInt32(ranges.size()), ranges.data())) return err;
    }
  }
  *outStore = holder.Take();
  return noErr;
}

OSErr ZHFSVolume::OpenCatalogFile(ZIO** outStore, bool) {
  *outStore = nullptr;
  if (IsMounted() && fDevice) {
    ZBSDDirectoryFile* file = nullptr;
    MountedVolume mounted;  // looked up once, then passed to the private file system
    FindMountedVolume(fDevice->GetAddress(), &mounted);
    OSErr err = ZBSDDirectoryFile::Create(&file, mounted, kHFSCatalogFileID);
    *outStore = file;
    return err;
  }
  ZIOBTree* extents = nullptr;
  // Must precede the collection of overflow runs below. The tree is cached by the volume, so it is
  // not disposed here.
  if (OSErr err = GetExtentsTree(&extents, nullptr)) return err;
  // The tree may have been cached or built on a caller's store without this object having read the
  // block, and fCatalogExtents would then still be empty.
  if (!fHaveMDB) {
    UInt8 mdb[512];
    if (OSErr err = ReadHeaderInForce(mdb)) return err;
  }
  SmallExtentList list;
  if (OSErr err = list.Error()) return err;
  UInt8 record[kHFSExtentRecordSize];
  // The kept descriptors go back to their on-disk form because AppendSmallExtentRecord takes a raw
  // record.
  EncodeDescriptors(fCatalogExtents, record);
  if (OSErr err = AppendSmallExtentRecord(list, record, false)) return err;
  // Adds the runs beyond the first three, which the extents tree keeps under the catalog's file ID
  // and the data fork.
  if (OSErr err = CollectSmallOverflowExtents(extents, kHFSCatalogFileID, kDataForkType, list, false, 0, false))
    return err;
  if (list.Count() == 0) return fnfErr;
  std::vector<IORange> ranges;
  SmallExtentListToByteRanges(list, fBlockSize, fFirstAllocationSector, &ranges);
  ZMultiRangeIO* store = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&store, fIO, UInt32(ranges.size()), ranges.data())) return err;
  *outStore = store;
  return noErr;
}

OSErr ZHFSVolume::GetExtentsTree(ZIOBTree** outTree, ZIO* store) {
  *outTree = fExtentsTree;
  // A tree that is already open is returned as it is, and a store passed in is then ignored.
  if (fExtentsTree) return noErr;
  ZIORef fresh;
  if (store == nullptr) {
    ZIO* opened = nullptr;
    if (OSErr err = OpenExtentsFile(&opened, false)) return err;
    // A store opened here is released when the method returns, so the tree has to hold its own
    // reference. A store given by the caller is not released.
    fresh.Adopt(opened);
    store = opened;
  }
  ZIOBTree* tree = nullptr;
  if (OSErr err = OpenSmallExtentsTree(&tree, store, 0)) return err;
  // Cached only once it opened, so a failed call leaves no tree behind and the next call tries
  // again.
  fExtentsTree = tree;
  *outTree = tree;
  return noErr;
}

OSErr ZHFSVolume::GetCatalogTree(ZIOBTree** outTree, ZIO* store) {
  *outTree = fCatalogTree;
  if (fCatalogTree) return noErr;
  ZIORef fresh;
  if (store == nullptr) {
    ZIO* opened = nullptr;
    // With no store given, this also opens and caches the extents tree when the volume is not
    // mounted.
    if (OSErr err = OpenCatalogFile(&opened, false)) return err;
    fresh.Adopt(opened);
    store = opened;
  }
  ZIOBTree* tree = nullptr;
  if (OSErr err = OpenSmallCatalogTree(&tree, store, 0)) return err;
  fCatalogTree = tree;
  *outTree = tree;
  return noErr;
}

// --- Mounting ---------------------------------------------------------------------------------

namespace {

// The format the mounted volume reads as; unknown when it cannot be read
// (unmounted elsewhere since the driver last looked).
SInt16 MountedFormat(ZPartitionDriver* driver) {
  if (!driver->IsMounted()) return kVolumeFormatUnknown;
  UInt8 header[512];
  VolumeProbe probe;
  // The header is read afresh by volume ID on each call, so the answer follows the disk and not
  // the driver's remembered state.
  if (ReadVolumeHeaderByID(driver->GetAddress(), header, &probe, nullptr) != noErr) return kVolumeFormatUnknown;
  return probe.format;
}

}  // namespace

// A driver named by a reference number alone keeps saying "mounted" after
// the volume went, so the volume itself must still read as HFS.
bool ZHFSVolume::IsMounted() {
  ZPartitionDriver* driver = GetPartitionDriver();
  return driver != nullptr && MountedFormat(driver) == kVolumeFormatHFS;
}

OSErr ZHFSVolume::Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback) {
  ZPartitionDriver* driver = GetPartitionDriver();
  if (driver == nullptr) return nsDrvErr;
  // Already mounted as HFS counts as success, and the callback is not passed on. An unknown
  // format, which includes a volume that is not mounted, goes on to the real mount.
  switch (MountedFormat(driver)) {
    case kVolumeFormatHFS:
      return noErr;
    case kVolumeFormatHFSPlus:
      return wrgVolTypErr;  // the wrapper's own volume is mounted
    default:
      return ZMacFsVolume::Mount(reservedFlag, keepSpecialFiles, callback);
  }
}

// --- Names, dates and counts ------------------------------------------------------------------

OSErr ZHFSVolume::GetName(Str255 name) {
  OSErr err = ZVolume::GetName(name);
  // An empty name from the device layer is treated like a failure and replaced from the master
  // directory block. volOffLinErr is passed on without trying the disk.
  if ((err == noErr && name[0] != 0) || err == volOffLinErr) return err;
  name[0] = 0;
  UInt8 mdb[512];
  if ((err = ReadHeaderInForce(mdb))) return err;
  // The length byte of a damaged block may claim more than the field holds.
  UInt8 length = std::min<UInt8>(mdb[kMDBVN], kHFSMaxVolumeNameLength);
  name[0] = length;
  std::memcpy(name + 1, mdb + kMDBVN + 1, length);
  return noErr;
}

OSErr ZHFSVolume::GetUnicodeName(HFSUniStr255* name) {
  // The file system's own Unicode name is preferred for a mounted volume; the Pascal name below is
  // the fallback, converted from the system script.
  if (SInt16 vRefNum = GetVRefNum())
    if (GetVolumeUnicodeName(vRefNum, name) == noErr) return noErr;
  // Cleared first, so that a failure in GetName leaves an empty name.
  name->length = 0;
  Str255 text;
  if (OSErr err = GetName(text)) return err;
  return OSErr(PascalToUnicodeName(text, name, nullptr, smSystemScript, kHFSPlusMaxNameLength));
}

OSErr ZHFSVolume::CopyNameString(CFStringRef* name) {
  *name = nullptr;
  // Whichever path succeeds, the caller has to release the string; the fallback reads the Pascal
  // name as Mac Roman.
  if (SInt16 vRefNum = GetVRefNum())
    if (CopyVolumeNameAsCFString(vRefNum, name) == noErr) return noErr;
  Str255 text;
  if (OSErr err = GetName(text)) return err;
  *name = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  return *name ? OSErr(noErr) : MemErrorOrFull();
}
