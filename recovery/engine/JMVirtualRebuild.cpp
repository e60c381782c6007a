/*
 * Keeps the sectors a rebuild produces in a sparse store and hands them back by sector number.
 * Mapping calls add runs to fSectorMap through AppendRun; writes reach them by WriteRun, directly
 * for a header or through TransferFile, which lays a file's runs end to end. WriteRun gives a
 * piece its store offset when the first nonzero bytes arrive, and ReadRun supplies zeros for
 * pieces without one. The mapping, writing and reading calls take fStoreLock; the private helpers
 * under them expect it held and must not take it, since the mutex is not recursive.
 */
#include "recovery/engine/JMVirtualRebuild.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "formats/HFSFormat.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kSectorSize = 512;
constexpr UInt64 kPieceBytes = JMVirtualRebuild::kPieceSectors * kSectorSize;
// Data goes to the store in pieces of at most this many bytes.
constexpr UInt32 kTransferBytes = 1 << 20;
// The largest sector count whose size in bytes still fits 64 bits, so sectorCount * kSectorSize
// cannot wrap for a mapped run.
constexpr UInt64 kMaxRunSectors = ~UInt64(0) / kSectorSize;

const UInt8* ZeroBlock() {
  static const UInt8 zeros[kPieceBytes] = {};
  return zeros;
}

// Comparing the block with itself shifted by one byte shows each byte equal to the next, so a zero
// first byte makes all of them zero. Length 0 is answered first, which keeps length - 1 from
// wrapping.
bool AllZero(const UInt8* bytes, UInt64 length) {
  return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size_t(length - 1)) == 0);
}

}  // namespace

// A special file's bytes as one store, for a writer that goes back and
// forth (the tree image writer). It uses its owner's lock; it must not
// outlive its owner.
class JMVirtualRebuild::FileStore : public ZIO {
 public:
  FileStore(JMVirtualRebuild* owner, UInt32 fileID) : fOwner(owner), fFileID(fileID) { fWritable = true; }

  UInt64 GetLength() override {
    std::lock_guard<std::mutex> hold(fOwner->fStoreLock);
    return fOwner->FileBytes(*fOwner->Runs(fFileID));
  }
  OSErr SetLength(UInt64 length) override { return length == GetLength() ? OSErr(noErr) : OSErr(wrPermErr); }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override { return Transfer(buffer, count, outCount, false); }
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    return Transfer(const_cast<void*>(buffer), count, outCount, true);
  }

 protected:
  // The copy shares the owner's runs and bytes; only the position is its own.
  ZIO* NewCopy() override { return new FileStore(fOwner, fFileID); }

 private:
  OSErr Transfer(void* buffer, UInt32 count, UInt32* outCount, bool write) {
    Report(outCount, 0);
    if (buffer == nullptr && count != 0) return paramErr;
    std::lock_guard<std::mutex> hold(fOwner->fStoreLock);
    const FileRuns& file = *fOwner->Runs(fFileID);
    // Calls FileBytes rather than GetLength, which would lock the same mutex again.
    const UInt64 length = fOwner->FileBytes(file);
    if (fPosition >= length) return write ? dskFulErr : eofErr;
    // The transfer is cut at the file's end: in a 1024-byte file, 600 bytes asked for at offset
    // 512 move 512, and the call returns an error with outCount at 512.
    const UInt32 n = UInt32(std::min<UInt64>(count, length - fPosition));
    // On failure the position does not move and outCount stays 0, though earlier pieces may
    // already have been transferred.
    if (OSErr err = fOwner->TransferFile(file, fPosition, static_cast<UInt8*>(buffer), n, write)) return err;
    fPosition += n;
    Report(outCount, n);
    return n == count ? OSErr(noErr) : write ? OSErr(dskFulErr) : OSErr(eofErr);
  }

  JMVirtualRebuild* fOwner;
  UInt32 fFileID;
};

// The store made here: its bytes in blocks of one piece each, made when
// first written (never-written bytes read as zeros). One large block
// would be new memory from the system at every growth; blocks this size
// reuse what the rebuild's trees gave back.
class JMVirtualRebuild::MemoryStore : public ZIO {
 public:
  MemoryStore() { fWritable = true; }
  UInt64 GetLength() override { return fLength; }
  OSErr SetLength(UInt64 length) override {
    // Refused first because a resize past max_size throws length_error, which the catch below does
    // not handle.
    if (length / kPieceBytes >= fBlocks.max_size()) return memFullErr;
    try {
      // Rounds up: 65537 bytes need two blocks. New slots are null and take no block until
      // written.
      fBlocks.resize(size_t((length + kPieceBytes - 1) / kPieceBytes));
    } catch (const std::bad_alloc&) {
      return memFullErr;
    }
    // A block cut short forgets what lay beyond the new end.
    if (length < fLength && length % kPieceBytes && fBlocks.back())
      std::memset(fBlocks.back().get() + length % kPieceBytes, 0, size_t(kPieceBytes - length % kPieceBytes));
    fLength = length;
    return noErr;
  }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override {
    Report(outCount, 0);
    if (buffer == nullptr) return paramErr;
    if (fPosition >= fLength) return eofErr;
    const UInt32 n = UInt32(std::min<UInt64>(count, fLength - fPosition));
    ReadBytes(fPosition, static_cast<UInt8*>(buffer), n);
    fPosition += n;
    Report(outCount, n);
    return n == count ? OSErr(noErr) : OSErr(eofErr);
  }
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    Report(outCount, 0);
    if (buffer == nullptr && count != 0) return paramErr;
    if (fPosition + count > fLength)
      if (OSErr err = SetLength(fPosition + count)) return err;
    const UInt8* in = static_cast<const UInt8*>(buffer);
    for (UInt64 at = fPosition, end = fPosition + count; at < end;) {
      const UInt64 within = at % kPieceBytes, n = std::min(kPieceBytes - within, end - at);
      std::unique_ptr<UInt8[]>& block = fBlocks[size_t(at / kPieceBytes)];
      if (!block) {
        // The trailing () zeroes the block, so the bytes around this write read as zeros.
        block.reset(new (std::nothrow) UInt8[kPieceBytes]());
        if (!block) return memFullErr;
      }
      std::memcpy(block.get() + within, in, size_t(n));
      in += n;
      at += n;
    }
    fPosition += count;
    Report(outCount, count);
    return noErr;
  }
  // Bytes inside the length, without moving the position.
  void ReadBytes(UInt64 offset, UInt8* out, UInt64 length) const {
    // Blocks are indexed without a bounds check; Read and ReadStore test the range before calling.
    for (UInt64 at = offset, end = offset + length; at < end;) {
      const UInt64 within = at % kPieceBytes, n = std::min(kPieceBytes - within, end - at);
      const std::unique_ptr<UInt8[]>& block = fBlocks[size_t(at / kPieceBytes)];
      if (block)
        std::memcpy(out, block.get() + within, size_t(n));
      else
        std::memset(out, 0, size_t(n));
      out += n;
      at += n;
    }
  }

 protected:
  ZIO* NewCopy() override { return new MemoryStore(); }

 private:
  std::vector<std::unique_ptr<UInt8[]>> fBlocks;
  UInt64 fLength = 0;
};

JMVirtualRebuild::JMVirtualRebuild(ZVolume* volume) : JMVirtualRebuild(volume, nullptr) {}

JMVirtualRebuild::JMVirtualRebuild(ZVolume* volume, ZIO* store)
    : fVolume(volume),
      fStore(store),
      fVolumeSectorBase(0),
      fPrimaryHeader(0),
      fAlternateHeader(0),
      fPrimaryMapped(false),
      fAlternateMapped(false),
      fMemory(nullptr) {
  // A caller's store is retained and a new one keeps its first reference, so the destructor's
  // single Release balances both cases.
  if (fStore != nullptr) {
    fStore->Retain();
  } else {
    fMemory = new MemoryStore();
    fStore = fMemory;
  }
}

JMVirtualRebuild::~JMVirtualRebuild() {
  std::lock_guard<std::mutex> hold(fStoreLock);
  fStore->Release();
  fStore = nullptr;
}

// Null marks a file ID other than the three. OpenFileStore turns such IDs away, which lets
// FileStore use the result unchecked.
JMVirtualRebuild::FileRuns* JMVirtualRebuild::Runs(UInt32 fileID) {
  switch (fileID) {
    case kHFSExtentsFileID:
      return &fExtents;
    case kHFSCatalogFileID:
      return &fCatalog;
    case kHFSAllocationFileID:
      return &fBitmap;
    default:
      return nullptr;
  }
}

bool JMVirtualRebuild::Overlaps(UInt64 first, UInt64 count) const {
  for (const VirtualMapEntry& e : fSectorMap) {
    // [first, first + count) against [e.first, e.first + e.count), without
    // forming either end (both fit, checked when mapped).
    if (first < e.firstSector + e.sectorCount && e.firstSector < first + count) return true;
  }
  return false;
}

// Runs are known by index because a pointer into the vector would not survive its growth. They are
// never reordered, and only MapFileRange removes one, the one it has just added.
OSErr JMVirtualRebuild::AppendRun(UInt64 first, UInt64 count, size_t* outIndex) {
  // Refuses an empty run, one whose size in bytes would wrap, and one whose end would pass 64
  // bits. Overlaps adds first and count and relies on this.
  if (count == 0 || count > kMaxRunSectors || first > ~UInt64(0) - count) return paramErr;
  if (Overlaps(first, count)) return paramErr;
  try {
    VirtualMapEntry entry;
    entry.firstSector = first;
    entry.sectorCount = count;
    // Rounds up to whole pieces: 130 sectors get two, the second holding only 2 sectors.
    entry.pieces.assign(size_t((count + kPieceSectors - 1) / kPieceSectors), kNotStored);
    fSectorMap.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  *outIndex = fSectorMap.size() - 1;
  return noErr;
}

OSErr JMVirtualRebuild::WriteRun(size_t index, UInt64 offset, const UInt8* bytes, UInt64 length) {
  VirtualMapEntry& run = fSectorMap[index];
  const UInt64 runBytes = run.sectorCount * kSectorSize;
  while (length > 0) {
    const UInt64 piece = offset / kPieceBytes, within = offset % kPieceBytes;
    // A run's last piece may be short: in a run of 130 sectors (66560 bytes), offset 65600 gives
    // piece 1, within 64 and pieceBytes 1024, so at most 960 bytes go there.
    const UInt64 pieceBytes = std::min(kPieceBytes, runBytes - piece * kPieceBytes);
    const UInt64 n = std::min(length, pieceBytes - within);
    UInt64& at = run.pieces[piece];
    // Zeros for a piece with no storage are dropped, as it already reads as zeros. Once a piece is
    // stored, zeros must be written like other data, or the old bytes would show through.
    if (at == kNotStored && !AllZero(bytes, n)) {
      // A new piece at the store's end: the memory store made here reads
      // zeros where nothing was written, any other store is zeroed here.
      const UInt64 end = fStore->GetLength();
      if (OSErr err = fStore->SetLength(end + pieceBytes)) {
        (void)fStore->SetLength(end);
        return err;
      }
      if (fMemory == nullptr) {
        if (OSErr err = WriteStore(end, ZeroBlock(), pieceBytes)) {
          (void)fStore->SetLength(end);
          return err;
        }
      }
      // The offset is recorded only once the space is ready. After an earlier failure the piece is
      // still kNotStored and goes on reading as zeros.
      at = end;
    }
    if (at != kNotStored)
      if (OSErr err = WriteStore(at + within, bytes, n)) return err;
    bytes += n;
    offset += n;
    length -= n;
  }
  return noErr;
}

OSErr JMVirtualRebuild::ReadRun(size_t index, UInt64 offset, UInt8* buffer, UInt64 length) {
  const VirtualMapEntry& run = fSectorMap[index];
  const UInt64 runBytes = run.sectorCount * kSectorSize;
  while (length > 0) {
    const UInt64 piece = offset / kPieceBytes, within = offset % kPieceBytes;
    const UInt64 n = std::min(length, std::min(kPieceBytes, runBytes - piece * kPieceBytes) - within);
    if (run.pieces[piece] == kNotStored)
      std::memset(buffer, 0, size_t(n));
    else if (OSErr err = ReadStore(run.pieces[piece] + within, buffer, n))
      return err;
    buffer += n;
    offset += n;
    length -= n;
  }
  return noErr;
}

UInt64 JMVirtualRebuild::FileBytes(const FileRuns& file) const {
  UInt64 bytes = 0;
  for (size_t index : file.runs) bytes += fSectorMap[index].sectorCount * kSectorSize;
  return bytes;
}

// The offset counts from the file's start until its run is found, then from that run's start: with
// runs of 1024 and 2048 bytes, offset 1500 skips the first and becomes 476 in the second. Later
// runs are entered at 0.
OSErr JMVirtualRebuild::TransferFile(const FileRuns& file, UInt64 offset, UInt8* buffer, UInt64 length,
                                     bool write) {
  for (size_t index : file.runs) {
    if (length == 0) break;
    const UInt64 runBytes = fSectorMap[index].sectorCount * kSectorSize;
    if (offset >= runBytes) {
      offset -= runBytes;
      continue;
    }
    const UInt64 n = std::min(length, runBytes - offset);
    const OSErr err = write ? WriteRun(index, offset, buffer, n) : ReadRun(index, offset, buffer, n);
    if (err != noErr) return err;
    buffer += n;
    length -= n;
    offset = 0;
  }
  return length == 0 ? OSErr(noErr) : OSErr(eofErr);
}

OSErr JMVirtualRebuild::MapPrimaryHeader(UInt64 sector) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  if (OSErr err = AppendRun(sector, 1, &fPrimaryHeader)) return err;
  // Set only after AppendRun succeeds. The flag is needed because index 0 is a valid run and
  // cannot mean that no header was mapped.
  fPrimaryMapped = true;
  return noErr;
}

OSErr JMVirtualRebuild::MapAlternateHeader(UInt64 sector) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  if (OSErr err = AppendRun(sector, 1, &fAlternateHeader)) return err;
  fAlternateMapped = true;
  return noErr;
}

OSErr JMVirtualRebuild::WriteHeader(size_t index, bool mapped, const void* bytes) {
  // An unmapped header would land on whatever lies at offset 0.
  if (!mapped) return eofErr;
  return WriteRun(index, 0, static_cast<const UInt8*>(bytes), kSectorSize);
}

OSErr JMVirtualRebuild::WritePrimaryHeader(const void* bytes) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  return WriteHeader(fPrimaryHeader, fPrimaryMapped, bytes);
}

OSErr JMVirtualRebuild::WriteAlternateHeader(const void* bytes) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  return WriteHeader(fAlternateHeader, fAlternateMapped, bytes);
}

OSErr JMVirtualRebuild::MapFileRange(UInt32 fileID, UInt64 firstSector, UInt64 sectorCount) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  FileRuns* file = Runs(fileID);
  if (file == nullptr) return paramErr;
  // Tested before the base is added, as a wrapped sum would map a low sector instead.
  if (firstSector > ~UInt64(0) - fVolumeSectorBase) return paramErr;
  size_t index = 0;
  if (OSErr err = AppendRun(firstSector + fVolumeSectorBase, sectorCount, &index)) return err;
  try {
    file->runs.push_back(index);
  } catch (const std::bad_alloc&) {
    // Takes the run out of the map again; left there, its sectors would be served as zeros yet
    // belong to no file.
    fSectorMap.pop_back();
    return memFullErr;
  }
  return noErr;
}

OSErr JMVirtualRebuild::WriteFileData(UInt32 fileID, const void* bytes, UInt64 length) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  FileRuns* file = Runs(fileID);
  if (file == nullptr) return paramErr;
  // A part of a sector uses up the sector; the rest of it stays zero.
  const UInt64 room = FileBytes(*file) - file->filledSectors * kSectorSize;
  if (room == 0) return eofErr;
  const UInt64 n = std::min(length, room);
  const OSErr err =
      TransferFile(*file, file->filledSectors * kSectorSize, const_cast<UInt8*>(static_cast<const UInt8*>(bytes)), n,
                   true);
  // Rounds up: 700 bytes use two sectors, and the next call starts at byte 1024. Data split over
  // several calls must therefore be cut at sector bounds to stay contiguous. The sectors count as
  // used even when the transfer failed.
  file->filledSectors += (n + kSectorSize - 1) / kSectorSize;
  if (err != noErr) return err;
  return n == length ? OSErr(noErr) : OSErr(eofErr);
}

OSErr JMVirtualRebuild::OpenFileStore(UInt32 fileID, ZIO** outStore) {
  *outStore = nullptr;
  if (Runs(fileID) == nullptr) return paramErr;
  *outStore = new (std::nothrow) FileStore(this, fileID);
  return *outStore ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr JMVirtualRebuild::ReadSector(UInt64 sector, void* buffer) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  for (size_t i = 0; i < fSectorMap.size(); i++) {
    const VirtualMapEntry& e = fSectorMap[i];
    // Subtracting the start avoids forming the run's end. Runs never overlap, so the first match
    // is the only one.
    if (sector >= e.firstSector && sector - e.firstSector < e.sectorCount)
      return ReadRun(i, (sector - e.firstSector) * kSectorSize, static_cast<UInt8*>(buffer), kSectorSize);
  }
  return eofErr;
}

UInt32 JMVirtualRebuild::CountMapEntries() const {
  std::lock_guard<std::mutex> hold(fStoreLock);
  return UInt32(fSectorMap.size());
}

// Both results are zeroed before the index is tested, so a caller that ignores the error sees an
// empty run.
OSErr JMVirtualRebuild::GetMapEntry(UInt32 index, UInt64* firstSector, UInt64* sectorCount) const {
  std::lock_guard<std::mutex> hold(fStoreLock);
  *firstSector = 0;
  *sectorCount = 0;
  if (index >= fSectorMap.size()) return paramErr;
  *firstSector = fSectorMap[index].firstSector;
  *sectorCount = fSectorMap[index].sectorCount;
  return noErr;
}

OSErr JMVirtualRebuild::WriteStore(UInt64 offset, const void* bytes, UInt64 length) {
  const UInt64 saved = fStore->GetPosition();
  const UInt8* data = static_cast<const UInt8*>(bytes);
  OSErr err = noErr;
  while (length > 0 && err == noErr) {
    // The store takes a 32-bit count, so a longer transfer has to go in steps.
    const UInt32 n = UInt32(std::min<UInt64>(length, kTransferBytes));
    UInt32 moved = 0;
    err = fStore->WriteAt(data, offset, n, &moved);
    if (err == noErr && moved != n) err = ioErr;
    data += n;
    offset += n;
    length -= n;
  }
  fStore->SetPosition(saved);
  return err;
}

OSErr JMVirtualRebuild::ReadStore(UInt64 offset, void* buffer, UInt64 length) {
  // The memory store is read in place: its position is not touched at all.
  if (fMemory != nullptr) {
    // Two tests stand in for offset + length, which could wrap.
    if (offset > fMemory->GetLength() || fMemory->GetLength() - offset < length) return eofErr;
    fMemory->ReadBytes(offset, static_cast<UInt8*>(buffer), length);
    return noErr;
  }
  const UInt64 saved = fStore->GetPosition();
  UInt8* out = static_cast<UInt8*>(buffer);
  OSErr err = noErr;
  while (length > 0 && err == noErr) {
    const UInt32 n = UInt32(std::min<UInt64>(length, kTransferBytes));
    UInt32 moved = 0;
    err = fStore->ReadAt(out, offset, n, &moved);
    if (err == noErr && moved != n) err = eofErr;
    out += n;
    offset += n;
    length -= n;
  }
  fStore->SetPosition(saved);
  return err;
}
