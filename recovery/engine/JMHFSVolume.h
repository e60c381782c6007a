// An HFS volume that can hold its master directory block in memory (see
// JMFauxVolume). Everything else is the HFS volume model's.
#pragma once

#include "recovery/engine/JMFauxVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

class JMHFSVolume : public ZHFSVolume, public JMFauxVolume {
 public:
  // A new volume opened on the partition (retained by it), or null with
  // the open's error.
  static OSErr Create(JMHFSVolume** outVolume, ZBlockedDevice* partition);

  JMHFSVolume();
  ~JMHFSVolume() override;

  OSErr SetFauxMode(bool faux) override;
  // In faux mode with a stored copy: that copy, whatever `alternate` says,
  // adopted by nothing. Otherwise the disk's primary (adopted) or alternate.
  virtual OSErr ReadHeaderBlock(UInt8* block, bool alternate);
  // In faux mode: stored and adopted, primary or alternate alike, and never
  // written to the disk. Otherwise written to the disk.
  virtual OSErr WriteHeaderBlock(const UInt8* block, bool alternate);

 protected:
  // In faux mode with a stored copy, every read of the volume (its extents
  // file, bitmap, counts) works from that copy, adopted.
  OSErr ReadHeaderInForce(UInt8* block) override;
};
