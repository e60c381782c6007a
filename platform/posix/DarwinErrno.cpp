#include "platform/posix/DarwinErrno.h"

#include <errno.h>

namespace {
struct Pair {
  int linuxValue;
  int darwinValue;
};

// Keyed by symbolic name on both sides.
const Pair kPairs[] = {
    {EPERM, darwin::kEPERM}, {ENOENT, darwin::kENOENT}, {ESRCH, darwin::kESRCH},
    {EINTR, darwin::kEINTR}, {EIO, darwin::kEIO}, {ENXIO, darwin::kENXIO},
    {E2BIG, darwin::kE2BIG}, {ENOEXEC, darwin::kENOEXEC}, {EBADF, darwin::kEBADF},
    {ECHILD, darwin::kECHILD}, {EDEADLK, darwin::kEDEADLK}, {ENOMEM, darwin::kENOMEM},
    {EACCES, darwin::kEACCES}, {EFAULT, darwin::kEFAULT}, {ENOTBLK, darwin::kENOTBLK},
    {EBUSY, darwin::kEBUSY}, {EEXIST, darwin::kEEXIST}, {EXDEV, darwin::kEXDEV},
    {ENODEV, darwin::kENODEV}, {ENOTDIR, darwin::kENOTDIR}, {EISDIR, darwin::kEISDIR},
    {EINVAL, darwin::kEINVAL}, {ENFILE, darwin::kENFILE}, {EMFILE, darwin::kEMFILE},
    {ENOTTY, darwin::kENOTTY}, {ETXTBSY, darwin::kETXTBSY}, {EFBIG, darwin::kEFBIG},
    {ENOSPC, darwin::kENOSPC}, {ESPIPE, darwin::kESPIPE}, {EROFS, darwin::kEROFS},
    {EMLINK, darwin::kEMLINK}, {EPIPE, darwin::kEPIPE}, {EDOM, darwin::kEDOM},
    {ERANGE, darwin::kERANGE}, {EAGAIN, darwin::kEAGAIN}, {EINPROGRESS, darwin::kEINPROGRESS},
    {EALREADY, darwin::kEALREADY}, {ENOTSOCK, darwin::kENOTSOCK},
    {EDESTADDRREQ, darwin::kEDESTADDRREQ}, {EMSGSIZE, darwin::kEMSGSIZE},
    {EPROTOTYPE, darwin::kEPROTOTYPE}, {ENOPROTOOPT, darwin::kENOPROTOOPT},
    {EPROTONOSUPPORT, darwin::kEPROTONOSUPPORT}, {ESOCKTNOSUPPORT, darwin::kESOCKTNOSUPPORT},
    {ENOTSUP, darwin::kENOTSUP}, {EPFNOSUPPORT, darwin::kEPFNOSUPPORT},
    {EAFNOSUPPORT, darwin::kEAFNOSUPPORT}, {EADDRINUSE, darwin::kEADDRINUSE},
    {EADDRNOTAVAIL, darwin::kEADDRNOTAVAIL}, {ENETDOWN, darwin::kENETDOWN},
    {ENETUNREACH, darwin::kENETUNREACH}, {ENETRESET, darwin::kENETRESET},
    {ECONNABORTED, darwin::kECONNABORTED}, {ECONNRESET, darwin::kECONNRESET},
    {ENOBUFS, darwin::kENOBUFS}, {EISCONN, darwin::kEISCONN}, {ENOTCONN, darwin::kENOTCONN},
    {ESHUTDOWN, darwin::kESHUTDOWN}, {ETOOMANYREFS, darwin::kETOOMANYREFS},
    {ETIMEDOUT, darwin::kETIMEDOUT}, {ECONNREFUSED, darwin::kECONNREFUSED},
    {ELOOP, darwin::kELOOP}, {ENAMETOOLONG, darwin::kENAMETOOLONG},
    {EHOSTDOWN, darwin::kEHOSTDOWN}, {EHOSTUNREACH, darwin::kEHOSTUNREACH},
    {ENOTEMPTY, darwin::kENOTEMPTY}, {EUSERS, darwin::kEUSERS}, {EDQUOT, darwin::kEDQUOT},
    {ESTALE, darwin::kESTALE}, {EREMOTE, darwin::kEREMOTE}, {ENOLCK, darwin::kENOLCK},
    {ENOSYS, darwin::kENOSYS}, {EOVERFLOW, darwin::kEOVERFLOW},
    {ECANCELED, darwin::kECANCELED}, {EIDRM, darwin::kEIDRM}, {ENOMSG, darwin::kENOMSG},
    {EILSEQ, darwin::kEILSEQ}, {EBADMSG, darwin::kEBADMSG}, {EMULTIHOP, darwin::kEMULTIHOP},
    {ENODATA, darwin::kENODATA}, {ENOLINK, darwin::kENOLINK}, {ENOSR, darwin::kENOSR},
    {ENOSTR, darwin::kENOSTR}, {EPROTO, darwin::kEPROTO}, {ETIME, darwin::kETIME},
    {ENOTRECOVERABLE, darwin::kENOTRECOVERABLE}, {EOWNERDEAD, darwin::kEOWNERDEAD},
};

// Returned for Linux errno values Darwin does not have: outside 0...88.
constexpr int kNoDarwinCounterpart = 1000;
}  // namespace

int DarwinErrnoFromLinux(int linuxErrno) {
  if (linuxErrno == 0) return 0;
  for (const Pair& p : kPairs)
    if (p.linuxValue == linuxErrno) return p.darwinValue;
  return kNoDarwinCounterpart + linuxErrno;
}

int LinuxErrnoFromDarwin(int darwinErrno) {
  if (darwinErrno == 0) return 0;
  for (const Pair& p : kPairs)
    if (p.darwinValue == darwinErrno) return p.linuxValue;
  return EINVAL;
}
