// Small routines of the snapshot search and the restore: volume headers
// read through a store (following an HFS wrapper to the HFS Plus volume it
// holds), extent lists turned into byte ranges, the first 128 KB of two
// volumes compared, and the spacing of a device's partition map entries.
//
// Every offset is a big-endian field of the published HFS master directory
// block, HFS Plus volume header or partition map entry, and every product
// of disk values is taken in 64 bits.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "storage/io/ZMultiRangeIO.h"

class ZBlockedDevice;
class ZIO;

// Byte ranges of an HFS extent list (Handle of the storage layer's small
// form): range i starts at (firstSector + sectorsPerBlock x start) x 512 and
// is sectorsPerBlock x count x 512 bytes long. paramErr when a range does
// not fit in 64 bits (a damaged geometry), memFullErr when memory is short.
OSErr SmallExtentListToRanges(Handle list, std::vector<IORange>* outRanges, UInt64 firstSector,
                              UInt32 sectorsPerBlock);
// The same for an HFS Plus extent list (32-bit pairs).
OSErr LargeExtentListToRanges(Handle list, std::vector<IORange>* outRanges, UInt64 firstSector,
                              UInt32 sectorsPerBlock);

// The 512 bytes at byte 1024 of the store; with followWrapper, a wrapper's
// embedded HFS Plus volume header instead. The error of the last read
// (eofErr for a short one).
OSErr ReadPrimaryHeader(ZIO* io, UInt8* header, bool followWrapper);
// The same from the store's second-last sector (length - 1024); a wrapper
// there leads to the embedded volume's primary header too.
OSErr ReadAlternateHeader(ZIO* io, UInt8* header, bool followWrapper);

// Whether the store holds an HFS Plus volume, plain or wrapped (the header
// at 1024 says 'H+' or embeds 'H+'). For a wrapper ('BD'), the embedded
// volume's first sector and sector count; 0 and 0 otherwise.
bool GetWrapperInfo(ZIO* io, bool* isWrapper, UInt64* startSector, UInt64* sectorCount);
// The first sector of a wrapper's embedded volume, from the primary master
// directory block or else the alternate; left 0 when neither is a wrapper
// or neither can be read.
void GetEmbeddedVolumeStart(ZIO* io, UInt64* startSector);
// Whether the first 128 KB of both stores are the same, 512 bytes at a
// time; false for a missing store or any read error.
bool SameVolumeStart(ZIO* a, ZIO* b);

// The distance in bytes between the device's partition map entries: 512
// or the block size of its driver descriptor, 0 when no sound map answers
// (or the block size is 0 or not a multiple of 512). The walk never goes
// past the entries the device can hold.
UInt32 ProbeMapEntrySpacing(ZBlockedDevice* device);
