/*
 * Gathers partitions in memory, then checks them and writes the driver descriptor and the
 * partition map in one pass. AddPartition only records an entry; overlap and bounds are judged in
 * Write, which builds its own list and leaves the object unchanged.
 */
#include "tools/sampledisk/ApplePartitionMapWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/PartitionMapFormat.h"
#include "storage/io/ZIO.h"

namespace {

// Names and types keep a terminating zero.
constexpr size_t kTextLimit = kPMNameSize - 1;

}  // namespace

int ApplePartitionMapWriter::AddPartition(const std::string& name, const std::string& type, UInt32 start,
                                          UInt32 count) {
  fEntries.push_back(
      {name, type, start, count,
       kPMStatusValid | kPMStatusAllocated | kPMStatusInUse | kPMStatusReadable | kPMStatusWritable});
  // The map's own entry holds index 1, so the first partition added answers 2 and the second 3.
  return int(fEntries.size()) + 1;
}

UInt32 ApplePartitionMapWriter::NextFreeBlock() const {
  UInt32 next = 1 + kMapBlocks;
  for (const Entry& e : fEntries) next = std::max(next, e.start + e.count);
  return next;
}

OSErr ApplePartitionMapWriter::Write(ZIO* disk) const {
  // The map's own entry, the partitions, and what is left as free space.
  std::vector<Entry> entries;
  entries.push_back(
      {"Apple", "Apple_partition_map", 1, kMapBlocks, kPMStatusValid | kPMStatusAllocated | kPMStatusReadable});
  // Only this copy is sorted, for the overlap check. The map keeps the order of adding, which the
  // indexes already handed out depend on.
  std::vector<Entry> sorted = fEntries;
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
  UInt64 at = 1 + kMapBlocks;
  for (const Entry& e : sorted) {
    // The first partition may start at block 64 at the earliest. The end is summed in 64 bits so
    // that it cannot wrap.
    if (e.start < at || e.count == 0 || UInt64(e.start) + e.count > fDiskBlocks) return paramErr;
    at = UInt64(e.start) + e.count;
  }
  entries.insert(entries.end(), fEntries.begin(), fEntries.end());
  // Free space is described only behind the last partition; a gap between two partitions gets no
  // entry.
  if (at < fDiskBlocks) entries.push_back({"Extra", "Apple_Free", UInt32(at), UInt32(fDiskBlocks - at), 0});
  if (entries.size() > kMapBlocks || fDiskBlocks > 0xFFFFFFFFull) return paramErr;

  UInt8 block[kBlockSize] = {};
  BuildDriverDescriptor(block, kBlockSize, kBlockSize, UInt32(fDiskBlocks));
  UInt32 moved = 0;
  if (OSErr err = disk->WriteAt(block, 0, kBlockSize, &moved)) return err;
  // Map blocks beyond the last entry are written as zeros, which clears whatever they held.
  for (UInt32 i = 0; i < kMapBlocks; ++i) {
    std::memset(block, 0, sizeof block);
    if (i < entries.size()) {
      const Entry& e = entries[i];
      BuildMapEntry(block, UInt32(entries.size()), e.start, e.count, e.status);
      SetMapEntryName(block, e.name.data(), std::min(e.name.size(), kTextLimit));
      SetMapEntryType(block, e.type.data(), std::min(e.type.size(), kTextLimit));
    }
    if (OSErr err = disk->WriteAt(block, UInt64(1 + i) * kBlockSize, kBlockSize, &moved)) return err;
  }
  return noErr;
}
