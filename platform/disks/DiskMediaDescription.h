// The media entries of a namespace disk as device providers show them: the
// whole medium and, when it holds an Apple partition map, a partition
// scheme entry with one medium per map entry.
#pragma once

#include "platform/disks/DiskTable.h"
#include "platform/disks/IORegistryNode.h"

class DiskMediaDescription {
 public:
  // The whole medium of a disk ("Content" is omitted when the map cannot
  // be read by this process).
  static IORegistryNode WholeMedia(const DiskRecord& disk);
};
