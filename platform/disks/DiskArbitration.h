// Disk Arbitration on the shared table: mounting registers an HFS or HFS
// Plus volume of a namespace node at a mount point under the platform
// root's /Volumes (a real, empty folder; the File Manager serves its files),
// read-only when the disk is, when the volume's software-lock bit is set or
// when its journal holds transactions. Unmounting removes the record and
// the folder, waits for any program's File Manager call on the volume to
// end and marks a volume that was clean at mount cleanly unmounted again;
// ejecting also removes the disk from the namespace. Requests complete at
// once; callers that wait for the effect poll the mount table. Answers are 0
// or an errno value.
#pragma once

#include <string>

// Flag of the unmount requests: every volume of the node's disk.
constexpr int kDiskArbUnmountAllFlag = 4;

enum class DiskArbFault {
  kNone,
  kNeverAppears,  // mount requests are accepted but nothing is mounted
  kStaysMounted,  // unmount and eject requests are accepted but change nothing
};

void DiskArbInit();
int DiskArbRequestMount_auto(const char* bsdName);
int DiskArbUnmountRequest_async_auto(const char* bsdName, int flags);
int DiskArbUnmountAndEjectRequest_async_auto(const char* bsdName, int flags);

// The mount point of a node's volume, "" when it is not mounted.
std::string DiskArbMountPoint(const std::string& bsdName);

// Test fault, kept in the state folder so every process of a test sees it.
void SetDiskArbFault(DiskArbFault fault);
DiskArbFault CurrentDiskArbFault();
