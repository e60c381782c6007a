/*
 * Finds where a partition begins by taking the map's block size from block 0, then reading the
 * entry at the given index and multiplying its start block by that size.
 */
#include "devices/PartitionMapEntry.h"

#include <cstring>

#include "devices/DeviceNode.h"
#include "devices/WholeDiskVolume.h"
#include "formats/PartitionMapFormat.h"

OSErr LocateMapEntryStart(DeviceNode& node, UInt16 mapIndex, UInt64* startBytes, UInt32* mapBlockSize,
                          UInt8* entryOut) {
  UInt8 block0[kMapEntrySize];
  if (node.ReadAt(0, block0, sizeof block0) != ssize_t(sizeof block0)) return eofErr;
  UInt32 blockSize = 512;
  if (IsDriverDescriptor(block0)) {
    UInt32 declared = DriverDescriptorBlockSize(block0);
    // A declared size that is zero or no multiple of 512 is ignored, and 512 stands.
    if (declared >= 512 && declared % 512 == 0) blockSize = declared;
  }
  if (mapBlockSize) *mapBlockSize = blockSize;
  // Block 0 has been read by now, so an unreadable disk fails even for index 0; entryOut is left
  // unwritten.
  if (mapIndex == 0) {
    *startBytes = 0;
    return noErr;
  }
  UInt8 entry[kMapEntrySize];
  // Entry 3 of a map with 2048-byte blocks is read at byte 6144.
  if (node.ReadAt(UInt64(mapIndex) * blockSize, entry, sizeof entry) != ssize_t(sizeof entry)) return eofErr;
  if (!IsMapEntry(entry) && mapIndex == kWholeDiskVolumeIndex) {
    // The node's size is not known here: the volume's primary header says.
    UInt8 whole[kMapEntrySize];
    if (WholeDiskVolumeEntry(NodeByteReader(node), 0, whole)) std::memcpy(entry, whole, sizeof entry);
  }
  if (!IsMapEntry(entry)) return noMacDskErr;
  if (entryOut) std::memcpy(entryOut, entry, sizeof entry);
  *startBytes = UInt64(GetPartitionStart(entry)) * blockSize;
  return noErr;
}
