/*
 * Turns fork calls into operations on the resource entry of an AppleDouble companion. Each access
 * asks fCurrentPath for the path first and passes its error back before the companion is touched;
 * nothing but that callback is kept between calls.
 */
#include "platform/files/HostResourceFork.h"

#include "platform/files/AppleDouble.h"
#include "platform/files/HostErrors.h"

OSErr HostResourceFork::Read(UInt64 offset, size_t count, void* buffer, size_t* actual) {
  *actual = 0;
  std::string path;
  if (OSErr err = fCurrentPath(&path)) return err;
  return CompanionErrnoToOSErr(appledouble::ReadResourceFork(path, offset, buffer, count, actual));
}

OSErr HostResourceFork::Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) {
  *actual = 0;
  std::string path;
  if (OSErr err = fCurrentPath(&path)) return err;
  // An empty write succeeds without reaching WriteResourceFork, so the companion is left alone.
  if (count == 0) return noErr;
  if (int e = appledouble::WriteResourceFork(path, offset, buffer, count)) return CompanionErrnoToOSErr(e);
  *actual = count;
  return noErr;
}

OSErr HostResourceFork::GetSize(UInt64* size) {
  *size = 0;
  std::string path;
  if (OSErr err = fCurrentPath(&path)) return err;
  appledouble::Info info;
  if (int e = appledouble::Read(path, &info)) return CompanionErrnoToOSErr(e);
  if (info.hasResourceFork) *size = info.resourceLength;
  return noErr;
}

OSErr HostResourceFork::SetSize(UInt64 size) {
  std::string path;
  if (OSErr err = fCurrentPath(&path)) return err;
  UInt64 current = 0;
  if (OSErr err = GetSize(&current)) return err;
  // Setting 0 on a file without a resource fork also ends here, since GetSize reports 0 for it.
  if (current == size) return noErr;
  return CompanionErrnoToOSErr(appledouble::SetResourceForkLength(path, size));
}

OSErr HostResourceFork::GetPhysicalSize(UInt64* size) {
  UInt64 logical = 0;
  // Rounded up to 512-byte blocks: 513 gives 1024. After an error logical is 0, and so is the
  // result.
  OSErr err = GetSize(&logical);
  *size = (logical + 511) / 512 * 512;
  return err;
}
