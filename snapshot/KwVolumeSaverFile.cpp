/*
 * Creates a snapshot volume file, describes it in its header and reads saved structures back out
 * of it. WriteHeader first has FillHeader work out the file's own extents, the volume's geometry
 * and the sector locations, which needs fVolume to be set. The read methods find their data
 * through the header's runs, so the header must be loaded before they are called. The device found
 * for the volume is kept between calls until Open, Create or the destructor releases it.
 */
#include "snapshot/KwVolumeSaverFile.h"

#include <vector>

#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "foundation/UnicodeNames.h"
#include "platform/files/Files.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "snapshot/KwTransfers.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr int kOpenReadWrite = 2;
constexpr UInt32 kShortHeaderBytes = 32;
constexpr UInt32 kPlacementMinimumBlocks = 100;

// Frees an extent list when it goes.
struct ListHolder {
  // Null until one of the list-making calls fills it, so a return before that frees nothing.
  Handle list = nullptr;
  ~ListHolder() {
    if (list) DisposeHandle(list);
  }
};

}  // namespace

KwVolumeSaverFile::KwVolumeSaverFile(const FSSpec& spec, Variant variant)
    : KwDataFile(KwVolumeHeader::kFileType, spec),
      fVariant(variant),
      fAppendPosition(0),
      fDeviceList(nullptr),
      fVolume(nullptr),
      fDevice(nullptr),
      fDeviceLookedUp(false) {}

KwVolumeSaverFile::KwVolumeSaverFile(ZIO* io, Variant variant)
    : KwDataFile(KwVolumeHeader::kFileType, io),
      fVariant(variant),
      fAppendPosition(0),
      fDeviceList(nullptr),
      fVolume(nullptr),
      fDevice(nullptr),
      fDeviceLookedUp(false) {}

KwVolumeSaverFile::~KwVolumeSaverFile() { ReleaseDevice(); }

// --- Device ------------------------------------------------------------------------

ZBasicDevice* KwVolumeSaverFile::GetDevice() {
  // A search that finds no device is remembered too, and is not repeated until ReleaseDevice.
  // While the volume or the device list is missing, nothing is marked as done, so a later call can
  // still search.
  if (!fDeviceLookedUp && fVolume != nullptr && fDeviceList != nullptr) {
    fDevice = FindDeviceOfVolume(fVolume, fDeviceList);
    fDeviceLookedUp = true;
  }
  return fDevice;
}

void KwVolumeSaverFile::ReleaseDevice() {
  // The reference from the search belongs to this object, so callers of GetDevice must not release
  // it. Clearing the flag as well lets the next GetDevice search again.
  if (fDevice) fDevice->Release();
  fDevice = nullptr;
  fDeviceLookedUp = false;
}

// Answers in 512-byte sectors, or 0 when there is no device, partition list or partition holding
// this volume.
UInt64 KwVolumeSaverFile::GetVolumeStartOnDevice() {
  ZBasicDevice* device = GetDevice();
  if (device == nullptr || fVolume == nullptr) return 0;
  ZObjectArray<ZBasicPartition>* partitions = device->GetPartitions();
  if (partitions == nullptr) return 0;
  const ZBasicPartition* found = nullptr;
  for (UInt32 i = 0; i < partitions->GetCount(); ++i) {
    const ZBasicPartition* partition = partitions->ValueAt(i);
    if (partition && partition->GetVolume() == static_cast<ZPartitionVolume*>(fVolume)) {
      found = partition;
      break;
    }
  }
  if (found == nullptr) return 0;
  // Map entries count in the map's blocks, which are the device's blocks
  // unless the map says otherwise.
  SInt32 unit = device->GetMapBlockSize() > 0 ? device->GetMapBlockSize() : device->GetBlockSize();
  if (unit <= 0) unit = 512;
  // A start of 100 in a map of 2048-byte blocks becomes sector 100 * 4 = 400.
  UInt64 start = UInt64(found->GetStart()) * UInt64(unit / 512);
  // FillHeader keeps an allocation start of 0 for HFS Plus, so the volume's own first sector is
  // added here. For HFS it is part of the allocation start, and adding it here too would count it
  // twice.
  if (fVolume->IsHFSPlus()) {
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 volumeStart = 0;
    if (fVolume->GetGeometry(&blockSize, &volumeStart, &totalBlocks, nullptr) == noErr) start += volumeStart;
  }
  return start;
}

// --- Creating and opening ----------------------------------------------------------

OSErr KwVolumeSaverFile::Create(SInt16 which) {
  // A reader makes no file, and the call counts as a success.
  if (IsReader()) return noErr;
  ReleaseDevice();
  if (fFile == nullptr) return kNoFileErr;
  if (OSErr err = fFile->Create(fFileType, fCreator, smSystemScript)) return err;

  if (fVolume != nullptr) {
    (void)FlushVol(nullptr, fVolume->GetVRefNum());
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 firstSector = 0;
    if (fVolume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr) == noErr &&
        totalBlocks > kPlacementMinimumBlocks) {
      // The two volume files lie a third and two thirds into the volume.
      const UInt64 third = totalBlocks / 3;
      // Set before SetLength below, which is what makes the file take up blocks. With 3000 blocks
      // of 4096 bytes, `which` 0 gives 4096000 and any other value 8192000.
      fFile->SetPreallocation((which == 0 ? third : 2 * third) * blockSize);
    }
  }
  SetInvisible();
  SetOwnerAndMode();

  OSErr err = fFile->Open(kOpenReadWrite);
  if (err == noErr) {
    // The file gets its length before the header is written, because FillHeader looks up the
    // file's extents and a file without blocks would have none to list.
    err = fFile->SetLength(kInitialLength);
    fFile->Close();
  }
  if (err == noErr) {
    fHeader.Clear();
    err = WriteHeader();
    if (err == noErr) return noErr;
  }
  // Failures of the length and of the header end here. That includes kTooFragmentedErr, so a new
  // file in too many pieces is deleted and not kept.
  fHeader.Clear();
  if (fFile->IsOpen()) fFile->Close();
  (void)fFile->Delete();
  return err;
}

OSErr KwVolumeSaverFile::ReadHeaderBytes(UInt32 count) {
  // A short file must not leave old bytes in the rest of the header.
  fHeader.Clear();
  return KwReadFullyAt(fIO, 0, fHeader.Bytes(), count);
}

OSErr KwVolumeSaverFile::Open() {
  bool openedHere = false;
  if (fFile != nullptr && !fFile->IsOpen()) {
    if (OSErr err = fFile->Open(kOpenReadWrite)) return err;
    openedHere = true;
    SetOwnerAndMode();
  }
  ReleaseDevice();
  if (fIO == nullptr) return kNoFileErr;

  OSErr err = ReadHeaderBytes(KwVolumeHeader::kSize);
  if (err == eofErr) {
    // A file of 32 to 1023 bytes is not thrown away for its length: its first 32 bytes are read
    // again and the rest of the header stays zero, which leaves every run empty.
    err = ReadHeaderBytes(kShortHeaderBytes);
    if (err == eofErr) {
      // Too short to hold a header: start the file again.
      err = Discard();
      if (err == noErr) err = Create(0);
      if (err == noErr && fFile != nullptr) {
        // Create closes the file when it is done, so it is opened again, and closing it becomes
        // this call's task.
        err = fFile->Open(kOpenReadWrite);
        openedHere = err == noErr;
      }
      if (err == noErr) err = ReadHeaderBytes(KwVolumeHeader::kSize);
      if (err != noErr) {
        CloseIf(openedHere);
        return err;
      }
    }
  }
  if (err == noErr) {
    // A header of another layout is replaced for a writer only. A reader keeps it as read, so that
    // GetExtents can still take the table of an older version.
    if (fHeader.IsCurrentLayout(fFileType)) {
      const UInt32 start = fHeader.GetDataStartSector();
      // A start out of range is put right in memory; the file is not written for it.
      if (start < kDefaultDataStartSector || start > kMaxDataStartSector)
        fHeader.SetDataStartSector(kDefaultDataStartSector);
    } else if (!IsReader()) {
      (void)WriteFreshHeader();
    }
  }
  CloseIf(openedHere);
  SetOwnerAndMode();
  return err;
}

OSErr KwVolumeSaverFile::WriteFreshHeader() {
  // Drops the saved runs and dates too. FillHeader, called through WriteHeader, puts back the
  // signature, version, type and geometry.
  fHeader.Clear();
  CInfoPBRec info;
  if (GetCatalogInfo(&info) == noErr) {
    info.hFileInfo.ioFlFndrInfo.fdType = fFileType;
    info.hFileInfo.ioFlFndrInfo.fdCreator = fCreator;
    (void)SetCatalogInfo(&info);
  }
  return WriteHeader();
}

OSErr KwVolumeSaverFile::WriteHeader() {
  // Any error here, kTooFragmentedErr included, returns before the file is touched, so the header
  // on disk stays as it was.
  if (OSErr err = FillHeader()) return err;
  bool openedHere = false;
  (void)OpenIfClosed(kOpenReadWrite, &openedHere);
  OSErr err = fIO ? fIO->SetPosition(0) : OSErr(kNoFileErr);
  if (err == noErr) err = KwWriteFully(fIO, fHeader.Bytes(), KwVolumeHeader::kSize);
  CloseIf(openedHere);
  return err;
}

// --- Header contents ---------------------------------------------------------------

OSErr KwVolumeSaverFile::FillHeader() {
  // A reader, or an object without a file of its own, keeps its header as it is, and noErr lets
  // WriteHeader go on to write it.
  if (IsReader() || fFile == nullptr) return noErr;
  fHeader.SetSignature(KwVolumeHeader::kSignature);
  fHeader.SetVersion(KwVolumeHeader::kVersion);
  fHeader.SetFileType(fFileType);
  fHeader.SetHeaderDate(CurrentDateTime1904());
  fHeader.SetDataStartSector(kDefaultDataStartSector);

  const OSErr collected = CollectOwnExtents();
  // Too many extents do not stop the work yet: the first 96 are stored and the location needs just
  // the first one, so the header is completed and the error is returned at the end. A null fVolume
  // has already come back as paramErr, which is why it can be used below.
  if (collected != noErr && collected != kTooFragmentedErr) return collected;

  UInt32 blockSize = 0, totalBlocks = 0;
  UInt64 firstSector = 0;
  if (OSErr err = fVolume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr)) return err;
  const bool plus = fVolume->IsHFSPlus();
  // HFS counts its allocation blocks from a first sector inside the volume, HFS Plus from the
  // start of the volume.
  const UInt32 allocationStart = plus ? 0 : UInt32(firstSector);
  const UInt32 sectorsPerBlock = blockSize / 512;
  fHeader.SetBlockSize(blockSize);
  fHeader.SetAllocationStart(allocationStart);
  fHeader.SetTotalBlocks(totalBlocks);
  fHeader.SetSectorsPerBlock(sectorsPerBlock);

  const UInt64 firstBlock = fHeader.GetExtentCount() > 0 ? fHeader.GetExtent(0).firstBlock : 0;
  // With an allocation start of 20, first block 50 and 8 sectors per block this is 20 + 50 * 8 =
  // 420. The sum is kept in 64 bits so that KwSectorField can see when it is too large for the
  // field.
  const UInt64 volumeSector = UInt64(allocationStart) + firstBlock * sectorsPerBlock;
  fHeader.SetVolumeSector(KwSectorField(volumeSector));
  fHeader.SetDeviceSector(KwSectorField(GetVolumeStartOnDevice() + volumeSector));
  return collected;
}

OSErr KwVolumeSaverFile::CollectOwnExtents() {
  // Emptied first, so that an early return leaves no extents from an earlier call in the header.
  fHeader.SetExtents({});
  if (fVolume == nullptr || fFile == nullptr) return paramErr;
  FSSpec spec;
  if (OSErr err = fFile->GetFSSpec(&spec)) return err;
  // The File Manager changed the trees since they were last read: read
  // them afresh rather than through cached nodes.
  fVolume->CloseTrees();
  ZIOBTree* extentsTree = nullptr;
  ZIOBTree* catalogTree = nullptr;
  if (OSErr err = fVolume->GetExtentsTree(&extentsTree, nullptr)) return err;
  if (OSErr err = fVolume->GetCatalogTree(&catalogTree, nullptr)) return err;

  std::vector<KwExtent> extents;
  ListHolder holder;
  if (fVolume->IsHFSPlus()) {
    // HFS Plus catalog keys hold Unicode names, so the Pascal name is converted first; the HFS
    // branch can search with it directly.
    HFSUniStr255 name;
    if (OSStatus status = PascalToUnicodeName(spec.name, &name, nullptr, smSystemScript, 255)) return OSErr(status);
    if (OSErr err = NewLargeExtentList(&holder.list, 0)) return err;
    if (OSErr err = GetLargeFileExtents(catalogTree, extentsTree, UInt32(spec.parID), name, kDataForkType,
                                        holder.list, false, 0))
      return err;
    const UInt32 count = GetLargeExtentCount(holder.list);
    for (UInt32 i = 0; i < count; ++i) {
      const LargeExtentPair pair = GetLargeExtents(holder.list)[i];
      extents.push_back(KwExtent{pair.startBlock, pair.blockCount});
    }
  } else {
    if (OSErr err = NewSmallExtentList(&holder.list, 0)) return err;
    if (OSErr err = GetSmallFileExtents(catalogTree, extentsTree, UInt32(spec.parID), spec.name, kDataForkType,
                                        holder.list, false, 0))
      return err;
    const UInt16 count = GetSmallExtentCount(holder.list);
    for (UInt16 i = 0; i < count; ++i) {
      const SmallExtentPair pair = GetSmallExtents(holder.list)[i];
      extents.push_back(KwExtent{pair.startBlock, pair.blockCount});
    }
  }
  fHeader.SetExtents(extents);
  // The collected list is measured, not the stored count, because SetExtents stops at 96 and would
  // hide the excess: 96 extents pass, 97 give the error.
  return extents.size() > KwVolumeHeader::kMaxExtents ? kTooFragmentedErr : OSErr(noErr);
}

void KwVolumeSaverFile::GetLocation(UInt64* volumeSector, UInt64* deviceSector) const {
  // The volume sector is worked out again in 64 bits, so it is right even where the header's own
  // field holds 0 for a number that did not fit. The device sector comes from its field and can
  // therefore be 0, not known.
  const UInt64 firstBlock = fHeader.GetExtentCount() > 0 ? fHeader.GetExtent(0).firstBlock : 0;
  *volumeSector = UInt64(fHeader.GetAllocationStart()) + firstBlock * fHeader.GetSectorsPerBlock();
  *deviceSector = fHeader.GetDeviceSector();
}

// --- Reading back ------------------------------------------------------------------

OSErr KwVolumeSaverFile::ReadRun(KwRun run, UInt64 offset, void* buffer, UInt32 length) {
  if (fIO == nullptr) return kNoFileErr;
  // The offset counts from the run's start: a run at sector 10 with offset 512 reads from byte
  // 5632. Neither offset nor length is compared with the run's length here.
  return KwReadFullyAt(fIO, fHeader.GetRun(run).ByteOffset() + offset, buffer, length);
}

// Takes the name from the saved catalog alone. The root folder's record has the lowest parent ID
// and so comes first in the first leaf, and its key carries the volume's name. The saved header
// node gives that leaf's number, and the saved bitmap turns the number into a place in the nodes
// run.
OSErr KwVolumeSaverFile::ReadHFSPlusVolumeName(HFSUniStr255* name) {
  const KwSectorRun nodes = fHeader.GetRun(kRunHFSPlusCatalogNodes);
  const KwSectorRun bitmap = fHeader.GetRun(kRunHFSPlusCatalogBitmap);
  if (nodes.IsEmpty() || bitmap.IsEmpty()) return fnfErr;
  // The header record lies within the first 512 bytes whatever the node size, so it can be read
  // before that size is known.
  UInt8 head[512];
  if (OSErr err = ReadRun(kRunHFSPlusCatalogNodes, 0, head, sizeof head)) return err;
  BTreeHeaderRecord tree;
  ReadHeaderCopy(head + kHeaderRecordOffset, &tree);
  const UInt32 first = tree.firstLeafNode;
  // Node 0 is the header node, so a first leaf of 0 means an empty tree. The bitmap must reach the
  // leaf's bit: leaf 20 needs 20 / 8 + 1 = 3 bytes.
  if (NodeKind(head) != kBTHeaderNode || !IsValidNodeSize(tree.nodeSize) || first == 0 || first >= tree.totalNodes ||
      UInt64(first / 8) + 1 > bitmap.ByteLength())
    return kBTreeErrBadFirstLeaf;
  // The nodes run holds node 0, then every node the bitmap marks, in order.
  std::vector<UInt8> map(first / 8 + 1);
  if (OSErr err = ReadRun(kRunHFSPlusCatalogBitmap, 0, map.data(), UInt32(map.size()))) return err;
  // A leaf the bitmap does not mark was not saved, and the count below would point at some other
  // node.
  if (CountSetBits(map.data(), first, 1) != 1) return kBTreeErrBadFirstLeaf;
  // Counts the marked nodes from 1 up to and including the leaf, since node 0 takes the first
  // place in any case. With nodes 2, 3 and 5 marked, leaf 5 has index 3 and, at 8192 bytes a node,
  // starts at byte 24576.
  const UInt64 at = UInt64(CountSetBits(map.data(), 1, first)) * tree.nodeSize;
  if (at + tree.nodeSize > nodes.ByteLength()) return kBTreeErrBadFirstLeaf;
  std::vector<UInt8> leaf(tree.nodeSize);
  if (OSErr err = ReadRun(kRunHFSPlusCatalogNodes, at, leaf.data(), tree.nodeSize)) return err;
  // Must come before the record offsets are used, as they are read from the node itself.
  if (OSErr err = CheckNodeLayout(leaf.data(), tree.nodeSize)) return err;
  if (NodeKind(leaf.data()) != kBTLeafNode || NodeRecordCount(leaf.data()) == 0) return kBTreeErrBadNode;
  const UInt32 start = NodeOffset(leaf.data(), tree.nodeSize, 0);
  // Offset 1 exists even in a node with a single record, because a node's offset table ends with
  // the start of its free space.
  const UInt32 end = NodeOffset(leaf.data(), tree.nodeSize, 1);
  HFSPlusCatalogKey key;
  if (!DecodeHFSPlusCatalogKey(leaf.data() + start, end - start, &key) || key.parentID != kHFSRootParentID)
    return kBTreeErrBadKey;
  *name = key.nodeName;
  return noErr;
}

OSErr KwVolumeSaverFile::ReadBlock0(void* sector) { return ReadRun(kRunBlock0, 0, sector, 512); }

OSErr KwVolumeSaverFile::ReadDriverData(void* buffer, UInt64 offset, UInt32 length) {
  // Lets a caller tell that no driver was saved from a failed read.
  if (fHeader.GetRun(kRunDriverData).IsEmpty()) return fnfErr;
  return ReadRun(kRunDriverData, offset, buffer, length);
}

OSErr KwVolumeSaverFile::ReadAllDriverData(void* buffer) {
  const UInt64 length = fHeader.GetRun(kRunDriverData).ByteLength();
  // The read takes a 32-bit count, and a run can be longer: 8388608 sectors are exactly 4 GiB and
  // are refused. The buffer must hold the whole run.
  if (length > 0xFFFFFFFFull) return paramErr;
  return ReadRun(kRunDriverData, 0, buffer, UInt32(length));
}

OSErr KwVolumeSaverFile::ReadHFSBootSector(void* sector) { return ReadRun(kRunHFSBootSector, 0, sector, 512); }

OSErr KwVolumeSaverFile::ReadMDB(void* sector, bool alternate) {
  return ReadRun(alternate ? kRunHFSAlternateMasterDirectoryBlock : kRunHFSMasterDirectoryBlock, 0, sector, 512);
}

OSErr KwVolumeSaverFile::ReadHFSBitmap(void* buffer) {
  // The length is in whole sectors, so the buffer must be sized from the run and not from the
  // volume's number of blocks.
  const UInt64 length = fHeader.GetRun(kRunHFSBitmap).ByteLength();
  if (length > 0xFFFFFFFFull) return paramErr;
  return ReadRun(kRunHFSBitmap, 0, buffer, UInt32(length));
}

OSErr KwVolumeSaverFile::ReadHFSPlusHeader(void* sector, bool alternate) {
  return ReadRun(alternate ? kRunHFSPlusAlternateHeader : kRunHFSPlusHeader, 0, sector, 512);
}
