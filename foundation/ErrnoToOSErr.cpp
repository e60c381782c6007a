/*
 * Turns a Darwin errno number into a Mac OS error by a range check, a switch for the special cases
 * and a formula for the rest. The mapping cannot be reversed, since several numbers share one
 * code.
 */
#include "foundation/ErrnoToOSErr.h"

#include "platform/posix/DarwinErrno.h"

OSErr ErrnoToOSErr(int darwinErrno) {
  using namespace darwin;
  if (darwinErrno < 0 || darwinErrno > 88) return paramErr;
  switch (darwinErrno) {
    case 0: return noErr;
    case kENOENT: return fnfErr;
    case kESRCH: return procNotFound;
    case kEINTR: return -27;  // I/O aborted
    case kEIO: return ioErr;
    case kE2BIG: return paramErr;
    case kEBADF: return rfNumErr;
    case kENOMEM: return memFullErr;
    case kEACCES: return afpAccessDenied;
    case kEBUSY: return vLckdErr;
    case kEEXIST: return dupFNErr;
    case kENODEV: return ioErr;
    case kENOTDIR: return dirNFErr;
    case kEISDIR: return notAFileErr;
    case kEINVAL: return paramErr;
    case kENFILE: return tmfoErr;
    case kEMFILE: return tmfoErr;
    case kENOTTY: return paramErr;
    case kETXTBSY: return fBsyErr;
    case kEFBIG: return fileBoundsErr;
    case kENOSPC: return dskFulErr;
    case kESPIPE: return gfpErr;
    case kEROFS: return vLckdErr;
    // The formula below would give -3234 for Darwin's EAGAIN, which is 35.
    case kEAGAIN: return -3210;  // the -3199 - 11 code: EAGAIN was 11 once
    case kEINPROGRESS: return -3276;
    case kENOTSUP: return paramErr;
    case kEPFNOSUPPORT: return paramErr;
    case kEAFNOSUPPORT: return paramErr;
    case kENOTEMPTY: return fBsyErr;
    // EPERM, 1, becomes -3200 and 88 becomes -3287; the range check above keeps the result within
    // 16 bits.
    default: return OSErr(-3199 - darwinErrno);
  }
}
