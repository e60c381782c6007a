#include "platform/files/HostErrors.h"

#include <errno.h>

OSErr HostErrnoToOSErr(int e) {
  switch (e) {
    case 0:
      return noErr;
    case ENOENT:
      return fnfErr;
    case ENOTDIR:
      return dirNFErr;
    case EACCES:
    case EPERM:
      return afpAccessDenied;
    case EEXIST:
      return dupFNErr;
    case ENOTEMPTY:
      return fBsyErr;  // a folder that still holds items
    case EBUSY:
    case ETXTBSY:
      return fBsyErr;
    case EISDIR:
      return notAFileErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ENOSPC:
    case EDQUOT:
      return dskFulErr;
    case EROFS:
      return wPrErr;
    case EXDEV:
      return badMovErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    case EFBIG:
    case EOVERFLOW:
      return fsDataTooBigErr;
    case ELOOP:
      return fnfErr;
    case EINVAL:
      return paramErr;
    case ENOMEM:
      return memFullErr;
    default:
      return ioErr;
  }
}

OSErr CompanionErrnoToOSErr(int e) { return e == EINVAL ? OSErr(ioErr) : HostErrnoToOSErr(e); }
