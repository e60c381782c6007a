/*
 * Puts a volume's saved headers, bitmaps and B-trees, and where allowed the partition map and
 * drivers, back from a snapshot file. Open must come first: it reads the snapshot header and makes
 * the reader. Prepare then locates the volume and builds one write target for its region and one
 * for the rest of the device. The same passes run twice, first against targets that only check,
 * then, after Run has unmounted the disk and called BeginWriting, against the real stores. The
 * passes take sizes and positions from the snapshot, not from the volume's present sectors.
 */
#include "recovery/engine/JMRepair.h"

#include <bit>
#include <cstring>

#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZDiskDriverIO.h"
#include "devices/ZPartitionDriver.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JMRepairTarget.h"
#include "recovery/engine/RecoveryHost.h"
#include "snapshot/KwIndexHeader.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZSeqBufferedIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr OSErr kRefused = JMRepair::kRefusedErr;

// The partition types whose contents are the disk's drivers (as the save copies them).
const char* const kDriverPartitionTypes[] = {"Apple_Driver", "Apple_Driver43", "Apple_Driver_ATA", "Apple_Patches",
                                             "FWB Driver Components"};

bool IsDriverPartition(const UInt8* entry) {
  for (const char* name : kDriverPartitionTypes)
    if (MapEntryTypeIs(entry, name)) return true;
  return false;
}

// Owns a Handle for one scope, so the early error returns of the extent-list code do not leak it.
// It must not be copied: two holders would dispose the same Handle twice.
struct HandleHolder {
  Handle h = nullptr;
  ~HandleHolder() {
    if (h) DisposeHandle(h);
  }
};

// Turns a short read into eofErr, so a caller that gets noErr has a full buffer. A null store
// gives paramErr.
OSErr ReadExactly(ZIO* io, UInt64 position, void* buffer, UInt32 length) {
  if (io == nullptr) return paramErr;
  UInt32 got = 0;
  OSErr err = io->ReadAt(buffer, position, length, &got);
  if (err == noErr && got != length) err = eofErr;
  return err;
}

OSErr WriteExactly(ZIO* io, UInt64 position, const void* buffer, UInt32 length) {
  UInt32 done = 0;
  OSErr err = io->WriteAt(buffer, position, length, &done);
  if (err == noErr && done != length) err = ioErr;
  return err;
}

// Bits run from the high end of each byte: node 10 is byte 1, mask 0x80 >> 2 = 0x20.
bool TestNodeBit(const std::vector<UInt8>& bitmap, UInt32 j) { return bitmap[j >> 3] & (0x80 >> (j & 7)); }

// The repair whose window the wait of an unmount keeps alive.
JMRepair* gIdleRepair = nullptr;
// Unmount takes a plain function, not a method, so the current repair is reached through
// gIdleRepair; outside Run's unmount the pointer is null and this does nothing.
void RepairIdle() {
  if (gIdleRepair) gIdleRepair->Idle();
}

ZBasicDevice* DeviceBehind(ZIO* io) {
  auto* store = dynamic_cast<ZBlockDeviceIO*>(io);
  return store ? dynamic_cast<ZBasicDevice*>(store->GetDevice()) : nullptr;
}

}  // namespace

JMRepair::JMRepair(const VsResult& entry, ZMacFsVolume* volume, ZBasicDevice* disk)
    : fEntry(entry),
      fVolume(volume),
      fDisk(disk),
      fPartition(nullptr),
      fResult(-1),
      fBaseIO(nullptr),
      fDeviceIO(nullptr),
      fPartitionIO(nullptr),
      fAllocationBlockSize(0),
      fAllocationStart(0),
      fHFSBitmapSector(0),
      fPlusBlockSize(0),
      fPartitionMode(false),
      fEmbeddedOffset(0),
      fVolumeStart(0),
      fRegionStart(0),
      fRegionEnd(0),
      fPassStart(0),
      fUnpartitioned(false),
      fSkippedDrivers(false),
      fVolumeTarget(nullptr),
      fDeviceTarget(nullptr),
      fChecking(true) {
  // Each object kept is retained here and released in the destructor. fBaseIO and fDeviceIO may be
  // the same store and then hold a reference each.
  if (fVolume) fVolume->Retain();
  if (fDisk) fDisk->Retain();
  // With a whole-device store, positions are the device's: write there.
  fDeviceIO = entry.deviceIO;
  fBaseIO = fDeviceIO ? fDeviceIO : entry.baseIO;
  if (fBaseIO) fBaseIO->Retain();
  if (fDeviceIO) fDeviceIO->Retain();
  if (fVolume) {
    fPartition = fVolume->GetPartitionDriver();
    if (fPartition == nullptr && fVolume->GetIO()) {
      auto* store = dynamic_cast<ZDiskDriverIO*>(fVolume->GetIO()->GetBaseStore());
      if (store) fPartition = dynamic_cast<ZPartitionDriver*>(store->GetDevice());
    }
    if (fPartition) fPartition->Retain();
  }
}

JMRepair::~JMRepair() {
  fReader.reset();
  fRepairWindow.reset();
  if (fVolumeTarget) fVolumeTarget->Release();
  if (fDeviceTarget) fDeviceTarget->Release();
  for (ZIO* io : {fBaseIO, fDeviceIO, fPartitionIO})
    if (io) io->Release();
  if (fPartition) fPartition->Release();
  if (fDisk) fDisk->Release();
  if (fVolume) fVolume->Release();
}

OSErr JMRepair::Open() {
  if (fBaseIO == nullptr || fEntry.fileIO == nullptr) {
    // Nothing to read the snapshot through: an I/O error, whose text the
    // recovery program shows.
    fResult = ioErr;
  } else {
    fReader.reset(new (std::nothrow) KwVolumeSaverFile(fEntry.fileIO, KwVolumeSaverFile::kReader));
    if (!fReader) {
      fResult = memFullErr;
    } else {
      fResult = ReadExactly(fEntry.fileIO, 0, fHeader.Bytes(), KwVolumeHeader::kSize);
      if (fResult == noErr) fResult = fReader->Open();
    }
  }
  // Made even when the open failed. Run drops the window at its end, which is one reason why Idle
  // tests it for null.
  fRepairWindow = GetRecoveryProgram().NewRepairWindow();
  return fResult;
}

std::vector<IORange> JMRepair::GetCheckedVolumeRanges() const {
  return fVolumeTarget ? fVolumeTarget->GetPlanned() : std::vector<IORange>{};
}

std::vector<IORange> JMRepair::GetCheckedDeviceRanges() const {
  return fDeviceTarget ? fDeviceTarget->GetPlanned() : std::vector<IORange>{};
}

void JMRepair::Idle() {
  if (fRepairWindow) (void)fRepairWindow->Idle();
}

OSErr JMRepair::ReadRun(KwRun run, UInt64 offset, void* buffer, UInt32 length) {
  const KwSectorRun r = fHeader.GetRun(run);
  // The offset is compared first, so the subtraction cannot wrap. Reads past the end of a run are
  // refused, which keeps a bad length from pulling in the bytes of whatever follows the run.
  if (r.IsEmpty() || offset > r.ByteLength() || length > r.ByteLength() - offset) return kRefused;
  return ReadExactly(fEntry.fileIO, r.ByteOffset() + offset, buffer, length);
}

// --- The check ----------------------------------------------------------------------

OSErr JMRepair::CheckRunsInsideFile() {
  const UInt64 fileSectors = fEntry.fileIO->GetLength() / 512;
  // Steps through the run fields by their offset in the header, which relies on them lying without
  // gaps from kRunBlock0 to kRunHFSPlusStartup.
  for (UInt32 field = kRunBlock0; field <= kRunHFSPlusStartup; field += KwSectorRun::kSize) {
    const KwSectorRun run = fHeader.GetRun(KwRun(field));
    if (run.IsEmpty()) continue;
    // The header fills sectors 0 and 1; runs end inside the file.
    if (run.firstSector < 2 || UInt64(run.firstSector) + run.sectorCount > fileSectors) return kRefused;
  }
  return noErr;
}

// The snapshot may lie on the very volume being repaired. Its ranges are collected so that the
// targets can refuse writes over the file while it is still being read.
void JMRepair::CollectFileRanges() {
  fFileRanges.clear();
  // The file's own extents as its header lists them, placed at the volume.
  std::vector<KwExtent> extents;
  const UInt32 blockSize = fHeader.GetBlockSize();
  // With the volume at sector 64, allocation start 0 and 4096-byte blocks, block 10 lies at 64 *
  // 512 + 40960 = 73728. A block size that is no multiple of 512 skips the list.
  if (blockSize >= 512 && blockSize % 512 == 0 && fHeader.GetExtents(&extents))
    for (const KwExtent& e : extents)
      fFileRanges.push_back(IORange{(fVolumeStart + fHeader.GetAllocationStart()) * 512 + UInt64(e.firstBlock) * blockSize,
                                    UInt64(e.blockCount) * blockSize});
  // And where the file was actually read from, when that was the base store.
  if (auto* ranges = dynamic_cast<ZMultiRangeIO*>(fEntry.fileIO))
    if (ranges->GetProxy() == fBaseIO)
      for (UInt32 i = 0; i < ranges->GetRangeCount(); ++i)
        if (ranges->GetRanges()[i].start != ZMultiRangeIO::kHoleStart) fFileRanges.push_back(ranges->GetRanges()[i]);
}

// Looks through the saved map for the entry that starts at the given 512-byte sector. The
// partition size is set only when the answer is true.
bool JMRepair::SavedMapEntryAt(UInt64 startSector, UInt64* partitionBytes) {
  const KwSectorRun run = fHeader.GetRun(kRunPartitionMap);
  if (run.IsEmpty() || run.ByteLength() > kMaxMapBytes) return false;
  std::vector<UInt8> map(run.ByteLength());
  if (ReadRun(kRunPartitionMap, 0, map.data(), UInt32(map.size())) != noErr) return false;
  if (!IsMapEntry(map.data())) return false;
  const UInt32 count = MapEntryCount(map.data());
  // The entry size is not stored but worked out: a 32256-byte run with 63 entries gives 512 bytes
  // each. A remainder means that the count does not fit this run.
  if (count == 0 || map.size() % count != 0) return false;
  const UInt64 entrySize = map.size() / count;
  if (entrySize < 512 || entrySize % 512 != 0) return false;
  for (UInt32 j = 0; j < count; ++j) {
    const UInt8* e = map.data() + j * entrySize;
    if (!IsMapEntry(e)) continue;
    // Entry starts are counted in units of the entry size, so both sides are compared in bytes:
    // start 16 with 2048-byte entries is 32768, which is sector 64.
    if (UInt64(GetPartitionStart(e)) * entrySize == startSector * 512) {
      *partitionBytes = UInt64(MapEntryBlockCount(e)) * entrySize;
      return true;
    }
  }
  return false;
}

// Sets fRegionStart and fRegionEnd, the span the volume target is built for. The end comes from
// the saved map when that map is going to be written, else from the map on the disk, else from the
// end of the store.
OSErr JMRepair::ComputeRegion() {
  const UInt64 baseLength = fBaseIO->GetLength();
  const UInt64 partitionStart = fVolumeStart * 512 - fEmbeddedOffset;
  fRegionStart = partitionStart;
  fRegionEnd = baseLength;
  ZBasicDevice* device = fDisk ? fDisk : DeviceBehind(fDeviceIO);
  // RestoreLowLevelInfo makes the same test for marked partitions; the two must agree, or the
  // region would follow a map that is not written.
  const bool lowLevel = fDeviceIO && !(device && device->AnyPartitionMarked());
  if (fDeviceIO && lowLevel && !fHeader.GetRun(kRunPartitionMap).IsEmpty()) {
    // The map the restore writes decides where the partition lies.
    UInt64 bytes = 0;
    if (!SavedMapEntryAt(partitionStart / 512, &bytes)) return kRefused;
    fRegionEnd = partitionStart + bytes;
  } else if (fDeviceIO) {
    // The map on the disk now.
    UInt32 spacing = device ? GetRecoveryProgram().GetPartitionMapBlockSize(*device) : 0;
    // A spacing that is no multiple of 512, or lies outside 512 to 65536, falls back to 512. The
    // first map entry is looked for one spacing in, after block 0.
    if (spacing < 512 || spacing % 512 != 0 || spacing > 65536) spacing = 512;
    UInt8 entry[512];
    if (ReadExactly(fDeviceIO, spacing, entry, sizeof entry) == noErr && IsMapEntry(entry)) {
      const UInt32 count = MapEntryCount(entry) > 1024 ? 1024 : MapEntryCount(entry);
      bool found = false;
      for (UInt32 j = 1; j <= count && !found; ++j) {
        if (ReadExactly(fDeviceIO, UInt64(j) * spacing, entry, sizeof entry) != noErr || !IsMapEntry(entry)) break;
        if (UInt64(GetPartitionStart(entry)) * spacing == partitionStart) {
          fRegionEnd = partitionStart + UInt64(MapEntryBlockCount(entry)) * spacing;
          found = true;
        }
      }
      // A map that does not list this partition means that the disk is divided differently, so
      // nothing is written. Without a readable first entry there is no map to contradict, and the
      // region runs to the end of the store.
      if (!found) return kRefused;
    }
  }
  if (fRegionEnd > baseLength) return kRefused;
  // Room for both headers of the volume at least.
  if (fRegionEnd < fVolumeStart * 512 || fRegionEnd - fVolumeStart * 512 < 4096) return kRefused;
  return noErr;
}

OSErr JMRepair::Prepare() {
  // Writes nothing: it reads the snapshot, settles fVolumeStart, fEmbeddedOffset, the region and
  // fPlusBlockSize, then makes the targets. dirNFErr means that a store is absent or Open has not
  // made a reader.
  if (fBaseIO == nullptr || fEntry.fileIO == nullptr || !fReader) return dirNFErr;
  const KwVolumeHeader& h = fHeader;
  // A finish date left at zero fails too, being less than a start date that is not zero. Kind 0 is
  // handled as plain HFS and kind 1 as HFS Plus; higher kinds are refused.
  if (!IsKnownSnapshotSignature(h.GetSignature()) || !IsKnownSnapshotVersion(h.GetVersion()) ||
      h.GetFileType() != KwVolumeHeader::kFileType || h.GetSaveStartDate() == 0 ||
      h.GetSaveFinishDate() < h.GetSaveStartDate() || h.GetKind() > 1)
    return kRefused;
  if (OSErr err = CheckRunsInsideFile()) return err;

  // The wrapper, when an embedded volume's snapshot saved one.
  UInt8 mdb[512] = {};
  const bool mdbSaved = !h.GetRun(kRunHFSMasterDirectoryBlock).IsEmpty();
  if (mdbSaved)
    if (OSErr err = ReadRun(kRunHFSMasterDirectoryBlock, 0, mdb, sizeof mdb)) return err;
  const bool wrapped = h.GetKind() == 1 && mdbSaved && IsHFSWrapperHeader(mdb);
  fEmbeddedOffset = 0;
  if (wrapped) {
    const UInt32 blockSize = GetBE32(mdb + kMDBAlBlkSiz);
    if (blockSize < 512 || blockSize % 512 != 0) return kRefused;
    fEmbeddedOffset = EmbeddedVolumeOffset(mdb);
  }

  // a: the saved volume's first sector in the base store.
  fUnpartitioned = false;
  // Device sector 66 with volume sector 2 puts the volume at sector 64. The comparison comes first
  // because the unsigned subtraction would wrap.
  if (fDeviceIO && h.GetDeviceSector() != 0) {
    if (h.GetDeviceSector() < h.GetVolumeSector()) return kRefused;
    fVolumeStart = UInt64(h.GetDeviceSector()) - h.GetVolumeSector();
    // The volume starts at sector 0 of the device and the snapshot has no block 0: there is no map
    // around it, and Run writes it through its partition driver when it has one.
    fUnpartitioned = h.GetDeviceSector() == h.GetVolumeSector() && h.GetRun(kRunBlock0).IsEmpty();
  } else {
    // Positions here count from the start of the base store: the volume is right there, or behind
    // the first part of its wrapper.
    fVolumeStart = (wrapped && !h.GetRun(kRunHFSPlusHeader).IsEmpty()) ? fEmbeddedOffset / 512 : 0;
  }
  // ComputeRegion subtracts fEmbeddedOffset from the volume's start, which would wrap if this did
  // not hold.
  if (fVolumeStart * 512 < fEmbeddedOffset) return kRefused;
  if (OSErr err = ComputeRegion()) return err;

  // The saved volume's own header must describe a volume that fits.
  const UInt64 volumeRoom = fRegionEnd - fVolumeStart * 512;
  if (h.GetKind() == 0) {
    if (!mdbSaved) return kRefused;
  } else {
    if (h.GetRun(kRunHFSPlusHeader).IsEmpty()) return kRefused;
    UInt8 vh[512];
    if (OSErr err = ReadRun(kRunHFSPlusHeader, 0, vh, sizeof vh)) return err;
    HFSPlusVolumeHeader header;
    DecodeVolumeHeader(vh, &header);
    if (header.signature != kHFSPlusSigWord && header.signature != kHFSXSigWord) return kRefused;
    // HFS Plus block sizes are powers of two from 512 up. The product below is taken in 64 bits
    // because both factors have 32.
    if (header.blockSize < 512 || !std::has_single_bit(header.blockSize)) return kRefused;
    if (UInt64(header.blockSize) * header.totalBlocks > volumeRoom) return kRefused;
    fPlusBlockSize = header.blockSize;
  }
  CollectFileRanges();

  if (fVolumeTarget) fVolumeTarget->Release();
  fVolumeTarget = new JMRepairTarget(fRegionStart, fRegionEnd);
  for (const IORange& r : fFileRanges) fVolumeTarget->AddForbidden(r);
  if (fDeviceTarget) fDeviceTarget->Release();
  fDeviceTarget = nullptr;
  if (fDeviceIO) {
    fDeviceTarget = new JMRepairTarget(0, fDeviceIO->GetLength());
    for (const IORange& r : fFileRanges) fDeviceTarget->AddForbidden(r);
    // The volume's region is closed to the device target, so a bad map or driver position cannot
    // reach into the volume being restored.
    fDeviceTarget->AddForbidden(IORange{fRegionStart, fRegionEnd - fRegionStart});
  }
  return noErr;
}

OSErr JMRepair::Validate() {
  fChecking = true;
  OSErr err = Prepare();
  if (err == noErr) err = RunPasses(true);
  return err;
}

OSErr JMRepair::RunPasses(bool lowLevel) {
  OSErr err = noErr;
  if (lowLevel && fDeviceTarget) err = RestoreLowLevelInfo();
  if (err != noErr) return err;
  Idle();
  // fPassStart is the origin of the current pass. RestoreWrapper moves it for its own work and
  // puts it back.
  fPassStart = fVolumeStart * 512;
  if (fHeader.GetKind() == 0) return RestoreHFS(false);
  err = RestoreHFSPlus();
  if (err == noErr) err = RestoreWrapper();
  return err;
}

// --- Run ----------------------------------------------------------------------------

OSErr JMRepair::Run() {
  // Everything is checked before anything is unmounted or written.
  fResult = Validate();
  if (fResult != noErr) return fResult;

  if (fRepairWindow) {
    fRepairWindow->Prepare();
    fRepairWindow->Show();
  }
  Idle();

  OSErr err = noErr;
  bool partitionDone = true;
  bool diskUnmounted = false;
  RecoveryDiskList* disks = GetRecoveryHost().disks;
  if (fPartition) {
    if (fPartition->IsMounted()) {
      if (disks) disks->CloseAllVolumes();
      if (fVolume) {
        fVolume->CloseDevice();
        fVolume->CloseTrees();
      }
      gIdleRepair = this;
      err = fPartition->Unmount(RepairIdle, false);
      gIdleRepair = nullptr;
      // A partition that cannot be unmounted ends the repair with err: no target is switched to
      // writing, and only the clean-up at the end still does its work.
      partitionDone = err == noErr;
    }
  }
  if (partitionDone) {
    // The whole disk is unmounted before its map is written; a store with
    // no disk object behind it has nothing mounted.
    if (disks) disks->CloseAllVolumes();
    diskUnmounted = fDisk ? fDisk->UnmountAll() == noErr : true;
  }
  if (fDisk) fDisk->SetBusy(true);

  if (err == noErr && partitionDone) {
    // A disk whose other volumes stay mounted is written through the
    // partition alone; so is a volume without a map around it.
    if ((!diskUnmounted || fUnpartitioned) && fPartition) {
      ZBlockDeviceIO* store = nullptr;
      if (ZDiskDriverIO::Create(fPartition, &store) == noErr && store) {
        fPartitionIO = store;
        fPartitionMode = true;
      }
    }
    fChecking = false;
    // The volume object must not keep a header of its own over the one written.
    if (auto* faux = dynamic_cast<JMFauxVolume*>(fVolume)) (void)faux->SetFauxMode(false);
    // The partition's store counts from the partition's start while the passes use positions of
    // the base store, so fRegionStart is passed as the difference. With fBaseIO there is none.
    if (fPartitionMode)
      fVolumeTarget->BeginWriting(fPartitionIO, fRegionStart);
    else
      fVolumeTarget->BeginWriting(fBaseIO, 0);
    if (fDeviceTarget) fDeviceTarget->BeginWriting(fDeviceIO, 0);
    // Map and drivers are written only when the whole disk came free and the writes do not go
    // through a single partition.
    err = RunPasses(fDeviceTarget != nullptr && diskUnmounted && !fPartitionMode);
    const OSErr flushed = fVolumeTarget->Flush();
    if (err == noErr) err = flushed;
    if (fDeviceTarget) (void)fDeviceTarget->Flush();
  }

  fRepairWindow.reset();
  if (fDisk) {
    fDisk->SetBusy(false);
    fDisk->CloseAllFiles();
  }
  fResult = err;
  return err;
}

// --- Low-level information ----------------------------------------------------------

OSErr JMRepair::RestoreLowLevelInfo() {
  if (fDeviceTarget == nullptr) return noErr;
  ZBasicDevice* device = fDisk ? fDisk : DeviceBehind(fDeviceIO);
  if (device && device->AnyPartitionMarked()) return noErr;

  if (!fHeader.GetRun(kRunBlock0).IsEmpty())
    if (OSErr err = WriteRunTo(fDeviceTarget, 0, kRunBlock0, 512)) return err;

  const KwSectorRun mapRun = fHeader.GetRun(kRunPartitionMap);
  if (mapRun.IsEmpty()) return noErr;
  if (mapRun.ByteLength() > kMaxMapBytes) return kRefused;
  std::vector<UInt8> map(mapRun.ByteLength());
  if (OSErr err = ReadRun(kRunPartitionMap, 0, map.data(), UInt32(map.size()))) return err;
  const UInt32 count = MapEntryCount(map.data());
  // A damaged first entry gives no entry size: nothing of the map is written.
  if (!IsMapEntry(map.data()) || count == 0 || map.size() % count != 0) return kRefused;
  const UInt64 entrySize = map.size() / count;
  if (entrySize < 512 || entrySize % 512 != 0) return kRefused;
  // The saved map must hold this volume's partition, inside this device:
  // a snapshot carried over from another disk never writes its map here.
  UInt64 partitionBytes = 0;
  if (!SavedMapEntryAt(fRegionStart / 512, &partitionBytes) || fRegionStart + partitionBytes > fDeviceIO->GetLength())
    return kRefused;
  // Entry 0 of the map belongs at block 1, right after block 0: with 512-byte entries at byte 512,
  // with 2048-byte ones at byte 2048.
  if (OSErr err = WriteRunTo(fDeviceTarget, entrySize, kRunPartitionMap, map.size())) return err;

  // Drivers: saved in device blocks, entry by entry as the bitmap marks them.
  if (fHeader.GetVersion() < 0x6003) return noErr;
  const KwSectorRun driverRun = fHeader.GetRun(kRunDriverData);
  if (driverRun.IsEmpty()) return noErr;
  const UInt64 blockSize = device && device->GetBlockSize() > 0 ? UInt64(device->GetBlockSize()) : 512;
  struct Piece {
    UInt64 at, bytes;
  };
  std::vector<Piece> pieces;
  UInt64 total = 0;
  const UInt64 deviceBytes = fDeviceIO->GetLength();
  bool usable = true;
  for (UInt32 j = 0; j < count && j < KwVolumeHeader::kMarkableEntries; ++j) {
    const UInt8* e = map.data() + j * entrySize;
    if (!fHeader.IsEntrySaved(j) || !IsMapEntry(e) || !IsDriverPartition(e)) continue;
    const UInt64 at = UInt64(MapEntryPhysicalStart(e)) * blockSize;
    const UInt64 bytes = UInt64(MapEntryBlockCount(e)) * blockSize;
    // Subtracting avoids the overflow of at + bytes. One piece outside the device rules out the
    // whole set.
    if (at > deviceBytes || bytes > deviceBytes - at) usable = false;
    pieces.push_back(Piece{at, bytes});
    total += bytes;
  }
  // A run that does not hold exactly the marked partitions (a read failed
  // during the save) would put driver bytes in the wrong places: skip them all.
  if (!usable || total != driverRun.ByteLength()) {
    fSkippedDrivers = true;
    // Not an error: block 0 and the map are already dealt with, and fSkippedDrivers records what
    // was left out.
    return noErr;
  }
  UInt64 offset = 0;
  // The pieces lie back to back in the run, so offset runs on across them while done restarts:
  // after a first piece of 32768 bytes, the second is read from offset 32768.
  for (const Piece& p : pieces) {
    for (UInt64 done = 0; done < p.bytes;) {
      const UInt32 chunk = UInt32(std::min<UInt64>(kDriverChunk, p.bytes - done));
      std::vector<UInt8> buffer(chunk);
      if (OSErr err = ReadRun(kRunDriverData, offset, buffer.data(), chunk)) return err;
      if (OSErr err = WriteExactly(fDeviceTarget, p.at + done, buffer.data(), chunk)) return err;
      done += chunk;
      offset += chunk;
    }
  }
  return noErr;
}

// Copies the first length bytes of a run to the target in chunks of at most kStreamBuffer. The
// length may be shorter than the run, as it can be for the single 512-byte header sectors, but not
// longer.
OSErr JMRepair::WriteRunTo(JMRepairTarget* target, UInt64 position, KwRun run, UInt64 length) {
  const KwSectorRun r = fHeader.GetRun(run);
  if (r.IsEmpty() || length > r.ByteLength()) return kRefused;
  std::vector<UInt8> buffer(std::min<UInt64>(length, kStreamBuffer));
  for (UInt64 done = 0; done < length;) {
    const UInt32 chunk = UInt32(std::min<UInt64>(buffer.size(), length - done));
    if (OSErr err = ReadRun(run, done, buffer.data(), chunk)) return err;
    if (OSErr err = WriteExactly(target, position + done, buffer.data(), chunk)) return err;
    done += chunk;
  }
  return noErr;
}

OSErr JMRepair::WriteVolume(UInt64 sector, const void* buffer, UInt32 length) {
  return WriteExactly(fVolumeTarget, fPassStart + sector * 512, buffer, length);
}

// --- HFS ----------------------------------------------------------------------------

OSErr JMRepair::RestoreHFS(bool) {
  if (OSErr err = RestoreHFSBootSector()) return err;
  Idle();
  if (OSErr err = RestoreMDBs()) return err;
  Idle();
  if (OSErr err = RestoreHFSBitmap()) return err;
  Idle();
  if (OSErr err = RestoreHFSExtentsTree()) return err;
  Idle();
  return RestoreHFSCatalogTree();
}

OSErr JMRepair::RestoreHFSBootSector() {
  if (fHeader.GetRun(kRunHFSBootSector).IsEmpty()) return noErr;
  return WriteRunTo(fVolumeTarget, fPassStart, kRunHFSBootSector, 512);
}

OSErr JMRepair::FindAlternateLocation(UInt64* partitionBytes) {
  // The partition the pass writes into ends where the checked region does.
  if (fRegionEnd < fPassStart) return kRefused;
  *partitionBytes = fRegionEnd - fPassStart;
  return noErr;
}

OSErr JMRepair::RestoreMDBs() {
  if (fHeader.GetRun(kRunHFSMasterDirectoryBlock).IsEmpty()) return noErr;
  UInt8 sector[512];
  if (OSErr err = ReadRun(kRunHFSMasterDirectoryBlock, 0, sector, sizeof sector)) return err;
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(sector, &mdb);
  UInt64 partitionBytes = 0;
  if (OSErr err = FindAlternateLocation(&partitionBytes)) return err;
  // A plausible master directory block: its blocks, bitmap and allocation
  // start inside the partition it is written to.
  if (mdb.drSigWord != kHFSSigWord || mdb.drAlBlkSiz < 512 || mdb.drAlBlkSiz % 512 != 0) return kRefused;
  // Sectors 0 and 1 are the boot blocks and 2 is this block, so the bitmap cannot start before 3.
  // Allocation must start after the bitmap, or the subtraction in RestoreHFSBitmap would wrap.
  if (mdb.drVBMSt < 3 || mdb.drAlBlSt <= mdb.drVBMSt) return kRefused;
  if ((UInt64(mdb.drAlBlSt) * 512 + UInt64(mdb.drNmAlBlks) * mdb.drAlBlkSiz) > partitionBytes) return kRefused;
  fAllocationBlockSize = mdb.drAlBlkSiz;
  fAllocationStart = mdb.drAlBlSt;
  fHFSBitmapSector = mdb.drVBMSt;
  if (OSErr err = WriteRunTo(fVolumeTarget, fPassStart + kHFSHeaderOffset, kRunHFSMasterDirectoryBlock, 512))
    return err;
  if (fHeader.GetRun(kRunHFSAlternateMasterDirectoryBlock).IsEmpty()) return noErr;
  if (partitionBytes < 2048) return kRefused;
  // The alternate lies in the last sector but one: in a partition of 1048576 bytes at 1047552,
  // sector 2046 of 2048.
  return WriteRunTo(fVolumeTarget, fPassStart + partitionBytes - 1024, kRunHFSAlternateMasterDirectoryBlock, 512);
}

OSErr JMRepair::RestoreHFSBitmap() {
  const KwSectorRun run = fHeader.GetRun(kRunHFSBitmap);
  if (run.IsEmpty() || fAllocationBlockSize == 0) return noErr;
  // Only the sectors between the bitmap's start and the first allocation block.
  if (run.sectorCount > fAllocationStart - fHFSBitmapSector) return kRefused;
  return WriteRunTo(fVolumeTarget, fPassStart + UInt64(fHFSBitmapSector) * 512, kRunHFSBitmap, run.ByteLength());
}

// Maps the three extents of the block's own record, enough for the extents file, which keeps no
// overflow records about itself. HFS block 0 lies at the allocation start, hence the sum.
OSErr JMRepair::MakeSmallForkIO(const UInt8* extentRecord, UInt64 fileBytes, ZIO** outIO) {
  HandleHolder list;
  if (OSErr err = NewSmallExtentList(&list.h, 0)) return err;
  if (OSErr err = AppendSmallExtentRecord(list.h, extentRecord, false)) return err;
  return MakeExtentListIO(list.h, false, fPassStart / 512 + fAllocationStart, fAllocationBlockSize, fileBytes,
                          outIO);
}

std::vector<IORange> JMRepair::ExtentListToRanges(Handle list, bool large, UInt64 firstSector, UInt32 blockSize,
                                                  UInt64 fileBytes) {
  std::vector<IORange> ranges;
  const UInt32 count = large ? GetLargeExtentCount(list) : GetSmallExtentCount(list);
  UInt64 left = fileBytes;
  for (UInt32 i = 0; i < count && left > 0; ++i) {
    const UInt64 start = large ? GetLargeExtents(list)[i].startBlock : GetSmallExtents(list)[i].startBlock;
    const UInt64 blocks = large ? GetLargeExtents(list)[i].blockCount : GetSmallExtents(list)[i].blockCount;
    // The last extent is cut to the file's length. With 4096-byte blocks, extents (5, 2) and (20,
    // 4) and 12288 bytes, the ranges are 8192 bytes at 20480 and 4096 at 81920, counted from the
    // first sector.
    const UInt64 length = std::min<UInt64>(blocks * blockSize, left);
    if (length == 0) continue;
    ranges.push_back(IORange{firstSector * 512 + start * blockSize, length});
    left -= length;
  }
  return ranges;
}

OSErr JMRepair::MakeExtentListIO(Handle list, bool large, UInt64 firstSector, UInt32 blockSize, UInt64 fileBytes,
                                 ZIO** outIO) {
  *outIO = nullptr;
  const std::vector<IORange> ranges = ExtentListToRanges(list, large, firstSector, blockSize, fileBytes);
  ZMultiRangeIO* io = nullptr;
  // The fork lies over fVolumeTarget, not directly over the disk, so writes into a file still go
  // through the target that knows the region and the forbidden ranges.
  if (OSErr err = ZMultiRangeIO::Create(&io, fVolumeTarget, UInt32(ranges.size()), ranges.data())) return err;
  *outIO = io;
  return noErr;
}

// Rebuilds a saved extents tree in memory, because the lookups need nodes at their own positions
// while the snapshot packs only the used ones. This also makes the result independent of what the
// disk holds now.
OSErr JMRepair::OpenSavedExtentsTree(bool small, KwRun bitmapRun, KwRun nodesRun,
                                     std::unique_ptr<ZIOBTree>* outTree) {
  outTree->reset();
  // 40 bytes reach through the total node count: the 14-byte node descriptor, then the header
  // record up to its byte 26.
  UInt8 head[40];
  if (OSErr err = ReadRun(nodesRun, 0, head, sizeof head)) return err;
  const UInt32 nodeSize = GetBE16(head + kHeaderRecordOffset + kHdrNodeSize);
  const UInt32 total = GetBE32(head + kHeaderRecordOffset + kHdrTotalNodes);
  if (!IsValidNodeSize(nodeSize) || total == 0 || UInt64(total) * nodeSize > kMaxExtentsTreeBytes) return kRefused;
  std::vector<UInt8> bitmap((total - 1) / 8 + 1);
  if (ReadRun(bitmapRun, 0, bitmap.data(), UInt32(bitmap.size())) != noErr) return kRefused;
  ZHandleIO* image = new (std::nothrow) ZHandleIO(0);
  if (image == nullptr) return memFullErr;
  ZIORef hold;
  hold.Adopt(image);
  if (OSErr err = image->SetLength(UInt64(total) * nodeSize)) return err;
  std::vector<UInt8> node(nodeSize);
  UInt64 next = 0;
  for (UInt32 j = 0; j < total; ++j) {
    // Node 0 is there whatever its bit says. Unmarked nodes take no room in the run: with only 0,
    // 3 and 5 saved at 4096 bytes, node 5 is read at 8192 and written at 20480.
    if (j != 0 && !TestNodeBit(bitmap, j)) continue;
    if (ReadRun(nodesRun, next, node.data(), nodeSize) != noErr) return kRefused;
    next += nodeSize;
    if (OSErr err = WriteExactly(image, UInt64(j) * nodeSize, node.data(), nodeSize)) return err;
  }
  ZIOBTree* tree = nullptr;
  OSErr err = small ? OpenSmallExtentsTree(&tree, image, 0) : OpenLargeExtentsTree(&tree, image, 0);
  if (err != noErr) return kRefused;
  outTree->reset(tree);
  return noErr;
}

OSErr JMRepair::RestoreHFSExtentsTree() {
  if (fHeader.GetRun(kRunHFSExtentsNodes).IsEmpty() || fAllocationBlockSize == 0) return noErr;
  UInt8 sector[512];
  // The fork's place comes from the saved block, which belongs to the tree being written; the
  // block on the disk may be damaged.
  if (OSErr err = ReadRun(kRunHFSMasterDirectoryBlock, 0, sector, sizeof sector)) return err;
  ZIO* fork = nullptr;
  if (OSErr err = MakeSmallForkIO(sector + kMDBXTExtRec, GetBE32(sector + kMDBXTFlSize), &fork)) return err;
  ZIORef hold;
  hold.Adopt(fork);
  return RestoreTree(fork, kRunHFSExtentsBitmap, kRunHFSExtentsNodes);
}

OSErr JMRepair::RestoreHFSCatalogTree() {
  if (fHeader.GetRun(kRunHFSCatalogNodes).IsEmpty() || fAllocationBlockSize == 0) return noErr;
  // Without the saved extents tree the catalog's full extent list cannot be known, so the catalog
  // is left alone rather than written in part.
  if (fHeader.GetRun(kRunHFSExtentsNodes).IsEmpty()) return noErr;
  UInt8 sector[512];
  if (OSErr err = ReadRun(kRunHFSMasterDirectoryBlock, 0, sector, sizeof sector)) return err;
  std::unique_ptr<ZIOBTree> extents;
  if (OSErr err = OpenSavedExtentsTree(true, kRunHFSExtentsBitmap, kRunHFSExtentsNodes, &extents)) return err;
  HandleHolder list;
  if (OSErr err = NewSmallExtentList(&list.h, 0)) return err;
  if (OSErr err = AppendSmallExtentRecord(list.h, sector + kMDBCTExtRec, false)) return err;
  const OSErr collected = CollectSmallOverflowExtents(extents.get(), kHFSCatalogFileID, kDataForkType, list.h, false,
                                                      0, false);
  if (collected != noErr && collected != kBTreeErrNotFound) return kRefused;
  ZIO* fork = nullptr;
  if (OSErr err = MakeExtentListIO(list.h, false, fPassStart / 512 + fAllocationStart, fAllocationBlockSize,
                                   GetBE32(sector + kMDBCTFlSize), &fork))
    return err;
  ZIORef hold;
  hold.Adopt(fork);
  return RestoreTree(fork, kRunHFSCatalogBitmap, kRunHFSCatalogNodes);
}

// --- The tree restore ---------------------------------------------------------------

OSErr JMRepair::RestoreTree(ZIO* treeFile, KwRun bitmapRun, KwRun nodesRun) {
  const KwSectorRun nodesRunValue = fHeader.GetRun(nodesRun);
  if (nodesRunValue.IsEmpty()) return noErr;
  UInt8 head[40];
  if (OSErr err = ReadRun(nodesRun, 0, head, sizeof head)) return err;
  const UInt32 nodeSize = GetBE16(head + kHeaderRecordOffset + kHdrNodeSize);
  const UInt32 total = GetBE32(head + kHeaderRecordOffset + kHdrTotalNodes);
  // Saved node 0 decides how much is written: it must fit the fork.
  if (!IsValidNodeSize(nodeSize) || total == 0) return kRefused;
  if (UInt64(total) * nodeSize > treeFile->GetLength()) return kRefused;
  // One bit per node, rounded up: 9 nodes need 2 bytes.
  const UInt64 bitmapBytes = (UInt64(total) - 1) / 8 + 1;
  if (fHeader.GetRun(bitmapRun).IsEmpty() || fHeader.GetRun(bitmapRun).ByteLength() < bitmapBytes) return kRefused;
  std::vector<UInt8> bitmap(bitmapBytes);
  if (OSErr err = ReadRun(bitmapRun, 0, bitmap.data(), UInt32(bitmapBytes))) return err;
  // Node 0 is saved first whatever its bit says, then each marked node.
  UInt64 used = 1;
  for (UInt32 j = 1; j < total; ++j)
    if (TestNodeBit(bitmap, j)) ++used;
  // The run must hold all the nodes the bitmap asks for: 3 used nodes of 4096 bytes need 12288.
  // Otherwise the reader would go on into sectors that are not part of this run.
  if (nodesRunValue.ByteLength() / nodeSize < used) return kRefused;

  ZSeqBufferedIORef reader(fEntry.fileIO, kStreamBuffer);
  ZSeqBufferedIORef writer(treeFile, kStreamBuffer);
  if (OSErr err = reader->SetPosition(nodesRunValue.ByteOffset())) return err;
  if (OSErr err = writer->SetPosition(0)) return err;
  std::vector<UInt8> node(nodeSize);
  bool zeros = false;
  for (UInt32 j = 0; j < total; ++j) {
    if (j % 256 == 0) Idle();
    if (j == 0 || TestNodeBit(bitmap, j)) {
      UInt32 got = 0;
      OSErr err = reader->Read(node.data(), nodeSize, &got);
      if (err == noErr && got != nodeSize) err = eofErr;
      if (err != noErr) return err;
      zeros = false;
    } else if (!zeros) {
      // Cleared once for a row of free nodes; the flag drops when a saved node fills the buffer.
      std::memset(node.data(), 0, nodeSize);
      zeros = true;
    }
    UInt32 done = 0;
    OSErr err = writer->Write(node.data(), nodeSize, &done);
    if (err == noErr && done != nodeSize) err = ioErr;
    if (err != noErr) return err;
  }
  // The last bytes may still be in the writer's buffer, and an error in writing them has to reach
  // the caller.
  return writer->Flush();
}

// --- HFS Plus -----------------------------------------------------------------------

OSErr JMRepair::RestoreHFSPlus() {
  if (OSErr err = RestoreVolumeHeaders()) return err;
  Idle();
  if (OSErr err = RestoreHFSPlusExtentsTree()) return err;
  Idle();
  if (OSErr err = RestoreAllocationFile()) return err;
  Idle();
  if (OSErr err = RestoreHFSPlusTree(kHFSCatalogFileID, kRunHFSPlusCatalogBitmap, kRunHFSPlusCatalogNodes))
    return err;
  Idle();
  if (!fHeader.GetRun(kRunHFSPlusAttributesNodes).IsEmpty())
    if (OSErr err = RestoreHFSPlusTree(kHFSAttributesFileID, kRunHFSPlusAttributesBitmap, kRunHFSPlusAttributesNodes))
      return err;
  Idle();
  return RestoreStartupFile();
}

OSErr JMRepair::RestoreVolumeHeaders() {
  if (fHeader.GetRun(kRunHFSPlusHeader).IsEmpty()) return noErr;
  UInt8 vh[512];
  if (OSErr err = ReadRun(kRunHFSPlusHeader, 0, vh, sizeof vh)) return err;
  HFSPlusVolumeHeader header;
  DecodeVolumeHeader(vh, &header);
  fPlusBlockSize = header.blockSize;
  const UInt64 volume = fVolumeStart * 512;
  if (OSErr err = WriteRunTo(fVolumeTarget, volume + kHFSHeaderOffset, kRunHFSPlusHeader, 512)) return err;
  if (fHeader.GetRun(kRunHFSPlusAlternateHeader).IsEmpty()) return noErr;

  // Where the volume ends: the wrapper's embedded extent, the saved map's
  // partition, or the header's own block count.
  UInt64 size = UInt64(header.blockSize) * header.totalBlocks;
  UInt8 mdb[512] = {};
  UInt64 mapBytes = 0;
  if (!fHeader.GetRun(kRunHFSMasterDirectoryBlock).IsEmpty() &&
      ReadRun(kRunHFSMasterDirectoryBlock, 0, mdb, sizeof mdb) == noErr && IsHFSWrapperHeader(mdb)) {
    // For example, 5000 embedded blocks of 4096 bytes give 20480000, and the alternate then goes
    // 1024 bytes before that end.
    size = UInt64(GetBE16(mdb + kMDBEmbedExtent + kHFSExtentBlockCount)) * GetBE32(mdb + kMDBAlBlkSiz);
  } else if (fHeader.GetVersion() >= 0x6003 && SavedMapEntryAt(fVolumeStart, &mapBytes)) {
    size = mapBytes;
  }
  if (size < 2048) return kRefused;
  return WriteRunTo(fVolumeTarget, volume + size - 1024, kRunHFSPlusAlternateHeader, 512);
}

// Uses the fork's eight built-in extents alone, which is enough for the extents file. HFS Plus
// block 0 is the volume's first sector, so no allocation start is added.
OSErr JMRepair::MakeLargeForkIO(const UInt8* forkData, ZIO** outIO) {
  HFSPlusForkData fork;
  DecodeForkData(forkData, &fork);
  HandleHolder list;
  if (OSErr err = NewLargeExtentList(&list.h, 0)) return err;
  for (const HFSPlusExtentDescriptor& e : fork.extents)
    if (e.blockCount != 0)
      if (OSErr err = AppendLargeExtent(list.h, e.startBlock, e.blockCount)) return err;
  return MakeExtentListIO(list.h, true, fVolumeStart, fPlusBlockSize, fork.logicalSize, outIO);
}

OSErr JMRepair::RestoreHFSPlusExtentsTree() {
  if (fHeader.GetRun(kRunHFSPlusExtentsNodes).IsEmpty()) return noErr;
  UInt8 vh[512];
  if (OSErr err = ReadRun(kRunHFSPlusHeader, 0, vh, sizeof vh)) return err;
  ZIO* fork = nullptr;
  if (OSErr err = MakeLargeForkIO(vh + kVHExtentsFile, &fork)) return err;
  ZIORef hold;
  hold.Adopt(fork);
  return RestoreTree(fork, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes);
}

namespace {

// A special file's complete extent list: the header's eight runs and, with
// an extents tree, its overflow records.
OSErr SpecialFileExtents(const UInt8* vh, UInt32 fileID, ZIOBTree* extents, Handle list, UInt64* logicalSize) {
  HFSPlusForkData fork;
  DecodeForkData(vh + SpecialForkOffset(fileID), &fork);
  *logicalSize = fork.logicalSize;
  for (const HFSPlusExtentDescriptor& e : fork.extents)
    if (e.blockCount != 0)
      if (OSErr err = AppendLargeExtent(list, e.startBlock, e.blockCount)) return err;
  if (extents == nullptr) return noErr;
  const OSErr err = CollectLargeOverflowExtents(extents, fileID, kDataForkType, list, false, 0, false);
  // Having no overflow records is a normal result; other lookup errors become kRefused, since an
  // incomplete list could put data in the wrong blocks.
  return err == kBTreeErrNotFound ? OSErr(noErr) : (err == noErr ? err : kRefused);
}

}  // namespace

OSErr JMRepair::RestoreAllocationFile() {
  const KwSectorRun run = fHeader.GetRun(kRunHFSPlusAllocation);
  if (run.IsEmpty()) return noErr;
  UInt8 vh[512];
  if (OSErr err = ReadRun(kRunHFSPlusHeader, 0, vh, sizeof vh)) return err;
  std::unique_ptr<ZIOBTree> extents;
  if (!fHeader.GetRun(kRunHFSPlusExtentsNodes).IsEmpty())
    if (OSErr err = OpenSavedExtentsTree(false, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes, &extents))
      return err;
  HandleHolder list;
  if (OSErr err = NewLargeExtentList(&list.h, 0)) return err;
  UInt64 logicalSize = 0;
  if (OSErr err = SpecialFileExtents(vh, kHFSAllocationFileID, extents.get(), list.h, &logicalSize)) return err;
  ZIO* fork = nullptr;
  // ~0ull keeps the fork from being cut to the logical size, as the saved run is whole sectors and
  // may be longer than the file. The fork's length is then that of its extents.
  if (OSErr err = MakeExtentListIO(list.h, true, fVolumeStart, fPlusBlockSize, ~0ull, &fork)) return err;
  ZIORef hold;
  hold.Adopt(fork);
  // The saved bitmap goes over the file from its start, never past it.
  if (run.ByteLength() > fork->GetLength()) return kRefused;
  std::vector<UInt8> buffer(kStreamBuffer);
  for (UInt64 done = 0; done < run.ByteLength();) {
    const UInt32 chunk = UInt32(std::min<UInt64>(buffer.size(), run.ByteLength() - done));
    if (OSErr err = ReadRun(kRunHFSPlusAllocation, done, buffer.data(), chunk)) return err;
    if (OSErr err = WriteExactly(fork, done, buffer.data(), chunk)) return err;
    done += chunk;
  }
  return noErr;
}

// Serves both the catalog and the attributes tree. The extents tree is rebuilt from the snapshot
// on each call, and without it the tree is left alone, as its overflow extents could not be found.
OSErr JMRepair::RestoreHFSPlusTree(UInt32 fileID, KwRun bitmapRun, KwRun nodesRun) {
  if (fHeader.GetRun(nodesRun).IsEmpty() || fHeader.GetRun(kRunHFSPlusExtentsNodes).IsEmpty()) return noErr;
  UInt8 vh[512];
  if (OSErr err = ReadRun(kRunHFSPlusHeader, 0, vh, sizeof vh)) return err;
  std::unique_ptr<ZIOBTree> extents;
  if (OSErr err = OpenSavedExtentsTree(false, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes, &extents))
    return err;
  HandleHolder list;
  if (OSErr err = NewLargeExtentList(&list.h, 0)) return err;
  UInt64 logicalSize = 0;
  if (OSErr err = SpecialFileExtents(vh, fileID, extents.get(), list.h, &logicalSize)) return err;
  ZIO* fork = nullptr;
  if (OSErr err = MakeExtentListIO(list.h, true, fVolumeStart, fPlusBlockSize, logicalSize, &fork)) return err;
  ZIORef hold;
  hold.Adopt(fork);
  return RestoreTree(fork, bitmapRun, nodesRun);
}

OSErr JMRepair::RestoreStartupFile() {
  const KwSectorRun run = fHeader.GetRun(kRunHFSPlusStartup);
  if (run.IsEmpty()) return noErr;
  UInt8 vh[512];
  if (OSErr err = ReadRun(kRunHFSPlusHeader, 0, vh, sizeof vh)) return err;
  std::unique_ptr<ZIOBTree> extents;
  if (!fHeader.GetRun(kRunHFSPlusExtentsNodes).IsEmpty())
    if (OSErr err = OpenSavedExtentsTree(false, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes, &extents))
      return err;
  HandleHolder list;
  if (OSErr err = NewLargeExtentList(&list.h, 0)) return err;
  UInt64 logicalSize = 0;
  if (OSErr err = SpecialFileExtents(vh, kHFSStartupFileID, extents.get(), list.h, &logicalSize)) return err;
  ZIO* fork = nullptr;
  // Sized by the allocated blocks, as for the allocation file, so a run padded to whole sectors
  // can still fit.
  if (OSErr err = MakeExtentListIO(list.h, true, fVolumeStart, fPlusBlockSize, ~0ull, &fork)) return err;
  ZIORef hold;
  hold.Adopt(fork);
  if (run.ByteLength() > fork->GetLength()) return kRefused;
  std::vector<UInt8> buffer(kStreamBuffer);
  for (UInt64 done = 0; done < run.ByteLength();) {
    const UInt32 chunk = UInt32(std::min<UInt64>(buffer.size(), run.ByteLength() - done));
    if (OSErr err = ReadRun(kRunHFSPlusStartup, done, buffer.data(), chunk)) return err;
    if (OSErr err = WriteExactly(fork, done, buffer.data(), chunk)) return err;
    done += chunk;
  }
  return noErr;
}

// A second round of the HFS steps, now over the wrapper around the embedded volume. Without a
// saved wrapper block there is nothing to do.
OSErr JMRepair::RestoreWrapper() {
  if (fHeader.GetRun(kRunHFSMasterDirectoryBlock).IsEmpty()) return noErr;
  UInt8 mdb[512];
  if (OSErr err = ReadRun(kRunHFSMasterDirectoryBlock, 0, mdb, sizeof mdb)) return err;
  if (!IsHFSWrapperHeader(mdb)) return noErr;
  // The wrapper starts where its partition does, before the embedded volume.
  fPassStart = fVolumeStart * 512 - fEmbeddedOffset;
  // The pass now starts where the region does, so the alternate block lands near the end of the
  // partition and not of the embedded volume.
  const OSErr err = RestoreHFS(true);
  // Put back on failure as well, since fPassStart is shared by the other steps.
  fPassStart = fVolumeStart * 512;
  return err;
}
