// The note a whole-volume wipe leaves while the partition it overwrites
// holds no volume: what is being wiped (the disk by the identity of its
// image file or device, the partition by its place in the map), how, and by
// which process. Written before the first byte of the partition is, dropped
// once a new volume stands there again. A wipe whose process died (killed,
// a crash, the power) keeps it, so that the next start of the program can
// find the partition, which lists as no volume any more, and finish it.
//
// The notes are root's: one file per partition in the disk layer's state
// folder under the platform root, mode 0600, replaced whole by a rename.
#pragma once

#include <string>
#include <vector>

#include "platform/disks/DiskTable.h"
#include "platform/toolbox/ToolboxTypes.h"

class WipeProgress;
class ZMacFsVolume;

struct UnfinishedWipe {
  // The disk: its kind, backing (image file or device node) and identity
  // as the disk table had them, and its block size.
  DiskRecord::Kind kind = DiskRecord::Kind::kImage;
  std::string backing;
  UInt64 dev = 0;
  UInt64 ino = 0;
  UInt64 rdev = 0;
  UInt32 blockSize = 512;
  // The partition: its map entry (from 1) and its window of the disk, bytes.
  int partition = 0;
  UInt64 start = 0;
  UInt64 length = 0;
  bool secure = false;
  // The volume written over it once wiped, as the wipe was asked for.
  bool hfsPlus = true;
  std::string newName;  // UTF-8
  // The wiping process and its start time (/proc/PID/stat).
  SInt32 pid = 0;
  UInt64 processStart = 0;

  // The file of this partition's note.
  std::string Path() const;
  // The wiping process has ended.
  bool OwnerGone() const;
};

// The note of a wipe of the volume's partition about to start, owned by
// this process; false when the volume is not on a partition of an attached
// image or device.
bool DescribeVolumeWipe(ZMacFsVolume* volume, bool secure, const std::string& newName, UnfinishedWipe* out);
// Writes the note (0600, replacing one of the same partition); 0 or errno.
int RecordUnfinishedWipe(const UnfinishedWipe& wipe);
// Removes the note of the wipe's partition, if any.
void ForgetUnfinishedWipe(const UnfinishedWipe& wipe);
// The notes whose process has ended, ordered by disk and partition. Notes
// that are not root's own files, or do not read whole, are passed over.
std::vector<UnfinishedWipe> FindUnfinishedWipes();

// The partition's BSD name now ("disk4s2"), when an attached disk is still
// the same file or device, its map entry still has the recorded window and
// no volume is mounted from it; otherwise why not, in words (the disk
// named, the partition not: the caller names it).
bool LocateUnfinishedWipe(const UnfinishedWipe& wipe, std::string* bsdName, std::string* problem);
// Finishes the wipe: the partition located (paramErr, the reason in
// `*problem`, and nothing written when it cannot be), overwritten whole by
// the recorded passes with progress and its cancel checks, a new empty
// volume written over it, the note dropped and the volume mounted. A wipe
// stopped or failed before the new volume was written keeps the note.
OSErr FinishUnfinishedWipe(const UnfinishedWipe& wipe, WipeProgress* progress, std::string* problem);
