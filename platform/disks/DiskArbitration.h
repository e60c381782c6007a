// Disk Arbitration on the shared table: mounting registers an HFS or HFS
// Plus volume of a namespace node at a mount point under the platform
// root's /Volumes (a real, empty folder; the File Manager serves its files),
// read-only when the disk is, when the volume's software-lock bit is set,
// when its journal holds transactions, when its partition map entry runs
// past the disk's end or when the file system finds it damaged (its header
// or its catalog or extents B-tree fails the checks; the record says so);
// a volume the file system cannot serve is not mounted. Unmounting removes the record and
// the folder, waits for any program's File Manager call on the volume to
// end and marks a volume that was clean at mount cleanly unmounted again;
// ejecting also removes the disk from the namespace. Requests complete at
// once; callers that wait for the effect poll the mount table. Answers are 0
// or an errno value; a mount answers EINVAL only when the node holds no HFS
// or HFS Plus volume at all (nothing to mount; the whole node of a disk
// whose volumes are partitions, a whole-disk volume's too, is such a node),
// and another value when it holds a volume it refuses (damaged: the note
// says why).
#pragma once

#include <cstdint>
#include <string>

// Flag of the unmount requests: every volume of the node's disk.
constexpr int kDiskArbUnmountAllFlag = 4;
// Flag of the unmount request: the volume is unmounted for work on its
// node and stays held for the process that asked, to be mounted again when
// the work ends. Its holder mounts it again itself (which ends the hold);
// when the holder's process is gone first (killed mid-work), the disk layer
// mounts it again: the next program of the suite that reads the shared
// table does so before it reads it.
constexpr int kDiskArbHoldFlag = 0x100;
// Ours, in a hold's flags (HoldRecord): the holder keeps the volume mounted
// for reading only while it works (DiskArbRequestMountHeldReadOnly); once
// the holder is gone the disk layer unmounts it and mounts it again as the
// volume allows.
constexpr uint32_t kHoldMountedReadOnlyFlag = 0x40000000;

enum class DiskArbFault {
  kNone,
  kNeverAppears,  // mount requests are accepted but nothing is mounted
  kStaysMounted,  // unmount and eject requests are accepted but change nothing
};

// Mounts again what abandoned holds left unmounted.
void DiskArbInit();
// The process whose hold the unmounts of this one record (the privileged
// helper holds for the program it serves); 0: this process.
void DiskArbSetHolder(int pid);
// Mounts again every held volume whose holder is gone, with the flags it
// had; answers how many came back (0 in a process that may not change the
// shared table).
int DiskArbRemountAbandoned();
// Ejects every plug-in disk whose sector server's process is gone (its
// volumes unmounted first); answers how many went (0 in a process that may
// not change the shared table).
int DiskArbDetachAbandonedPreviews();
int DiskArbRequestMount_auto(const char* bsdName);
// The same, for reading only when asked: the mount record is read-only
// whatever the volume would allow, so nothing writes to the volume while
// it stays mounted this way.
int DiskArbRequestMount_auto(const char* bsdName, bool readOnly);
// The same for reading only, held for this process's holder (see
// kHoldMountedReadOnlyFlag); a later mount of the volume ends the hold, as
// any mount ends the holds of its volume.
int DiskArbRequestMountHeldReadOnly(const char* bsdName);

// How a mount went, for the user.
struct DiskArbMountNote {
  bool readOnly = false;  // mounted for reading only
  // Read-only because the file system's check found the volume damaged,
  // where nothing else (the medium, the lock bit, the caller) asked for it.
  bool damaged = false;
  // Why the volume was refused, or mounted for reading only when it was
  // asked for writing ("" when neither applies).
  std::string reason;
};
// DiskArbRequestMount_auto, telling how it went. A volume the file system's
// check refuses is not mounted: no record and no mount point are left.
int DiskArbMountVolume(const char* bsdName, DiskArbMountNote* note, bool readOnly = false);

// A file system's check of the volume of a node ("/dev/disk2s3") before
// it is mounted, without writing to it: 0 when it can serve the volume
// (*writable: for writing too), else an errno value; *problem says why it
// cannot, or why only for reading. The HFS back-end installs one in every
// program that links it; without one, anything that carries an HFS or HFS
// Plus signature is mounted.
using DiskArbVolumeCheck = int (*)(const std::string& from, bool* writable, std::string* problem);
// Answers the check it replaces (tests standing a stub in for the back-end
// mount without it).
DiskArbVolumeCheck DiskArbSetVolumeCheck(DiskArbVolumeCheck check);
int DiskArbUnmountRequest_async_auto(const char* bsdName, int flags);
int DiskArbUnmountAndEjectRequest_async_auto(const char* bsdName, int flags);

// The mount point of a node's volume, "" when it is not mounted.
std::string DiskArbMountPoint(const std::string& bsdName);
// Whether the volume mounted from a node ("/dev/disk2s3") or at a mount
// point is read-only only because it is damaged (DiskArbMountNote::damaged):
// unlike a locked one, a repair may unmount it and write to it.
bool DiskArbReadOnlyForDamage(const std::string& nodeOrMountPoint);

// Test fault, kept in the state folder so every process of a test sees it.
void SetDiskArbFault(DiskArbFault fault);
DiskArbFault CurrentDiskArbFault();
