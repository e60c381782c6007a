// A disk that is one HFS or HFS Plus volume from its first byte, with no
// driver descriptor and no partition map (the disk layer's
// IsWholeDiskVolume), presents one partition: map entry 1, of type
// "Apple_HFS", over the whole disk, named after its volume. Every caller of
// the device layer sees that partition as it sees a mapped one; the entry
// lives in memory only and is never written to the disk.
#pragma once

#include "formats/PartitionMapFormat.h"
#include "platform/disks/ApplePartitionMap.h"
#include "platform/toolbox/ToolboxTypes.h"

class DeviceNode;
class ZBlockedDevice;
class ZIO;

// The map entry of a disk of `diskBytes` bytes read through `disk`: true
// and the entry (kMapEntrySize bytes) when the disk is one volume; false
// and the entry cleared otherwise. Its size is counted in 512-byte blocks
// (at most 0xFFFFFFFF), its name is the volume's as a Mac Roman name cut at
// the field's 32 bytes. A disk of unknown size (0) is recognised by its
// primary header only.
bool WholeDiskVolumeEntry(const ByteReader& disk, UInt64 diskBytes, UInt8* entry);

// Readers of a whole disk for the rule: through a device's 512-byte
// sectors, an open node of the whole disk, or a store of its bytes.
ByteReader DeviceSectorReader(ZBlockedDevice& device);
ByteReader NodeByteReader(DeviceNode& node);
ByteReader StoreByteReader(ZIO& store);
