// The secure wipe program's preferences: the 'PREF' item (byte 2 says
// whether wipes are secure by default), the user pattern of the third
// secure pass ('Ptrn' 0), and the first-pass pattern ('Ptrn' 1), which the
// program only reads: from its preferences file or, behind it, from its
// own resources.
#pragma once

#include "appframework/QelPreferences.h"
#include "wipe/engine/WipePatterns.h"
#include "wipe/engine/WipeVolume.h"

constexpr ResType kWipePrefsType = 0x50524546;    // 'PREF'
constexpr ResType kWipePatternType = 0x5074726E;  // 'Ptrn'
enum : ResID {
  kWipePrefsID = 0,
  kUserPatternID = 0,
  kFirstPassPatternID = 1,
};

class YBPrefs : public QelPreferences {
 public:
  YBPrefs();
  // Saves 'PREF', then closes.
  ~YBPrefs() override;

  // Reads 'PREF' 0 (4 bytes); -192 when it is missing, the bytes then
  // staying as they were (zero: not secure).
  OSErr Load() override;
  Boolean IsValid() override { return true; }
  // Keeps the first error of locating or opening the file, then asks the
  // suite's preferences where else to look.
  Boolean HandleOpenError(OSErr err, FSVolumeRefNum* ioVRefNum) override;
  // Why the file could not be located or opened, 0 when it could.
  OSErr GetOpenError() const { return fOpenError; }
  void GetFileName(Str63 fileName, Str63 folderName) override;
  // Bytes 0-1 are written as 0; byte 3 keeps what was read.
  void Save() override;

  bool GetSecureDefault() const { return fPrefs[2] != 0; }
  // Sets byte 2 and saves.
  void SetSecureDefault(bool secure);

  // Into `buffer` (kMaxUserPatternLength bytes): the in-memory copy when
  // there is one, else a non-empty 'Ptrn' 0, else the single byte 0xA5.
  void GetUserPattern(UInt8* buffer, UInt32* outLength);
  // Writes 'Ptrn' 0 when the file is open for writing (the write's
  // result); otherwise keeps the bytes in memory for the rest of the run
  // (when no memory can be had nothing is kept, and the answer is still 0).
  // paramErr for an empty pattern or one longer than kMaxUserPatternLength.
  OSErr SetUserPattern(const UInt8* bytes, UInt32 length);
  // The first-pass pattern, at most `limit` bytes: its length, 0 when there
  // is none.
  UInt32 ReadFirstPassPattern(UInt8* buffer, UInt32 limit);

 private:
  UInt8 fPrefs[4];
  Handle fUserPattern;
  OSErr fOpenError = noErr;
};
