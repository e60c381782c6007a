/*
 * Keeps the settings record in memory between loading and saving. Set changes only that copy,
 * which reaches the file through Save, Close or the destructor. One global pointer gives the
 * program its preferences object, and QXPrefIsSet reads through it.
 */
#include "blockeditor/base/QXAppPrefs.h"

#include <new>

#include "platform/toolbox/MemoryManager.h"

QXAppPrefs* gQXPreferences = nullptr;

QXAppPrefs::QXAppPrefs() { SetProgramIndex(kBlockEditorProgramIndex); }

QXAppPrefs::~QXAppPrefs() {
  (void)SaveRecord();
  // Another object may have become the program's preferences meanwhile; its pointer is left alone.
  if (gQXPreferences == this) gQXPreferences = nullptr;
}

void QXAppPrefs::Close() {
  // With no file open there is nothing to save to, so a second Close writes nothing.
  if (fRefNum != 0) (void)SaveRecord();
  ZPreferences::Close();
}

OSErr QXAppPrefs::Load() {
  // Read into a local first, so a failed read leaves the switches in fRecord as they were.
  UInt8 record[kQXPrefsRecordSize] = {0, 0, 0, 0};
  // A record of another size: what there is of the four bytes, the rest 0.
  if (!ReadData(kQXPrefsType, kQXPrefsID, record, kQXPrefsRecordSize)) return resNotFound;
  for (Size i = 0; i < kQXPrefsRecordSize; ++i) fRecord[i] = record[i];
  fLoaded = true;
  return noErr;
}

Boolean QXAppPrefs::IsValid() { return GetVersion() >= kQXPrefsVersion; }

void QXAppPrefs::Save() { (void)SaveRecord(); }

OSErr QXAppPrefs::SaveRecord() {
  // A record never loaded is no setting of the user's: it is not written.
  if (!fLoaded) return noErr;
  // The version is stored high byte first, as GetVersion reads it: 1 becomes 0, 1.
  fRecord[0] = UInt8(kQXPrefsVersion >> 8);
  fRecord[1] = UInt8(kQXPrefsVersion & 0xFF);
  return WriteData(kQXPrefsType, kQXPrefsID, fRecord, kQXPrefsRecordSize, nullptr);
}

void QXAppPrefs::Set(QXPrefBit bit, Boolean on) {
  if (on)
    fRecord[bit.byte] = UInt8(fRecord[bit.byte] | bit.mask);
  else
    fRecord[bit.byte] = UInt8(fRecord[bit.byte] & ~bit.mask);
}

OSErr CreateEditorPreferences() {
  auto* prefs = new (std::nothrow) QXAppPrefs;
  // A failed allocation may leave MemError at 0, which would read as success, so memFullErr stands
  // in.
  if (prefs == nullptr) return MemError() ? MemError() : OSErr(memFullErr);
  gQXPreferences = prefs;
  if (OSErr err = prefs->Open()) {
    gQXPreferences = nullptr;
    delete prefs;
    return err;
  }
  return noErr;
}

Boolean QXPrefIsSet(QXPrefBit bit) { return gQXPreferences != nullptr && gQXPreferences->IsSet(bit); }
