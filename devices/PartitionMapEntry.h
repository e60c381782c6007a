// Fields of the Apple partition map's entries and driver descriptor block
// (the published layout; big-endian, read field by field).
#pragma once

#include <cstddef>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

class DeviceNode;

constexpr size_t kMapEntrySize = 512;
constexpr UInt16 kMapEntrySignature = 0x504D;         // 'PM'
constexpr UInt16 kDriverDescriptorSignature = 0x4552; // 'ER'
constexpr UInt32 kMapEntryCountLimit = 255;

// Entry fields.
inline bool IsMapEntry(const UInt8* entry) { return GetBE16(entry) == kMapEntrySignature; }
inline UInt32 MapEntryCount(const UInt8* entry) { return GetBE32(entry + 4); }  // pmMapBlkCnt
inline UInt32 MapEntryPhysicalStart(const UInt8* entry) { return GetBE32(entry + 8); }
inline UInt32 MapEntryBlockCount(const UInt8* entry) { return GetBE32(entry + 12); }
// pmPartName and pmParType as length-prefixed strings: the field's bytes
// up to the first zero, at most 32.
void MapEntryName(const UInt8* entry, StringPtr name);
void MapEntryType(const UInt8* entry, StringPtr type);

// pmPyPartStart, except for an entry marked 'RING' at 256 and 'HXQ7' at 266
// whose start is 0xFFFFFF00: then the word at 252.
UInt32 GetPartitionStart(const UInt8* entry);

// Whether an entry makes its disk a member of a striped, spanned or RAID
// set; `block0` (512 bytes, may be null) is the driver descriptor block.
bool MapEntryMarksSetMember(const UInt8* entry, const UInt8* block0);

// Driver descriptor block fields.
inline bool IsDriverDescriptor(const UInt8* block0) { return GetBE16(block0) == kDriverDescriptorSignature; }
inline UInt16 DriverDescriptorBlockSize(const UInt8* block0) { return GetBE16(block0 + 2); }

// The byte start of a map entry's partition, read through a node of the
// whole device: map index 0 is the disk's start; otherwise the map's block
// size comes from a driver descriptor block (512 without one) and the entry
// must carry the map signature. noErr; eofErr when a block cannot be read
// whole; noMacDskErr when the entry is not a map entry.
OSErr LocateMapEntryStart(DeviceNode& node, UInt16 mapIndex, UInt64* startBytes, UInt32* mapBlockSize = nullptr,
                          UInt8* entryOut = nullptr);
