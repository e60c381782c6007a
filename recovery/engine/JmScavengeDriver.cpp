// The scan driver: the steps of a scan around the record collection, the
// preview and disk rebuilds, the mount point's lock and the error dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "devices/ZBasicDevice.h"
#include "devices/privileged/HelperClient.h"
#include "formats/HFSFormat.h"
#include "foundation/PathOwnership.h"
#include "foundation/ZBusyCursorHost.h"
#include "platform/files/Files.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "storage/btree/ZMemoryBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

bool JmScavenge::sFailNextMapCopy = false;

namespace {

// Mount point while locked: root's, readable and searchable by all.
constexpr UInt16 kLockedMode = 0555;
constexpr UInt32 kMaxMountPath = 1024;

// The idle callback of mounts and unmounts.
void EventStepIdle() { GetRecoveryProgram().EventStep(); }

RecoveryController* Controller() { return GetRecoveryHost().controller; }

std::string PascalText(const Str255 text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

}  // namespace

JmScavenge::~JmScavenge() {
  // A lock left on would outlive the scan: as root nothing else undoes it.
  if (fMountPointLocked) LockMountPoint(false);
  if (fUnmountedByScan && fVolume && !fVolume->IsMounted()) {
    RecoveryProgram& program = GetRecoveryProgram();
    program.SetRemountInProgress(true);
    if (RecoveryController* c = Controller()) c->ShowRemountWindow();
    (void)fVolume->Mount(false, false, EventStepIdle);
    if (RecoveryController* c = Controller()) c->CloseRemountWindow();
    program.SetRemountInProgress(false);
  }
  FreeState();
  if (fDisk)
    if (RecoveryController* c = Controller()) c->CloseStoppingWindow();
}

void JmScavenge::Remount() {
  if (!fUnmountedByScan) return;
  if (fVolume && !fVolume->IsMounted()) (void)fVolume->Mount(false, false, EventStepIdle);
  fUnmountedByScan = false;
}

void JmScavenge::EndScanInWindow(bool showFollowUpAlert) {
  if (fMainWindow) fMainWindow->EndScan(showFollowUpAlert);
}

namespace {

// A case-sensitive HFS Plus volume is no damaged one: it is refused by name.
bool HoldsCaseSensitiveVolume(ZBasicDevice* device) {
  UInt8 sector[kHFSSectorSize];
  return device != nullptr && device->ReadSector512(sector, kHFSHeaderSector) == noErr &&
         HFSHeaderSignature(sector) == kHFSXSigWord;
}

}  // namespace

SInt32 JmScavenge::Scan(RecoveryDiskEntry* disk, bool wholeVolume) {
  bool failed = false;
  {
    StBusyCursor cursor(kScanCursorID, true, kCursorFrameTicks);
    SInt32 code = 0;
    bool show = true;
    try {
      fDisk = disk;
      fCancel = false;
      if (RecoveryController* c = Controller()) c->SetPreviewVRefNum(0);
      ReportPhase(kPhaseBegin);

      // A listed partition that holds no volume: nothing to scan.
      if (disk == nullptr) ThrowOSErr(paramErr);
      fVolume = dynamic_cast<ZMacFsVolume*>(disk->GetFauxVolume());
      if (fVolume == nullptr)
        throw JmScavengeError(HoldsCaseSensitiveVolume(disk->GetDevice()) ? ScanErrorCaseSensitive
                                                                           : ScanErrorNothingFound);
      CreateListsAndTrees();
      if (fVolume->IsMounted()) {
        // Held in the disk layer while the scan has it unmounted: killed
        // meanwhile, the next reader of the disk table mounts it again.
        if (fVolume->Unmount(false, false, EventStepIdle, true) != noErr)
          throw JmScavengeError(ScanErrorCannotUnmount);
        fUnmountedByScan = true;
      }
      if (fVolume->GetIO() == nullptr) ThrowOSErr(paramErr);
      CollectSteps(wholeVolume);
      // Not one catalog record: a rebuild would make an empty volume of
      // what may be anything but one.
      if (fCatalogTree == nullptr || fCatalogTree->GetLeafRecordCount() == 0)
        throw JmScavengeError(ScanErrorNothingFound);
      // Cut short, it rebuilds into a volume that mounts nowhere: said
      // before a preview is tried.
      if (VolumeOutgrowsStore()) throw JmScavengeError(ScanErrorVolumeCut);
      // What the volume itself still shows, for the compare: read before
      // the preview's rebuild gives the volume object its new header.
      fVolumeListing = ListVolumeCatalog(*fVolume);
      fVolumeVerdicts = CheckVolumeTrees(*fVolume);

      if (RecoveryController* c = Controller()) c->NewVirtualRebuild(fVolume);
      // A preview that failed was said (dialog 2011); the options then offer
      // nothing that writes.
      const bool built = RunRebuild(true);

      if (built && fMainWindow)
        fMainWindow->ShowScanSummary(UInt32(fFileCount > 0xFFFFFFFFu ? 0xFFFFFFFFu : fFileCount), fByteTotal);
      // The compare walks the scanned volume beside the preview: it is
      // mounted again first (the options' buttons unmount it once more).
      if (fUnmountedByScan && !fVolume->IsMounted()) (void)fVolume->Mount(false, false, EventStepIdle);
      if (fVolume->GetVRefNum() != 0) {
        fMountPointLocked = true;
        LockMountPoint(true);
      }
      RecoveryController* c = Controller();
      if (built && c && c->GetPreviewVRefNum() != 0) {
        // A volume that does not mount lists nothing to the compare.
        const SInt16 preview = c->GetPreviewVRefNum();
        c->CompareVolumes(fVolume->IsMounted() ? fVolume->GetVRefNum() : 0, preview);
        c->SetPreviewVRefNum(0);
      } else if (c) {
        c->ShowRebuildOptions(fWholeVolume);
      }
    } catch (const JmScavengeError& e) {
      failed = true;
      code = e.GetCode();
    } catch (const ToolboxException& e) {
      failed = true;
      code = e.GetErrorCode();
    } catch (const std::bad_alloc&) {
      failed = true;
      code = memFullErr;
    } catch (...) {
      failed = true;
      code = 0;
    }
    if (failed) {
      if (code == ScanErrorCannotUnmount) {
        RunEnginePrompt(kDialogScanCannotUnmount);
        show = false;
      } else if (code == ScanErrorCancelled || code == ScanErrorDeclined) {
        show = false;
      }
      if (show) ShowScanError(code);
      Remount();
      if (fProgress) fProgress->EndScanDisplay();
    }
  }
  // Ending the scan in the window deletes this object: nothing after it.
  if (failed) EndScanInWindow(false);
  return 0;
}

void JmScavenge::RescanWholeVolume() {
  RecoveryDiskEntry* disk = fDisk;
  // The reset forgets the lock's token: undo the lock while it is known.
  if (fMountPointLocked) LockMountPoint(false);
  Reset();
  Scan(disk, true);
}

void JmScavenge::RebuildOnDisk() {
  if (fPreviewError == noErr) (void)RunRebuild(false);
}

bool JmScavenge::WholeVolumeScanMayHelp() const {
  return !fWholeVolume && fPreviewError != memFullErr && fPreviewError != ScanErrorNoMemory &&
         fPreviewError != dskFulErr;
}

bool JmScavenge::RunRebuild(bool preview) {
  if (!preview && RunEnginePrompt(kDialogRebuildOnDisk) != kPromptOK) return false;

  ReportPhase(kPhaseRebuild);
  if (preview) {
    // The preview keeps a map of its own for its life. Without one there is
    // nothing to rebuild from: that ends the scan (the caller's handlers)
    // before any rebuild starts.
    delete fPreviewRebuild;
    fPreviewRebuild = nullptr;
    std::vector<UInt8>().swap(fMapCopy);
    if (sFailNextMapCopy) {
      sFailNextMapCopy = false;
      ThrowOSErr(memFullErr);
    }
    try {
      fMapCopy = fUsedBlocks;
    } catch (const std::bad_alloc&) {
      ThrowOSErr(memFullErr);
    }
  }

  JmCatalogRebuild* rebuild = nullptr;
  bool failed = false;
  OSErr failure = noErr;
  try {
    JmScanResults results;
    results.catalogTree = fCatalogTree;
    results.extentsTree = fExtentsTree;
    results.nameList = fNameList;
    results.usedBlockMap = GetUsedBlockMap();
    results.usedBlockMapBytes = GetUsedBlockMapBytes();
    if (preview) {
      results.usedBlockMap = fMapCopy.empty() ? nullptr : fMapCopy.data();
      results.usedBlockMapBytes = UInt32(fMapCopy.size());
    }
    rebuild = JmCatalogRebuild::Create(fVolume, results);
    if (rebuild == nullptr) ThrowOSErr(memFullErr);

    RecoveryController* c = Controller();
    if (c) c->OpenRebuildProgressWindow();
    const OSErr err = rebuild->Run(preview);
    if (c) c->CloseRebuildProgressWindow();
    fIncompleteFiles = rebuild->GetIncompleteFiles();
    if (preview) {
      fPreviewRebuild = rebuild;
    } else {
      delete rebuild;
    }
    rebuild = nullptr;
    if (err) ThrowOSErr(err);
  } catch (const ToolboxException& e) {
    failed = true;
    const SInt32 code = e.GetErrorCode();
    failure = code >= -32768 && code <= 32767 ? OSErr(code) : OSErr(paramErr);
    ShowScanError(code);
  } catch (const std::bad_alloc&) {
    failed = true;
    failure = memFullErr;
    ShowScanError(memFullErr);
  } catch (...) {
    failed = true;
    delete rebuild;
    rebuild = nullptr;
    ShowScanError(0);
  }
  if (preview) fPreviewError = !failed ? OSErr(noErr) : failure != noErr ? failure : OSErr(paramErr);
  if (failed) {
    Remount();
    if (!preview) {
      if (fProgress) fProgress->EndScanDisplay();
      EndScanInWindow(false);
    }
    return false;
  }
  if (!preview) EndScanInWindow(true);
  return true;
}

OSErr JmScavenge::UnmountVolume() {
  if (fMountPointLocked) {
    LockMountPoint(false);
    fMountPointLocked = false;
  }
  if (fVolume == nullptr) return paramErr;
  const OSErr err = fVolume->Unmount(false, false, EventStepIdle, false);
  if (err) {
    RunEnginePrompt(kDialogUnmountFailed);
  } else {
    fUnmountedByScan = true;
  }
  return err;
}

void JmScavenge::LockMountPoint(bool lock) {
  FSRef root;
  UInt8 path[kMaxMountPath];
  if (fVolume == nullptr ||
      FSGetVolumeInfo(fVolume->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr ||
      FSRefMakePath(&root, path, sizeof path) != noErr) {
    fMountPointLocked = false;
    return;
  }
  const char* mountPoint = reinterpret_cast<const char*>(path);
  if (!lock) {
    (void)HelperRunDeferred(fUnlockToken);
    // As root the lock went straight through the File Manager's routes to
    // the volume's root folder, which the helper's path does not reach:
    // put it back the same way, or the volume keeps the lock's owner and
    // mode for good.
    if (geteuid() == 0)
      (void)SetPathOwnerAndMode(mountPoint, SInt32(fLockOwner), SInt32(fLockGroup), fLockMode, fLockMode);
    return;
  }

  struct stat st;
  if (seam::stat(mountPoint, &st) != 0) {
    fMountPointLocked = false;
    return;
  }
  fLockOwner = st.st_uid;
  fLockGroup = st.st_gid;
  fLockMode = UInt16(st.st_mode & 07777);
  SInt32 token = 0;
  if (HelperDeferSetOwnerAndMode(mountPoint, SInt32(fLockOwner), SInt32(fLockGroup), fLockMode, fLockMode, &token) !=
      0) {
    fMountPointLocked = false;
    return;
  }
  fUnlockToken = token;
  SInt32 status = 0;
  if (geteuid() != 0) {
    status = HelperSetOwnerAndMode(mountPoint, 0, 0, kLockedMode, kLockedMode);
  } else if (SetPathOwnerAndMode(mountPoint, 0, 0, kLockedMode, kLockedMode) != 0) {
    status = errno;
  }
  if (status != 0) fMountPointLocked = false;
}

void JmScavenge::ShowScanError(SInt32 code) {
  Str255 text = {0};
  if (code == ScanErrorNoMemory || code == memFullErr) {
    GetIndString(text, kScanErrorStringsID, kScanErrorMemoryIndex);
  } else if (code == ScanErrorNoVolumeInfo) {
    GetIndString(text, kScanErrorStringsID, kScanErrorNoVolumeInfoIndex);
  } else if (code == ScanErrorNothingFound) {
    GetIndString(text, kScanErrorStringsID, kScanErrorNothingFoundIndex);
  } else if (code == dskFulErr) {
    GetIndString(text, kScanErrorStringsID, kScanErrorNoRoomIndex);
  } else if (code == ScanErrorCaseSensitive) {
    GetIndString(text, kScanErrorStringsID, kScanErrorCaseSensitiveIndex);
  } else if (code == ScanErrorVolumeCut) {
    GetIndString(text, kScanErrorStringsID, kScanErrorVolumeCutIndex);
  } else if (code == ScanErrorPreviewMount) {
    GetIndString(text, kScanErrorStringsID, kScanErrorPreviewMountIndex);
  }
  const std::string message = PascalText(text);
  const std::string number = code != 0 ? std::to_string(code) : std::string();
  RunEnginePrompt(kDialogScanError, {{2, message.c_str()}, {3, number.c_str()}});
}
