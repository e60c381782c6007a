#include "wipe/engine/WipeVolume.h"

#include <cstring>
#include <new>

#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "formats/HFSSignatures.h"
#include "foundation/MemoryUtilities.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "wipe/engine/UnfinishedWipe.h"
#include "wipe/engine/WipeDriverSupport.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeHost.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/WipeWait.h"
#include "wipe/engine/YBSecureWiper.h"

namespace {

constexpr UInt32 kHeaderBytes = 512;
constexpr UInt8 kWriteProtectBit = 0x80;
// Unmount answers of a volume still in use.
constexpr OSErr kVolumeInUseErr = -5010;

// The default name, from the program's resources, in UTF-8.
std::string DefaultVolumeName() {
  Str255 name;
  name[0] = 0;
  GetIndString(name, kWipeNamesListID, kDefaultVolumeNameItem);
  std::string utf8;
  if (CFStringRef s = CFStringCreateWithPascalString(nullptr, name, kCFStringEncodingMacRoman)) {
    CFStringCopyUTF8(s, &utf8);
    CFRelease(s);
  }
  return utf8;
}

}  // namespace

OSErr WipeVolume(ZMacFsVolume* volume, ZProgress* progress, bool secure) {
  ZIO* store = volume->GetIO();
  if (store == nullptr) return paramErr;
  ZPartitionDriver* driver = volume->GetPartitionDriver();
  const UInt32 unit = DeviceBlockSize(driver);
  DriverCancelCheck cancel(driver, progress);
  return WipeWholeStore(store, progress, unit, secure);
}

OSErr ReadVolumeHeaderForWipe(ZMacFsVolume* volume, Handle* outHeader) {
  *outHeader = nullptr;
  if (ZPartitionDriver* driver = volume->GetPartitionDriver()) {
    UInt8 status[4];
    if (driver->GetDriveStatus(status) == noErr && (status[0] & kWriteProtectBit)) return wPrErr;
  }
  Handle header = NewHandleClear(kHeaderBytes);
  if (header == nullptr) return MemErrorOrFull();
  *outHeader = header;
  // Not held open on a volume that is about to go.
  if (WipeHost* host = GetWipeHost()) host->ClosePreferences();

  OSErr err = volume->Unmount(false, false, WipeWaitCallback, true);
  if (err == fBsyErr || err == kVolumeInUseErr) return ShowInUseAlert();
  if (err != noErr) return err;

  HLock(header);
  UInt8* bytes = reinterpret_cast<UInt8*>(*header);
  if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(volume))
    err = plus->ReadVolumeHeader(bytes, false);
  else if (auto* hfs = dynamic_cast<ZHFSVolume*>(volume))
    err = hfs->ReadMasterDirectoryBlock(bytes, false);
  else
    err = wrgVolTypErr;
  HUnlock(header);
  return err;
}

UInt64 VolumeWipeMaximum(const UInt8* header, UInt32 deviceBlockSize, bool secure) {
  if (deviceBlockSize == 0) return 0;
  UInt64 n = 0;
  switch (HFSHeaderSignature(header)) {
    case kHFSSigWord: {
      HFSMasterDirectoryBlock mdb;
      DecodeMasterDirectoryBlock(header, &mdb);
      n = UInt64(mdb.drNmAlBlks) * (mdb.drAlBlkSiz / deviceBlockSize);
      break;
    }
    case kHFSPlusSigWord: {
      HFSPlusVolumeHeader vh;
      DecodeVolumeHeader(header, &vh);
      n = UInt64(vh.totalBlocks) * (vh.blockSize / deviceBlockSize);
      break;
    }
    default:
      break;
  }
  if (secure) n *= 3;
  return n + n / 16;
}

OSErr WipeVolumeDevice(ZMacFsVolume* volume, WipeProgress* progress, bool secure) {
  const UInt32 unit = DeviceBlockSize(volume->GetPartitionDriver());
  Handle header = nullptr;
  OSErr err = ReadVolumeHeaderForWipe(volume, &header);
  if (err == noErr && progress) {
    const UInt64 maximum = VolumeWipeMaximum(reinterpret_cast<const UInt8*>(*header), unit, secure);
    err = progress->SetMaximum(maximum);
    if (err == noErr) err = progress->AdvanceBy(maximum / 64);
  }
  if (err == noErr) err = WipeVolume(volume, progress, secure);
  if (err == noErr && progress) err = progress->Finish();
  if (header) DisposeHandle(header);
  return err;
}

OSErr CheckNewVolumeName(const std::string& utf8, bool hfsPlus) {
  if (utf8.find(':') != std::string::npos) return paramErr;
  HFSFormatOptions options;
  options.kind = hfsPlus ? HFSVolumeKind::kHFSPlusWrapped : HFSVolumeKind::kHFS;
  options.name = utf8;
  HFSFormatter formatter(options);
  return formatter.CheckOptions() == noErr ? OSErr(noErr) : OSErr(paramErr);
}

OSErr ReinitializeVolume(ZMacFsVolume* volume, const std::string& utf8Name) {
  ZIO* store = volume->GetIO();
  if (store == nullptr) return paramErr;
  // What the object kept of the old volume must never reach the new one.
  volume->CloseTrees();
  volume->DisposeAllocationBitmap(false);
  volume->SetAllocationBlockIO(nullptr);
  return FormatNewVolume(store, volume->IsHFSPlus(), utf8Name);
}

OSErr FormatNewVolume(ZIO* store, bool hfsPlus, const std::string& utf8Name) {
  HFSFormatOptions options;
  options.kind = hfsPlus ? HFSVolumeKind::kHFSPlusWrapped : HFSVolumeKind::kHFS;
  options.name = utf8Name;
  HFSFormatter formatter(options);
  OSErr err = formatter.Format(store, 0, store->GetLength());
  if (err == noErr) err = store->Flush();
  return err;
}

OSErr WipeAndReinitializeVolume(ZMacFsVolume* volume, WipeProgress* window, bool secure, const std::string& newName,
                                std::string* outWrittenName) {
  outWrittenName->clear();
  const bool hfsPlus = volume->IsHFSPlus();
  const std::string name = newName.empty() ? DefaultVolumeName() : newName;
  if (OSErr err = CheckNewVolumeName(name, hfsPlus)) return err;

  // Noted before the first write, so that a wipe whose process dies can be
  // finished by the next. Without the note (not on a partition of ours, the
  // state folder not writable) the wipe still runs: it only cannot be
  // finished after a kill.
  UnfinishedWipe note;
  const bool noted = DescribeVolumeWipe(volume, secure, name, &note) && RecordUnfinishedWipe(note) == 0;

  OSErr result = WipeVolumeDevice(volume, window, secure);
  ZPartitionDriver* driver = volume->GetPartitionDriver();
  // A volume still mounted (in use, write-protected, or failed before its
  // unmount) is never written under.
  if (result == kWipeErrInUse || driver == nullptr || driver->IsMounted()) {
    if (noted) ForgetUnfinishedWipe(note);
    return result;
  }
  driver->Close();

  // A cancelled or failed wipe still leaves a volume behind; one that gets
  // no file system, or does not come back, must say so. The note goes once
  // a volume stands on the partition again.
  const OSErr formatted = ReinitializeVolume(volume, name);
  if (noted && formatted == noErr) ForgetUnfinishedWipe(note);
  if (formatted != noErr && (result == noErr || result == userCanceledErr)) result = formatted;
  const OSErr mounted = driver->Mount(WipeWaitCallback);
  if (mounted != noErr && mounted != kMountTimedOutErr && (result == noErr || result == userCanceledErr))
    result = mounted;
  *outWrittenName = name;
  return result;
}
