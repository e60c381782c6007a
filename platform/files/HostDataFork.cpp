#include "platform/files/HostDataFork.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/files/HostErrors.h"

HostDataFork::~HostDataFork() { ::close(fFd); }

OSErr HostDataFork::Read(UInt64 offset, size_t count, void* buffer, size_t* actual) {
  *actual = 0;
  if (offset > UInt64(std::numeric_limits<off_t>::max())) return noErr;
  while (*actual < count) {
    ssize_t n = ::pread(fFd, static_cast<char*>(buffer) + *actual, count - *actual, off_t(offset + *actual));
    if (n < 0) {
      if (errno == EINTR) continue;
      return HostErrnoToOSErr(errno);
    }
    if (n == 0) break;
    *actual += size_t(n);
  }
  return noErr;
}

OSErr HostDataFork::Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) {
  *actual = 0;
  if (offset > UInt64(std::numeric_limits<off_t>::max()) - count) return fsDataTooBigErr;
  while (*actual < count) {
    ssize_t n = ::pwrite(fFd, static_cast<const char*>(buffer) + *actual, count - *actual, off_t(offset + *actual));
    if (n < 0) {
      if (errno == EINTR) continue;
      return HostErrnoToOSErr(errno);
    }
    *actual += size_t(n);
  }
  return noErr;
}

OSErr HostDataFork::GetSize(UInt64* size) {
  struct stat st;
  if (::fstat(fFd, &st) != 0) return HostErrnoToOSErr(errno);
  *size = UInt64(st.st_size);
  return noErr;
}

OSErr HostDataFork::SetSize(UInt64 size) {
  if (size > UInt64(std::numeric_limits<off_t>::max())) return fsDataTooBigErr;
  if (::ftruncate(fFd, off_t(size)) != 0) return HostErrnoToOSErr(errno);
  return noErr;
}

OSErr HostDataFork::GetPhysicalSize(UInt64* size) {
  struct stat st;
  if (::fstat(fFd, &st) != 0) return HostErrnoToOSErr(errno);
  *size = UInt64(st.st_blocks) * 512;
  return noErr;
}

OSErr HostDataFork::Flush() {
  if (::fsync(fFd) != 0 && errno != EINVAL) return HostErrnoToOSErr(errno);
  return noErr;
}
