#include "foundation/FsctlSyscall.h"

#include <errno.h>

#include "platform/posix/DarwinErrno.h"

int FsctlSyscall(const char* /*path*/, unsigned long /*request*/, void* /*data*/, unsigned int /*options*/) {
  errno = darwin::kENOTSUP;
  return -1;
}
