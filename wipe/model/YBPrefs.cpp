/*
 * Keeps the wipe settings as resources of a preferences file, with a fallback in memory for the
 * user pattern when that file is not open for writing. The four bytes of fPrefs are the working
 * copy: Load fills them, SetSecureDefault changes one and writes them at once, and the destructor
 * writes them again before it closes. A pattern held in memory takes precedence over a stored one.
 */
#include "wipe/model/YBPrefs.h"

#include <cstring>

#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"

YBPrefs::YBPrefs() : fPrefs{0, 0, 0, 0}, fUserPattern(nullptr) { SetProgramIndex(kWipeProgramIndex); }

YBPrefs::~YBPrefs() {
  Save();
  Close();
  if (fUserPattern) DisposeHandle(fUserPattern);
}

OSErr YBPrefs::Load() {
  UInt8 bytes[4];
  Size size = 0;
  if (!ReadData(kWipePrefsType, kWipePrefsID, bytes, sizeof bytes, &size)) return resNotFound;
  // A shorter item overwrites just its own bytes: one of 2 bytes leaves bytes 2 and 3 as they
  // were.
  std::memcpy(fPrefs, bytes, size_t(size < Size(sizeof bytes) ? size : Size(sizeof bytes)));
  return noErr;
}

Boolean YBPrefs::HandleOpenError(OSErr err, FSVolumeRefNum* ioVRefNum) {
  // Later failures do not replace the first.
  if (fOpenError == noErr) fOpenError = err;
  return QelPreferences::HandleOpenError(err, ioVRefNum);
}

void YBPrefs::GetFileName(Str63 fileName, Str63 folderName) {
  Str255 item;
  GetIndString(item, kWipeNamesListID, 2);
  // A Str63 holds a length byte and 63 characters, so a name of 70 is cut to 63 and 64 bytes are
  // copied.
  if (item[0] > 63) item[0] = 63;
  std::memcpy(fileName, item, size_t(item[0]) + 1);
  GetIndString(item, kWipeNamesListID, 1);
  if (item[0] > 63) item[0] = 63;
  std::memcpy(folderName, item, size_t(item[0]) + 1);
}

void YBPrefs::Save() {
  fPrefs[0] = 0;
  fPrefs[1] = 0;
  WriteData(kWipePrefsType, kWipePrefsID, fPrefs, sizeof fPrefs);
}

void YBPrefs::SetSecureDefault(bool secure) {
  fPrefs[2] = secure ? 1 : 0;
  Save();
}

void YBPrefs::GetUserPattern(UInt8* buffer, UInt32* outLength) {
  if (fUserPattern) {
    const Size size = GetHandleSize(fUserPattern);
    const UInt32 length = UInt32(size < Size(kMaxUserPatternLength) ? size : Size(kMaxUserPatternLength));
    std::memcpy(buffer, *fUserPattern, length);
    *outLength = length;
    return;
  }
  Size size = 0;
  if (ReadData(kWipePatternType, kUserPatternID, buffer, Size(kMaxUserPatternLength), &size) && size > 0) {
    *outLength = UInt32(size < Size(kMaxUserPatternLength) ? size : Size(kMaxUserPatternLength));
    return;
  }
  buffer[0] = kDefaultUserPatternByte;
  *outLength = 1;
}

OSErr YBPrefs::SetUserPattern(const UInt8* bytes, UInt32 length) {
  if (length == 0 || length > kMaxUserPatternLength) return paramErr;
  if (GetState() == kReadWrite) return WriteData(kWipePatternType, kUserPatternID, bytes, Size(length));
  if (fUserPattern) {
    SetHandleSize(fUserPattern, Size(length));
    // The earlier pattern stays in use when its handle cannot be resized, and the caller still
    // gets noErr.
    if (MemError() != noErr) return noErr;
  } else {
    fUserPattern = NewHandle(Size(length));
    if (fUserPattern == nullptr) return noErr;
  }
  std::memcpy(*fUserPattern, bytes, length);
  return noErr;
}

UInt32 YBPrefs::ReadFirstPassPattern(UInt8* buffer, UInt32 limit) {
  Size size = 0;
  // A zero limit returns before anything is read.
  if (limit == 0 || !ReadData(kWipePatternType, kFirstPassPatternID, buffer, Size(limit), &size) || size <= 0)
    return 0;
  return UInt32(size < Size(limit) ? size : Size(limit));
}
