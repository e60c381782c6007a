// A volume that can keep its header in memory. While faux mode is on, a
// header written to the volume goes into a 512-byte copy that the volume
// adopts, and header reads answer that copy: a preview rebuild sees its new
// geometry while the header sectors on the disk stay as they were. Off
// (after construction), header reads and writes reach the disk.
//
// The mixin sits beside ZHFSVolume or ZHFSPlusVolume in JMHFSVolume and
// JMHFSPlusVolume; the volume object is reached from the mixin with
// dynamic_cast<ZMacFsVolume*>.
#pragma once

#include <memory>

#include "platform/toolbox/ToolboxTypes.h"

class ZBlockedDevice;
class ZMacFsVolume;

class JMFauxVolume {
 public:
  static constexpr UInt32 kHeaderBlockSize = 512;

  JMFauxVolume();
  virtual ~JMFauxVolume();
  JMFauxVolume(const JMFauxVolume&) = delete;
  JMFauxVolume& operator=(const JMFauxVolume&) = delete;

  // Switches faux mode and re-reads the primary header (the stored copy
  // when faux mode is on and one exists, else the disk's, adopted); the
  // re-read's error, or 0 at once when the mode does not change.
  virtual OSErr SetFauxMode(bool faux) = 0;

  bool IsFauxMode() const { return fFauxMode; }
  bool HasStoredHeader() const { return fStoredHeader != nullptr; }

 protected:
  // The stored copy into `block` when faux mode is on and a copy exists.
  bool ReadStoredHeader(UInt8* block) const;
  // Replaces the stored copy, allocating it on first use (memFullErr when
  // that fails).
  OSErr StoreHeader(const UInt8* block);
  // Stores the mode; false when it does not change.
  bool ChangeMode(bool faux);

 private:
  bool fFauxMode;
  std::unique_ptr<UInt8[]> fStoredHeader;
};

// A new JMHFSVolume or JMHFSPlusVolume (one reference) for the HFS or HFS
// Plus volume on a partition, or null when it holds neither format or
// cannot be read. With `wrapperAsHFSPlus` an HFS wrapper opens as the HFS
// Plus volume inside it. Sector 2 decides, else the alternate header at
// sector count - 2.
ZMacFsVolume* JmCreateFauxVolume(ZBlockedDevice* partition, bool wrapperAsHFSPlus);
