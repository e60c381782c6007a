/*
 * Builds the media entries of one disk from its table record and its partition map. The record
 * alone fills the whole medium; the map, read through DiskNamespace, then decides whether a scheme
 * and its partitions hang below it.
 */
#include "platform/disks/DiskMediaDescription.h"

#include "platform/disks/DiskNamespace.h"

IORegistryNode DiskMediaDescription::WholeMedia(const DiskRecord& disk) {
  IORegistryNode whole("media", IOClassChain("IOMedia"));
  // The mask strips the major from the top byte: disk 2 gives minor 128, and its partition 3 gives
  // 131.
  uint32_t minor = DiskNamespace::DeviceNumber(disk.number, 0) & 0xFFFFFF;
  whole.Set("BSD Name", DiskNamespace::BSDName(disk.number, 0))
      .Set("BSD Major", int64_t(DiskNamespace::kMajor))
      .Set("BSD Minor", int64_t(minor))
      .Set("BSD Unit", int64_t(disk.number))
      .Set("Size", int64_t(disk.size))
      .Set("Preferred Block Size", int64_t(disk.blockSize))
      .Set("Ejectable", disk.ejectable)
      .Set("Removable", disk.ejectable)
      .Set("Writable", !disk.readOnly)
      .Set("Whole", true)
      .Set("Leaf", true);

  PartitionMapInfo map;
  if (DiskNamespace::ReadMap(disk, &map) != 0) return whole;
  // The map was read but describes nothing, which shows as an empty "Content" rather than a
  // missing one.
  if (!map.present && !map.wholeVolume) {
    whole.Set("Content", std::string());
    return whole;
  }
  whole.Set("Content", std::string("Apple_partition_scheme")).Set("Leaf", false);
  IORegistryNode& scheme = whole.Add(IORegistryNode("scheme", IOClassChain("IOApplePartitionScheme")));
  scheme.Set("Content Mask", std::string("Apple_partition_scheme"));
  for (const MapPartition& p : map.partitions) {
    // A disk has 64 minors, so index 64 of disk 2 would get 192, the minor of disk 3 itself. The
    // loop ends at the first index over the limit, dropping whatever entries follow it.
    if (p.index > DiskNamespace::kMaxPartition) break;
    IORegistryNode part("part" + std::to_string(p.index), IOClassChain("IOMedia"));
    part.Set("BSD Name", DiskNamespace::BSDName(disk.number, p.index))
        .Set("BSD Major", int64_t(DiskNamespace::kMajor))
        .Set("BSD Minor", int64_t(DiskNamespace::DeviceNumber(disk.number, p.index) & 0xFFFFFF))
        .Set("BSD Unit", int64_t(disk.number))
        .Set("Size", int64_t(p.length))
        .Set("Preferred Block Size", int64_t(disk.blockSize))
        .Set("Partition ID", int64_t(p.index))
        .Set("Content Hint", p.type)
        .Set("Content", p.type)
        .Set("Ejectable", disk.ejectable)
        .Set("Writable", !disk.readOnly)
        .Set("Whole", false)
        .Set("Leaf", true);
    scheme.Add(std::move(part));
  }
  return whole;
}
