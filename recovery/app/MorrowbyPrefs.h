// The recovery program's settings: one four-byte item, 'pref' 0 of its
// preferences file (the suite's file of program 11), read through the
// resource chain so that the program's own default item answers until the
// file holds one. Bytes 0-1 the version (400 written; below 400, or an item
// shorter than four bytes, is stale and rewritten), byte 2 "scan past a
// node's record count", byte 3 "show the overlay while a preview is mounted".
#pragma once

#include "appframework/QelPreferences.h"

constexpr ResType kMorrowbyPrefsType = FourCC("pref");
constexpr ResID kMorrowbyPrefsID = 0;
constexpr Size kMorrowbyPrefsSize = 4;
constexpr UInt16 kMorrowbyPrefsVersion = 400;
constexpr UInt8 kMorrowbyProgramIndex = 11;

class MorrowbyPrefs : public QelPreferences {
 public:
  MorrowbyPrefs();
  // Saves first.
  ~MorrowbyPrefs() override;

  void Close() override;
  // 'pref' 0 through the resource chain (at most four bytes); -192 when
  // none exists anywhere.
  OSErr Load() override;
  // Version 400 or more, from an item of four bytes.
  Boolean IsValid() override;
  Boolean IsCurrent() { return IsValid(); }
  // An open error leaves the preferences unavailable: never retried.
  Boolean HandleOpenError(OSErr err, FSVolumeRefNum* vRefNum) override;
  // Writes the item with version 400.
  void Save() override;

  bool ScanPastRecordCount() const { return fRecord[2] == 1; }
  bool ShowOverlay() const { return fRecord[3] == 1; }
  void SetScanPastRecordCount(bool on) { fRecord[2] = on ? 1 : 0; }
  void SetShowOverlay(bool on) { fRecord[3] = on ? 1 : 0; }
  UInt16 GetVersion() const { return UInt16(fRecord[0] << 8 | fRecord[1]); }

 private:
  UInt8 fRecord[kMorrowbyPrefsSize] = {0, 0, 0, 0};
  Size fLoadedSize = 0;
  bool fLoaded = false;
};

// The preferences object while it lives, else null: both flags then read 0.
extern MorrowbyPrefs* gMorrowbyPrefs;

// Makes and opens the preferences; on an error the object is gone again and
// the error is answered.
OSErr OpenMorrowbyPreferences();
void CloseMorrowbyPreferences();
bool PrefScanPastRecordCount();
bool PrefShowOverlay();
