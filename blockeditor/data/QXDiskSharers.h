// The windows that hold blocks of a disk in memory: sector windows and
// fork windows. A command that writes a disk through one window asks the
// others on that disk first whether they hold changes not yet written
// (which would later land over what it wrote), and afterwards has them read
// their blocks again (else they show, and may write back, what was there).
#pragma once

#include <vector>

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

class QXDevice;

// Item of STR# 2001: another window holds unwritten changes of the disk.
constexpr SInt16 kQXOtherWindowChangesItem = 45;

class QXDiskSharer {
 public:
  QXDiskSharer();
  virtual ~QXDiskSharer();
  QXDiskSharer(const QXDiskSharer&) = delete;
  QXDiskSharer& operator=(const QXDiskSharer&) = delete;

  // The device model the window's blocks come from; null when none.
  virtual QXDevice* GetSharedDevice() = 0;
  // A changed block or queued writes.
  virtual Boolean HoldsUnwrittenChanges() = 0;
  // Shows the disk's bytes again where the window stands.
  virtual void ReadBlocksAgain() = 0;

  // Every window registered, oldest first.
  static const std::vector<QXDiskSharer*>& All();
  // The other windows whose blocks lie on the same disk as `device`'s.
  static std::vector<QXDiskSharer*> OthersOnDisk(const QXDiskSharer* self, QXDevice* device);
};

// Whether unmounting the volume would lose what this program still holds
// of it: a fork open on it through the File Manager, or a window other than
// `asking` with changes not yet written that go through the volume's mount.
// The disk layer unmounts whatever is open, so such a volume counts as busy
// (fBsyErr), as the system's unmount would answer.
Boolean QXVolumeIsBusy(FSVolumeRefNum volume, QXDiskSharer* asking);

// Whether two device models read the same disk: the same disk number of the
// disk table (whole device, partition or volume alike), else the same model.
Boolean QXOnSameDisk(QXDevice* a, QXDevice* b);
