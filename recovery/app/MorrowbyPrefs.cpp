/*
 * Keeps the program's four-byte settings record in memory between the preferences file and the
 * rest of the program. OpenMorrowbyPreferences makes the single global object and opens it; Load
 * fills the record, the setters change it in memory, and Save stamps the current version and
 * writes it back. Closing an open file and destroying the object both save first. The two Pref
 * functions at the end can be called at any time, since they answer false while no object exists.
 */
#include "recovery/app/MorrowbyPrefs.h"

#include <new>

#include "platform/toolbox/MemoryManager.h"

MorrowbyPrefs* gMorrowbyPrefs = nullptr;

MorrowbyPrefs::MorrowbyPrefs() { SetProgramIndex(kMorrowbyProgramIndex); }

MorrowbyPrefs::~MorrowbyPrefs() {
  Save();
  if (gMorrowbyPrefs == this) gMorrowbyPrefs = nullptr;
}

void MorrowbyPrefs::Close() {
  if (fRefNum != 0) Save();
  QelPreferences::Close();
}

OSErr MorrowbyPrefs::Load() {
  UInt8 record[kMorrowbyPrefsSize] = {0, 0, 0, 0};
  Size size = 0;
  if (!ReadData(kMorrowbyPrefsType, kMorrowbyPrefsID, record, kMorrowbyPrefsSize, &size)) return resNotFound;
  for (Size i = 0; i < kMorrowbyPrefsSize; ++i) fRecord[i] = record[i];
  fLoadedSize = size;
  fLoaded = true;
  return noErr;
}

Boolean MorrowbyPrefs::IsValid() { return fLoadedSize >= kMorrowbyPrefsSize && GetVersion() >= kMorrowbyPrefsVersion; }

Boolean MorrowbyPrefs::HandleOpenError(OSErr, FSVolumeRefNum*) { return false; }

void MorrowbyPrefs::Save() {
  // An item never loaded is no setting of the user's: nothing is written.
  if (!fLoaded) return;
  // High byte first, as GetVersion reads it: 400 is stored as 1 and 144.
  fRecord[0] = UInt8(kMorrowbyPrefsVersion >> 8);
  fRecord[1] = UInt8(kMorrowbyPrefsVersion & 0xFF);
  (void)WriteData(kMorrowbyPrefsType, kMorrowbyPrefsID, fRecord, kMorrowbyPrefsSize, nullptr);
}

OSErr OpenMorrowbyPreferences() {
  auto* prefs = new (std::nothrow) MorrowbyPrefs;
  // The fallback keeps a failed allocation from being answered as noErr.
  if (prefs == nullptr) return MemError() ? MemError() : OSErr(memFullErr);
  gMorrowbyPrefs = prefs;
  if (OSErr err = prefs->Open()) {
    gMorrowbyPrefs = nullptr;
    delete prefs;
    return err;
  }
  return noErr;
}

void CloseMorrowbyPreferences() {
  delete gMorrowbyPrefs;
  gMorrowbyPrefs = nullptr;
}

bool PrefScanPastRecordCount() { return gMorrowbyPrefs != nullptr && gMorrowbyPrefs->ScanPastRecordCount(); }
bool PrefShowOverlay() { return gMorrowbyPrefs != nullptr && gMorrowbyPrefs->ShowOverlay(); }
