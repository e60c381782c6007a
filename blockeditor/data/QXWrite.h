// Carries the blocks an editor view writes back: directly (after a guard
// against writing to a mounted volume) or queued, copied and kept until
// the window's Write command flushes them, oldest first.
#pragma once

#include <vector>

#include "foundation/ZArray.h"
#include "storage/io/ZIO.h"

class QXDevice;
class ZBlockedDevice;

// A direct write refused because the volume is mounted (the alert was shown).
constexpr OSErr kQXErrWriteRefused = 777;
constexpr SInt16 kQXMessagesListID = 2001;
constexpr SInt16 kQXMountedVolumeItem = 14;

class QXWrite {
 public:
  struct Queued {};
  struct Direct {};
  // Queued mode: every write is copied and kept for Flush.
  QXWrite(Queued, ZIO* target, UInt32 blockSize);
  // Direct mode: the guarded device is the view's volume's device object.
  QXWrite(Direct, ZIO* target, UInt32 blockSize, ZBlockedDevice* guardedDevice);
  virtual ~QXWrite();
  QXWrite(const QXWrite&) = delete;
  QXWrite& operator=(const QXWrite&) = delete;

  // The mode a view of the device writes in: direct when it shows a volume
  // object that has a device object, else queued; blocks of the device's
  // sector size.
  static QXWrite* CreateForDevice(QXDevice* device);

  // 0, kQXErrWriteRefused, memFullErr (nothing queued), fnOpnErr without
  // a target, or the I/O's error.
  virtual OSErr Write(const void* data, UInt32 length, UInt64 blockNumber);
  // Writes the queue oldest first. An entry that fails stays queued, and so
  // does every later entry whose bytes overlap one that stays: the newer
  // data must not reach the disk before the older. The error of the last
  // entry that failed, else 0.
  virtual OSErr Flush();
  virtual UInt32 GetPendingCount() const { return fPendingCount; }
  // The queued writes, oldest first: first block and length in bytes.
  struct PendingRange {
    UInt64 blockNumber;
    UInt32 length;
  };
  std::vector<PendingRange> GetPendingRanges() const;
  UInt32 GetBlockSize() const { return fBlockSize; }
  bool IsDirect() const { return fQueue == nullptr; }
  ZBlockedDevice* GetGuardedDevice() const { return fGuardedDevice; }

 protected:
  // The refused write's alert.
  virtual void ShowMountedAlert();

 private:
  struct Entry {
    Ptr copy;
    UInt32 length;
    UInt64 blockNumber;
  };

  ZArray* fQueue = nullptr;
  ZIO* fTarget = nullptr;
  ZBlockedDevice* fGuardedDevice = nullptr;
  UInt32 fBlockSize = 0;
  UInt32 fPendingCount = 0;
};
