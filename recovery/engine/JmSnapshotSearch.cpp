/*
 * Locates snapshot volume files on a damaged volume and hands each one back as a readable store.
 * Each way of searching narrows to the same work: a candidate header is checked field by field,
 * its extents are turned into byte ranges, a multi-range store is built over them, and the store
 * joins the result list only if the snapshot reader can open it and no listed result begins with
 * the same sector. The constructor must settle the stores before it looks for the volume's start
 * and sizes the windows, since both depend on them. State flags carry progress between the steps,
 * so a later step can tell what has been searched and whether enough was found to stop early.
 */
#include "recovery/engine/JmSnapshotSearch.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/system/PowerSpindown.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"
#include "foundation/ZBusyCursorHost.h"
#include "snapshot/KwIndexHeader.h"
#include "snapshot/KwVolumeHeader.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZMultiRangeIO.h"
#include "storage/io/ZSeqBufferedIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr OSErr kRejectedErr = fnfErr;    // -43: a header that fails a check
constexpr OSErr kDuplicateErr = dupFNErr;  // -48: listed already
// Enough to hold the signature, version and file type; the assertion below ties the number to the
// header layout.
constexpr UInt32 kProbeBytes = 16;
// Sector numbers are turned into byte offsets: past this they would not fit.
constexpr UInt64 kMaxSector = (1ull << 54);

// A short read is turned into eofErr, so callers need only compare with noErr before using the
// whole buffer. A null store gives paramErr, which lets callers pass a store that may not exist.
OSErr ReadWholeAt(ZIO* io, UInt64 position, void* buffer, UInt32 length) {
  if (io == nullptr) return paramErr;
  UInt32 got = 0;
  OSErr err = io->ReadAt(buffer, position, length, &got);
  if (err == noErr && got != length) err = eofErr;
  return err;
}

// Both kinds of snapshot file begin with signature, version and file type;
// the index header reads them from the first bytes of a sector.
static_assert(UInt32(KwIndexHeader::kSignatureOffset) == UInt32(KwVolumeHeader::kSignatureOffset) &&
              UInt32(KwIndexHeader::kVersionOffset) == UInt32(KwVolumeHeader::kVersionOffset) &&
              UInt32(KwIndexHeader::kFileTypeOffset) == UInt32(KwVolumeHeader::kFileTypeOffset));
static_assert(KwIndexHeader::kFileTypeOffset + 4 <= kProbeBytes);
// Read in place: nearly every sector fails at the signature, and a header
// object per probe would cost more than the sector's read.
bool IsProbeHeader(const UInt8* bytes, OSType type) {
  return IsKnownSnapshotSignature(GetBE32(bytes + KwIndexHeader::kSignatureOffset)) &&
         IsKnownSnapshotVersion(GetBE32(bytes + KwIndexHeader::kVersionOffset)) &&
         GetBE32(bytes + KwIndexHeader::kFileTypeOffset) == type;
}

// Frees the list's handle on every way out of a scope, including the `continue` statements in the
// name search. A handle that was never allocated stays null and is skipped.
struct ExtentListHolder {
  Handle h = nullptr;
  ~ExtentListHolder() {
    if (h) DisposeHandle(h);
  }
};

}  // namespace

// --- VsResult -----------------------------------------------------------------------

VsResult::VsResult(const VsResult& other)
    : fileIO(other.fileIO),
      baseIO(other.baseIO),
      deviceIO(other.deviceIO),
      fileType(other.fileType),
      location(other.location),
      finishDate(other.finishDate),
      older(other.older),
      deviceStream(other.deviceStream) {
  // The initialisers copy bare pointers; this takes the copy's own references, which its
  // destructor later gives back.
  RetainAll();
}

VsResult& VsResult::operator=(const VsResult& other) {
  if (this == &other) return *this;
  // The temporary holds references to the new stores while the old ones are released, so a store
  // that both sides share can't disappear in between. Its destructor drops those extra references
  // once this object has taken its own.
  VsResult copy(other);
  ReleaseAll();
  fileIO = copy.fileIO;
  baseIO = copy.baseIO;
  deviceIO = copy.deviceIO;
  deviceStream = copy.deviceStream;
  RetainAll();
  fileType = copy.fileType;
  location = copy.location;
  finishDate = copy.finishDate;
  older = copy.older;
  return *this;
}

VsResult::~VsResult() { ReleaseAll(); }

// Counts one reference per field, not per store: when baseIO and deviceIO are the same object it
// is retained twice. ReleaseAll walks the same four fields, so the two must be changed together.
void VsResult::RetainAll() {
  for (ZIO* io : {fileIO, baseIO, deviceIO, deviceStream})
    if (io) io->Retain();
}

void VsResult::ReleaseAll() {
  for (ZIO* io : {fileIO, baseIO, deviceIO, deviceStream})
    if (io) io->Release();
  // Cleared so that a second call, or the destructor after it, releases nothing twice.
  fileIO = baseIO = deviceIO = deviceStream = nullptr;
}

// --- Construction -------------------------------------------------------------------

JmSnapshotSearch::JmSnapshotSearch(ZMacFsVolume* volume, ZPartitionDriver* partition, SnapshotSearchProgress callback,
                                   void* userData, bool mode, ZBasicDevice* device)
    : fVolume(volume),
      fVolumeIO(nullptr),
      fReadIO(nullptr),
      fDeviceIO(nullptr),
      fDeviceStream(nullptr),
      fVolumeStart(0),
      fEmbeddedOffset(0),
      fCallback(callback),
      fUserData(userData),
      fDone(0),
      fTotal(0),
      fErrors(0),
      fWholeDone(0),
      fMode(mode),
      fContinue(true),
      fState(0),
      fSpindownDisabled(false) {
  if (fVolume) {
    fVolume->Retain();
    fVolumeIO = fVolume->GetIO();
  }
  if (fVolumeIO) {
    fVolumeIO->Retain();
    IOInfo base = 0;
    // The base store arrives as an integer that holds a pointer. It is retained here because
    // fDeviceStream is released separately in the destructor.
    if (fVolumeIO->GetInfo(kIOInfoBaseStore, &base) == noErr && base != 0) {
      fDeviceStream = reinterpret_cast<ZIO*>(base);
      fDeviceStream->Retain();
    }
  }

  // The whole device, when the volume's disk is known and is not part of a set.
  ZBasicDevice* disk = device;
  if (disk) {
    // The caller's disk is borrowed; this extra reference lets the single Release below serve both
    // this branch and the lookup.
    disk->Retain();
  } else if (fVolume && (fVolume->GetPartitionDriver() != nullptr ||
                         dynamic_cast<ZBlockDeviceIO*>(fDeviceStream ? fDeviceStream : fVolumeIO) != nullptr)) {
    ZBasicDeviceList* list = nullptr;
    if (ZBasicDeviceList::Create(&list) == noErr && list) {
      disk = FindDeviceOfVolume(fVolume, list);
      delete list;
    }
  }
  if (disk) {
    // With a marked partition, or when no raw store can be created, fDeviceIO stays null. Reading
    // then falls back to the volume's own stream, and the whole-device scan has nothing to read.
    if (!disk->AnyPartitionMarked()) {
      ZBlockDeviceIO* raw = nullptr;
      if (ZBlockDeviceIO::CreateForDevice(disk, &raw) == noErr) fDeviceIO = raw;
    }
    disk->Release();
  }

  // Rebuilt files read through the whole device when there is one, so that
  // device sectors in the headers mean what they say; else through the
  // volume's stream, in the volume's coordinates.
  fReadIO = fDeviceIO ? fDeviceIO : (fDeviceStream ? fDeviceStream : fVolumeIO);
  // fReadIO is the same object as one of the other stores but owns a reference of its own, since
  // the destructor releases each field separately.
  if (fReadIO) fReadIO->Retain();

  // An HFS wrapper at the start of the volume's store: where the embedded volume begins.
  UInt8 mdb[512];
  // The offset is kept in 512-byte sectors and stays 0 when there is no wrapper, so it can be
  // added without a test.
  if (fVolumeIO && ReadWholeAt(fVolumeIO, kHFSHeaderOffset, mdb, sizeof mdb) == noErr && IsHFSWrapperHeader(mdb))
    fEmbeddedOffset = EmbeddedVolumeOffset(mdb) / 512;
  // Needs fDeviceIO and fVolumeIO to be set already. A result of 0 also means that the start could
  // not be determined.
  fVolumeStart = FindVolumeStart();
  (void)partition;

  long power = 0;
  // Spindown is touched only if it was still enabled, and fSpindownDisabled records that this
  // object did it, so the destructor doesn't undo a setting made elsewhere.
  if (Gestalt('powr', &power) == noErr && (power & 1) && !IsSpindownDisabled()) {
    SetSpindownDisable(true);
    fSpindownDisabled = true;
  }
  InitWindows();
}

JmSnapshotSearch::~JmSnapshotSearch() {
  fResults.clear();
  for (ZIO* io : {fReadIO, fDeviceIO, fDeviceStream, fVolumeIO})
    if (io) io->Release();
  if (fVolume) fVolume->Release();
  if (fSpindownDisabled) SetSpindownDisable(false);
}

UInt64 JmSnapshotSearch::VolumeSectors() { return fVolumeIO ? fVolumeIO->GetLength() / 512 : 0; }

// The windows are half-open and meet without gaps. For 1000 sectors they are 0 to 500, 500 to 980
// and 980 to 1000. Below 50 sectors n / 50 is 0, so the last window is empty; without a volume
// store all three are.
void JmSnapshotSearch::InitWindows() {
  const UInt64 n = VolumeSectors();
  fWindows[kFirstWindow].start = 0;
  fWindows[kFirstWindow].end = n / 2;
  fWindows[kMiddleWindow].start = n / 2;
  fWindows[kMiddleWindow].end = n - n / 50;
  fWindows[kLastWindow].start = n - n / 50;
  fWindows[kLastWindow].end = n;
  for (Window& w : fWindows) w.next = w.start;
  fWholeDone = 0;
}

// Rewinds the windows within their present bounds and drops all results and flags. The bounds and
// fWholeDone are left alone; InitWindows sets those.
void JmSnapshotSearch::Reset() {
  fResults.clear();
  fState = 0;
  fErrors = 0;
  for (Window& w : fWindows) w.next = w.start;
}

UInt64 JmSnapshotSearch::SectorsLeft(int window) const {
  const Window& w = fWindows[window];
  // The comparison keeps the unsigned subtraction from wrapping when next has reached or passed
  // the end.
  return w.next < w.end ? w.end - w.next : 0;
}

bool JmSnapshotSearch::WindowsExhausted() const {
  return SectorsLeft(kFirstWindow) == 0 && SectorsLeft(kMiddleWindow) == 0 && SectorsLeft(kLastWindow) == 0;
}

// Without a callback the search can't be cancelled. The answer is kept in fContinue, which the
// scan loops and the done flags depend on.
bool JmSnapshotSearch::Report() {
  fContinue = fCallback == nullptr || fCallback(fDone, fTotal, fErrors, fUserData) != 0;
  return fContinue;
}

// The first find sets 0x8 and the second makes it 0x18; further finds change nothing. Because
// kBothFilesFound contains the bit of kOneFileFound, it must be tested by comparing the masked
// value with the whole constant: a non-zero test would already succeed after one file.
void JmSnapshotSearch::FoundVolumeFile() { fState |= (fState & kOneFileFound) ? kBothFilesFound : kOneFileFound; }

// --- Steps --------------------------------------------------------------------------

OSErr JmSnapshotSearch::RunStep(SInt16 step) {
  // Steps 3 and 4 run the earlier steps themselves when the flags show they are still due, so a
  // caller may begin with either. Steps 5 and 6 never start the name search.
  switch (step) {
    case 1:
      return noErr;
    case 2:
      return SearchByName();
    case 3:
      return ScanLastWindow(false);
    case 4:
      return ScanWindowsInTurn();
    case 5:
      return ScanAllWindows();
    case 6:
      return ScanWholeVolume();
    default:
      return paramErr;
  }
}

OSErr JmSnapshotSearch::ScanLastWindow(bool countAllWindows) {
  fContinue = true;
  OSErr status = noErr;
  if ((fState & kNameStepDone) || (fState & kWindowsExhausted)) {
    // Nothing more before the window.
  } else if (fMode) {
    // With fMode set the name search is left out, and the window scan starts from an empty result
    // list and cleared flags.
    Reset();
    InitWindows();
  } else {
    fState = 0;
    status = SearchByName();
  }
  // Following an index or finding both files makes further probing needless. The early return
  // below leaves kLastWindowDone unset in that case.
  const bool decisive = (fState & kIndexFollowed) || (fState & kBothFilesFound) == kBothFilesFound;
  if ((fState & kLastWindowDone) || (fState & kWindowsExhausted) || decisive) return status;
  // fDone keeps growing from one window to the next when ScanWindowsInTurn goes on, so the total
  // must cover all three windows from the start for the progress to add up.
  fTotal = countAllWindows ? SectorsLeft(kFirstWindow) + SectorsLeft(kMiddleWindow) + SectorsLeft(kLastWindow)
                           : SectorsLeft(kLastWindow);
  fDone = 0;
  status = ScanWindow(kLastWindow, true);
  // Means "not cancelled", not "every sector probed": a find can end the scan with sectors left.
  // After a cancel the flag stays clear, and once the name step is done another call resumes at
  // the window's next sector.
  if (fContinue) fState |= kLastWindowDone;
  return status;
}

OSErr JmSnapshotSearch::ScanWindowsInTurn() {
  fContinue = true;
  OSErr status = noErr;
  if (!(fState & kLastWindowDone) && !(fState & kWindowsExhausted)) {
    // A restart: the name step and the last window again, counting all three.
    fState = 0;
    status = ScanLastWindow(true);
  }
  // A lambda because the flags change during each scan, so the answer has to be worked out again
  // before every window.
  auto decisive = [&] { return (fState & kIndexFollowed) || (fState & kBothFilesFound) == kBothFilesFound; };
  if (fContinue && !decisive()) status = ScanWindow(kMiddleWindow, true);
  if (fContinue && !decisive()) status = ScanWindow(kFirstWindow, true);
  // The answer is dropped, so this last report can't turn a finished scan into a cancelled one.
  if (fCallback) (void)fCallback(fWholeDone, 1000, fErrors, fUserData);
  if (fContinue) {
    fState |= kAllWindowsDone;
    // Finds may have stopped a window early, so exhaustion is checked against the positions
    // instead of being taken from the loop's end.
    if (WindowsExhausted()) fState |= kWindowsExhausted;
  }
  return status;
}

// Probes all windows from their beginnings and doesn't stop at a find, to collect every file there
// is. Results of earlier steps are kept; a file met again is refused by IsDuplicate.
OSErr JmSnapshotSearch::ScanAllWindows() {
  InitWindows();
  fContinue = true;
  OSErr status = noErr;
  if (!(fState & kWindowsExhausted)) {
    fTotal = SectorsLeft(kFirstWindow) + SectorsLeft(kMiddleWindow) + SectorsLeft(kLastWindow);
    fDone = 0;
    for (int w : {kFirstWindow, kMiddleWindow, kLastWindow}) {
      // After a cancel each remaining window probes its first sector only.
      const OSErr err = ScanWindow(w, false);
      if (err != noErr) status = err;
    }
    if (fContinue && WindowsExhausted()) fState |= kWindowsExhausted;
  }
  return status;
}

// Probes from the window's saved position. Read errors are counted and the scan moves on; the
// returned status is the last such error, even when files were found.
OSErr JmSnapshotSearch::ScanWindow(int window, bool stopAtFind) {
  Window& w = fWindows[window];
  if (w.next >= w.end || fVolumeIO == nullptr) return noErr;
  // The large buffer holds 256 sectors, the small one 2.
  const UInt32 bufferSize = fVolumeIO->GetLength() >= kLargeVolumeBytes ? kLargeBuffer : kSmallBuffer;
  ZSeqBufferedIORef reader(fVolumeIO, bufferSize);
  OSErr status = noErr;
  do {
    // Advanced before the read, so an unreadable sector is passed over and not tried again by a
    // resumed scan.
    const UInt64 sector = w.next++;
    UInt8 bytes[kProbeBytes];
    UInt32 got = 0;
    // Only 16 of each 512 bytes are read, so the position has to be set again for every sector.
    OSErr err = reader->SetPosition(sector * 512);
    if (err == noErr) err = reader->Read(bytes, kProbeBytes, &got);
    if (err == noErr && got != kProbeBytes) err = eofErr;
    if (err != noErr) {
      ++fErrors;
      status = err;
    } else {
      ++fDone;
      // Every 128th sector, at 64 KB boundaries. The answer is ignored here; a cancel is taken
      // from Report.
      if ((sector * 512) % 65536 == 0 && fCallback) (void)fCallback(fDone, fTotal, fErrors, fUserData);
      if (Probe(bytes, sector, nullptr, false, stopAtFind)) {
        (void)Report();
        break;
      }
    }
    ZBusyCursorHost::Get().Spin();
    (void)Report();
  } while (w.next < w.end && fContinue);
  return status;
}

bool JmSnapshotSearch::Probe(const UInt8* bytes, UInt64 sector, ZIO* io, bool viaDevice, bool stopAtFind) {
  if (IsProbeHeader(bytes, KwIndexHeader::kFileType)) {
    // A null store tells the checks to use volume sectors, a non-null one device sectors. The same
    // choice is made for a volume file below.
    const OSErr err = FollowIndexAt(sector, viaDevice ? io : nullptr);
    return err == noErr && stopAtFind;
  }
  if (IsProbeHeader(bytes, KwVolumeHeader::kFileType)) {
    // Read before FoundVolumeFile changes the flag. A lone header stops the scan only if another
    // file was found earlier; a duplicate comes back as an error and doesn't count.
    const bool hadOne = fState & kOneFileFound;
    const OSErr err = CheckVolumeFileAt(sector, viaDevice ? io : nullptr, false);
    if (err != noErr) return false;
    FoundVolumeFile();
    return hadOne && stopAtFind;
  }
  return false;
}

OSErr JmSnapshotSearch::ScanWholeVolume() {
  fErrors = 0;
  // Marks the lesser steps as done, so step 3 or 5 run after this one returns without probing.
  fState |= kNameStepDone | kLastWindowDone | kAllWindowsDone | kWindowsExhausted;
  fContinue = true;
  // Without a raw device nothing is read, yet the step still ends as done with noErr.
  if (fDeviceIO) {
    ZIO* previous = fReadIO;
    fReadIO = fDeviceIO;
    fReadIO->Retain();
    if (previous) previous->Release();
    const UInt64 n = fDeviceIO->GetLength() / 512;
    // Whole buffers of sectors straight from the device, each sector
    // probed in place: the scan runs at the device's sequential speed.
    const UInt32 bufferSize = fDeviceIO->GetLength() >= kLargeVolumeBytes ? kLargeBuffer : kSmallBuffer;
    const UInt32 perBuffer = bufferSize / 512;
    std::unique_ptr<UInt8[]> buffer(new UInt8[bufferSize]);
    UInt32 lastTick = TickCount();
    UInt64 s = 0;
    while (s < n && fContinue) {
      // The last buffer may be short: 300 sectors at 256 per buffer are read as 256 and then 44.
      const UInt32 count = UInt32(std::min<UInt64>(perBuffer, n - s));
      if (ReadWholeAt(fDeviceIO, s * 512, buffer.get(), count * 512) == noErr) {
        // The buffer survives the probes, because a promising header is read again into storage of
        // its own. Nothing stops at a find here, so Probe's answer has no use.
        for (UInt32 i = 0; i < count; ++i) (void)Probe(buffer.get() + i * 512, s + i, fDeviceIO, true, false);
      } else {
        // Sector by sector, so that each unreadable one is counted.
        for (UInt32 i = 0; i < count; ++i) {
          if (ReadWholeAt(fDeviceIO, (s + i) * 512, buffer.get(), 512) != noErr)
            ++fErrors;
          else
            (void)Probe(buffer.get(), s + i, fDeviceIO, true, false);
        }
      }
      s += count;
      fWholeDone += count;
      // The clock first: the cursor and the progress (which runs the event
      // loop) when a tick passed, and at least every 4 MB and at the end.
      const UInt32 now = TickCount();
      // The remainder test picks the buffer that reaches or crosses a multiple of 8192 sectors.
      // With 256 per buffer, 7936 done gives 7936 and fails, while 8192 gives 0 and passes.
      if (now != lastTick || s >= n || fWholeDone % 8192 < count) {
        lastTick = now;
        ZBusyCursorHost::Get().Spin();
        fContinue = fCallback == nullptr || fCallback(fWholeDone, n, fErrors, fUserData) != 0;
      }
    }
  }
  // A cancel at any report, the last one included, leaves the flag clear.
  if (fContinue) fState |= kWholeVolumeDone;
  return noErr;
}

// --- Index and volume file headers -------------------------------------------------

OSErr JmSnapshotSearch::FollowIndexAt(UInt64 sector, ZIO* io) {
  UInt8 header[KwIndexHeader::kSize];
  // Below 2^54 the product with 512 stays below 2^63, so the byte offset can't overflow.
  if (sector >= kMaxSector) return kRejectedErr;
  const OSErr err = ReadWholeAt(io ? io : fVolumeIO, sector * 512, header, sizeof header);
  if (err != noErr) {
    ++fErrors;
    return err;
  }
  return CheckIndexHeader(header, io);
}

// Reads both slots and checks the volume file each points to. With a store the slots' device
// sectors are used; without one their volume sectors are, moved by the wrapper offset to fit the
// volume's store.
OSErr JmSnapshotSearch::CheckIndexHeader(const UInt8* bytes, ZIO* io) {
  KwIndexHeader header;
  std::memcpy(header.Bytes(), bytes, KwIndexHeader::kSize);
  const UInt64 count = io ? io->GetLength() / 512 : VolumeSectors();
  if (!header.IsAcceptableToReader()) return kRejectedErr;
  UInt64 slot3 = 0, slot4 = 0;
  if (io) {
    slot3 = header.GetSlotDeviceSector(KwIndexHeader::kFirstSlot);
    slot4 = header.GetSlotDeviceSector(KwIndexHeader::kSecondSlot);
  } else {
    slot3 = UInt64(header.GetSlotVolumeSector(KwIndexHeader::kFirstSlot)) + fEmbeddedOffset;
    slot4 = UInt64(header.GetSlotVolumeSector(KwIndexHeader::kSecondSlot)) + fEmbeddedOffset;
  }
  // One slot outside the store discredits the whole index, so neither is followed.
  if (slot3 >= count || slot4 >= count) return kRejectedErr;
  const UInt32 current = header.GetCurrentSlot();
  // A slot is marked older only when the index names the other one as current. If the current slot
  // is neither value, both files are left unmarked.
  if (CheckVolumeFileAt(slot3, io, current == KwIndexHeader::kSecondSlot) == noErr) {
    FoundVolumeFile();
    fState |= kIndexFollowed;
  }
  // The returned status is this second slot's alone. Success in the first slot shows only in
  // fState and the result list.
  const OSErr status = CheckVolumeFileAt(slot4, io, current == KwIndexHeader::kFirstSlot);
  if (status == noErr) {
    FoundVolumeFile();
    fState |= kIndexFollowed;
  }
  return status;
}

// Checks what can be judged from the header alone, without reading further. The rest of the search
// relies on its geometry: with 4096-byte blocks the header must say 8 sectors per block, or byte
// and sector counts would disagree.
bool JmSnapshotSearch::HeaderAcceptable(const KwVolumeHeader& h) {
  if (!IsKnownSnapshotSignature(h.GetSignature()) || !IsKnownSnapshotVersion(h.GetVersion())) return false;
  if (h.GetFileType() != KwVolumeHeader::kFileType) return false;
  if (h.GetDataStartSector() != KwVolumeSaverFile::kDefaultDataStartSector) return false;
  if (h.GetSaveStartDate() == 0 || h.GetSaveFinishDate() < h.GetSaveStartDate()) return false;
  if (h.GetKind() > 1) return false;
  if (h.GetDeviceSector() == 0 || h.GetVolumeSector() == 0) return false;
  // The geometry every extent is measured in.
  const UInt32 blockSize = h.GetBlockSize();
  if (blockSize < 512 || blockSize % 512 != 0) return false;
  return h.GetSectorsPerBlock() >= 1 && h.GetSectorsPerBlock() == blockSize / 512;
}

// Refuses the header if any extent is empty or ends beyond the store, so no range built from it
// can point outside.
bool JmSnapshotSearch::ExtentsInsideVolume(const KwVolumeHeader& header, ZIO* io, UInt64 offset) {
  std::vector<KwExtent> extents;
  if (!header.GetExtents(&extents) || extents.empty()) return false;
  const UInt64 sectors = io ? io->GetLength() / 512 : VolumeSectors();
  const UInt64 base = io ? offset : fEmbeddedOffset;
  const UInt64 perBlock = header.GetSectorsPerBlock();
  if (perBlock == 0) return false;
  for (const KwExtent& e : extents) {
    if (e.blockCount == 0) return false;
    // 32-bit fields: every sum and product below fits 64 bits.
    const UInt64 end = base + header.GetAllocationStart() + (UInt64(e.firstBlock) + e.blockCount) * perBlock;
    if (end > sectors) return false;
  }
  return true;
}

// Turns a header's sector into a listed result. Here `io` decides only where the header is read
// and how its extents are bounded; the file itself is always built over fReadIO, which may use
// other coordinates.
OSErr JmSnapshotSearch::CheckVolumeFileAt(UInt64 sector, ZIO* io, bool older) {
  if (sector >= kMaxSector) return kRejectedErr;
  ZIO* source = (io && fDeviceIO) ? fDeviceIO : fVolumeIO;
  KwVolumeHeader header;
  if (OSErr err = ReadWholeAt(source, sector * 512, header.Bytes(), KwVolumeHeader::kSize)) {
    ++fErrors;
    return err;
  }
  const UInt64 offset = io ? fVolumeStart : fEmbeddedOffset;
  if (!HeaderAcceptable(header) || !ExtentsInsideVolume(header, io, offset)) return kRejectedErr;

  std::vector<KwExtent> extents;
  if (!header.GetExtents(&extents)) return kRejectedErr;
  ExtentListHolder list;
  if (OSErr err = NewLargeExtentList(&list.h, UInt32(extents.size()))) return err;

  // Where the saved volume begins in the read store's coordinates.
  UInt64 base = 0;
  // The header records its own place both on the device and in the volume, and the difference is
  // where the volume starts. Device sector 5096 and volume sector 5000 give 96. A device sector
  // below the volume sector would wrap around and is refused.
  if (fReadIO == fDeviceIO && fDeviceIO) {
    if (header.GetDeviceSector() >= header.GetVolumeSector())
      base = UInt64(header.GetDeviceSector()) - header.GetVolumeSector();
    else
      return kRejectedErr;
    // A save of another volume of the device is not this volume's: a
    // restore from it would write that volume's old structures over it.
    if (fVolumeStart != 0 && base != fVolumeStart) return kRejectedErr;
  } else {
    base = header.GetKind() == 1 ? fEmbeddedOffset : 0;
  }
  std::vector<IORange> ranges;
  ranges.reserve(extents.size());
  const UInt64 perBlock = header.GetSectorsPerBlock();
  for (size_t i = 0; i < extents.size(); ++i) {
    GetLargeExtents(list.h)[i] = LargeExtentPair{extents[i].firstBlock, extents[i].blockCount};
    // With base 96, allocation start 16, first block 100 and 8 sectors per block, the run starts
    // at sector 912, byte 466944. Ten blocks of 4096 bytes make it 40960 bytes long.
    const UInt64 first = base + header.GetAllocationStart() + UInt64(extents[i].firstBlock) * perBlock;
    ranges.push_back(IORange{first * 512, UInt64(extents[i].blockCount) * header.GetBlockSize()});
  }
  ZMultiRangeIO* file = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&file, fReadIO, UInt32(ranges.size()), ranges.data())) return err;
  ZIORef hold;
  // Takes over the reference from Create, so every return below gives it back; a listed result
  // keeps the store alive through its own.
  hold.Adopt(file);

  UInt8 first[512];
  // The rebuilt file must begin with the very header that led here. This catches a wrong base or
  // an extent table that no longer matches the header's position.
  if (ReadWholeAt(file, 0, first, sizeof first) != noErr || std::memcmp(first, header.Bytes(), 512) != 0)
    return kRejectedErr;

  VsResult result;
  // The pointers are borrowed without Retain, so they must be nulled before `result` is destroyed,
  // or its destructor would release references it never took. A return added in between would
  // break the counts.
  result.fileIO = file;
  result.baseIO = fReadIO;
  result.deviceIO = fDeviceIO;
  result.fileType = KwVolumeHeader::kFileType;
  // Without a raw device fVolumeStart is 0, so the location is then simply the volume sector.
  result.location = fDeviceIO ? UInt64(header.GetDeviceSector()) : fVolumeStart + header.GetVolumeSector();
  result.finishDate = header.GetSaveFinishDate();
  result.older = older;
  result.deviceStream = fDeviceStream;
  OSErr err = AddResult(result);
  // The result's copy in the list holds its own references.
  result.fileIO = result.baseIO = result.deviceIO = result.deviceStream = nullptr;
  return err;
}

// The final test before listing: the snapshot reader itself has to open the file and deliver the
// master directory block, which a plausible header alone can't ensure.
bool JmSnapshotSearch::CanOpenAsVolumeFile(ZIO* file) {
  KwVolumeSaverFile reader(file, KwVolumeSaverFile::kReader);
  if (reader.Open() != noErr) return false;
  UInt8 sector[512];
  if (ReadWholeAt(file, 0, sector, sizeof sector) != noErr) return false;
  return reader.ReadMDB(sector, false) == noErr;
}

// Compares the first sectors' contents, not locations, so a file reached by name, through an index
// and by a probe is listed once. A sector that can't be read counts as no match.
bool JmSnapshotSearch::IsDuplicate(ZIO* file) {
  UInt8 mine[512];
  if (ReadWholeAt(file, 0, mine, sizeof mine) != noErr) return false;
  for (const VsResult& r : fResults) {
    UInt8 theirs[512];
    if (ReadWholeAt(r.fileIO, 0, theirs, sizeof theirs) == noErr && std::memcmp(mine, theirs, 512) == 0) return true;
  }
  return false;
}

OSErr JmSnapshotSearch::AddResult(const VsResult& result) {
  if (result.fileIO == nullptr || !CanOpenAsVolumeFile(result.fileIO)) return kRejectedErr;
  if (IsDuplicate(result.fileIO)) return kDuplicateErr;
  fResults.push_back(result);
  return noErr;
}

// --- By name ------------------------------------------------------------------------

OSErr JmSnapshotSearch::AddNamedFile(ZIO* file, UInt64 location, bool index) {
  if (index) {
    UInt8 header[KwIndexHeader::kSize];
    if (OSErr err = ReadWholeAt(file, 0, header, sizeof header)) return err;
    // The null store makes the index's volume sectors count, which fits a file found through the
    // volume's own catalog.
    return CheckIndexHeader(header, nullptr);
  }
  KwVolumeHeader header;
  if (OSErr err = ReadWholeAt(file, 0, header.Bytes(), KwVolumeHeader::kSize)) return err;
  std::vector<KwExtent> extents;
  // The extents are fetched only to see that the table can be read; the file's ranges came from
  // the catalog and were bounded by the caller.
  if (!HeaderAcceptable(header) || !header.GetExtents(&extents)) return kRejectedErr;
  if (IsDuplicate(file)) return kDuplicateErr;
  VsResult result;
  // Borrowed pointers again: push_back retains them for the list, and they are nulled before this
  // object is destroyed.
  result.fileIO = file;
  result.baseIO = fReadIO;
  result.deviceIO = fDeviceIO;
  result.fileType = KwVolumeHeader::kFileType;
  result.location = location;
  result.deviceStream = fDeviceStream;
  OSErr err = kRejectedErr;
  if (CanOpenAsVolumeFile(file)) {
    fResults.push_back(result);
    FoundVolumeFile();
    err = noErr;
  }
  result.fileIO = result.baseIO = result.deviceIO = result.deviceStream = nullptr;
  return err;
}

// Starts over, dropping all earlier results, then looks up the listed names in the volume's root
// folder. This needs readable extents and catalog trees; an error there ends the step but still
// marks it as done.
OSErr JmSnapshotSearch::SearchByName() {
  Reset();
  if (fVolume == nullptr || fVolumeIO == nullptr) return memFullErr;
  InitWindows();
  OSErr status = noErr;
  fVolume->CloseTrees();
  ZIOBTree* extentsTree = nullptr;
  ZIOBTree* catalogTree = nullptr;
  status = fVolume->GetExtentsTree(&extentsTree, nullptr);
  if (status == noErr) status = fVolume->GetCatalogTree(&catalogTree, nullptr);
  if (status == noErr && (extentsTree == nullptr || catalogTree == nullptr)) status = fnfErr;
  if (status == noErr) {
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 allocationStart = 0;
    status = fVolume->GetGeometry(&blockSize, &allocationStart, &totalBlocks, nullptr);
    // The block size is divided by 512 below, so a smaller or uneven one would give wrong sectors.
    if (status == noErr && (blockSize < 512 || blockSize % 512 != 0)) status = fnfErr;
    const bool plus = fVolume->IsHFSPlus();
    for (SInt16 item = 2; status == noErr && item <= 4; ++item) {
      // Item 2 is the index and comes first; if it leads to both files, the other names need no
      // lookup.
      if ((fState & kBothFilesFound) == kBothFilesFound) break;
      Str255 name;
      GetIndString(name, kFileNamesListID, item);
      if (name[0] == 0) continue;
      ExtentListHolder list;
      OSErr err = noErr;
      if (plus) {
        HFSUniStr255 unicode;
        err = OSErr(PascalToUnicodeName(name, &unicode, nullptr, smSystemScript, 255));
        if (err == noErr) err = NewLargeExtentList(&list.h, 0);
        if (err == noErr)
          err = GetLargeFileExtents(catalogTree, extentsTree, kHFSRootFolderID, unicode, kDataForkType, list.h, false,
                                    0);
      } else {
        err = NewSmallExtentList(&list.h, 0);
        if (err == noErr)
          err = GetSmallFileExtents(catalogTree, extentsTree, kHFSRootFolderID, name, kDataForkType, list.h, false, 0);
      }
      // A name that can't be looked up is no failure of the step; the next one is tried.
      if (err != noErr) continue;
      // The fork's runs inside the volume's store.
      std::vector<IORange> ranges;
      // HFS Plus blocks are counted from the start of the volume, HFS blocks from the allocation
      // start. On HFS with 1024-byte blocks and an allocation start of 20, block 10 begins at
      // sector 20 + 10 * 2 = 40.
      const UInt64 firstSector = plus ? fEmbeddedOffset : allocationStart;
      const UInt64 perBlock = blockSize / 512;
      const UInt64 sectors = VolumeSectors();
      bool inside = true;
      const UInt32 count = plus ? GetLargeExtentCount(list.h) : GetSmallExtentCount(list.h);
      for (UInt32 i = 0; i < count; ++i) {
        const UInt64 start = plus ? GetLargeExtents(list.h)[i].startBlock : GetSmallExtents(list.h)[i].startBlock;
        const UInt64 blocks = plus ? GetLargeExtents(list.h)[i].blockCount : GetSmallExtents(list.h)[i].blockCount;
        // A single run past the end rejects the whole file, since a store with a piece missing
        // would shift everything after it.
        if (firstSector + (start + blocks) * perBlock > sectors) inside = false;
        ranges.push_back(IORange{(firstSector + start * perBlock) * 512, blocks * blockSize});
      }
      if (!inside || ranges.empty()) continue;
      ZMultiRangeIO* file = nullptr;
      if (ZMultiRangeIO::Create(&file, fVolumeIO, UInt32(ranges.size()), ranges.data()) != noErr) continue;
      const UInt64 location = fVolumeStart + ranges[0].start / 512;
      status = AddNamedFile(file, location, item == 2);
      // Drops the reference from Create; if the file was listed, the result holds its own.
      file->Release();
      // Failed checks, duplicates and short files only rule out this name. Any other error stays
      // in status and ends the loop.
      if (status == kRejectedErr || status == kDuplicateErr || status == eofErr) status = noErr;
    }
  }
  fState |= kNameStepDone;
  // Once enough was found, an error met on the way no longer matters to the caller.
  if ((fState & kIndexFollowed) || (fState & kBothFilesFound) == kBothFilesFound) return noErr;
  return status;
}

// --- Where the volume starts on the device -----------------------------------------

UInt64 JmSnapshotSearch::FindVolumeStart() {
  // Walks the Apple partition map and compares each HFS partition's header with the volume's own.
  // Returns the start in 512-byte sectors, or 0 when it can't tell, in which case
  // CheckVolumeFileAt leaves out its comparison of starts.
  if (fDeviceIO == nullptr || fVolumeIO == nullptr) return 0;
  UInt8 block0[512], own[512], entry[512], header[512];
  if (ReadWholeAt(fDeviceIO, 0, block0, 512) != noErr || !IsDriverDescriptor(block0)) return 0;
  if (ReadWholeAt(fVolumeIO, kHFSHeaderOffset, own, 512) != noErr) return 0;
  // Entries one device block apart, or 512 bytes apart on a larger-block disk.
  UInt32 spacing = DriverDescriptorBlockSize(block0);
  if (spacing < 512 || spacing % 512 != 0 || spacing > 65536) spacing = 512;
  if (ReadWholeAt(fDeviceIO, spacing, entry, 512) != noErr || !IsMapEntry(entry)) {
    spacing = 512;
    if (ReadWholeAt(fDeviceIO, spacing, entry, 512) != noErr || !IsMapEntry(entry)) return 0;
  }
  // The count comes from the disk and may be damaged, so it is capped to bound the loop.
  const UInt32 count = MapEntryCount(entry) > kMapEntryCountLimit ? kMapEntryCountLimit : MapEntryCount(entry);
  const UInt16 ownSignature = HFSHeaderSignature(own);
  for (UInt32 i = 1; i <= count; ++i) {
    // Block 0 holds the driver descriptor, so the entries begin at 1. A broken entry ends the
    // walk, as the rest of the map can't be relied on.
    if (ReadWholeAt(fDeviceIO, UInt64(i) * spacing, entry, 512) != noErr || !IsMapEntry(entry)) return 0;
    if (!MapEntryTypeIs(entry, "Apple_HFS")) continue;
    // Scales map blocks to 512-byte sectors: with a spacing of 2048, a start of 100 becomes 400.
    const UInt64 start = UInt64(GetPartitionStart(entry)) * (spacing / 512);
    if (ReadWholeAt(fDeviceIO, (start + kHFSHeaderSector) * 512, header, 512) != noErr) continue;
    const UInt16 signature = HFSHeaderSignature(header);
    if (signature == kHFSSigWord && ownSignature == kHFSSigWord) {
      HFSMasterDirectoryBlock theirs, mine;
      DecodeMasterDirectoryBlock(header, &theirs);
      DecodeMasterDirectoryBlock(own, &mine);
      // A matching signature says little when a disk holds several HFS volumes, so the creation
      // date and layout must agree too. A mismatch moves on to the next partition.
      if (theirs.drCrDate != mine.drCrDate || theirs.drNmAlBlks != mine.drNmAlBlks ||
          theirs.drAlBlkSiz != mine.drAlBlkSiz || theirs.drAlBlSt != mine.drAlBlSt ||
          theirs.drEmbedSigWord != mine.drEmbedSigWord)
        continue;
      // For a wrapper the embedded volume's start is returned, not the partition's.
      return IsHFSWrapper(theirs) ? start + EmbeddedVolumeOffset(header) / 512 : start;
    }
    if ((signature == kHFSPlusSigWord || signature == kHFSXSigWord) && signature == ownSignature) {
      HFSPlusVolumeHeader theirs, mine;
      DecodeVolumeHeader(header, &theirs);
      DecodeVolumeHeader(own, &mine);
      if (theirs.createDate == mine.createDate && theirs.blockSize == mine.blockSize &&
          theirs.totalBlocks == mine.totalBlocks)
        return start;
    }
  }
  return 0;
}
