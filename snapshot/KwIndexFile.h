// The snapshot index file "Halvik KW Index" at a volume's root: which of
// the two volume files is current, where each starts on the disk, and the
// daily switch between them (the current file is overwritten by every
// snapshot; the role passes to the other file once the last switch is more
// than a day old, so that the other file always holds an older snapshot).
#pragma once

#include "snapshot/KwDataFile.h"
#include "snapshot/KwIndexHeader.h"

class ZVolume;

class KwIndexFile : public KwDataFile {
 public:
  // Open's answer for an index written by a newer version of the tool.
  static constexpr OSErr kNewerVersionErr = -7;
  static constexpr UInt32 kDaySeconds = 86400;

  explicit KwIndexFile(const FSSpec& spec);

  // A new, hidden file holding a fresh header; nothing is left behind
  // when the first write fails.
  OSErr Create(SInt16 which) override;
  // Loads the header (creating the file when it is missing). A header of
  // another kind or an older version is replaced by a fresh one; a newer
  // version answers -7 and stays as it is; an empty file answers eofErr.
  OSErr Open() override;
  // Stamps the header date and writes the header.
  OSErr WriteHeader() override;

  // Switches the current slot (and writes the header) when the last
  // switch is more than `seconds` old.
  OSErr SwitchSlotIfOlder(UInt32 seconds);
  // Stores a volume file's location in the current slot (a sector past 32
  // bits as 0, not known); switches the slot too when the last switch is
  // more than a day old. Writes nothing.
  void RecordVolumeFile(UInt64 volumeSector, UInt64 deviceSector);
  void SwitchSlot();
  // Asks for the file's storage near the end of the volume (ten blocks
  // before it) when the volume has more than 100 blocks.
  OSErr PlaceNearVolumeEnd(ZVolume* volume);

  KwIndexHeader& GetHeader() { return fHeader; }
  UInt32 GetEnabled() const { return fHeader.GetEnabled(); }
  UInt32 GetCurrentSlot() const { return fHeader.GetCurrentSlot(); }
  void SetLastSnapshotDate(UInt32 date) { fHeader.SetLastSnapshotDate(date); }

 private:
  // A fresh header written over the open file, and the Finder type and
  // creator set again; the write's answer.
  OSErr WriteFreshHeader();

  KwIndexHeader fHeader;
};
