// The client of the privileged helper tool: starts the tool on the first
// request, proves to it that it is its parent, checks each request and
// sends it, and returns the tool's status (and, for opens, the descriptor
// the tool passes back).
//
// Statuses: 0; a positive errno (Darwin numbering) from the tool or from
// the check (22); a negative errno for a local failure; -10 for a short
// reply or start-up status; 24 when an open succeeded without a descriptor.
// Callers take any non-zero status as failure and map it with ErrnoToOSErr.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct HelperRequest {
  SInt32 code;
  SInt32 arg1;  // after a deferred request: its token
  SInt32 arg2;  // after request 17: the received descriptor; after 25: the disk's number
  UInt16 arg3;
  UInt16 arg4;
  const char* path;
};

// Request 17's arg1 is in Darwin's open-flag numbering (HelperOpenFile
// translates host flags).
constexpr SInt32 kHelperForbiddenOpenFlags = 0xA20;  // create, exclusive, exclusive lock
constexpr SInt32 kHelperShortMessage = -10;

SInt32 HelperSendRequest(HelperRequest* request);
SInt32 HelperSendDeferredRequest(HelperRequest* request);
SInt32 HelperCheckRequest(const HelperRequest* request);
SInt32 HelperTransact(HelperRequest* request, bool deferred, SInt32* value);
SInt32 HelperStart();
SInt32 HelperExchange(HelperRequest* request, bool deferred, SInt32* value);

SInt32 HelperRunDeferred(SInt32 token);
// Request 3 has no use in the suite: the helper refuses it (ENOTSUP; deferred, EINVAL).
SInt32 HelperRequestCode3(SInt32 a, SInt32 b);
SInt32 HelperDeferRequestCode3(SInt32 a, SInt32 b, SInt32* token);
// Request 6 has no use in the suite: the helper refuses it (ENOTSUP).
SInt32 HelperRequestCode6(SInt32 value);
// Request 7 has no use in the suite: the helper refuses it (ENOTSUP).
SInt32 HelperRequestCode7();
SInt32 HelperUnmountDisk(const char* bsdName, SInt32 flags);
SInt32 HelperUnmountAndEjectDisk(const char* bsdName, SInt32 flags);
// readOnly: the volume is mounted for reading only (arg1 1).
SInt32 HelperMountDisk(const char* bsdName, bool readOnly = false);
SInt32 HelperDeferMountDisk(const char* bsdName, SInt32* token);
SInt32 HelperSetOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask);
SInt32 HelperDeferSetOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask,
                                  SInt32* token);
// Host open flags; the descriptor is routed by the POSIX seam like one it opened.
SInt32 HelperOpenFile(const char* path, int openFlags, int* fd);
// Request 18 has no use in the suite: the helper refuses it (ENOTSUP; deferred, EINVAL).
SInt32 HelperRequestCode18(const char* path, SInt32 value);
SInt32 HelperDeferRequestCode18(const char* path, SInt32 value, SInt32* token);
SInt32 HelperSetModificationDate(const char* path, UInt32 date);
SInt32 HelperDeferSetModificationDate(const char* path, UInt32 date, SInt32* token);
// Request 20 has no use in the suite: the helper refuses it (ENOTSUP; deferred, EINVAL).
SInt32 HelperRequestCode20(const char* path, SInt32 value);
SInt32 HelperDeferRequestCode20(const char* path, SInt32 value, SInt32* token);
// Request 21 has no use in the suite: the helper refuses it (ENOTSUP; deferred, EINVAL).
SInt32 HelperRequestCode21(const char* path, SInt32 value);
SInt32 HelperDeferRequestCode21(const char* path, SInt32 value, SInt32* token);
// Request 22 has no use in the suite: the helper refuses it (ENOTSUP; deferred, EINVAL).
SInt32 HelperRequestCode22(const char* path, SInt32 value);
SInt32 HelperDeferRequestCode22(const char* path, SInt32 value, SInt32* token);
SInt32 HelperSetFinderFlags(const char* path, UInt16 flags);
SInt32 HelperDeferSetFinderFlags(const char* path, UInt16 flags, SInt32* token);
SInt32 HelperSetFileFlags(const char* path, UInt32 flags);
SInt32 HelperDeferSetFileFlags(const char* path, UInt32 flags, SInt32* token);
SInt32 HelperAttachDiskImage(const char* path);
// The same, answering the attached disk's number (N of diskN).
SInt32 HelperAttachDiskImage(const char* path, SInt32* diskNumber);
SInt32 HelperEjectDiskImage(const char* bsdName);
SInt32 HelperDeferEjectDiskImage(const char* bsdName, SInt32* token);
SInt32 HelperRestartComputer();
SInt32 HelperDeferRestartComputer(SInt32* token);

// Platform extras.

// The running tool's process ID, -1 when none.
int HelperToolPid();
// Closes the connection and waits for the tool to finish (it runs the
// deferred requests first), as happens when the program exits.
void HelperShutdown();
