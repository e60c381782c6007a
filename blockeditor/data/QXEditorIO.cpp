/*
 * Turns positions in a volume or a fork into reads and writes on the proxy. The volume view reads
 * its header once, when built, and takes block size, block count and first block from that copy. A
 * fork view probes the proxy, finds the file's catalog record, gathers extents from the record and
 * the extents tree, and from then on sends each piece through that map without going back to the
 * catalog. The iterator makers are static, and a volume view throws if asked for an iterator
 * before they are set.
 */
#include "blockeditor/data/QXEditorIO.h"

#include <algorithm>
#include <cstring>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/data/QXDevice.h"
#include "formats/BTreeFormat.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

QXAbstractIO::AllocBlockIteratorMaker QXAbstractIO::sAllocBlockMaker = nullptr;
QXAbstractIO::IOBlockIteratorMaker QXAbstractIO::sIOBlockMaker = nullptr;

void QXAbstractIO::SetIteratorMakers(AllocBlockIteratorMaker allocBlock, IOBlockIteratorMaker ioBlock) {
  sAllocBlockMaker = allocBlock;
  sIOBlockMaker = ioBlock;
}

QXAbstractIO::IOBlockIteratorMaker QXAbstractIO::GetIOBlockIteratorMaker() { return sIOBlockMaker; }

QXBlockIterator* QXAbstractIO::NewBlockIterator(UInt64) { ThrowOSErr(paramErr); }

// --- The volume view ------------------------------------------------------------

QXLogicalDiskIO::QXLogicalDiskIO(ZIO* proxy) : QXAbstractIO(proxy) {
  if (proxy == nullptr) ThrowOSErr(kErrNilPointer);
  UInt32 done = 0;
  ThrowIfOSErr(proxy->ReadAt(fHeader, kHFSHeaderOffset, sizeof fHeader, &done));
  // A short read can come back without an error, so the count is checked too; the fields below
  // need the whole header.
  if (done != sizeof fHeader) ThrowOSErr(eofErr);
  // Must come before the next line, since IsHFS decides at which offset the block size is read.
  SetHFS(GetBE16(fHeader) == kHFSSigWord);
  fAllocationBlockSize = IsHFS() ? GetBE32(fHeader + kMDBAlBlkSiz) : GetBE32(fHeader + kVHBlockSize);
}

// HFS numbers its blocks from a sector named in the header, HFS Plus from the start of the volume.
UInt64 QXLogicalDiskIO::GetFirstBlockSector() { return IsHFS() ? GetBE16(fHeader + kMDBAlBlSt) : 0; }

UInt32 QXLogicalDiskIO::GetAllocationBlockCount() {
  return IsHFS() ? GetBE16(fHeader + kMDBNmAlBlks) : GetBE32(fHeader + kVHTotalBlocks);
}

// With 4096-byte blocks and the first block at sector 20, sector 100 gives (100 - 20) / 8 = block
// 10. A start past the last block gives blockCount itself, one past the last valid number.
UInt64 QXIteratorStartBlock(UInt64 startSector, UInt64 firstBlockSector, UInt32 blockSize, UInt32 blockCount) {
  if (!QXIsUsableBlockSize(blockSize)) return 0;
  // The subtraction below is unsigned and would wrap to a huge block number for a sector ahead of
  // the first block.
  if (startSector < firstBlockSector) startSector = firstBlockSector;
  const UInt64 block = (startSector - firstBlockSector) / (blockSize / 512);
  return std::min<UInt64>(block, blockCount);
}

QXBlockIterator* QXLogicalDiskIO::NewBlockIterator(UInt64 startSector) {
  if (sAllocBlockMaker == nullptr) ThrowOSErr(kErrNilPointer);
  return sAllocBlockMaker(this, QXIteratorStartBlock(startSector, GetFirstBlockSector(), fAllocationBlockSize,
                                                     GetAllocationBlockCount()));
}

// --- Forks at disk level ------------------------------------------------------

QXDiskLevelFileIO::QXDiskLevelFileIO(ZIO* volumeIO, const FSSpec& spec, bool resourceFork) : QXAbstractFileIO(volumeIO) {
  OpenFork(&spec, UInt32(spec.parID), nullptr, resourceFork);
}

QXDiskLevelFileIO::QXDiskLevelFileIO(ZIO* volumeIO, UInt32 parentID, const HFSUniStr255& name, bool resourceFork)
    : QXAbstractFileIO(volumeIO) {
  OpenFork(nullptr, parentID, &name, resourceFork);
}

void QXDiskLevelFileIO::OpenFork(const FSSpec* spec, UInt32 parentID, const HFSUniStr255* name, bool resourceFork) {
  if (fProxy == nullptr) ThrowOSErr(kErrNilPointer);
  QXVolumeProbe probe;
  ThrowIfOSErr(ProbeVolumeOnIO(fProxy, &probe));
  // Releases the probed volume on each way out, a throw included. The fork keeps only the two
  // sector figures, its length and its extent set, so both trees are used up before this runs.
  struct Releaser {
    ZMacFsVolume* volume;
    ~Releaser() {
      if (volume) volume->Release();
    }
  } release{probe.volume};
  fSectorsPerBlock = probe.sectorsPerBlock;
  fFirstBlockSector = probe.firstBlockSector;
  if (probe.isHFS) {
    Str255 roman{};
    if (spec) {
      // The + 1 takes the length byte along, and the limit of 63 keeps the copy inside the spec's
      // name field.
      std::memcpy(roman, spec->name, size_t(std::min<UInt8>(spec->name[0], 63)) + 1);
    } else {
      // Only names that Mac OS Roman holds as single ASCII bytes.
      if (name->length > kHFSMaxFileNameLength) ThrowOSErr(bdNamErr);
      for (UInt16 i = 0; i < name->length; ++i) {
        if (name->unicode[i] >= 0x80) ThrowOSErr(bdNamErr);
        roman[i + 1] = UInt8(name->unicode[i]);
      }
      roman[0] = UInt8(name->length);
    }
    OpenHFSFork(probe.catalogTree, probe.extentsTree, parentID, roman, resourceFork);
  } else {
    HFSUniStr255 unicode{};
    if (spec)
      ThrowIfOSErr(GetFSSpecUnicodeName(spec, &unicode));
    else
      unicode = *name;
    if (unicode.length > kHFSPlusMaxNameLength) ThrowOSErr(bdNamErr);
    OpenHFSPlusFork(probe.catalogTree, probe.extentsTree, parentID, unicode, resourceFork);
  }
}

namespace {

// Disposes the working extent list on each way out, so a throw halfway through collecting leaks
// nothing. The extent set is built while the list is still alive.
struct ListHolder {
  Handle list = nullptr;
  ~ListHolder() {
    if (list) DisposeHandle(list);
  }
};

}  // namespace

// Looks the file up by parent and name, then builds the fork's map from the extents in its record
// followed by those in the extents tree, found by file ID and fork type.
void QXDiskLevelFileIO::OpenHFSFork(ZIOBTree* catalog, ZIOBTree* extents, UInt32 parentID, ConstStr255Param name,
                                    bool resourceFork) {
  if (catalog == nullptr || extents == nullptr) ThrowOSErr(kErrNilPointer);
  UInt8* record = nullptr;
  UInt32 length = 0;
  ThrowIfOSErr(FindSmallCatalogRecord(catalog, parentID, name, nullptr, &record, &length));
  // The key: its length byte, the key, padded to an even length.
  const UInt32 keyBytes = (UInt32(record[0]) + 2) & ~1u;
  // The length test stands first so that a record too short for the file fields is refused before
  // its type is read. A folder or thread record fails the type test and is reported as not found.
  if (length < keyBytes + kHFSFileReserved || record[keyBytes] != kCatalogFileRecord ||
      GetBE32(record + 2) != parentID)
    ThrowOSErr(fnfErr);
  const UInt8* data = record + keyBytes;
  const UInt32 fileID = GetBE32(data + kHFSFileID);
  const UInt32 physical = GetBE32(data + (resourceFork ? kHFSFileRsrcPhysicalSize : kHFSFileDataPhysicalSize));
  ListHolder list;
  ThrowIfOSErr(NewSmallExtentList(&list.list, 0));
  fLogicalLength = 0;
  // A fork with no space allocated keeps an empty list and length 0, and Transfer then returns
  // before mapping anything.
  if (physical != 0) {
    fLogicalLength = GetBE32(data + (resourceFork ? kHFSFileRsrcLogicalSize : kHFSFileDataLogicalSize));
    // Copied out first: the record lives in the tree's cache.
    UInt8 extentRecord[kHFSExtentRecordSize];
    std::memcpy(extentRecord, data + (resourceFork ? kHFSFileRsrcExtents : kHFSFileDataExtents), sizeof extentRecord);
    ThrowIfOSErr(AppendSmallExtentRecord(list.list, extentRecord, false));
    ThrowIfOSErr(CollectSmallOverflowExtents(extents, fileID, resourceFork ? kResourceForkType : kDataForkType,
                                             list.list, false, 0, false));
  }
  fExtents = std::make_unique<QXSmallExtentSet>(list.list);
}

void QXDiskLevelFileIO::OpenHFSPlusFork(ZIOBTree* catalog, ZIOBTree* extents, UInt32 parentID,
                                        const HFSUniStr255& name, bool resourceFork) {
  if (catalog == nullptr || extents == nullptr) ThrowOSErr(kErrNilPointer);
  UInt8* record = nullptr;
  UInt32 length = 0;
  ThrowIfOSErr(FindLargeCatalogRecord(catalog, parentID, name, nullptr, &record, &length));
  // The key length and the parent ID read below take up the first six bytes.
  if (length < 6) ThrowOSErr(fnfErr);
  // The key length is two bytes here, hence + 2, and the + 1 rounds an odd total up: a length of
  // 16 gives 18, and 17 gives 20.
  const UInt32 keyBytes = (UInt32(GetBE16(record)) + 2 + 1) & ~1u;
  if (length < keyBytes + kHFSPlusFileResourceFork + kHFSPlusForkDataSize ||
      GetBE16(record + keyBytes) != kCatalogFileRecord || GetBE32(record + 2) != parentID)
    ThrowOSErr(fnfErr);
  const UInt8* data = record + keyBytes;
  const UInt32 fileID = GetBE32(data + kHFSPlusFileID);
  UInt8 fork[kHFSPlusForkDataSize];
  std::memcpy(fork, data + (resourceFork ? kHFSPlusFileResourceFork : kHFSPlusFileDataFork), sizeof fork);
  ListHolder list;
  ThrowIfOSErr(NewLargeExtentList(&list.list, 0));
  fLogicalLength = 0;
  if (GetBE32(fork + kForkTotalBlocks) != 0) {
    fLogicalLength = GetBE64(fork + kForkLogicalSize);
    ThrowIfOSErr(AppendLargeExtentRecord(list.list, fork + kForkExtents, false));
    ThrowIfOSErr(CollectLargeOverflowExtents(extents, fileID, resourceFork ? kResourceForkType : kDataForkType,
                                             list.list, false, 0, false));
  }
  fExtents = std::make_unique<QXLargeExtentSet>(list.list);
}

// With 8 sectors per block, fork sector 21 is sector 5 of the fork's block 2; if that maps to
// volume block 100 and blocks start at sector 0, the result is 805.
bool QXDiskLevelFileIO::MapSector(UInt64 forkSector, UInt64* outVolumeSector) {
  if (!fExtents || fSectorsPerBlock == 0) return false;
  UInt32 block = 0;
  if (!fExtents->MapBlock(forkSector / fSectorsPerBlock, &block)) return false;
  *outVolumeSector = UInt64(block) * fSectorsPerBlock + fFirstBlockSector + forkSector % fSectorsPerBlock;
  return true;
}

OSErr QXDiskLevelFileIO::SetLength(UInt64) { return wrPermErr; }

OSErr QXDiskLevelFileIO::Flush() { return fProxy ? fProxy->Flush() : OSErr(fnOpnErr); }

// Moves bytes from fPosition on, one sector's worth at most per turn, because neighbouring fork
// sectors need not be neighbours on the volume.
OSErr QXDiskLevelFileIO::Transfer(void* buffer, UInt32 count, UInt32* outCount, bool write) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  if (write && !IsWritable()) return wPrErr;
  if (fLogicalLength == 0) return noErr;
  // The proxy is shared with other users, so its own position is put back on return.
  QXMarkSaver saver(fProxy);
  UInt8* bytes = static_cast<UInt8*>(buffer);
  UInt64 p = fPosition;
  UInt32 done = 0;
  OSErr err = noErr;
  while (p < fLogicalLength && done < count) {
    // Each piece ends at the sector's end, the request's end or the fork's end, whichever is
    // first. From 1000 with 100 bytes wanted, the pieces are 24 bytes up to 1024, then 76.
    const UInt64 end = std::min({(p / 512 + 1) * 512, p + (count - done), fLogicalLength});
    const UInt32 piece = UInt32(end - p);
    UInt64 sector = 0;
    if (!MapSector(p / 512, &sector)) {
      err = kBTreeErrLogicalSize;  // the map ends before the fork does
      break;
    }
    UInt32 moved = 0;
    const UInt64 at = sector * 512 + p % 512;
    err = write ? fProxy->WriteAt(bytes + done, at, piece, &moved) : fProxy->ReadAt(bytes + done, at, piece, &moved);
    // Counted before the error is looked at, so the position and the reported count include what a
    // failing piece still moved.
    done += moved;
    p += moved;
    // Without this a piece that moves nothing and reports no error would repeat forever.
    if (err == noErr && moved != piece) err = write ? OSErr(ioErr) : OSErr(eofErr);
    if (err != noErr) break;
  }
  // The fork cannot grow: a write reaching past its end stops there.
  if (err == noErr && write && done < count && p >= fLogicalLength && fPosition < fLogicalLength) err = wrPermErr;
  fPosition = p;
  Report(outCount, done);
  return err;
}

OSErr QXDiskLevelFileIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  return Transfer(buffer, count, outCount, false);
}

OSErr QXDiskLevelFileIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  // The cast only lets both directions share Transfer, which on a write hands the buffer to
  // WriteAt and stores nothing in it.
  return Transfer(const_cast<void*>(buffer), count, outCount, true);
}
