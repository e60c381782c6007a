// Where the special files of an HFS or HFS Plus volume lie: the catalog,
// extents overflow and allocation files as runs of bytes of the volume,
// from the volume header's extents and the overflow records of the extents
// tree. Read afresh on every call, so a reader always follows the volume's
// current layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disks/ApplePartitionMap.h"

struct ByteRun {
  uint64_t offset = 0;  // bytes from the volume's start
  uint64_t length = 0;
};

enum class SpecialFork { kCatalog, kExtents, kAllocation };

// 0, or an errno value: EINVAL when no HFS or HFS Plus volume header is
// found, EIO when the structures are damaged or cannot be read. The logical
// size is the fork's size, at most the bytes the runs cover.
int MapSpecialFork(const ByteReader& volume, uint64_t volumeSize, SpecialFork fork, std::vector<ByteRun>* runs,
                   uint64_t* logicalSize);

// The header nodes of the catalog and extents trees as the system's file
// system checks them before it mounts a volume: node kind header, three
// records, a node size that is a power of two from 512 to 32768, and total
// nodes that fit in the fork. 0, or EINVAL with the reason in `problem`
// (EIO when they cannot be read).
int CheckSpecialTreeHeaders(const ByteReader& volume, uint64_t volumeSize, std::string* problem);

// What a volume's header says about mounting it for writing.
struct HFSMountState {
  bool plus = false;            // an HFS Plus volume (also inside a wrapper)
  bool softwareLocked = false;  // attribute bit 15
  bool unmountedCleanly = false;  // attribute bit 8
  // Journaled, and the journal holds transactions, lies on another device
  // or cannot be read as a journal: writing now could be undone by a replay.
  bool journalPending = false;
};
// 0, or EINVAL / EIO as MapSpecialFork answers.
int ReadHFSMountState(const ByteReader& volume, uint64_t volumeSize, HFSMountState* state);

using ByteWriter = std::function<int64_t(uint64_t offset, const void* buf, size_t count)>;
// Sets or clears the cleanly-unmounted bit (attribute bit 8) of the
// volume's header (the HFS Plus volume's inside a wrapper). 0 or an errno.
int SetHFSUnmountedBit(const ByteReader& volume, const ByteWriter& write, uint64_t volumeSize, bool unmounted);

// The volume's name (UTF-8, '/' shown as ':'): the MDB's name for HFS, the
// root folder's catalog name for HFS Plus (also when wrapped). Empty when
// it cannot be read.
std::string ReadVolumeName(const ByteReader& volume, uint64_t volumeSize);
// The same name as UTF-16 units, '/' kept (an HFS name's bytes past ASCII
// as '?').
std::vector<uint16_t> ReadVolumeNameUnits(const ByteReader& volume, uint64_t volumeSize);
