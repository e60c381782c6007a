#include "foundation/FsctlSyscall.h"

#include <errno.h>

#include <cstring>

#include "platform/files/Files.h"
#include "platform/posix/DarwinErrno.h"

namespace {

int FailWith(int darwinErrno) {
  errno = darwinErrno;
  return -1;
}

int InUseQuery(const UInt8* itemPath) {
  FSRef ref;
  switch (FSPathMakeRef(itemPath, &ref, nullptr)) {
    case noErr: break;
    case fnfErr:
    case dirNFErr:
    case nsvErr: return FailWith(darwin::kENOENT);
    case afpAccessDenied:
    case permErr: return FailWith(darwin::kEACCES);
    default: return FailWith(darwin::kEIO);
  }
  Boolean inUse = false;
  switch (FSIsFileOpenInSuite(&ref, &inUse)) {
    case noErr: return inUse ? FailWith(darwin::kEBUSY) : 0;
    case wrgVolTypErr: return FailWith(darwin::kENOTSUP);
    case notAFileErr: return FailWith(darwin::kEISDIR);
    case afpAccessDenied:
    case permErr: return FailWith(darwin::kEACCES);
    case fnfErr:
    case nsvErr: return FailWith(darwin::kENOENT);
    default: return FailWith(darwin::kEIO);
  }
}

}  // namespace

int FsctlSyscall(const char* path, unsigned long request, void* data, unsigned int /*options*/) {
  if (request == kPrivateFsInUseRequest && path != nullptr && data != nullptr &&
      std::strcmp(path, kPrivateFsFolderPath) == 0)
    return InUseQuery(static_cast<const UInt8*>(data));
  return FailWith(darwin::kENOTSUP);
}
