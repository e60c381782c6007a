/*
 * Sends an editor's blocks to a target I/O, either at once or by way of a queue of private copies.
 * Whether fQueue exists is what decides the mode, and it is fixed by the constructor used. In
 * queued mode Write only stores an entry, and Flush later writes the entries and removes those
 * that succeed, so fPendingCount follows the queue's length. The target and the guarded device are
 * retained for the life of the object.
 */
#include "blockeditor/data/QXWrite.h"

#include <cstring>
#include <utility>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/data/QXDevice.h"
#include "devices/ZBlockedDevice.h"
#include "devices/ZPartitionDriver.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "volumes/hfs/ZMacFsVolume.h"

QXWrite::QXWrite(Queued, ZIO* target, UInt32 blockSize) : fTarget(target), fBlockSize(blockSize) {
  if (fTarget) fTarget->Retain();
  ThrowIfOSErr(ZArray::Create(sizeof(Entry), 1, 7, &fQueue));
}

QXWrite::QXWrite(Direct, ZIO* target, UInt32 blockSize, ZBlockedDevice* guardedDevice)
    : fTarget(target), fGuardedDevice(guardedDevice), fBlockSize(blockSize) {
  if (fTarget) fTarget->Retain();
  if (fGuardedDevice) fGuardedDevice->Retain();
}

QXWrite::~QXWrite() {
  if (fQueue) {
    // Entries never flushed are dropped here without being written; only their copies are freed.
    for (UInt32 i = 0; i < fQueue->GetCount(); ++i) DisposePtr(static_cast<Entry*>(fQueue->GetPtr(i))->copy);
    delete fQueue;
  }
  if (fGuardedDevice) fGuardedDevice->Release();
  if (fTarget) fTarget->Release();
}

QXWrite* QXWrite::CreateForDevice(QXDevice* device) {
  if (device == nullptr) ThrowOSErr(kErrNilPointer);
  const UInt32 blockSize = UInt32(device->GetSectorSize());
  ZMacFsVolume* volume = device->GetVolume();
  if (volume && volume->GetDevice()) return new QXWrite(Direct{}, device->GetIO(), blockSize, volume->GetDevice());
  return new QXWrite(Queued{}, device->GetIO(), blockSize);
}

void QXWrite::ShowMountedAlert() {
  ShowListTextAlert(kQXMessagesListID, kQXMountedVolumeItem, kAlertLayoutOneButton, kAlertIconCaution);
}

OSErr QXWrite::Write(const void* data, UInt32 length, UInt64 blockNumber) {
  if (fTarget == nullptr) return fnOpnErr;
  if (fQueue == nullptr) {
    // The mount state and the preference are read again at each write, so a volume mounted after
    // this object was made is still noticed. The test applies only to partition drivers.
    auto* driver = dynamic_cast<ZPartitionDriver*>(fGuardedDevice);
    if (driver && driver->IsMounted() && !QXPrefIsSet(kQXPrefWriteMountedVolumes)) {
      ShowMountedAlert();
      return kQXErrWriteRefused;
    }
    // Keeps the byte offset from wrapping to a low address. The zero test protects the division.
    if (fBlockSize && blockNumber > ~UInt64(0) / fBlockSize) return paramErr;
    UInt32 done = 0;
    const OSErr err = fTarget->WriteAt(data, blockNumber * fBlockSize, length, &done);
    if (err != noErr) return err;
    return done == length ? OSErr(noErr) : OSErr(ioErr);
  }
  // Taking the length off first means that start plus length also fits 64 bits, which the range
  // ends in Flush depend on.
  if (fBlockSize && blockNumber > (~UInt64(0) - length) / fBlockSize) return paramErr;
  Ptr copy = NewPtr(Size(length));
  if (copy == nullptr && length > 0) return memFullErr;
  if (length > 0) std::memcpy(copy, data, length);
  const Entry entry{copy, length, blockNumber};
  const OSErr err = fQueue->Append(&entry);
  if (err != noErr) {
    // The entry did not get into the queue, so no one else would free the copy.
    DisposePtr(copy);
    return err;
  }
  ++fPendingCount;
  return noErr;
}

std::vector<QXWrite::PendingRange> QXWrite::GetPendingRanges() const {
  std::vector<PendingRange> ranges;
  if (fQueue == nullptr) return ranges;
  for (UInt32 i = 0; i < fQueue->GetCount(); ++i) {
    const Entry* entry = static_cast<const Entry*>(fQueue->GetPtr(i));
    ranges.push_back({entry->blockNumber, entry->length});
  }
  return ranges;
}

OSErr QXWrite::Flush() {
  if (fQueue == nullptr) return noErr;
  if (fTarget == nullptr) return fQueue->GetCount() ? OSErr(fnOpnErr) : OSErr(noErr);
  OSErr last = noErr;
  // Byte ranges of the entries that stay queued.
  std::vector<std::pair<UInt64, UInt64>> kept;
  UInt32 i = 0;
  while (i < fQueue->GetCount()) {
    Entry entry = *static_cast<Entry*>(fQueue->GetPtr(i));
    const UInt64 start = entry.blockNumber * fBlockSize;
    const UInt64 end = start + entry.length;
    bool behind = false;
    for (const auto& range : kept)
      if (start < range.second && range.first < end) behind = true;
    if (!behind) {
      UInt32 done = 0;
      OSErr err = fTarget->WriteAt(entry.copy, start, entry.length, &done);
      if (err == noErr && done != entry.length) err = ioErr;
      if (err == noErr) {
        DisposePtr(entry.copy);
        fQueue->RemoveAt(i);
        --fPendingCount;
        // Removal moves the next entry into slot i, so i must not advance.
        continue;
      }
      last = err;
    }
    // Held entries are listed as well as failed ones, so that later writes also wait behind them.
    // Only a real failure changes the returned error.
    kept.push_back({start, end});
    ++i;
  }
  return last;
}
