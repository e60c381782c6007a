/*
 * Runs one snapshot of a volume, from opening its files to recording the result. The run makes
 * sure that the index and both volume files exist, points one shared file object at the volume
 * file of the index's current slot, and checks the catalog before any structure is saved. Location
 * and date go into the index only after the save, so a run that fails earlier does not record
 * them. The volume's trees are closed at the end even when a step failed.
 */
#include "snapshot/VolumeSnapshot.h"

#include <cstring>
#include <new>

#include "formats/BTreeFormat.h"
#include "platform/files/Files.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/Clock.h"
#include "snapshot/SnapshotLog.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

// The first byte is the length of the name after it: 0x0F for the 15 characters of the index name,
// then 0x10 for 16 and 0x12 for 18. A changed name needs a new length byte.
const unsigned char kKwIndexFileName[] = "\x0FHalvik KW Index";
const unsigned char kKwVolumeFileName[] = "\x10Halvik KW Volume";
const unsigned char kKwVolumeFile2Name[] = "\x12Halvik KW Volume 2";

VolumeSnapshot::VolumeSnapshot(ZMacFsVolume* volume, ZBasicDeviceList* devices)
    : fVolume(volume), fDeviceList(devices), fVolumeName{} {
  if (fVolume == nullptr) {
    std::strncpy(fVolumeName, "<unknown>", kVolumeNameSize - 1);
    return;
  }
  fVolume->Retain();
  Str255 name;
  if (fVolume->GetName(name) == noErr) {
    // Logged and echoed: the disk's bytes never drive a terminal.
    const std::string shown = ShownText(name);
    // The array starts zeroed and one byte less than its size is copied, so a longer name is cut
    // to 27 bytes and still ends in NUL.
    std::strncpy(fVolumeName, shown.c_str(), kVolumeNameSize - 1);
  }
}

VolumeSnapshot::~VolumeSnapshot() {
  // The files go before the volume is released, since the volume file was given the same pointer
  // by SetVolume; left to the members' own destruction they would outlive this reference.
  fIndexFile.reset();
  fVolumeFile.reset();
  if (fVolume) fVolume->Release();
}

// --- Log ---------------------------------------------------------------------------

void VolumeSnapshot::Log(const char* text) { SnapshotLogLine(text, fVolumeName); }

void VolumeSnapshot::LogMessage(int index) {
  if (index >= 0 && index < kSnapshotLogMessageCount) Log(kSnapshotLogMessages[index]);
}

void VolumeSnapshot::LogError(OSErr error) { Log(SnapshotLogErrorText(error).c_str()); }

// --- The run -----------------------------------------------------------------------

OSErr VolumeSnapshot::Run() {
  if (fVolume == nullptr) return paramErr;
  OSErr err = OpenFiles();
  if (err == noErr) err = OpenCurrentVolumeFile();
  if (err == noErr) err = fVolumeFile->EnsureCapacity();
  if (err == noErr) {
    (void)FlushVol(nullptr, fVolume->GetVRefNum());
    err = CheckCatalog();
  }
  if (err == noErr) {
    err = SaveVolume();
    // A volume file that is too fragmented still counts as saved: the index is updated as after a
    // full success, and unless WriteHeader fails the fragmented code stays in err for the caller.
    if (err == noErr || err == KwVolumeSaverFile::kTooFragmentedErr) {
      UInt64 volumeSector = 0, deviceSector = 0;
      fVolumeFile->GetLocation(&volumeSector, &deviceSector);
      fIndexFile->RecordVolumeFile(volumeSector, deviceSector);
      fIndexFile->SetLastSnapshotDate(CurrentDateTime1904());
      // An index that was not updated does not point at this snapshot:
      // that is the run's error (logged by the caller), not "Finished saving".
      if (OSErr written = fIndexFile->WriteHeader())
        err = written;
      else
        LogMessage(9);
    }
  }
  fVolume->CloseTrees();
  return err;
}

OSErr VolumeSnapshot::CheckCatalog() {
  // Read afresh, after the flush.
  fVolume->CloseTrees();
  ZIOBTree* tree = nullptr;
  OSErr err = fVolume->GetCatalogTree(&tree, nullptr);
  if (err == noErr && tree == nullptr) err = paramErr;
  if (err == noErr) err = tree->VerifyLeafChain(nullptr);
  if (err >= kBTreeErrTooManyNodes && err <= kBTreeErrDesktopCreator) Log(SnapshotLogBrokenCatalogText(err).c_str());
  return err;
}

OSErr VolumeSnapshot::MakeSpec(const unsigned char* name, FSSpec* spec) {
  OSErr err = FSMakeFSSpec(fVolume->GetVRefNum(), fsRtDirID, name, spec);
  // A missing file is no error here, as OpenFiles creates it from this spec; other errors pass
  // through.
  return err == fnfErr ? OSErr(noErr) : err;
}

OSErr VolumeSnapshot::OpenFiles() {
  FSSpec spec;
  if (OSErr err = MakeSpec(kKwIndexFileName, &spec)) return err;
  if (!fIndexFile) {
    fIndexFile.reset(new (std::nothrow) KwIndexFile(spec));
    if (!fIndexFile) return -1;
  } else {
    fIndexFile->SetFileSpec(spec);
  }
  if (OSErr err = fIndexFile->PlaceNearVolumeEnd(fVolume)) return err;
  if (fIndexFile->Exists()) {
    if (OSErr err = fIndexFile->Open()) return err;
  } else {
    LogMessage(1);
    if (OSErr err = fIndexFile->Create(0)) return err;
  }
  if (fIndexFile->GetEnabled() != 1) {
    LogMessage(0);
    return kSnapshotsDisabledErr;
  }
  // Done before OpenCurrentVolumeFile asks for the current slot, which this step may change.
  if (OSErr err = fIndexFile->SwitchSlotIfOlder(KwIndexFile::kDaySeconds)) return err;

  if (OSErr err = MakeSpec(kKwVolumeFileName, &spec)) return err;
  if (!fVolumeFile) {
    fVolumeFile.reset(new (std::nothrow) KwVolumeSaverFile(spec));
    if (!fVolumeFile) return -1;
  } else {
    fVolumeFile->SetFileSpec(spec);
  }
  fVolumeFile->SetVolume(fVolume);
  fVolumeFile->SetDeviceList(fDeviceList);
  if (fVolumeFile->Exists()) {
    if (OSErr err = fVolumeFile->Open()) return err;
  } else {
    LogMessage(2);
    if (OSErr err = fVolumeFile->Create(0)) return err;
  }

  if (OSErr err = MakeSpec(kKwVolumeFile2Name, &spec)) return err;
  // The same object now moves on to the second file and stays there, so OpenCurrentVolumeFile must
  // follow before anything is saved.
  fVolumeFile->SetFileSpec(spec);
  if (fVolumeFile->Exists()) return fVolumeFile->Open();
  LogMessage(3);
  return fVolumeFile->Create(1);
}

OSErr VolumeSnapshot::OpenCurrentVolumeFile() {
  FSSpec spec;
  const bool first = fIndexFile->GetCurrentSlot() == KwIndexHeader::kFirstSlot;
  if (OSErr err = MakeSpec(first ? kKwVolumeFileName : kKwVolumeFile2Name, &spec)) return err;
  fVolumeFile->SetFileSpec(spec);
  return fVolumeFile->Open();
}
