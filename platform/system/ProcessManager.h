// Process Manager records on Linux.
//
// Every program of the suite registers its signature and file type when it
// starts: one small file per process in a shared folder under the platform
// root. /proc tells which registered processes still run, so an entry left
// by a program that died is never reported. The processes are listed in the
// order they were started.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;
};

// Special serial numbers {0, n}.
enum : UInt32 {
  kNoProcess = 0,
  kSystemProcess = 1,
  kCurrentProcess = 2,
};

struct ProcessInfoRec {
  UInt32 processInfoLength;
  StringPtr processName;  // a Str31 of the caller, or null
  ProcessSerialNumber processNumber;
  UInt32 processType;
  OSType processSignature;
  UInt32 processMode;
  Ptr processLocation;
  UInt32 processSize;
  UInt32 processFreeMem;
  ProcessSerialNumber processLauncher;
  UInt32 processLaunchDate;
  UInt32 processActiveTime;
};

// The serial number of a running process: {kRegisteredProcessHigh, pid}, which
// never equals one of the special numbers.
constexpr UInt32 kRegisteredProcessHigh = 1;

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// {0, kNoProcess} gives the first process; after the last, or for a serial
// number that is not running, procNotFound.
OSErr GetNextProcess(ProcessSerialNumber* psn);
// Fills the number, type, signature and name (at most 31 characters) of a
// running process; the other fields are 0. procNotFound when it does not run
// (the current process is always found, registered or not).
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);

// Platform extras.

// The shared folder of registrations, a system path under the platform root.
constexpr const char* kProcessTablePath = "/var/run/halvik/processes";

// Registers (or re-registers) this process. Errors are Mac OS numbers.
OSErr RegisterCurrentProcess(OSType signature, OSType type, const std::string& name);
void UnregisterCurrentProcess();

// Registers the process for the life of the object.
class ScopedProcessRegistration {
 public:
  ScopedProcessRegistration(OSType signature, OSType type, const std::string& name)
      : fResult(RegisterCurrentProcess(signature, type, name)) {}
  ~ScopedProcessRegistration() {
    if (fResult == noErr) UnregisterCurrentProcess();
  }
  ScopedProcessRegistration(const ScopedProcessRegistration&) = delete;
  ScopedProcessRegistration& operator=(const ScopedProcessRegistration&) = delete;
  OSErr result() const { return fResult; }

 private:
  OSErr fResult;
};
