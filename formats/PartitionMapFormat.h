// The Apple partition map: its entries, one per map block, and the driver
// descriptor block at block 0 of the disk (the published layout; big-endian,
// read and written field by field).
#pragma once

#include <cstddef>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

constexpr size_t kMapEntrySize = 512;
constexpr UInt16 kMapEntrySignature = 0x504D;         // 'PM'
constexpr UInt16 kDriverDescriptorSignature = 0x4552; // 'ER'
constexpr UInt32 kMapEntryCountLimit = 255;

// ---------------------------------------------------------------------------
// Partition map entry: 512 bytes at the start of each map block.

enum : UInt32 {
  kPMSig = 0,           // 16-bit 'PM'
  kPMSigPad = 2,        // 16-bit
  kPMMapBlkCnt = 4,     // 32-bit entries in the map
  kPMPyPartStart = 8,   // 32-bit first block of the partition, in map blocks
  kPMPartBlkCnt = 12,   // 32-bit blocks of the partition
  kPMPartName = 16,     // 32 bytes, zero-terminated unless full
  kPMParType = 48,      // 32 bytes, zero-terminated unless full
  kPMLgDataStart = 80,  // 32-bit first block of the data area, within the partition
  kPMDataCnt = 84,      // 32-bit blocks of the data area
  kPMPartStatus = 88,   // 32-bit status bits
  kPMLgBootStart = 92,
  kPMBootSize = 96,
  kPMBootAddr = 100,
  kPMBootAddr2 = 104,
  kPMBootEntry = 108,
  kPMBootEntry2 = 112,
  kPMBootCksum = 116,
  kPMProcessor = 120,   // 16 bytes
  kPMPad = 136,         // to the end of the entry
  kPMNameSize = 32,     // of pmPartName and pmParType
};

// Bits of pmPartStatus.
enum : UInt32 {
  kPMStatusValid = 0x01,
  kPMStatusAllocated = 0x02,
  kPMStatusInUse = 0x04,
  kPMStatusBootValid = 0x08,
  kPMStatusReadable = 0x10,
  kPMStatusWritable = 0x20,
};

// Marks of striped and RAID sets kept in an entry's type and spare bytes.
enum : UInt32 {
  kPMRaidDriverMark = 64,     // 6 bytes: characters 17 to 22 of pmParType, "RaiDvr"
  kPMRaidDriverMarkSize = 6,
  kPMReplacementStart = 252,  // 32-bit start used instead of a pmPyPartStart of 0xFFFFFF00
  kPMSetMarker = 256,         // 32-bit 'RING'
  kPMSetWord = 260,           // 16-bit
  kPMSetLong = 262,           // 32-bit
  kPMSecondMarker = 266,      // 32-bit 'HXQ7'
};
constexpr UInt32 kPMSetMarkerValue = 'RING';
constexpr UInt32 kPMSecondMarkerValue = 'HXQ7';
constexpr UInt32 kPMReplacedStart = 0xFFFFFF00u;

// Entry fields.
inline bool IsMapEntry(const UInt8* entry) { return GetBE16(entry + kPMSig) == kMapEntrySignature; }
inline UInt32 MapEntryCount(const UInt8* entry) { return GetBE32(entry + kPMMapBlkCnt); }
inline UInt32 MapEntryPhysicalStart(const UInt8* entry) { return GetBE32(entry + kPMPyPartStart); }
inline UInt32 MapEntryBlockCount(const UInt8* entry) { return GetBE32(entry + kPMPartBlkCnt); }
// pmPartName and pmParType as length-prefixed strings: the field's bytes
// up to the first zero, at most 32.
void MapEntryName(const UInt8* entry, StringPtr name);
void MapEntryType(const UInt8* entry, StringPtr type);
// Whether pmParType is exactly `type` (at most 32 characters).
bool MapEntryTypeIs(const UInt8* entry, const char* type);
// Whether the entry carries 'RING' at 256: the set word and set long are
// then its set data.
inline bool MapEntryHasSetData(const UInt8* entry) { return GetBE32(entry + kPMSetMarker) == kPMSetMarkerValue; }
inline UInt16 MapEntrySetWord(const UInt8* entry) { return GetBE16(entry + kPMSetWord); }
inline UInt32 MapEntrySetLong(const UInt8* entry) { return GetBE32(entry + kPMSetLong); }

// pmPyPartStart, except for an entry marked 'RING' at 256 and 'HXQ7' at 266
// whose start is 0xFFFFFF00: then the word at 252.
UInt32 GetPartitionStart(const UInt8* entry);

// Whether an entry makes its disk a member of a striped, spanned or RAID
// set; `block0` (512 bytes, may be null) is the driver descriptor block.
bool MapEntryMarksSetMember(const UInt8* entry, const UInt8* block0);

// Writing an entry. BuildMapEntry clears the 512 bytes and writes the
// signature, the map's entry count, the partition's start and size, a data
// area of the whole partition and the status bits; the name and type setters
// clear their field and copy at most 32 bytes.
void BuildMapEntry(UInt8* entry, UInt32 mapEntries, UInt32 start, UInt32 blocks, UInt32 status);
void SetMapEntryName(UInt8* entry, const void* name, size_t length);
void SetMapEntryType(UInt8* entry, const void* type, size_t length);

// ---------------------------------------------------------------------------
// Driver descriptor block: block 0 of a partitioned disk.

enum : UInt32 {
  kDDSig = 0,           // 16-bit 'ER'
  kDDBlkSize = 2,       // 16-bit block size of the disk (and of the map)
  kDDBlkCount = 4,      // 32-bit blocks of the disk
  kDDDevType = 8,       // 16-bit
  kDDDevId = 10,        // 16-bit
  kDDData = 12,         // 32-bit
  kDDDrvrCount = 16,    // 16-bit driver descriptors that follow
  kDDDrivers = 18,      // the first driver descriptor
  kDDDriverSize = 8,    // bytes of one driver descriptor
  // A driver descriptor.
  kDriverBlock = 0,     // 32-bit ddBlock: first block of the driver
  kDriverBlockCount = 4,  // 16-bit ddSize: its size in 512-byte blocks
  kDriverType = 6,      // 16-bit ddType
  // The set mark some striping drivers leave in block 0.
  kDDSetMarker = 260,   // 32-bit 'ANUB'
  kDDSetMarkerFlag = 264,  // byte; 0x25 ('%') is no set
};
constexpr UInt32 kDDSetMarkerValue = 'ANUB';

// ddType values of Mac OS drivers.
enum : UInt16 {
  kDriverTypeSCSI = 0x0001,
  kDriverTypeMacOS = 0x0101,
  kDriverTypeATA = 0x0701,
};

// Driver descriptor block fields.
inline bool IsDriverDescriptor(const UInt8* block0) { return GetBE16(block0 + kDDSig) == kDriverDescriptorSignature; }
inline UInt16 DriverDescriptorBlockSize(const UInt8* block0) { return GetBE16(block0 + kDDBlkSize); }
// The driver descriptors a block of `blockBytes` holds: sbDrvrCount, cut to
// the room the block has for them.
inline UInt32 DriverDescriptorCount(const UInt8* block0, UInt32 blockBytes) {
  const UInt32 count = GetBE16(block0 + kDDDrvrCount);
  const UInt32 room = blockBytes > kDDDrivers ? (blockBytes - kDDDrivers) / kDDDriverSize : 0;
  return count < room ? count : room;
}
// Writing block 0: BuildDriverDescriptor clears `blockBytes` bytes and
// writes the signature, block size and block count; AddDriverDescriptor
// appends one driver descriptor and counts it (false when the block has no
// room for it).
void BuildDriverDescriptor(UInt8* block0, UInt32 blockBytes, UInt16 blockSize, UInt32 blockCount);
bool AddDriverDescriptor(UInt8* block0, UInt32 blockBytes, UInt32 start, UInt16 blocks, UInt16 type);
// Driver descriptor i (the caller keeps i below DriverDescriptorCount).
inline const UInt8* DriverDescriptorAt(const UInt8* block0, UInt32 i) { return block0 + kDDDrivers + i * kDDDriverSize; }
inline UInt32 DriverStartBlock(const UInt8* driver) { return GetBE32(driver + kDriverBlock); }
inline UInt16 DriverBlockCount(const UInt8* driver) { return GetBE16(driver + kDriverBlockCount); }
inline UInt16 DriverType(const UInt8* driver) { return GetBE16(driver + kDriverType); }
