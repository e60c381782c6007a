#include "tools/sampledisk/ApplePartitionMapWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZIO.h"

namespace {

// Driver descriptor record.
constexpr UInt16 kDescriptorSignature = 0x4552;  // 'ER'
// Partition map entry.
constexpr UInt16 kEntrySignature = 0x504D;  // 'PM'
constexpr UInt32 kEntryMapBlockCount = 4, kEntryStart = 8, kEntryCount = 12, kEntryName = 16, kEntryType = 48,
                 kEntryDataStart = 80, kEntryDataCount = 84, kEntryStatus = 88;
// Status bits: valid, allocated, in use, readable, writable.
constexpr UInt32 kStatusValid = 0x1, kStatusAllocated = 0x2, kStatusInUse = 0x4, kStatusReadable = 0x10,
                 kStatusWritable = 0x20;

void PutText(UInt8* field, const std::string& text) {
  std::memset(field, 0, 32);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 31));
}

}  // namespace

int ApplePartitionMapWriter::AddPartition(const std::string& name, const std::string& type, UInt32 start,
                                          UInt32 count) {
  fEntries.push_back(
      {name, type, start, count, kStatusValid | kStatusAllocated | kStatusInUse | kStatusReadable | kStatusWritable});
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
  entries.push_back({"Apple", "Apple_partition_map", 1, kMapBlocks, kStatusValid | kStatusAllocated | kStatusReadable});
  std::vector<Entry> sorted = fEntries;
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
  UInt64 at = 1 + kMapBlocks;
  for (const Entry& e : sorted) {
    if (e.start < at || e.count == 0 || UInt64(e.start) + e.count > fDiskBlocks) return paramErr;
    at = UInt64(e.start) + e.count;
  }
  entries.insert(entries.end(), fEntries.begin(), fEntries.end());
  if (at < fDiskBlocks) entries.push_back({"Extra", "Apple_Free", UInt32(at), UInt32(fDiskBlocks - at), 0});
  if (entries.size() > kMapBlocks || fDiskBlocks > 0xFFFFFFFFull) return paramErr;

  UInt8 block[kBlockSize] = {};
  PutBE16(block, kDescriptorSignature);
  PutBE16(block + 2, kBlockSize);
  PutBE32(block + 4, UInt32(fDiskBlocks));
  UInt32 moved = 0;
  if (OSErr err = disk->WriteAt(block, 0, kBlockSize, &moved)) return err;
  for (UInt32 i = 0; i < kMapBlocks; ++i) {
    std::memset(block, 0, sizeof block);
    if (i < entries.size()) {
      const Entry& e = entries[i];
      PutBE16(block, kEntrySignature);
      PutBE32(block + kEntryMapBlockCount, UInt32(entries.size()));
      PutBE32(block + kEntryStart, e.start);
      PutBE32(block + kEntryCount, e.count);
      PutText(block + kEntryName, e.name);
      PutText(block + kEntryType, e.type);
      PutBE32(block + kEntryDataStart, 0);
      PutBE32(block + kEntryDataCount, e.count);
      PutBE32(block + kEntryStatus, e.status);
    }
    if (OSErr err = disk->WriteAt(block, UInt64(1 + i) * kBlockSize, kBlockSize, &moved)) return err;
  }
  return noErr;
}
