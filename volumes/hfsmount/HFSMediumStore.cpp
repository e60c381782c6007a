#include "volumes/hfsmount/HFSMediumStore.h"

OSErr HFSMediumStore::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  *fUnsynced = true;
  return ZBSDFileIO::Write(buffer, count, outCount);
}

OSErr HFSMediumStore::WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  *fUnsynced = true;
  return ZBSDFileIO::WriteAt(buffer, position, count, outCount);
}

OSErr HFSMediumStore::SetLength(UInt64 length) {
  *fUnsynced = true;
  return ZBSDFileIO::SetLength(length);
}

OSErr HFSMediumStore::Flush() {
  if (!*fUnsynced) return noErr;
  const OSErr err = ZBSDFileIO::Flush();
  // A sync that failed is asked again at the next flush.
  if (err == noErr) *fUnsynced = false;
  return err;
}

ZIO* HFSMediumStore::NewCopy() { return new HFSMediumStore(*this); }
