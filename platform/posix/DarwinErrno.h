// errno values in Darwin's numbering, which the suite's tables and the
// helper protocol use. Linux numbers differ from 11 upward, so every errno
// that leaves the POSIX seam has been translated by symbolic name.
#pragma once

namespace darwin {
enum Errno : int {
  kEPERM = 1, kENOENT = 2, kESRCH = 3, kEINTR = 4, kEIO = 5, kENXIO = 6, kE2BIG = 7,
  kENOEXEC = 8, kEBADF = 9, kECHILD = 10, kEDEADLK = 11, kENOMEM = 12, kEACCES = 13,
  kEFAULT = 14, kENOTBLK = 15, kEBUSY = 16, kEEXIST = 17, kEXDEV = 18, kENODEV = 19,
  kENOTDIR = 20, kEISDIR = 21, kEINVAL = 22, kENFILE = 23, kEMFILE = 24, kENOTTY = 25,
  kETXTBSY = 26, kEFBIG = 27, kENOSPC = 28, kESPIPE = 29, kEROFS = 30, kEMLINK = 31,
  kEPIPE = 32, kEDOM = 33, kERANGE = 34, kEAGAIN = 35, kEINPROGRESS = 36, kEALREADY = 37,
  kENOTSOCK = 38, kEDESTADDRREQ = 39, kEMSGSIZE = 40, kEPROTOTYPE = 41, kENOPROTOOPT = 42,
  kEPROTONOSUPPORT = 43, kESOCKTNOSUPPORT = 44, kENOTSUP = 45, kEPFNOSUPPORT = 46,
  kEAFNOSUPPORT = 47, kEADDRINUSE = 48, kEADDRNOTAVAIL = 49, kENETDOWN = 50,
  kENETUNREACH = 51, kENETRESET = 52, kECONNABORTED = 53, kECONNRESET = 54, kENOBUFS = 55,
  kEISCONN = 56, kENOTCONN = 57, kESHUTDOWN = 58, kETOOMANYREFS = 59, kETIMEDOUT = 60,
  kECONNREFUSED = 61, kELOOP = 62, kENAMETOOLONG = 63, kEHOSTDOWN = 64, kEHOSTUNREACH = 65,
  kENOTEMPTY = 66, kEPROCLIM = 67, kEUSERS = 68, kEDQUOT = 69, kESTALE = 70, kEREMOTE = 71,
  kENOLCK = 77, kENOSYS = 78, kEFTYPE = 79, kEOVERFLOW = 84, kECANCELED = 89, kEIDRM = 90,
  kENOMSG = 91, kEILSEQ = 92, kENOATTR = 93, kEBADMSG = 94, kEMULTIHOP = 95, kENODATA = 96,
  kENOLINK = 97, kENOSR = 98, kENOSTR = 99, kEPROTO = 100, kETIME = 101,
  kENOTRECOVERABLE = 104, kEOWNERDEAD = 105,
};
}  // namespace darwin

// Linux errno -> Darwin errno. A Linux value with no Darwin counterpart
// becomes a value outside 0...88 (so that ErrnoToOSErr answers paramErr).
int DarwinErrnoFromLinux(int linuxErrno);
// Darwin errno -> Linux errno (EINVAL for values Linux does not have).
int LinuxErrnoFromDarwin(int darwinErrno);
