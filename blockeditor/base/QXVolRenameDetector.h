// Watches the names of listed volumes for the device list: every 3600
// ticks it reads each volume's name again and broadcasts 'VlRn' with a
// volume whose name changed and 'VloF' (once) with a volume that is gone.
// Names are kept whole, so an unchanged long name never counts as a
// change. The table does not hold the volumes: their owner keeps them
// alive while they are listed; gone entries stay until the owner removes
// them.
#pragma once

#include <vector>

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LPeriodical.h"

class ZVolume;

constexpr MessageT msg_QXVolumeRenamed = FourCC("VlRn");
constexpr MessageT msg_QXVolumeGone = FourCC("VloF");
constexpr UInt32 kQXVolumeCheckTicks = 3600;

class QXVolRenameDetector : public LPeriodical, public LBroadcaster {
 public:
  struct Entry {
    Str255 name;
    ZVolume* volume;
    Boolean gone;
  };

  // The listener hears the detector (null throws 'nilP'); it repeats only
  // when asked to.
  QXVolRenameDetector(LListener* listener, Boolean startRepeating);

  // Throws the error of reading the name.
  virtual void AddVolume(ZVolume* volume);
  virtual void RemoveVolume(ZVolume* volume);
  virtual void RemoveAllVolumes();
  virtual void CheckAll();
  // Whether the entry changed (renamed, or gone with 'VloF' broadcast).
  virtual Boolean CheckVolume(Entry& entry);
  void SpendTime(const EventRecord& event) override;
  UInt32 TicksUntilDue() const override;

  const std::vector<Entry>& GetEntries() const { return fEntries; }

 private:
  std::vector<Entry> fEntries;
  UInt32 fLastCheck;
};
