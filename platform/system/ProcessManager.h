// Process Manager records on Linux.
//
// Every program of the suite registers its signature and file type when it
// starts: one small file per process in a shared folder under the platform
// root, with the program's file, the process that launched it and the
// terminal it runs on. /proc tells which registered processes still run, so
// an entry left by a program that died is never reported. The processes are
// listed in the order they were started.
//
// The front process is the program that owns its terminal. A program
// launched by one that owns the terminal waits for it (ClaimTerminal); the
// launching one, when it quits (ExitToShell), restores the terminal through
// its exit hooks, hands the terminal over and waits for the launched one to
// end, so that the shell does not take the terminal back meanwhile.
#pragma once

#include <string>
#include <vector>

#include "platform/files/FilesTypes.h"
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
  FSSpecPtr processAppSpec;  // filled when processInfoLength >= 60 and not null
};

// The record's length with processAppSpec, as callers state it.
constexpr UInt32 kProcessInfoLengthWithAppSpec = 60;

// The serial number of a running process: {kRegisteredProcessHigh, pid}, which
// never equals one of the special numbers.
constexpr UInt32 kRegisteredProcessHigh = 1;

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
// {0, kNoProcess} gives the first process; after the last, or for a serial
// number that is not running, procNotFound.
OSErr GetNextProcess(ProcessSerialNumber* psn);
// Fills the number, type, signature, name (at most 31 characters), launcher
// ({0, kNoProcess} unless a running program of the suite launched it),
// launch date (in this process's ticks) and, when asked for, the FSSpec of
// the program's file; the other fields are 0. procNotFound when it does not
// run (the current process is always found, registered or not).
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
// The first running process (in GetNextProcess's order) whose signature is
// `signature`, as walking GetNextProcess and GetProcessInformation would
// find it; procNotFound when none runs. The answer is kept until the
// registry changes or the process it named has ended, so that repeated
// looks cost no listing.
OSErr FindProcessWithSignature(OSType signature, ProcessSerialNumber* psn);
// The signature this process is registered with, 0 when it is not (what
// GetProcessInformation tells of the current process); kept the same way.
OSType CurrentProcessSignature();
// FSRef of the program's file.
OSErr GetProcessBundleLocation(const ProcessSerialNumber* psn, FSRef* location);
// Whether two serial numbers name one process ({0, kCurrentProcess} is this
// one). paramErr for a number that names no process at all.
OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result);

// The owner of this program's terminal, when a running program owns it;
// otherwise (no terminal, or nobody claimed it) this program.
OSErr GetFrontProcess(ProcessSerialNumber* psn);
// Gives this program's terminal to a running program on the same terminal
// (a launched program still waiting for it stops waiting). A program on
// another terminal, or none: noErr and nothing changes. procNotFound when
// the number names no running program.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);
// Whether the running program cannot be given this program's terminal:
// this program has one and that program runs on another (or on none).
bool RunsOnOtherTerminal(const ProcessSerialNumber* psn);

// Launching. The extended block: launchBlockID extendedBlock, launchEPBLength
// extendedBlockLen.
typedef UInt16 LaunchFlags;
enum : LaunchFlags {
  launchContinue = 0x4000,       // without it the caller quits after the launch (ExitToShell)
  launchNoFileFlags = 0x0800,    // accepted; there are no file flags to read
  launchUseMinimum = 0x0400,     // accepted; memory is not partitioned
  launchDontSwitch = 0x0200,     // accepted; the launched program waits for the terminal either way
  launchInhibitDaemon = 0x0080,  // accepted; there are no background-only programs
};
enum : UInt16 { extendedBlock = 0x4C43 };  // 'LC'
enum : UInt32 { extendedBlockLen = 32 };

// The launch parameters: a high-level event record and the flattened Apple
// event it carries, handed to the launched program as they are.
struct AppParameters {
  struct {
    UInt16 what;
    UInt32 message;
    UInt32 when;
    Point where;
    UInt16 modifiers;
  } theMsgEvent;
  UInt32 eventRefCon;
  UInt32 messageLength;     // bytes in messageBuffer
  UInt8 messageBuffer[1];   // messageLength bytes follow the header
};
typedef AppParameters* AppParametersPtr;

struct LaunchParamBlockRec {
  UInt32 reserved1;
  UInt16 reserved2;
  UInt16 launchBlockID;
  UInt32 launchEPBLength;
  UInt16 launchFileFlags;
  LaunchFlags launchControlFlags;
  FSSpecPtr launchAppSpec;
  ProcessSerialNumber launchProcessSN;  // out
  UInt32 launchPreferredSize;           // out: 0
  UInt32 launchMinimumSize;             // out: 0
  UInt32 launchAvailableSize;           // out: 0
  AppParametersPtr launchAppParameters;  // or null
};
typedef LaunchParamBlockRec* LaunchPBPtr;

// Forks and runs the program file named by launchAppSpec (or, for a bundle
// folder, its Contents/MacOS/ executable) with the argument vector {path};
// never through a shell. The launch parameters go through an inherited
// descriptor. paramErr for a bad block, fnfErr when the file is missing,
// permErr when it cannot be run, memFullErr when no process can be made.
OSErr LaunchApplication(LaunchPBPtr launchParams);

// Platform extras.

// The most launch parameters pass: a message longer than this is refused
// (paramErr) by the launcher and taken as damaged by the receiver.
constexpr UInt32 kMaxLaunchMessageLength = 16u << 20;

// The launch parameters this program was started with, read once from the
// inherited descriptor (later calls answer false). False when there were
// none, and when they were damaged (cut short, too long, not what the
// launcher writes): those are logged and ignored.
struct LaunchParameters {
  UInt16 what = 0;
  UInt32 message = 0;
  UInt32 when = 0;
  Point where = {0, 0};
  UInt16 modifiers = 0;
  UInt32 eventRefCon = 0;
  std::vector<UInt8> messageBuffer;
};
bool TakeLaunchParameters(LaunchParameters* parameters);

// Where damaged launch parameters and other Process Manager troubles are
// reported: syslog unless a test sets a sink (null restores syslog).
typedef void (*ProcessLogSink)(const std::string& line);
void SetProcessLogSink(ProcessLogSink sink);

// The terminal: a program that was launched by the owner of its terminal
// waits here until that one hands the terminal over (or ends); then, like a
// program started from the shell, it records itself as the terminal's owner.
// No terminal: noErr at once. The descriptor, -1 when there is nothing to
// wait for, is readable once the hand-over came (for an event loop's poll).
OSErr ClaimTerminal();
int TerminalWaitDescriptor();

// Exit hooks run by ExitToShell, last installed first: the terminal front
// end restores the terminal, the registration removes itself. A hook is
// installed once however often it is given.
typedef void (*ExitHook)(void* refCon);
void InstallExitHook(ExitHook hook, void* refCon);
void RemoveExitHook(ExitHook hook, void* refCon);
// Runs the exit hooks, hands the terminal over to the programs this one
// launched and waits for them to end, then ends the process with status 0.
[[noreturn]] void ExitToShell();

// The shared folder of registrations, a system path under the platform root.
constexpr const char* kProcessTablePath = "/var/run/halvik/processes";

// Registers (or re-registers) this process, with the program's file and its
// launcher; ExitToShell removes the registration. Errors are Mac OS numbers.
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
