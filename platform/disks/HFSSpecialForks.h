// Where the special files of an HFS or HFS Plus volume lie: the catalog,
// extents overflow and allocation files as runs of bytes of the volume,
// from the volume header's extents and the overflow records of the extents
// tree. Read afresh on every call, so a reader always follows the volume's
// current layout.
#pragma once

#include <cstdint>
#include <vector>

#include "ApplePartitionMap.h"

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

// The volume's name (UTF-8, '/' shown as ':'): the MDB's name for HFS, the
// root folder's catalog name for HFS Plus (also when wrapped). Empty when
// it cannot be read.
std::string ReadVolumeName(const ByteReader& volume, uint64_t volumeSize);
