// The block editor's settings: one four-byte record, 'pref' 0 of its
// preferences file (the suite's file of program 17), read through the
// resource chain so that the program's own default record answers until
// the file holds one. Offset 0 the version (every save writes 1; 0 is a
// record never saved, which counts as stale), then two bytes of switches.
// The low five bits of the second byte are reserved and written back as
// read.
#pragma once

#include "appframework/QelPreferences.h"

constexpr ResType kQXPrefsType = FourCC("pref");
constexpr ResID kQXPrefsID = 0;
constexpr Size kQXPrefsRecordSize = 4;
constexpr UInt16 kQXPrefsVersion = 1;

// The switches: a byte of the record (2 or 3) and a bit in it.
struct QXPrefBit {
  UInt8 byte;
  UInt8 mask;
};
constexpr QXPrefBit kQXPrefSmoothingAdvisory{2, 0x80};
constexpr QXPrefBit kQXPrefCompareOwners{2, 0x40};
constexpr QXPrefBit kQXPrefComparePermissions{2, 0x20};
constexpr QXPrefBit kQXPrefCompareSizes{2, 0x10};
constexpr QXPrefBit kQXPrefCompareContents{2, 0x08};
constexpr QXPrefBit kQXPrefCompareDates{2, 0x04};
constexpr QXPrefBit kQXPrefCompareNodeIDs{2, 0x02};
constexpr QXPrefBit kQXPrefCompareFinderFlags{2, 0x01};
constexpr QXPrefBit kQXPrefCompareNodeFlags{3, 0x80};
constexpr QXPrefBit kQXPrefStartWithPicker{3, 0x40};
constexpr QXPrefBit kQXPrefWriteMountedVolumes{3, 0x20};

class QXAppPrefs : public QelPreferences {
 public:
  QXAppPrefs();
  // Saves first.
  ~QXAppPrefs() override;

  // Saves while the file is open, then closes it.
  void Close() override;
  // 'pref' 0 through the resource chain; resNotFound when none exists.
  OSErr Load() override;
  // Whether the record has been saved before (version 1 or more).
  Boolean IsValid() override;
  // The record with version 1 (0 when the file is read-only); nothing
  // before a record was loaded.
  void Save() override;
  OSErr SaveRecord();

  Boolean IsSet(QXPrefBit bit) const { return (fRecord[bit.byte] & bit.mask) != 0; }
  void Set(QXPrefBit bit, Boolean on);
  UInt16 GetVersion() const { return UInt16(fRecord[0] << 8 | fRecord[1]); }
  const UInt8* GetRecord() const { return fRecord; }

 private:
  UInt8 fRecord[kQXPrefsRecordSize] = {0, 0, 0, 0};
  bool fLoaded = false;
};

// The program's preferences object while it lives, else null (no record
// anywhere: every switch then reads as clear and nothing is saved).
extern QXAppPrefs* gQXPreferences;

// Makes and opens the preferences; on an error the object is gone again,
// gQXPreferences is null and the error is answered.
OSErr CreateEditorPreferences();
// Whether the switch is on; false without preferences.
Boolean QXPrefIsSet(QXPrefBit bit);
