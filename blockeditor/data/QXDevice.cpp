/*
 * Opens a volume, a whole device or one HFS partition of it as a single run of sectors, and
 * gathers the headers and the extent lists of the special files. Control runs from a constructor
 * through OpenVolume or OpenDevice to ReadHeaders, which tells HFS from HFS Plus by signature and
 * may step into an embedded volume. fIO is the current view: each narrowing wraps it in a window,
 * then drops the old reference. The sector count changes with it, since later offsets count from
 * the start of the view. Close gives everything back, also when a constructor fails.
 */
#include "blockeditor/data/QXDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "blockeditor/base/QXFoldTable.h"
#include "devices/WholeDiskVolume.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

// Clears the caller's handle as well, so a list can be disposed again or refilled.
void Dispose(QXExtentList& list) {
  if (list) DisposeHandle(list);
  list = nullptr;
}

// A list of one special file: its extent record, then its overflow
// records; each step only after the earlier one succeeded.
QXExtentList SpecialFileList(ZIOBTree* tree, const UInt8* record, UInt32 fileID, bool isHFS) {
  Handle list = nullptr;
  // Null comes back only when the list itself cannot be made. After a later failure the caller
  // still gets the list with whatever it holds, and has to dispose it.
  if ((isHFS ? NewSmallExtentList(&list, 0) : NewLargeExtentList(&list, 0)) != noErr) return nullptr;
  const OSErr err = isHFS ? AppendSmallExtentRecord(list, record, false) : AppendLargeExtentRecord(list, record, false);
  if (err == noErr && tree != nullptr) {
    if (isHFS)
      CollectSmallOverflowExtents(tree, fileID, kDataForkType, list, false, 0, false);
    else
      CollectLargeOverflowExtents(tree, fileID, kDataForkType, list, false, 0, false);
  }
  return list;
}

}  // namespace

QXDevice::QXDevice(ZMacFsVolume* volume, bool wrapperWanted) {
  fFileSystemKind = (wrapperWanted && dynamic_cast<ZHFSVolume*>(volume) == nullptr) ? kQXFileSystemHFS
                                                                                     : kQXFileSystemHFSPlus;
  try {
    OpenVolume(volume);
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so what was retained so far is
    // released here.
    Close();
    throw;
  }
}

QXDevice::QXDevice(ZBasicDevice* device, SInt32 partitionIndex, bool wrapperWanted) {
  try {
    OpenDevice(device, partitionIndex, wrapperWanted);
  } catch (...) {
    Close();
    throw;
  }
}

QXDevice::~QXDevice() { Close(); }

void QXDevice::SetView(ZIO* io, bool belongsToVolume) {
  // Retained before the old view is released, in case both are the same object.
  if (io) io->Retain();
  if (fIO) fIO->Release();
  fIO = io;
  fIOBelongsToVolume = belongsToVolume;
}

void QXDevice::OpenDevice(ZBasicDevice* device, SInt32 partitionIndex, bool wrapperWanted) {
  if (device == nullptr) ThrowOSErr(kErrNilPointer);
  // A device that is not ready is no exception: the object is left without a view.
  if (!device->IsReady(true)) {
    SysBeep(30);
    return;
  }
  device->Retain();
  fDevice = device;
  ZBlockDeviceIO* io = nullptr;
  if (ZBlockDeviceIO::CreateForDevice(device, &io) != noErr || io == nullptr) ThrowOSErr(kErrNilPointer);
  OpenDeviceStore(io, io->GetBlockSize(), partitionIndex, wrapperWanted);
}

void QXDevice::OpenDeviceStore(ZIO* store, UInt64 blockSize, SInt32 partitionIndex, bool wrapperWanted) {
  if (store == nullptr) ThrowOSErr(kErrNilPointer);
  // Takes over the caller's reference, unlike SetView, which adds one; Close releases it.
  fIO = store;
  fSectorSize = blockSize;
  // A partial block at the end is not counted: 1,000,000 bytes in blocks of 512 give 1,953
  // sectors.
  fSectorCount = blockSize ? store->GetLength() / blockSize : 0;
  // An index below 1 means the whole device, whose headers are not read.
  if (partitionIndex < 1) return;

  SelectHFSPartition(partitionIndex);
  // ReadHeaders first takes this as a request: HFS Plus lets it step into an embedded volume, HFS
  // keeps it on the wrapper. It then stores the kind it finds.
  fFileSystemKind = wrapperWanted ? kQXFileSystemHFS : kQXFileSystemHFSPlus;
  ZHFSVolume* shell = nullptr;
  ThrowIfOSErr(ZHFSVolume::CreateOnIO(&shell, fIO));
  fVolume = shell;
  fIOBelongsToVolume = true;
  ReadHeaders();
}

namespace {

// Calls visit(n, entry, start, count) for the n-th map entry typed
// Apple_HFS (in any case) that starts inside the device, until it answers
// true; start and count in 512-byte sectors, a partition running past the
// device cut at its end. A disk that is one volume visits its one entry.
// Throws paramErr when sector 1 holds no map entry and the disk is not one
// volume, and the read's error for an entry that cannot be read.
template <typename Visit>
void WalkHFSEntries(ZIO* io, UInt64 sectorSize, UInt64 sectorCount, Visit visit) {
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  // The bounds keep a map entry inside the buffer, make the division by 512 exact and limit the
  // buffer to 1 MiB.
  if (sectorSize < kMapEntrySize || sectorSize % 512 != 0 || sectorSize > 0x100000) ThrowOSErr(paramErr);
  std::vector<UInt8> entry(sectorSize);
  auto readEntry = [&](UInt64 sector) {
    UInt32 done = 0;
    ThrowIfOSErr(io->ReadAt(entry.data(), sector * sectorSize, UInt32(sectorSize), &done));
    if (done != sectorSize) ThrowOSErr(eofErr);
  };
  if (sectorCount < 2) ThrowOSErr(paramErr);
  readEntry(1);
  // Converts device sectors to 512-byte ones. With sectors of 2,048 bytes k is 4, and an entry
  // that starts at sector 16 starts at 64 in the numbers visit receives.
  const UInt64 k = sectorSize / 512;
  const UInt64 deviceSectors = sectorCount * k;
  if (!IsMapEntry(entry.data())) {
    // A disk that is one volume: the partition it presents, the whole disk.
    UInt8 whole[kMapEntrySize];
    if (!WholeDiskVolumeEntry(StoreByteReader(*io), deviceSectors * 512, whole)) ThrowOSErr(paramErr);
    (void)visit(kWholeDiskVolumeIndex, whole, 0, deviceSectors);
    return;
  }
  // A count past the device's sectors is cut to the sectors that exist.
  const UInt64 entries = std::min<UInt64>(MapEntryCount(entry.data()), sectorCount - 1);
  static const char kWanted[] = "APPLE_HFS";
  SInt32 matches = 0;
  for (UInt64 i = 0; i < entries; ++i) {
    if (i > 0) readEntry(1 + i);
    const UInt8* type = entry.data() + kPMParType;
    bool same = true;
    // The bound takes in the terminating zero of kWanted, so the type has to end there too:
    // "Apple_HFSX" does not match.
    for (size_t c = 0; c < sizeof(kWanted); ++c) {
      const UInt8 have = c < 32 ? kQXFoldTable[type[c]] : 0;
      if (have != UInt8(kWanted[c])) {
        same = false;
        break;
      }
    }
    if (!same) continue;
    ++matches;
    const UInt64 start = UInt64(GetPartitionStart(entry.data())) * k;
    if (start >= deviceSectors) {
      // Counted all the same: the numbers of the later entries stay.
      if (visit(matches, entry.data(), start, UInt64(0))) return;
      continue;
    }
    // On a device of 10,000 sectors, a partition of 2,000 that starts at 9,000 is cut to 1,000.
    const UInt64 count = std::min<UInt64>(UInt64(MapEntryBlockCount(entry.data())) * k, deviceSectors - start);
    if (visit(matches, entry.data(), start, count)) return;
  }
}

}  // namespace

void QXDevice::SelectHFSPartition(SInt32 index) {
  bool found = false;
  WalkHFSEntries(fIO, fSectorSize, fSectorCount, [&](SInt32 n, const UInt8*, UInt64 start, UInt64 count) {
    if (n != index) return false;
    if (count == 0) ThrowOSErr(paramErr);  // starts past the device
    ZIO* window = new ZChunkedWithOffsetIO(fIO, 512, count, start * 512);
    fIO->Release();  // the window holds the device's store now
    fIO = window;
    // From here sector numbers count from the start of the partition, in units of 512 bytes
    // whatever the device uses.
    fSectorSize = 512;
    fSectorCount = count;
    found = true;
    // Stops the walk, which still holds the pointer to the store just replaced.
    return true;
  });
  if (!found) ThrowOSErr(paramErr);
}

std::vector<QXHFSPartition> QXDevice::ListHFSPartitions(ZIO* io, UInt64 sectorSize, UInt64 sectorCount) {
  std::vector<QXHFSPartition> list;
  try {
    WalkHFSEntries(io, sectorSize, sectorCount, [&](SInt32 n, const UInt8* entry, UInt64 start, UInt64 count) {
      // An entry that cannot be read stops the walk (the model could not
      // open a partition past it either); one past the device is left out.
      if (count == 0) return false;
      QXHFSPartition partition;
      // The number stays the one SelectHFSPartition expects, even when an earlier entry was left
      // out.
      partition.index = n;
      partition.start = start;
      partition.count = count;
      // The name has a terminating zero only when it is shorter than 32 bytes, so the count stops
      // at either.
      const UInt8* name = entry + kPMPartName;
      UInt8 length = 0;
      while (length < 32 && name[length] != 0) ++length;
      partition.name[0] = length;
      std::memcpy(partition.name + 1, name, length);
      UInt8 header[kMDBSize] = {};
      UInt32 done = 0;
      // The header begins at byte 1,024, in the third sector, so a partition of two sectors or
      // fewer has none. A failed read leaves the entry in the list with `wrapped` unset.
      if (count > 2 && io->ReadAt(header, start * 512 + 1024, kMDBSize, &done) == noErr && done == kMDBSize)
        partition.wrapped = IsHFSWrapperHeader(header);
      list.push_back(partition);
      return false;
    });
  } catch (const ToolboxException&) {
  }
  return list;
}

void QXDevice::OpenVolume(ZMacFsVolume* volume) {
  if (volume == nullptr) ThrowOSErr(kErrNilPointer);
  volume->Retain();
  // Stored before the I/O is checked, so that Close releases the volume if the check throws.
  fVolume = volume;
  ZIO* io = volume->GetIO();
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  SetView(io, true);
  fSectorSize = 512;
  fSectorCount = io->GetLength() / 512;
  ReadHeaders();
}

OSErr QXDevice::ReadView(UInt64 offset, void* buffer, UInt32 count) {
  if (fIO == nullptr) return nsvErr;
  const UInt64 length = fIO->GetLength();
  // Written as a subtraction so that offset plus count cannot overflow. In a view of 1,536 bytes,
  // 512 bytes at 1,024 pass and 513 do not.
  if (offset > length || count > length - offset) return eofErr;
  UInt32 done = 0;
  const OSErr err = fIO->ReadAt(buffer, offset, count, &done);
  if (err != noErr) return err;
  return done == count ? OSErr(noErr) : OSErr(eofErr);
}

ZIOBTree* QXDevice::ExtentsTreeOfForm(bool hfsPlus) {
  ZIOBTree* tree = nullptr;
  // The volume object's tree serves when it is of that form: for HFS Plus
  // its view is the volume (plain, or embedded in the wrapper it holds).
  if (fVolume && fVolume->IsHFSPlus() == hfsPlus) return fVolume->GetExtentsTree(&tree, nullptr) ? nullptr : tree;
  // The shell is made once over the current view and kept. While it stands, asking for the other
  // form yields null, not a second shell. The tree is borrowed from its volume object and not
  // released here.
  if (fShell == nullptr) {
    if (hfsPlus) {
      ZHFSPlusVolume* shell = nullptr;
      if (ZHFSPlusVolume::CreateOnIO(&shell, fIO) != noErr) return nullptr;
      fShell = shell;
    } else {
      ZHFSVolume* shell = nullptr;
      if (ZHFSVolume::CreateOnIO(&shell, fIO) != noErr) return nullptr;
      fShell = shell;
    }
  }
  if (fShell->IsHFSPlus() != hfsPlus || fShell->GetExtentsTree(&tree, nullptr) != noErr) return nullptr;
  return tree;
}

ZIOBTree* QXDevice::HFSExtentsTree() { return ExtentsTreeOfForm(false); }
ZIOBTree* QXDevice::HFSPlusExtentsTree() { return ExtentsTreeOfForm(true); }

void QXDevice::ReadHeaders() {
  if (fSectorSize != 512 || fIO == nullptr) return;
  UInt8 signature[2];
  // An unreadable or unknown signature is not an error: the view stays usable as plain sectors,
  // without extent lists.
  if (ReadView(kHFSHeaderOffset, signature, 2) != noErr) return;
  const UInt16 word = GetBE16(signature);
  if (word == kHFSPlusSigWord) {
    fHeaderKind = kQXHeaderVolumeHeader;
    ReadHFSPlusSpecialFiles(HFSPlusExtentsTree());
    return;
  }
  if (word != kHFSSigWord) return;
  // Has to come before the test below, which looks for the embedded signature in the copy this
  // fills.
  ReadMasterDirectoryBlock();
  if (GetBE16(fMDB + kMDBEmbedSigWord) == kHFSPlusSigWord) {
    fHeaderKind = kQXHeaderVolumeHeader;
    if (fFileSystemKind == kQXFileSystemHFSPlus) {
      // After the switch the view begins at the embedded volume, so the same header offset now
      // leads to its own volume header.
      if (SwitchToEmbeddedVolume()) {
        ReadHFSPlusSpecialFiles(HFSPlusExtentsTree());
        return;
      }
      // An embedded extent outside the wrapper: the wrapper alone is shown.
      fHeaderKind = kQXHeaderMDB;
    }
    if (ZIOBTree* tree = HFSExtentsTree()) ReadHFSSpecialFiles(tree);
    else fFileSystemKind = kQXFileSystemHFS;
    return;
  }
  if (ZIOBTree* tree = HFSExtentsTree())
    ReadHFSSpecialFiles(tree);
  else
    fFileSystemKind = kQXFileSystemHFS;
}

bool QXDevice::SwitchToEmbeddedVolume() {
  const UInt32 blockSize = GetBE32(fMDB + kMDBAlBlkSiz);
  if (!QXIsUsableBlockSize(blockSize)) return false;
  // Counted in 512-byte sectors. With blocks of 4,096 bytes, a first allocation block at sector 16
  // and an extent of 1,000 blocks from block 10, the volume starts at 16 + 10 * 8 = 96 and has
  // 8,000 sectors.
  const UInt64 first = GetBE16(fMDB + kMDBAlBlSt) +
                       UInt64(GetBE16(fMDB + kMDBEmbedExtent + kHFSExtentStartBlock)) * (blockSize / 512);
  const UInt64 count = UInt64(blockSize) * GetBE16(fMDB + kMDBEmbedExtent + kHFSExtentBlockCount) / fSectorSize;
  // The start is compared first, so the subtraction cannot go below zero.
  if (count == 0 || first > fSectorCount || count > fSectorCount - first) return false;
  ZIO* window = new ZChunkedWithOffsetIO(fIO, UInt32(fSectorSize), count, first * fSectorSize);
  fIO->Release();
  fIO = window;
  // Close then only releases this window and does not close it as the volume's I/O.
  fIOBelongsToVolume = false;
  fSectorCount = count;
  // A shell made over the wrapper does not serve the embedded volume.
  if (fShell) {
    fShell->Release();
    fShell = nullptr;
  }
  return true;
}

void QXDevice::ReadMasterDirectoryBlock() {
  fHeaderKind = kQXHeaderMDB;
  fExtentsNodeSize = kHFSTreeNodeSize;
  fCatalogNodeSize = kHFSTreeNodeSize;
  // Zeros on failure keep the embedded signature test from matching stale bytes.
  if (ReadView(kHFSHeaderOffset, fMDB, kQXMDBCopySize) != noErr) std::fill(std::begin(fMDB), std::end(fMDB), 0);
}

void QXDevice::ReadHFSSpecialFiles(ZIOBTree* extentsTree) {
  fFileSystemKind = kQXFileSystemHFS;
  Dispose(fHFSCatalogExtents);
  Dispose(fHFSExtentsFileExtents);
  fHFSCatalogExtents = SpecialFileList(extentsTree, fMDB + kMDBCTExtRec, kHFSCatalogFileID, true);
  fHFSExtentsFileExtents = SpecialFileList(extentsTree, fMDB + kMDBXTExtRec, kHFSExtentsFileID, true);
}

void QXDevice::ReadHFSPlusSpecialFiles(ZIOBTree* extentsTree) {
  fFileSystemKind = kQXFileSystemHFSPlus;
  if (ReadView(kHFSHeaderOffset, fVolumeHeader, kQXVolumeHeaderCopySize) != noErr) {
    std::fill(std::begin(fVolumeHeader), std::end(fVolumeHeader), 0);
    return;
  }
  // Without the tree the header copy stays filled, but node sizes and lists are not touched.
  if (extentsTree == nullptr) return;

  const UInt32 blockSize = GetBE32(fVolumeHeader + kVHBlockSize);
  auto firstStart = [&](UInt32 fork) { return GetBE32(fVolumeHeader + fork + kForkExtents + kHFSPlusExtentStartBlock); };
  // The header record's node size, at byte 32 of the tree's first node;
  // one no tree can have is not taken.
  auto nodeSize = [&](UInt32 fork, UInt16 previous) -> UInt16 {
    // Without a usable block size no byte offset can be formed, so the earlier value stays.
    // Otherwise a tree starting at block 50 of 4,096 bytes is read at byte 204,800.
    if (!QXIsUsableBlockSize(blockSize)) return previous;
    UInt8 node[512];
    if (ReadView(UInt64(firstStart(fork)) * blockSize, node, sizeof node) != noErr) return previous;
    const UInt16 size = GetBE16(node + 32);
    return QXIsUsableNodeSize(size) ? size : previous;
  };
  if (firstStart(kVHAllocationFile) != 0) {
    fExtentsNodeSize = nodeSize(kVHExtentsFile, fExtentsNodeSize);
    fCatalogNodeSize = nodeSize(kVHCatalogFile, fCatalogNodeSize);
  }
  // A start of zero means there is no attributes file, and block 0 must not be read as a tree
  // node.
  if (firstStart(kVHAttributesFile) != 0) fAttributesNodeSize = nodeSize(kVHAttributesFile, fAttributesNodeSize);

  // Ties each list to its fork in the header and its file ID. A list added here also needs a place
  // in Close.
  struct {
    QXExtentList* list;
    UInt32 fork, fileID;
  } const files[] = {
      {&fHFSPlusCatalogExtents, kVHCatalogFile, kHFSCatalogFileID},
      {&fHFSPlusExtentsFileExtents, kVHExtentsFile, kHFSExtentsFileID},
      {&fAllocationFileExtents, kVHAllocationFile, kHFSAllocationFileID},
      {&fStartupFileExtents, kVHStartupFile, kHFSStartupFileID},
      {&fAttributesFileExtents, kVHAttributesFile, kHFSAttributesFileID},
  };
  for (const auto& f : files) {
    // The old handle goes first; overwriting it would leak it when the headers are read again.
    Dispose(*f.list);
    *f.list = SpecialFileList(extentsTree, fVolumeHeader + f.fork + kForkExtents, f.fileID, false);
  }
}

void QXDevice::Close() {
  // Needs the volume pointer and the flag, so it comes before the releases that clear them. Each
  // pointer is nulled after its release, so a second Close finds nothing to do.
  if (fIO && fVolume && fIOBelongsToVolume) fIO->Close();
  if (fShell) fShell->Release();
  fShell = nullptr;
  if (fIO) fIO->Release();
  fIO = nullptr;
  if (fVolume) fVolume->Release();
  fVolume = nullptr;
  if (fDevice) fDevice->Release();
  fDevice = nullptr;
  for (QXExtentList* list : {&fStartupFileExtents, &fAllocationFileExtents, &fAttributesFileExtents,
                             &fHFSPlusExtentsFileExtents, &fHFSExtentsFileExtents, &fHFSCatalogExtents,
                             &fHFSPlusCatalogExtents})
    Dispose(*list);
}
