/*
 * Keeps one header in memory and moves it whole to and from the start of the index file. Open
 * loads it, and Create or WriteFreshHeader supplies a new one when the file is missing or its
 * header cannot be used. RecordVolumeFile and SwitchSlot change the copy in memory alone, so
 * WriteHeader must follow before the disk shows the change.
 */
#include "snapshot/KwIndexFile.h"

#include "platform/text/ScriptManager.h"
#include "platform/toolbox/Clock.h"
#include "snapshot/KwSectorRun.h"
#include "snapshot/KwTransfers.h"
#include "volumes/hfs/ZVolume.h"

namespace {

constexpr int kOpenReadOnly = 0;
constexpr int kOpenIndexReadWrite = 2;
constexpr UInt32 kIndexPlacementMinimumBlocks = 100;
constexpr UInt32 kBlocksBeforeEnd = 10;

}  // namespace

KwIndexFile::KwIndexFile(const FSSpec& spec) : KwDataFile(KwIndexHeader::kFileType, spec) {}

OSErr KwIndexFile::Create(SInt16) {
  fHeader.MakeFresh(fFileType, CurrentDateTime1904());
  if (fFile == nullptr) return kNoFileErr;
  if (OSErr err = fFile->Create(fFileType, fCreator, smSystemScript)) return err;
  SetInvisible();
  SetOwnerAndMode();
  OSErr err = fFile->Open(kOpenIndexReadWrite);
  if (err == noErr) {
    err = fIO->SetPosition(0);
    if (err == noErr) err = KwWriteFully(fIO, fHeader.Bytes(), KwIndexHeader::kSize);
    fFile->Close();
  }
  // Covers a failed open as well as a failed write. The delete's own error is dropped so that the
  // caller sees the first one.
  if (err != noErr) (void)fFile->Delete();
  return err;
}

OSErr KwIndexFile::Open() {
  if (fFile == nullptr) return kNoFileErr;
  bool openedHere = false;
  if (!fFile->IsOpen()) {
    OSErr err = fFile->Open(kOpenReadOnly);
    // Create leaves the file closed, hence the second open. Other open errors go straight back to
    // the caller.
    if (err == fnfErr) {
      err = Create(0);
      if (err == noErr) err = fFile->Open(kOpenReadOnly);
    } else if (err == noErr) {
      SetOwnerAndMode();
    }
    if (err != noErr) return err;
    openedHere = true;
  }

  // A short file must not leave old bytes in the rest of the header.
  fHeader.Clear();
  UInt32 got = 0;
  OSErr err = KwReadFullyAt(fIO, 0, fHeader.Bytes(), KwIndexHeader::kSize, &got);
  // A partly read header is still judged, with its missing fields read as zeros: a file of 8 bytes
  // has file type 0 and counts as foreign.
  if (err == noErr || (err == eofErr && got > 0)) {
    if (fHeader.GetSignature() == KwIndexHeader::kSignature && fHeader.GetVersion() > 0x5000 &&
        fHeader.GetFileType() == fFileType) {
      err = fHeader.GetVersion() == KwIndexHeader::kVersion ? OSErr(noErr) : kNewerVersionErr;
    } else {
      // Not ours, or too old to trust: start afresh.
      fFile->Close();
      // The file may have been opened read-only above, so it is opened again for writing.
      err = fFile->Open(kOpenIndexReadWrite);
      if (err == noErr) (void)WriteFreshHeader();
    }
  }
  CloseIf(openedHere);
  return err;
}

OSErr KwIndexFile::WriteFreshHeader() {
  fHeader.MakeFresh(fFileType, CurrentDateTime1904());
  OSErr err = fIO->SetPosition(0);
  if (err == noErr) err = KwWriteFully(fIO, fHeader.Bytes(), KwIndexHeader::kSize);
  CInfoPBRec info;
  if (GetCatalogInfo(&info) == noErr) {
    info.hFileInfo.ioFlFndrInfo.fdType = fFileType;
    info.hFileInfo.ioFlFndrInfo.fdCreator = fCreator;
    (void)SetCatalogInfo(&info);
  }
  return err;
}

OSErr KwIndexFile::WriteHeader() {
  bool openedHere = false;
  (void)OpenIfClosed(kOpenIndexReadWrite, &openedHere);
  fHeader.SetHeaderDate(CurrentDateTime1904());
  OSErr err = fIO->SetPosition(0);
  if (err == noErr) err = KwWriteFully(fIO, fHeader.Bytes(), KwIndexHeader::kSize);
  CloseIf(openedHere);
  return err;
}

OSErr KwIndexFile::SwitchSlotIfOlder(UInt32 seconds) {
  const UInt32 now = CurrentDateTime1904();
  // The sum is taken in 64 bits so that a late date cannot wrap round and look old. With a switch
  // at 1000 and 86400 seconds, the slot stays until the clock passes 87400.
  if (UInt64(fHeader.GetSwitchDate()) + seconds >= now) return noErr;
  SwitchSlot();
  return WriteHeader();
}

void KwIndexFile::SwitchSlot() {
  fHeader.SetSwitchDate(CurrentDateTime1904());
  fHeader.ToggleSlot();
}

void KwIndexFile::RecordVolumeFile(UInt64 volumeSector, UInt64 deviceSector) {
  // Stored before the switch, so that the location goes to the slot of the file just recorded and
  // not to the one that takes over.
  fHeader.SetSlotLocation(fHeader.GetCurrentSlot(), KwSectorField(volumeSector), KwSectorField(deviceSector));
  if (UInt64(fHeader.GetSwitchDate()) + kDaySeconds < CurrentDateTime1904()) SwitchSlot();
}

OSErr KwIndexFile::PlaceNearVolumeEnd(ZVolume* volume) {
  if (fFile == nullptr) return noErr;
  UInt32 blockSize = 0, totalBlocks = 0;
  UInt64 firstSector = 0;
  if (OSErr err = volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr)) return err;
  // The minimum also keeps the subtraction below from going under zero. A volume of 1000 blocks of
  // 4096 bytes gives 990 * 4096 = 4055040.
  if (totalBlocks > kIndexPlacementMinimumBlocks)
    fFile->SetPreallocation(UInt64(totalBlocks - kBlocksBeforeEnd) * blockSize);
  return noErr;
}
