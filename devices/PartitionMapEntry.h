// Where a map entry's partition starts, read through a node of the whole
// device. The entry's layout is formats/PartitionMapFormat.h.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class DeviceNode;

// The byte start of a map entry's partition, read through a node of the
// whole device: map index 0 is the disk's start; otherwise the map's block
// size comes from a driver descriptor block (512 without one) and the entry
// must carry the map signature, or be the one a whole-disk volume presents
// (WholeDiskVolume.h). noErr; eofErr when a block cannot be read whole;
// noMacDskErr when the entry is not a map entry.
OSErr LocateMapEntryStart(DeviceNode& node, UInt16 mapIndex, UInt64* startBytes, UInt32* mapBlockSize = nullptr,
                          UInt8* entryOut = nullptr);
