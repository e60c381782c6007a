/*
 * Maps the Darwin errno of a failed host call to one result code, with `writing` choosing between
 * the codes for access and read-only volume errors.
 */
#include "platform/resources/ResourceForkStore.h"

#include "platform/posix/DarwinErrno.h"

// The labels are Darwin numbers, so a Linux errno must go through DarwinErrnoFromLinux first.
OSErr ResourceStoreError(int darwinErrno, bool writing) {
  using namespace darwin;
  switch (darwinErrno) {
    case 0:
      return noErr;
    case kENOENT:
      return fnfErr;
    case kENOTDIR:
      return dirNFErr;
    case kEISDIR:
      return notAFileErr;
    case kEACCES:
    case kEPERM:
      return writing ? wrPermErr : permErr;
    case kEROFS:
      return writing ? vLckdErr : permErr;
    case kENAMETOOLONG:
      return bdNamErr;
    case kENOSPC:
    case kEDQUOT:
      return dskFulErr;
    case kEMFILE:
    case kENFILE:
      return tmfoErr;
    case kENOMEM:
      return memFullErr;
    case kEFBIG:
      return fileBoundsErr;
    default:
      return ioErr;
  }
}
