/*
 * Gives access to an HFS Plus volume that fills a store or lies inside an HFS wrapper. Opening
 * takes the geometry from the device layer or, failing that, from a volume header found by search,
 * and AdoptVolumeHeader copies the geometry and fork data it accepts into the members that the
 * other methods share. The special files are opened from those forks, or through the private file
 * system while the volume is mounted, and the trees and the bitmap work over them. Mount and
 * Unmount therefore flush and close these stores first and open them again afterwards.
 */
#include "volumes/hfs/ZHFSPlusVolume.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "devices/VolumeID.h"
#include "devices/ZDiskDriverIO.h"
#include "formats/BTreeFormat.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/ScriptManager.h"
#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "volumes/hfs/ZBSDDirectoryFile.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

constexpr UInt32 kAcceptScore = 12;     // a header scores above this
constexpr UInt32 kPlainVolumeScore = 10;
constexpr UInt32 kBestGuessScore = 6;   // the backward search trusts its best above this
constexpr UInt32 kNearSearchSectors = 40;
constexpr UInt64 kLinearSearchEnd = 400;
constexpr UInt64 kMinBackwardSearch = 300;
constexpr UInt32 kDateLow = 0xB0D08D00;   // 1998-01-01 in seconds since 1904
constexpr UInt32 kDateHigh = 0xBDFB9880;  // 2005-01-01

bool IsPowerOfTwo(UInt32 v) { return v != 0 && (v & (v - 1)) == 0; }

bool IsCaseSensitiveHeader(const UInt8* header) { return GetBE16(header + kVHSignature) == kHFSXSigWord; }

bool IsWrapperMDB(const UInt8* mdb) { return IsHFSWrapperHeader(mdb); }

// drAlBlSt + (drAlBlkSiz / 512) x drEmbedExtent.startBlock, with another
// first allocation-block sector when given.
UInt64 EmbeddedStart(const UInt8* mdb, UInt64 allocationStart) {
  // With allocation blocks of 4096 bytes, the first of them at sector 16 and an embedded extent
  // starting at block 10, the volume starts at 16 + 8 x 10 = 96 and its header lies at sector 98.
  return allocationStart +
         UInt64(GetBE32(mdb + kMDBAlBlkSiz) / 512) * GetBE16(mdb + kMDBEmbedExtent + kHFSExtentStartBlock);
}
UInt64 EmbeddedStart(const UInt8* mdb) { return EmbeddedStart(mdb, GetBE16(mdb + kMDBAlBlSt)); }

// Sectors a header says its volume has.
UInt64 HeaderVolumeSectors(const UInt8* header) {
  return UInt64(GetBE32(header + kVHTotalBlocks)) * (GetBE32(header + kVHBlockSize) / 512);
}

bool ForkIsConsistent(const HFSPlusForkData& fork, UInt32 blockSize) {
  // The length must fill the allocation exactly: 256 blocks of 4096 bytes must be 1048576 bytes
  // long. AdoptVolumeHeader uses this to judge whether a header's forks are believable.
  return fork.totalBlocks != 0 && fork.logicalSize == UInt64(fork.totalBlocks) * blockSize;
}

UInt32 ForkOffset(ZHFSPlusVolume::Fork fork) {
  // The order must match the Fork enumeration, whose value is the index.
  static constexpr UInt32 kOffsets[] = {kVHAllocationFile, kVHExtentsFile, kVHCatalogFile, kVHAttributesFile,
                                         kVHStartupFile};
  return kOffsets[fork];
}

// An HFS Plus extent list handle, disposed of when it goes.
class ExtentList {
 public:
  // A constructor cannot return the failure, so users have to ask Error() before they use the
  // list.
  ExtentList() { fError = NewLargeExtentList(&fList, 0); }
  ~ExtentList() {
    if (fList) DisposeHandle(fList);
  }
  ExtentList(const ExtentList&) = delete;
  ExtentList& operator=(const ExtentList&) = delete;
  OSErr Error() const { return fError; }
  operator Handle() const { return fList; }
  UInt32 Count() const { return GetLargeExtentCount(fList); }

 private:
  Handle fList = nullptr;
  OSErr fError;
};

template <class Volume, class Open>
OSErr MakePlusVolume(Volume** outVolume, Open opener) {
  *outVolume = nullptr;
  Volume* volume = new (std::nothrow) Volume();
  if (volume == nullptr) return memFullErr;
  // The volume is handed out only when the opener has succeeded. Otherwise its one reference is
  // released and the caller is left with null.
  OSErr err = opener(volume);
  if (err != noErr) {
    volume->Release();
    return err;
  }
  *outVolume = volume;
  return noErr;
}

}  // namespace

ZHFSPlusVolume::ZHFSPlusVolume()
    : fBitmapSectorCount(0),
      fVolumeStart(0),
      fTotalBlocks(0),
      fFreeBlocks(0),
      fBlockSize(0),
      fForks{},
      fAllocationFile(nullptr),
      fAttributesTree(nullptr),
      fSearchMark(false),
      fPrimarySector(0),
      fPrimaryFromAlternate(false),
      fAlternateSector(0),
      fSawCaseSensitive(false) {}

ZHFSPlusVolume::~ZHFSPlusVolume() {
  CloseTrees();
  // With false, bitmap changes that were not written yet are dropped. Whoever wants them must
  // write them before the last release.
  DisposeAllocationBitmap(false);
  if (fAllocationFile) fAllocationFile->Release();
  fAllocationFile = nullptr;
}

// --- Factories -----------------------------------------------------------------

OSErr ZHFSPlusVolume::CreateOnDiskDriver(ZHFSPlusVolume** outVolume, UInt32 volumeID, io_object_t object) {
  return MakePlusVolume(outVolume, [&](ZHFSPlusVolume* v) { return v->OpenOnVolumeID(volumeID, object); });
}

OSErr ZHFSPlusVolume::CreateOnDevice(ZHFSPlusVolume** outVolume, ZBlockedDevice* device) {
  return MakePlusVolume(outVolume, [&](ZHFSPlusVolume* v) { return v->OpenOnDevice(device); });
}

OSErr ZHFSPlusVolume::CreateForVRefNum(ZHFSPlusVolume** outVolume, SInt16 vRefNum) {
  DeviceAddress mounted = MakeMountedVolumeID(vRefNum);
  return MakePlusVolume(outVolume, [&](ZHFSPlusVolume* v) { return v->OpenOnVolumeID(mounted.idWord, 0); });
}

OSErr ZHFSPlusVolume::CreateOnIO(ZHFSPlusVolume** outVolume, ZIO* store) {
  return MakePlusVolume(outVolume, [&](ZHFSPlusVolume* v) { return v->OpenOnIO(store, nullptr); });
}

OSErr ZHFSPlusVolume::CreateFromWrapper(ZHFSPlusVolume** outVolume, ZHFSVolume* wrapper) {
  *outVolume = nullptr;
  // The wrapper must announce an HFS Plus volume. The new volume is opened over the wrapper's own
  // store and finds the embedded start itself.
  if (wrapper == nullptr || wrapper->GetEmbeddedSignature() != kHFSPlusSigWord) return paramErr;
  return MakePlusVolume(outVolume, [&](ZHFSPlusVolume* v) { return v->OpenOnIO(wrapper->GetIO(), wrapper->GetDevice()); });
}

// --- Opening -------------------------------------------------------------------

OSErr ZHFSPlusVolume::FinishOpen(OSErr geometryError) {
  // Without a device, or when the device layer cannot read the volume (a
  // damaged sector 2) or answers no geometry, the volume's own header gives it.
  if (geometryError == noErr && (fBlockSize == 0 || fTotalBlocks == 0)) geometryError = volOffLinErr;
  if (geometryError != noErr) geometryError = TakeGeometryFromHeader();
  if (geometryError != noErr) return geometryError;
  // A case-sensitive volume is refused at once; other header trouble shows
  // when a special file is asked for.
  OSErr err = LoadVolumeHeader();
  return err == kErrCaseSensitiveVolume ? err : OSErr(noErr);
}

OSErr ZHFSPlusVolume::TakeGeometryFromHeader() {
  UInt8 header[512];
  if (OSErr err = ReadVolumeHeader(header, false)) return err;
  AdoptVolumeHeader(header);
  // Without a device the header stands in for the device's answer.
  UInt32 blockSize = GetBE32(header + kVHBlockSize);
  if (!IsPowerOfTwo(fBlockSize) && IsPowerOfTwo(blockSize)) fBlockSize = blockSize;
  // AdoptVolumeHeader ignores a block count that does not suit the size of the store. When no
  // other count is known, the header's is taken here all the same.
  if (fTotalBlocks == 0) {
    fTotalBlocks = GetBE32(header + kVHTotalBlocks);
    fFreeBlocks = GetBE32(header + kVHFreeBlocks);
    // One bitmap sector covers 512 x 8 = 4096 blocks, rounded up: 10000 blocks need 3 sectors. The
    // sum is made in 64 bits so that a count near the 32-bit limit does not wrap.
    fBitmapSectorCount = UInt32((UInt64(fTotalBlocks) + 4095) / 4096);
  }
  return fBlockSize != 0 ? OSErr(noErr) : OSErr(kErrNoVolumeHeader);
}

OSErr ZHFSPlusVolume::OpenOnVolumeID(UInt32 volumeID, io_object_t object) {
  ZBlockDeviceIO* store = nullptr;
  if (OSErr err = ZDiskDriverIO::Create(volumeID, object, &store)) return err;
  TakeStore(store, store->GetDevice());
  // The volume holds its own reference by now, so the one from Create is given back.
  store->Release();
  UInt32 free = 0;
  // The base class is asked directly. This class's GetGeometry has a fallback of its own that
  // would hide the error FinishOpen has to see.
  OSErr err = ZVolume::GetGeometry(&fBlockSize, &fVolumeStart, &fTotalBlocks, &free);
  fFreeBlocks = free;
  return FinishOpen(err);
}

OSErr ZHFSPlusVolume::OpenOnDevice(ZBlockedDevice* device) {
  if (device == nullptr) return paramErr;
  SetDevice(device);
  ZBlockDeviceIO* store = nullptr;
  if (OSErr err = ZDiskDriverIO::Create(device, &store)) return err;
  TakeStore(store, device);
  store->Release();
  UInt32 free = 0;
  OSErr err = ZVolume::GetGeometry(&fBlockSize, &fVolumeStart, &fTotalBlocks, &free);
  fFreeBlocks = free;
  return FinishOpen(err);
}

OSErr ZHFSPlusVolume::OpenOnIO(ZIO* store, ZBlockedDevice* device) {
  if (store == nullptr) return paramErr;
  TakeStore(store, device);
  UInt32 free = 0;
  OSErr err = ZVolume::GetGeometry(&fBlockSize, &fVolumeStart, &fTotalBlocks, &free);
  fFreeBlocks = free;
  return FinishOpen(err);
}

// --- Geometry --------------------------------------------------------------------

UInt64 ZHFSPlusVolume::GetSectorCount() {
  // The length of the allocation-block view is used once that view exists. Before that, a
  // wrapper's embedded extent gives the size (1000 blocks of 4096 bytes are 8000 sectors), and
  // without a wrapper the base class answers.
  if (fAllocationBlockIO) return fAllocationBlockIO->GetLength() / 512;
  if (fIO) {
    UInt8 mdb[512];
    UInt32 moved = 0;
    // A failed or short read is no error here; the base class's count serves instead.
    if (fIO->ReadAt(mdb, kHFSHeaderOffset, sizeof mdb, &moved) == noErr && moved == sizeof mdb && IsWrapperMDB(mdb)) {
      UInt64 sectors =
          UInt64(GetBE32(mdb + kMDBAlBlkSiz) / 512) * GetBE16(mdb + kMDBEmbedExtent + kHFSExtentBlockCount);
      if (sectors != 0) return sectors;
    }
  }
  return ZVolume::GetSectorCount();
}

OSErr ZHFSPlusVolume::GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks) {
  OSErr err = noErr;
  if (fBlockSize == 0) {
    UInt32 bs = 0, total = 0, free = 0;
    UInt64 start = 0;
    err = ZVolume::GetGeometry(&bs, &start, &total, &free);
    if (err == noErr) {
      fBlockSize = bs;
      fVolumeStart = start;
      fTotalBlocks = total;
      fFreeBlocks = free;
    } else {
      err = TakeGeometryFromHeader();
    }
    // A block size learned on the way counts as an answer, even if the search for a header ended
    // with an error.
    if (fBlockSize != 0) err = noErr;
  }
  // Only the answers asked for: any output may be null.
  if (blockSize) *blockSize = fBlockSize;
  if (firstSector) *firstSector = fVolumeStart;
  if (totalBlocks) *totalBlocks = fTotalBlocks;
  if (freeBlocks) *freeBlocks = fFreeBlocks;
  return err;
}

OSErr ZHFSPlusVolume::CheckGeometry(UInt32* blockSize, UInt64* volumeStart, UInt32* totalBlocks) {
  UInt32 bs = 0, total = 0;
  UInt64 start = 0;
  if (OSErr err = GetGeometry(&bs, &start, &total, nullptr)) return err;
  UInt64 sectors = GetSectorCount();
  // A block must be a whole number of sectors, and all blocks must fit in the space: 1000 blocks
  // of 4096 bytes need 8000 sectors. The outputs are written only when each test has passed.
  if (bs < 512 || bs % 512 != 0 || total < 6 || sectors < total || sectors * 512 < UInt64(bs) * total)
    return volOffLinErr;
  *blockSize = bs;
  *volumeStart = start;
  *totalBlocks = total;
  return noErr;
}

OSErr ZHFSPlusVolume::GetAllocationBlockIO(ZIO** outStore, bool create) {
  *outStore = fAllocationBlockIO;
  // Without `create` a missing view is no error: the caller gets null with noErr and has to test
  // the pointer.
  if (fAllocationBlockIO || !create) return noErr;
  UInt32 bs = 0, total = 0;
  UInt64 start = 0;
  if (OSErr err = CheckGeometry(&bs, &start, &total)) return err;
  fBlockSize = bs;
  fTotalBlocks = total;
  // A volume at the start of the store needs no shift. An embedded one is shifted by its start in
  // bytes, 96 x 512 = 49152 for sector 96, and is also given its block count.
  ZIO* view = start == 0 ? static_cast<ZIO*>(new (std::nothrow) ZChunkedIO(fIO, bs))
                         : new (std::nothrow) ZChunkedWithOffsetIO(fIO, bs, total, start * 512);
  if (view == nullptr) return memFullErr;
  SetAllocationBlockIO(view);
  // The volume keeps the reference. The caller gets a borrowed pointer and must not release it.
  view->Release();
  *outStore = view;
  return noErr;
}

OSErr ZHFSPlusVolume::GetFreeBlockCount(UInt32* count) {
  *count = fFreeBlocks;
  return noErr;
}

// --- The volume header -------------------------------------------------------------

UInt32 ZHFSPlusVolume::ScoreVolumeHeader(const UInt8* h) {
  // Adds points for each field that looks right, so that a partly damaged header can still be
  // recognised. The signature gives 3, the dates 1 each, the block size 3, each special file's
  // block count 2, their small sum 2 and the two clump sizes 2 each, at most 20. An HFSX header
  // earns nothing for its signature but can still reach 17, which is how Accepts comes to see it.
  UInt32 score = 0;
  if (GetBE16(h + kVHSignature) == kHFSPlusSigWord) score += 3;
  UInt32 created = GetBE32(h + kVHCreateDate), modified = GetBE32(h + kVHModifyDate);
  if (created > kDateLow && created < kDateHigh) score += 1;
  if (modified > kDateLow && modified < kDateHigh) score += 1;
  UInt32 blockSize = GetBE32(h + kVHBlockSize);
  if (blockSize >= 512 && blockSize <= 65536 && IsPowerOfTwo(blockSize)) score += 3;
  UInt32 total = GetBE32(h + kVHTotalBlocks);
  UInt64 special = 0;
  for (UInt32 fork : {UInt32(kVHAllocationFile), UInt32(kVHExtentsFile), UInt32(kVHCatalogFile)}) {
    UInt32 blocks = GetBE32(h + fork + kForkTotalBlocks);
    if (blocks != 0 && blocks < total) score += 2;
    special += blocks;
  }
  // Together the three files should take less than a 32nd of the volume: fewer than 31250 of
  // 1000000 blocks.
  if (special < total / 32) score += 2;
  for (UInt32 fork : {UInt32(kVHAllocationFile), UInt32(kVHExtentsFile)}) {
    UInt32 clump = GetBE32(h + fork + kForkClumpSize);
    if (blockSize != 0 && clump != 0 && clump % blockSize == 0 && GetBE64(h + fork + kForkLogicalSize) == clump)
      score += 2;
  }
  return score;
}

bool ZHFSPlusVolume::Accepts(const UInt8* header) {
  // A score of 13 is the least that passes. A case-sensitive header is refused but remembered, so
  // that a search that finds nothing else can say why.
  if (ScoreVolumeHeader(header) <= kAcceptScore) return false;
  if (IsCaseSensitiveHeader(header)) {
    fSawCaseSensitive = true;
    return false;
  }
  return true;
}

void ZHFSPlusVolume::AdoptVolumeHeader(const UInt8* h) {
  if (IsCaseSensitiveHeader(h)) return;
  UInt32 blockSize = GetBE32(h + kVHBlockSize);
  // The block size comes first because the test of the block count below is made with it.
  if (blockSize != fBlockSize && IsPowerOfTwo(blockSize)) fBlockSize = blockSize;
  // A count that fills at least three quarters of the space and fits in it
  // is taken, with the free count, even when the total is unchanged: a
  // header written with a new free count must be the one in force.
  UInt32 total = GetBE32(h + kVHTotalBlocks);
  UInt32 free = GetBE32(h + kVHFreeBlocks);
  if (total != 0 && free <= total) {
    UInt64 implied = UInt64(fBlockSize / 512) * total;
    UInt64 sectors = GetSectorCount();
    // In a space of 80000 sectors, 9000 blocks of 4096 bytes (72000 sectors) are accepted, while
    // 7000 blocks (56000) are too few and 10001 blocks (80008) too many.
    if (implied > sectors - sectors / 4 && implied <= sectors) {
      fTotalBlocks = total;
      fFreeBlocks = free;
    }
  }
  // A non-zero count also tells EnsureHeader that no header needs to be loaded.
  fBitmapSectorCount = UInt32((UInt64(fTotalBlocks) + 4095) / 4096);

  HFSPlusForkData forks[kForkCount];
  for (UInt8 f = 0; f < kForkCount; ++f) DecodeForkData(h + ForkOffset(Fork(f)), &forks[f]);
  // The five forks are replaced together or not at all. While nothing is held, whatever the header
  // says is taken. Later a header must have a consistent allocation or extents fork, so that a
  // doubtful one does not displace the fork data in use.
  bool holdsNone = true;
  for (Fork f : {kAllocationFork, kExtentsFork, kCatalogFork})
    if (fForks[f].totalBlocks != 0 || fForks[f].logicalSize != 0) holdsNone = false;
  if (holdsNone || ForkIsConsistent(forks[kAllocationFork], fBlockSize) ||
      ForkIsConsistent(forks[kExtentsFork], fBlockSize))
    std::copy(forks, forks + kForkCount, fForks);
}

OSErr ZHFSPlusVolume::ReadHeaderFields(HeaderFields* fields) {
  *fields = HeaderFields{};
  UInt8 bytes[512];
  if (OSErr err = ReadHeaderInForce(bytes)) return err;
  HFSPlusVolumeHeader header;
  DecodeVolumeHeader(bytes, &header);
  fields->blessedFolder = header.finderInfo[kFinderInfoBlessedFolder];
  fields->createDate = header.createDate;
  fields->modifyDate = header.modifyDate;
  fields->fileCount = header.fileCount;
  fields->folderCount = header.folderCount;
  return noErr;
}

OSErr ZHFSPlusVolume::ReadVolumeHeader(UInt8* header, bool alternate) {
  return alternate ? FindAlternateHeader(header) : FindPrimaryHeader(header);
}

OSErr ZHFSPlusVolume::ReadHeaderInForce(UInt8* header) { return ReadVolumeHeader(header, false); }

// The bytes go to a scratch buffer because only the effects of the search are wanted: the sectors
// found, the volume start, the geometry and the forks.
OSErr ZHFSPlusVolume::LoadVolumeHeader() {
  UInt8 scratch[512];
  return ReadVolumeHeader(scratch, false);
}

OSErr ZHFSPlusVolume::LocateAlternateHeader() {
  UInt8 scratch[512];
  return ReadVolumeHeader(scratch, true);
}

// Looks in one place after another, and a sector already remembered in fPrimarySector ends the
// search at once. The steps share fVolumeStart, and a step that fails may leave a guess there for
// the next one, so their order matters. `h` is scratch space throughout and holds the header in
// force only when noErr is returned.
OSErr ZHFSPlusVolume::FindPrimaryHeader(UInt8* h) {
  // While fPrimaryFromAlternate is set, fPrimarySector only says where a primary belongs, so the
  // alternate is read in its place.
  if (fPrimarySector != 0) return ReadSector(h, fPrimaryFromAlternate ? fAlternateSector : fPrimarySector);
  if (OSErr err = ReadSector(h, fVolumeStart + 2)) return err;
  if (Accepts(h)) {
    fPrimarySector = fVolumeStart + 2;
    AdoptVolumeHeader(h);
    return noErr;
  }

  // Through the wrapper's master directory block.
  if (fVolumeStart != 0)
    if (OSErr err = ReadSector(h, kHFSHeaderSector)) return err;
  // Taken now because `h` is about to be reused. The search near the expected start and the last
  // comparison of the two wrapper blocks both need it.
  const UInt64 wrapperStartOffset = GetBE16(h + kMDBAlBlSt);
  bool haveCandidate = false;
  UInt64 candidate = 0;
  if (IsWrapperMDB(h)) {
    candidate = EmbeddedStart(h);
    haveCandidate = true;
    // Stays set even if no header is accepted there, as the centre of the search nearby.
    fVolumeStart = candidate;
    if (OSErr err = ReadSector(h, candidate + 2)) return err;
    if (Accepts(h)) {
      fPrimarySector = candidate + 2;
      AdoptVolumeHeader(h);
      return noErr;
    }
  }

  // Through the wrapper's alternate master directory block.
  const UInt64 sectors = GetSectorCount();
  // A failed read only skips this step, since the alternate block is no more than a hint.
  if (sectors >= 4 && ReadSector(h, sectors - 2) == noErr && GetBE16(h + kMDBSigWord) == kHFSSigWord) {
    UInt64 start = EmbeddedStart(h);
    candidate = start;
    haveCandidate = true;
    if (start != fVolumeStart && ReadSector(h, start + 2) == noErr) {
      if (Accepts(h)) {
        fVolumeStart = start;
        fPrimarySector = start + 2;
        AdoptVolumeHeader(h);
        return noErr;
      }
      if (fVolumeStart == 0) fVolumeStart = start;
    }
  }

  // Near where the embedded volume should begin.
  if (fVolumeStart != 0 && (wrapperStartOffset <= 18 || fVolumeStart + 20 >= wrapperStartOffset)) {
    // An offset up to 18 starts the search just behind the expected header: for a start of 96,
    // sectors 99 to 138. A larger offset moves the window: a start of 104 with an offset of 24
    // gives sectors 100 to 139. The condition above keeps the subtraction from going below zero.
    UInt64 first = wrapperStartOffset > 18 ? fVolumeStart - wrapperStartOffset + 20 : fVolumeStart + 3;
    for (UInt64 s = first; s < first + kNearSearchSectors; ++s) {
      if (OSErr err = ReadSector(h, s)) return err;
      if (Accepts(h)) {
        AdoptVolumeHeader(h);
        // The header lies two sectors into its volume, which gives the start from the sector
        // found.
        fVolumeStart = s - 2;
        return noErr;
      }
    }
  }

  // From the alternate header.
  fVolumeStart = 0;
  // Without an alternate the search ends here; the steps below run only after one was found.
  if (OSErr err = ReadVolumeHeader(h, true)) return err;
  const UInt64 alternateSector = fAlternateSector;
  if (fVolumeStart != 0) {
    if (OSErr err = ReadSector(h, fVolumeStart + 2)) return err;
    if (Accepts(h)) {
      fPrimarySector = fVolumeStart + 2;
      AdoptVolumeHeader(h);
      return noErr;
    }
  }

  // Anywhere near the start.
  for (UInt64 s = kHFSHeaderSector; s < kLinearSearchEnd; ++s) {
    if (OSErr err = ReadSector(h, s)) return err;
    if (Accepts(h)) {
      fPrimarySector = s;
      // A header found at sector 98 puts the start of the volume at 96.
      fVolumeStart = s - 2;
      return noErr;
    }
  }

  // Trust a wrapper whose two master directory blocks agree.
  if (haveCandidate && sectors >= 4 && ReadSector(h, sectors - 2) == noErr && IsWrapperMDB(h) &&
      EmbeddedStart(h, wrapperStartOffset) == candidate) {
    // No header was accepted at this place, but two agreeing blocks outweigh a low score, so the
    // sector is returned without being scored again.
    fVolumeStart = candidate;
    fPrimarySector = candidate + 2;
    if (OSErr err = ReadSector(h, fPrimarySector)) return err;
    // Accepts is not asked in this step, so case sensitivity needs a test of its own.
    if (IsCaseSensitiveHeader(h)) return kErrCaseSensitiveVolume;
    return noErr;
  }

  // Only the alternate is left (sector 2 lost): the volume is read from it
  // until a primary is written where the alternate's geometry puts it.
  if (alternateSector != 0 && ReadSector(h, alternateSector) == noErr && Accepts(h)) {
    const UInt64 span = HeaderVolumeSectors(h);
    if (span >= 4 && alternateSector + 2 >= span && alternateSector + 2 <= sectors) {
      // The alternate is the second last sector of its volume. Found at 79998 in a volume of 79904
      // sectors, it puts the start at 80000 - 79904 = 96 and the primary at 98. The tests above
      // make sure that the volume neither begins before the store nor ends after it.
      fVolumeStart = alternateSector + 2 - span;
      fPrimarySector = fVolumeStart + 2;
      fPrimaryFromAlternate = true;
      AdoptVolumeHeader(h);
      return noErr;
    }
  }
  return fSawCaseSensitive ? kErrCaseSensitiveVolume : kErrNoVolumeHeader;
}

// Tries the end that a wrapper or a plain volume implies, then the end given by the known
// geometry, or a scan backward from the end of the space when there is no geometry. The sector
// found is kept in fAlternateSector, and later calls read just that one.
OSErr ZHFSPlusVolume::FindAlternateHeader(UInt8* h) {
  if (fAlternateSector != 0) return ReadSector(h, fAlternateSector);
  auto found = [&](UInt64 sector) {
    if (ReadSector(h, sector) != noErr) return false;
    // Once a backward scan has confirmed a volume through its primary header, a sector no longer
    // needs a good score, only a signature that is not the case-sensitive one.
    if (fSearchMark && !IsCaseSensitiveHeader(h)) return true;
    return Accepts(h);
  };
  const UInt64 sectors = GetSectorCount();

  if (ReadSector(h, kHFSHeaderSector) == noErr) {
    if (GetBE16(h + kMDBEmbedSigWord) == kHFSPlusSigWord || GetBE16(h + kMDBSigWord) == kHFSSigWord) {
      // With allocation blocks of 8 sectors from sector 16 on and an extent of 1000 blocks from
      // block 10, the end is 16 + 8 x 1010 = 8096 and the alternate is expected at 8094.
      UInt64 end = UInt64(GetBE16(h + kMDBAlBlSt)) +
                   UInt64(GetBE32(h + kMDBAlBlkSiz) / 512) *
                       (UInt64(GetBE16(h + kMDBEmbedExtent + kHFSExtentStartBlock)) +
                        GetBE16(h + kMDBEmbedExtent + kHFSExtentBlockCount));
      if (end >= 2 && found(end - 2)) {
        fAlternateSector = end - 2;
        return noErr;
      }
    } else if (ScoreVolumeHeader(h) > kPlainVolumeScore && sectors >= 2 && found(sectors - 2)) {
      fAlternateSector = sectors - 2;
      return noErr;
    }
  }

  if (fTotalBlocks != 0 && fBlockSize >= 512 && IsPowerOfTwo(fBlockSize)) {
    UInt64 perBlock = fBlockSize / 512;
    UInt64 end = fVolumeStart + UInt64(fTotalBlocks) * perBlock;
    if (end >= 2) {
      // The space need not be a whole number of blocks, so the header can lie behind the last
      // counted one. With 4096-byte blocks the eight sectors from end - 2 to end + 5 are tried.
      for (UInt64 i = 0; i < perBlock; ++i) {
        if (found(end - 2 + i)) {
          fAlternateSector = end - 2 + i;
          return noErr;
        }
      }
    }
  } else if (sectors >= 2) {
    // Backward from the end: the best-scoring sector, or at once one whose
    // primary header lies where its geometry says.
    UInt64 limit = std::max<UInt64>((sectors - 1) / 32768, kMinBackwardSearch);
    UInt32 best = 0;
    UInt64 chosen = 0;
    bool confirmed = false;
    UInt8 primary[512];
    for (UInt64 n = 0, s = sectors - 1; n < limit; ++n, --s) {
      if (OSErr err = ReadSector(h, s)) return err;
      UInt32 score = ScoreVolumeHeader(h);
      // An equal score is still worth the check against its primary, but only a higher one
      // replaces the choice. Among equals the sector nearest the end stays.
      if (score != 0 && score >= best) {
        UInt64 m = HeaderVolumeSectors(h);
        if (m + 18 < s && m > s - s / 8192) {
          // If s is the second last sector of a volume of m sectors, the volume starts at s + 2 -
          // m and its primary header lies two sectors further on. For s = 999998 and m = 999904
          // that is sector 98. The condition above admits only a volume that nearly fills the
          // space in front of s and leaves some sectors before it.
          if (OSErr err = ReadSector(primary, s - m + 4)) return err;
          if (ScoreVolumeHeader(primary) > kAcceptScore && !IsCaseSensitiveHeader(primary)) {
            fSearchMark = true;
            chosen = s;
            confirmed = true;
            break;
          }
        }
        if (score > best) {
          best = score;
          chosen = s;
        }
      }
      // s is unsigned, so the loop has to stop before the decrement would wrap below 0.
      if (s == 0) break;
    }
    // A confirmed sector is taken whatever its score; otherwise the best must score at least 7.
    if (confirmed || best > kBestGuessScore) {
      if (OSErr err = ReadSector(h, chosen)) return err;
      if (IsCaseSensitiveHeader(h)) {
        fSawCaseSensitive = true;
        return kErrCaseSensitiveVolume;
      }
      fAlternateSector = chosen;
      AdoptVolumeHeader(h);
      UInt64 m = HeaderVolumeSectors(h);
      if (fVolumeStart == 0 && fPrimarySector == 0 && chosen + 2 >= m) fVolumeStart = chosen + 2 - m;
      return noErr;
    }
  }

  if (fPrimarySector != 0 && fTotalBlocks != 0 && fBlockSize != 0) {
    UInt64 end = fVolumeStart + UInt64(fTotalBlocks) * (fBlockSize / 512);
    if (end >= 2) {
      // With a primary and a size known, the alternate's place is settled whatever the sector
      // holds now. This also lets WriteVolumeHeader put a new alternate where none could be
      // recognised.
      fAlternateSector = end - 2;
      return ReadSector(h, fAlternateSector);
    }
  }
  return fSawCaseSensitive ? kErrCaseSensitiveVolume : kErrNoVolumeHeader;
}

OSErr ZHFSPlusVolume::WriteVolumeHeader(const UInt8* header, bool alternate) {
  if (alternate) {
    // The place has to be known before the write, so a search is made if none took place yet.
    if (fAlternateSector == 0)
      if (OSErr err = LocateAlternateHeader()) return err;
    return WriteSectors(header, fAlternateSector, 1);
  }
  // The primary is written where the volume's start puts it, even if the search had found one
  // elsewhere. From then on it is the header in force: reading from the alternate ends, and its
  // counts and forks are adopted.
  if (OSErr err = WriteSectors(header, fVolumeStart + 2, 1)) return err;
  fPrimarySector = fVolumeStart + 2;
  fPrimaryFromAlternate = false;
  AdoptVolumeHeader(header);
  return noErr;
}

OSErr ZHFSPlusVolume::GetJournalState(bool* journaled, bool* clean) {
  *journaled = false;
  *clean = true;
  // The outputs now describe a volume without a journal. When the header shows one, `clean` turns
  // false and becomes true again only for a journal still to be initialised or one whose header
  // decodes as empty. So noErr with `clean` false can also mean that emptiness could not be shown.
  UInt8 header[512];
  if (OSErr err = ReadVolumeHeader(header, false)) return err;
  if ((GetBE32(header + kVHAttributes) & kVolumeJournaledMask) == 0) return noErr;
  *journaled = true;
  *clean = false;
  UInt32 blockSize = GetBE32(header + kVHBlockSize);
  if (!IsPowerOfTwo(blockSize)) return noErr;
  UInt8 info[kJournalInfoBlockSize];
  // The positions of the info block and of the journal count from the start of the volume, not of
  // the store. Info block 2 with 4096-byte blocks, in a volume at sector 96, lies at 49152 + 8192
  // = 57344.
  UInt64 base = fVolumeStart * 512;
  UInt32 moved = 0;
  UInt64 infoAt = base + UInt64(GetBE32(header + kVHJournalInfoBlock)) * blockSize;
  if (OSErr err = fIO->ReadAt(info, infoAt, sizeof info, &moved)) return err;
  if (moved != sizeof info) return eofErr;
  UInt32 flags = GetBE32(info + kJournalInfoFlags);
  if (flags & kJournalOnOtherDeviceMask) return noErr;  // what it holds cannot be seen from here
  if (flags & kJournalNeedsInitMask) {
    *clean = true;  // never written: nothing to replay
    return noErr;
  }
  if ((flags & kJournalInFSMask) == 0) return noErr;
  UInt8 journal[kJournalHeaderLength];
  if (OSErr err = fIO->ReadAt(journal, base + GetBE64(info + kJournalInfoOffset), sizeof journal, &moved)) return err;
  if (moved != sizeof journal) return eofErr;
  JournalHeader decoded;
  if (DecodeJournalHeader(journal, sizeof journal, &decoded)) *clean = JournalIsEmpty(decoded);
  return noErr;
}

// --- Special files -------------------------------------------------------------------

OSErr ZHFSPlusVolume::ExtentListToByteRanges(Handle list, UInt64 volumeStart, UInt32 blockSize,
                                             std::vector<IORange>* ranges) {
  UInt32 count = GetLargeExtentCount(list);
  if (count > ZMultiRangeIO::kMaxRanges) return paramErr;  // never a cut table
  // For a volume at sector 96 with 4096-byte blocks, an extent of 5 blocks from block 10 becomes
  // the range at (96 + 80) x 512 = 90112 with 20480 bytes.
  const UInt64 perBlock = blockSize / 512;
  ranges->clear();
  ranges->reserve(count);
  const LargeExtentPair* pairs = GetLargeExtents(list);
  for (UInt32 i = 0; i < count; ++i)
    ranges->push_back(IORange{(volumeStart + perBlock * pairs[i].startBlock) * 512,
                              perBlock * 512 * pairs[i].blockCount});
  return noErr;
}

OSErr ZHFSPlusVolume::OpenSpecialFile(ZIO** outStore, ZHFSPlusVolume* volume, UInt32 fileID, bool,
                                      UInt64 volumeStart, UInt32 blockSize, const UInt8* extentRecord) {
  *outStore = nullptr;
  if (volume->IsMounted() && volume->fDevice) {
    ZBSDDirectoryFile* file = nullptr;
    MountedVolume mounted;  // looked up once, then passed to the private file system
    // The result is not tested here: a volume that was not found shows as the error of Create.
    FindMountedVolume(volume->fDevice->GetAddress(), &mounted);
    OSErr err = ZBSDDirectoryFile::Create(&file, mounted, fileID);
    if (err == noErr) {
      *outStore = file;
      return noErr;
    }
    // ZBSDDirectoryFile answers fnfErr for file IDs it has no leaf name for, such as that of the
    // attributes file. These go on to the extents below, while other errors end the open.
    if (err != fnfErr) return err;
  }
  ZIOBTree* extents = nullptr;
  // The volume header has room for eight extents, and further ones are records in the extents
  // tree. The extents file itself cannot be opened this way, because it would need itself first;
  // OpenExtentsFile does that.
  if (OSErr err = volume->GetExtentsTree(&extents, nullptr)) return err;
  ExtentList list;
  if (OSErr err = list.Error()) return err;
  if (OSErr err = AppendLargeExtentRecord(list, extentRecord, false)) return err;
  if (OSErr err = CollectLargeOverflowExtents(extents, fileID, kDataForkType, list, false, 0, false)) return err;
  if (list.Count() == 0) return fnfErr;
  std::vector<IORange> ranges;
  if (OSErr err = ExtentListToByteRanges(list, volumeStart, blockSize, &ranges)) return err;
  ZMultiRangeIO* store = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&store, volume->fIO, UInt32(ranges.size()), ranges.data())) return err;
  *outStore = store;
  return noErr;
}

OSErr ZHFSPlusVolume::EnsureHeader(bool forCatalog) {
  if (fBitmapSectorCount != 0) return noErr;
  OSErr err = LoadVolumeHeader();
  // A search may fail after it has adopted the geometry of some header on its way. For the catalog
  // that is enough to go on with.
  if (err == kErrNoVolumeHeader && forCatalog && fBitmapSectorCount != 0 && fBlockSize != 0) return noErr;
  return err;
}

OSErr ZHFSPlusVolume::OpenSpecialFork(ZIO** outStore, UInt32 fileID, Fork fork, bool writable) {
  *outStore = nullptr;
  if (OSErr err = EnsureHeader(fork == kCatalogFork)) return err;
  UInt8 record[kHFSPlusExtentRecordSize];
  // OpenSpecialFile expects the extents in their on-disk form, so the decoded ones are encoded
  // again.
  EncodeHFSPlusExtentRecord(fForks[fork].extents, record);
  return OpenSpecialFile(outStore, this, fileID, writable, fVolumeStart, fBlockSize, record);
}

OSErr ZHFSPlusVolume::OpenAllocationFile(ZIO** outStore, bool writable) {
  *outStore = nullptr;
  // The store held is shared unless it is read-only and writing is asked for. The volume keeps one
  // reference and the caller gets another, which it has to release.
  if (fAllocationFile && !(writable && !fAllocationFile->IsWritable())) {
    fAllocationFile->Retain();
    *outStore = fAllocationFile;
    return noErr;
  }
  ZIO* store = nullptr;
  if (OSErr err = OpenSpecialFork(&store, kHFSAllocationFileID, kAllocationFork, writable)) return err;
  if (fAllocationFile) fAllocationFile->Release();
  fAllocationFile = store;
  store->Retain();
  *outStore = store;
  return noErr;
}

OSErr ZHFSPlusVolume::OpenCatalogFile(ZIO** outStore, bool writable) {
  return OpenSpecialFork(outStore, kHFSCatalogFileID, kCatalogFork, writable);
}

OSErr ZHFSPlusVolume::OpenStartupFile(ZIO** outStore, bool writable) {
  return OpenSpecialFork(outStore, kHFSStartupFileID, kStartupFork, writable);
}

OSErr ZHFSPlusVolume::OpenAttributesFile(ZIO** outStore, bool writable) {
  return OpenSpecialFork(outStore, kHFSAttributesFileID, kAttributesFork, writable);
}

OSErr ZHFSPlusVolume::WalkExtentsOverflow(ZIO* store, Handle list) {
  // Reads the leaf nodes by hand, since a tree cannot be relied on before all runs of its own file
  // are known. The runs from the volume header must already reach the nodes that describe the
  // rest.
  UInt8 header[512];
  UInt32 moved = 0;
  if (OSErr err = store->ReadAt(header, 0, sizeof header, &moved)) return err;
  if (moved != sizeof header) return eofErr;
  const UInt8* record = header + kHeaderRecordOffset;
  UInt16 node = UInt16(GetBE32(record + kHdrFirstLeafNode));
  const UInt32 nodeSize = GetBE16(record + kHdrNodeSize);
  const UInt16 total = UInt16(GetBE32(record + kHdrTotalNodes));
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  std::vector<UInt8> buffer(nodeSize);
  // Counting the visited nodes ends the walk even if damaged links run in a circle.
  for (UInt32 visited = 0; node != 0 && node < total && visited < total; ++visited) {
    if (OSErr err = store->ReadAt(buffer.data(), UInt64(node) * nodeSize, nodeSize, &moved)) return err;
    if (moved != nodeSize) return eofErr;
    UInt32 count = NodeRecordCount(buffer.data());
    for (UInt32 i = 0; i < count; ++i) {
      const UInt32 recordSize = kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize;
      // All records here have the same length, so their places are computed without the offset
      // table: record 2 starts at 14 + 2 x 76 = 166.
      UInt32 at = kNodeDescriptorSize + i * recordSize;
      if (at + recordSize > nodeSize) return noErr;
      const UInt8* r = buffer.data() + at;
      // Records are sorted by file ID and the extents file has the lowest, so its records stand in
      // front and the first foreign one ends the walk.
      if (GetBE32(r + kHFSPlusExtentKeyFileID) != kHFSExtentsFileID) return noErr;
      if (OSErr err = AppendLargeExtentRecord(list, r + kHFSPlusExtentKeySize, false)) return err;
    }
    node = UInt16(NodeForwardLink(buffer.data()));
  }
  return noErr;
}

OSErr ZHFSPlusVolume::OpenExtentsFile(ZIO** outStore, bool, bool walkOverflow) {
  *outStore = nullptr;
  if (IsMounted() && fDevice) {
    ZBSDDirectoryFile* file = nullptr;
    MountedVolume mounted;  // looked up once, then passed to the private file system
    FindMountedVolume(fDevice->GetAddress(), &mounted);
    OSErr err = ZBSDDirectoryFile::Create(&file, mounted, kHFSExtentsFileID);
    *outStore = file;
    // Unlike in OpenSpecialFile, fnfErr does not lead on to the extents: the private file system's
    // answer is final.
    return err;
  }
  UInt8 header[512];
  if (OSErr err = ReadHeaderInForce(header)) return err;
  const UInt8* extentRecord = header + kVHExtentsFile + kForkExtents;
  UInt32 blockSize = fBlockSize != 0 ? fBlockSize : GetBE32(header + kVHBlockSize);
  ExtentList list;
  if (OSErr err = list.Error()) return err;
  if (OSErr err = AppendLargeExtentRecord(list, extentRecord, false)) return err;
  if (list.Count() == 0) return fnfErr;
  std::vector<IORange> ranges;
  if (OSErr err = ExtentListToByteRanges(list, fVolumeStart, blockSize, &ranges)) return err;
  ZMultiRangeIO* store = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&store, fIO, UInt32(ranges.size()), ranges.data())) return err;
  // Releases the store on the error returns below, until Take hands it to the caller.
  ZIORef holder(store, false);
  // Only a full record of eight extents can have a continuation, so without walkOverflow a shorter
  // one saves reading the tree.
  if (walkOverflow || list.Count() == kHFSPlusExtentRecordCount) {
    // A file whose tree cannot be read yet (a rebuild's new extents file
    // before its image is written) opens as the header's eight runs.
    if (OSErr err = WalkExtentsOverflow(store, list)) {
      if (walkOverflow) return err;
    }
    if (list.Count() > kHFSPlusExtentRecordCount) {
      if (OSErr err = ExtentListToByteRanges(list, fVolumeStart, blockSize, &ranges)) return err;
      // The store is kept and only its table is replaced, now with all runs.
      if (OSErr err = store->SetRanges(UInt32(ranges.size()), ranges.data())) return err;
    }
  }
  *outStore = holder.Take();
  return noErr;
}

// --- Trees ---------------------------------------------------------------------------

namespace {

typedef OSErr (*TreeOpener)(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);

// Opens the tree once: over the given store, or over a fresh store that
// is released afterwards (the tree keeps its own reference).
template <class OpenStore>
OSErr OpenTreeOnce(ZIOBTree** slot, ZIO* store, OpenStore openStore, TreeOpener openTree) {
  // A tree that is already open stays, and a store passed for it is then ignored.
  if (*slot) return noErr;
  ZIORef fresh;
  if (store == nullptr) {
    ZIO* opened = nullptr;
    if (OSErr err = openStore(&opened)) return err;
    fresh.Adopt(opened);
    store = opened;
  }
  ZIOBTree* tree = nullptr;
  if (OSErr err = openTree(&tree, store, 0)) return err;
  *slot = tree;
  return noErr;
}

}  // namespace

OSErr ZHFSPlusVolume::GetExtentsTree(ZIOBTree** outTree, ZIO* store) {
  *outTree = nullptr;
  OSErr err = OpenTreeOnce(
      &fExtentsTree, store, [this](ZIO** s) { return OpenExtentsFile(s, false); }, OpenLargeExtentsTree);
  *outTree = fExtentsTree;
  return err;
}

OSErr ZHFSPlusVolume::GetCatalogTree(ZIOBTree** outTree, ZIO* store) {
  *outTree = nullptr;
  OSErr err = OpenTreeOnce(
      &fCatalogTree, store, [this](ZIO** s) { return OpenCatalogFile(s, false); }, OpenLargeCatalogTree);
  *outTree = fCatalogTree;
  return err;
}

OSErr ZHFSPlusVolume::GetAttributesTree(ZIOBTree** outTree, ZIO* store) {
  *outTree = nullptr;
  OSErr err = OpenTreeOnce(
      &fAttributesTree, store, [this](ZIO** s) { return OpenAttributesFile(s, false); }, OpenAttributesTree);
  *outTree = fAttributesTree;
  return err;
}

void ZHFSPlusVolume::SetAttributesTree(ZIOBTree* tree) {
  // Setting the same tree again must not delete it. A new tree belongs to the volume from here on.
  if (tree != fAttributesTree) delete fAttributesTree;
  fAttributesTree = tree;
}

void ZHFSPlusVolume::CloseTrees() {
  ZMacFsVolume::CloseTrees();
  delete fAttributesTree;
  fAttributesTree = nullptr;
}

// --- Bitmap ----------------------------------------------------------------------------

OSErr ZHFSPlusVolume::LoadAllocationBitmap() {
  if (fAllocationFile == nullptr) {
    ZIO* store = nullptr;
    if (OSErr err = OpenAllocationFile(&store, false)) return err;
    // OpenAllocationFile has kept a reference in fAllocationFile, which ReadAllocationBitmap
    // needs, so only the extra one is dropped.
    store->Release();
  }
  return ZMacFsVolume::LoadAllocationBitmap();
}

OSErr ZHFSPlusVolume::DisposeAllocationBitmap(bool writeFirst) {
  OSErr err = ZMacFsVolume::DisposeAllocationBitmap(writeFirst);
  // Released only after the base class is done, because writing the bitmap first goes through this
  // file.
  if (fAllocationFile) fAllocationFile->Release();
  fAllocationFile = nullptr;
  return err;
}

OSErr ZHFSPlusVolume::ReadAllocationBitmap() {
  if (fBitmap == nullptr) return noErr;
  if (fAllocationFile == nullptr) return eofErr;
  UInt32 bytes = fBitmapSectorCount * 512;
  if (bytes == 0) return noErr;
  if (UInt64(GetHandleSize(fBitmap)) < bytes) return paramErr;
  // The Memory Manager may move an unlocked block, and the pointer taken from the handle has to
  // stay good during the read.
  HLock(fBitmap);
  UInt32 moved = 0;
  OSErr err = fAllocationFile->ReadAt(*fBitmap, 0, bytes, &moved);
  HUnlock(fBitmap);
  if (err == noErr && moved != bytes) err = eofErr;
  return err;
}

OSErr ZHFSPlusVolume::WriteAllocationBitmap(bool leaveMounted) {
  if (fBitmap == nullptr) return noErr;
  bool unmounted = false;
  if (!leaveMounted && IsMounted()) {
    // Never behind a mounted file system's back.
    if (OSErr err = Unmount(true, false, nullptr, true)) return err;
    unmounted = true;
  }
  OSErr err = noErr;
  // Opened only after the unmount above, so that the store does not go through the file system
  // that has just been left.
  if (fAllocationFile == nullptr) {
    ZIO* store = nullptr;
    err = OpenAllocationFile(&store, true);
    if (store) store->Release();
  }
  if (err == noErr) {
    UInt32 bytes = fBitmapSectorCount * 512;
    if (UInt64(GetHandleSize(fBitmap)) < bytes) {
      err = paramErr;
    } else {
      HLock(fBitmap);
      UInt32 moved = 0;
      err = fAllocationFile->WriteAt(*fBitmap, 0, bytes, &moved);
      HUnlock(fBitmap);
      if (err == noErr && moved != bytes) err = ioErr;
      if (err == noErr) err = fAllocationFile->Flush();
    }
  }
  // A volume unmounted here is mounted again even if the write failed, and the write's error is
  // the one reported.
  if (unmounted) {
    OSErr mountErr = Mount(true, false, nullptr);
    if (err == noErr) err = mountErr;
  }
  return err;
}

// --- Mounting ----------------------------------------------------------------------------

bool ZHFSPlusVolume::IsMounted() {
  ZPartitionDriver* driver = GetPartitionDriver();
  return driver != nullptr && driver->IsMounted() && IsHFSPlusVolumeID(driver->GetAddress());
}

OSErr ZHFSPlusVolume::Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback) {
  ZPartitionDriver* driver = GetPartitionDriver();
  if (driver == nullptr) return nsDrvErr;
  if (driver->IsMounted()) return IsHFSPlusVolumeID(driver->GetAddress()) ? OSErr(noErr) : OSErr(wrgVolTypErr);

  ZIORef taken;
  // Moves the volume's reference out of the member. If the flush fails, it is put back and nothing
  // has changed.
  taken.Adopt(fAllocationFile);
  fAllocationFile = nullptr;
  if (taken)
    if (OSErr err = taken->Flush()) {
      fAllocationFile = taken.Take();
      return err;
    }
  if (fAttributesTree) {
    if (OSErr err = fAttributesTree->Flush()) return err;
    if (fAttributesTree->GetFile() && fAttributesTree->GetFile()->IsOpen()) {
      if (OSErr err = fAttributesTree->GetFile()->Close()) return err;
      // The attributes file has been closed, so the stores can no longer be carried over and are
      // opened anew after the mount.
      keepSpecialFiles = false;
    }
  }
  // On an error `taken` releases the allocation file, which is opened again when next asked for.
  if (OSErr err = ZMacFsVolume::Mount(reservedFlag, keepSpecialFiles, callback)) return err;

  // The volume is mounted by now, so errors no longer stop the remaining steps; the first is kept
  // and returned.
  OSErr first = noErr;
  if (fAttributesTree) {
    if (!keepSpecialFiles) {
      ZIO* store = nullptr;
      first = OpenAttributesFile(&store, false);
      if (first == noErr) {
        first = fAttributesTree->SetFile(store);
        // The tree has its own reference to the new store, so this one is given back.
        store->Release();
      }
    }
    OSErr err = fAttributesTree->Reload();
    if (first == noErr) first = err;
  }
  if (taken) {
    if (keepSpecialFiles) {
      fAllocationFile = taken.Take();
    } else {
      ZIO* store = nullptr;
      OSErr err = OpenAllocationFile(&store, false);
      if (store) store->Release();
      if (first == noErr) first = err;
    }
  }
  return first;
}

OSErr ZHFSPlusVolume::Unmount(bool reservedFlagA, bool reservedFlagB, MountWaitCallback callback,
                              bool registerRemount) {
  ZPartitionDriver* driver = GetPartitionDriver();
  if (driver == nullptr) return nsDrvErr;
  if (!driver->IsMounted()) return noErr;

  ZIORef taken;
  taken.Adopt(fAllocationFile);
  fAllocationFile = nullptr;
  bool allocationWasOpen = false;
  // Unlike in Mount, an error while flushing or closing does not stop the work: the unmount is
  // still tried, and the first error is returned at the end.
  OSErr first = noErr;
  if (taken) {
    first = taken->Flush();
    if (taken->IsOpen()) {
      allocationWasOpen = true;
      OSErr err = taken->Close();
      if (first == noErr) first = err;
    }
  }
  bool attributesClosed = false;
  if (fAttributesTree) {
    OSErr err = fAttributesTree->Flush();
    if (first == noErr) first = err;
    if (fAttributesTree->GetFile() && fAttributesTree->GetFile()->IsOpen()) {
      err = fAttributesTree->GetFile()->Close();
      if (first == noErr) first = err;
      attributesClosed = true;
    }
  }

  OSErr answer = ZMacFsVolume::Unmount(reservedFlagA, reservedFlagB, callback, registerRemount);

  if (fAttributesTree) {
    // The file is opened again whether or not the unmount succeeded. OpenSpecialFile asks
    // IsMounted and so picks the way that fits the state now reached.
    if (attributesClosed) {
      ZIO* store = nullptr;
      OSErr err = OpenAttributesFile(&store, false);
      if (err == noErr) {
        err = fAttributesTree->SetFile(store);
        store->Release();
      }
      if (first == noErr) first = err;
    }
    OSErr err = fAttributesTree->Reload();
    if (first == noErr) first = err;
  }
  if (taken) {
    if (!allocationWasOpen) {
      // A store that was not open had nothing to close and goes back as it was.
      fAllocationFile = taken.Take();
    } else {
      ZIO* store = nullptr;
      OSErr err = OpenAllocationFile(&store, false);
      if (store) store->Release();
      if (first == noErr) first = err;
    }
  }
  // An error from the special files takes precedence over the base class's answer.
  return first != noErr ? first : answer;
}

void ZHFSPlusVolume::SetIO(ZIO* store) {
  if (store != fIO) {
    // These stores are pointed at the new one before the base class replaces fIO; otherwise they
    // would go on using the old one.
    Relink(fAllocationFile, store);
    if (fAttributesTree) Relink(fAttributesTree->GetFile(), store);
  }
  ZMacFsVolume::SetIO(store);
}

// --- Names, dates and counts ------------------------------------------------------------

OSErr ZHFSPlusVolume::GetWrapperName(Str255 name) {
  name[0] = 0;
  UInt8 mdb[512];
  auto take = [&]() {
    // The length byte is checked before it decides how much is copied: only names of 1 to 27
    // characters are taken, and the copy includes the length byte.
    UInt8 length = mdb[kMDBVN];
    if (GetBE16(mdb + kMDBSigWord) != kHFSSigWord || length < 1 || length > kHFSMaxVolumeNameLength) return false;
    std::memcpy(name, mdb + kMDBVN, size_t(length) + 1);
    return true;
  };
  OSErr err = ReadSector(mdb, kHFSHeaderSector);
  if (err == noErr && take()) return noErr;
  // The store's own length is used because GetSectorCount answers with the size of the embedded
  // volume when there is a wrapper.
  UInt64 sectors = fIO ? fIO->GetLength() / 512 : 0;
  if (sectors >= 4) {
    err = ReadSector(mdb, sectors - 2);
    if (err == noErr && take()) return noErr;
  }
  // noErr with an empty name means that the blocks could be read but held no usable name. Callers
  // have to test the length too.
  return err;
}

OSErr ZHFSPlusVolume::GetCatalogRootName(HFSUniStr255* name) {
  name->length = 0;
  ZIOBTree* tree = nullptr;
  if (OSErr err = GetCatalogTree(&tree, nullptr)) return err;
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  OSErr err = tree->FirstLeafRecord(&position, &record, &length, false);
  // The root folder's record, under parent 1, and its thread record, under ID 2, sort at the front
  // of the catalog, so a few records are enough. Either of them holds the name.
  for (int seen = 0; err == noErr && seen < 4; ++seen) {
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    if (LargeCatalogRecordData(record, length, &data, &dataLength) == noErr && dataLength >= 2) {
      UInt32 keyLength = GetBE16(record + kHFSPlusCatalogKeyLength);
      UInt32 parentID = GetBE32(record + kHFSPlusCatalogKeyParentID);
      UInt16 type = GetBE16(data + kCatalogRecordType);
      const UInt8* units = nullptr;
      UInt32 count = 0;
      if (type == kCatalogFolderRecord && parentID == kHFSRootParentID && keyLength >= kHFSPlusCatalogKeyMinLength) {
        count = GetBE16(record + kHFSPlusCatalogKeyNameLength);
        // The stored count must not reach past the key: a key length of 26, of which 6 are fixed,
        // has room for 10 characters.
        count = std::min(count, (keyLength - kHFSPlusCatalogKeyMinLength) / 2);
        units = record + kHFSPlusCatalogKeyName;
      } else if (type == kCatalogFolderThreadRecord && parentID == kHFSRootFolderID &&
                 dataLength >= kHFSPlusThreadName) {
        count = GetBE16(data + kHFSPlusThreadNameLength);
        count = std::min(count, (dataLength - kHFSPlusThreadName) / 2);
        units = data + kHFSPlusThreadName;
      }
      if (units) {
        name->length = UInt16(std::min<UInt32>(count, kHFSPlusMaxNameLength));
        for (UInt16 i = 0; i < name->length; ++i) name->unicode[i] = GetBE16(units + 2 * i);
        return noErr;
      }
    }
    err = tree->NextRecord(&position, &record, &length);
  }
  return kErrNoVolumeHeader;
}

OSErr ZHFSPlusVolume::GetName(Str255 name) {
  OSErr err = ZVolume::GetName(name);
  // An empty name counts as no answer and leads on to the wrapper and then the catalog. An offline
  // volume ends the attempt, since the other sources would have to be read from it too.
  if ((err == noErr && name[0] != 0) || err == volOffLinErr) return err;
  err = GetWrapperName(name);
  if (err == noErr && name[0] != 0) return noErr;
  HFSUniStr255 unicode;
  if ((err = GetCatalogRootName(&unicode))) return err;
  return OSErr(UnicodeToPascalName(&unicode, name, kTextEncodingMacRoman, false, 0));
}

OSErr ZHFSPlusVolume::GetUnicodeName(HFSUniStr255* name) {
  // Sources that hold the name in Unicode come first, because a Pascal name may not be able to
  // show all its characters. Converting one is the last resort.
  if (SInt16 vRefNum = GetVRefNum())
    if (GetVolumeUnicodeName(vRefNum, name) == noErr) return noErr;
  if (GetCatalogRootName(name) == noErr && name->length != 0) return noErr;
  name->length = 0;
  Str255 text;
  OSErr err = ZVolume::GetName(text);
  if (err != noErr || text[0] == 0) err = GetWrapperName(text);
  if (err != noErr) return err;
  if (text[0] == 0) return kErrNoVolumeHeader;
  return OSErr(PascalToUnicodeName(text, name, nullptr, smSystemScript, kHFSPlusMaxNameLength));
}
