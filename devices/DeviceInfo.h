// Device information from the registry: one cached record describing one
// device at a time (bus, numbers, names, geometry, flags, the whole disk's
// and the first HFS partition's BSD names, Apple RAID membership), and the
// matching and stepping the per-bus device iterators use.
//
// Answers: 0, -1 (not of the asked kind, or an expected ancestor or
// property is missing), 5 (an expected medium or FireWire property is
// missing, or the medium holds neither partition scheme).
//
// Entries handed out by the stepping operations and the partition iterator
// stay the record's: a caller that keeps one retains it.
#pragma once

#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/ToolboxTypes.h"

enum : SInt16 {
  kDeviceKindNone = 0,
  kDeviceKindPartition = 1,
  kDeviceKindSCSI = 2,
  kDeviceKindATA = 3,
  kDeviceKindFireWire = 4,
  kDeviceKindUSB = 5,
  kDeviceKindDiskImage = 6,
};

constexpr size_t kDeviceBSDNameSize = 20;

SInt16 DeviceInfoGetKind(io_object_t entry);
SInt32 DeviceInfoMakeCurrent(io_object_t entry, SInt16 kind);
SInt32 DeviceInfoLoad(io_object_t entry, SInt16 kind);
SInt32 DeviceInfoGetGeometry(io_object_t entry, SInt32* blockSize, UInt64* blockCount, SInt16 kind);
SInt32 DeviceInfoGetBlockGeometry(io_object_t entry, SInt32* blockSize, UInt64* blockCount);
SInt32 DeviceInfoGetStrings(io_object_t entry, StringPtr* vendor, StringPtr* product, StringPtr* revision,
                            SInt16 kind);
SInt32 DeviceInfoGetProductName(io_object_t entry, SInt16 kind, Str255 product);
SInt32 DeviceInfoGetInquiry(io_object_t entry, UInt8 inquiry[36]);
SInt32 DeviceInfoGetBusNumber(io_object_t entry, SInt16* bus, SInt16 kind);
SInt32 DeviceInfoGetUnitNumber(io_object_t entry, SInt16* unit, SInt16 kind);
SInt32 DeviceInfoGetLUN(io_object_t entry, SInt16* lun, SInt16 kind);
SInt32 DeviceInfoGetNodeNumber(io_object_t entry, UInt32* node, SInt16 kind);
// `name` has room for kDeviceBSDNameSize bytes.
SInt32 DeviceInfoGetBSDName(io_object_t entry, char* name, SInt16 kind);
SInt32 DeviceInfoGetPartitionBSDName(io_object_t entry, SInt16 partitionID, char* name);
SInt32 DeviceInfoGetATAFlags(io_object_t entry, Boolean* ejectable, Boolean* atapi, Boolean* cdScheme,
                             Boolean* noAppleMap);
SInt32 DeviceInfoGetSCSIFlags(io_object_t entry, Boolean* ejectable, Boolean* cdScheme, Boolean* noAppleMap);
Boolean DeviceInfoIsEjectable(io_object_t entry);
Boolean DeviceInfoIsReadOnly(io_object_t entry);
Boolean DeviceInfoIsAppleRAID(io_object_t entry);
Boolean DeviceInfoIsPresent(io_object_t entry, SInt16 kind);
SInt32 DeviceInfoCountSCSIControllers(UInt16* count);
void DeviceInfoForget();
Boolean DeviceHasBSDNumber(io_object_t entry, SInt32 major, SInt32 minor);

SInt32 MatchATADevices(io_iterator_t* iterator, io_object_t* spare);
SInt32 MatchSCSIDevices(io_iterator_t* iterator, io_object_t* spare);
SInt32 MatchDiskImageDevices(io_iterator_t* iterator);
SInt32 MatchUSBDevices(io_iterator_t* iterator);
SInt32 MatchFireWireDevices(io_iterator_t* iterator);
SInt32 NextATADevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry);
SInt32 NextSCSIDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry);
SInt32 NextDiskImageDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry);
SInt32 NextUSBDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry);
SInt32 NextFireWireDevice(io_iterator_t iterator, io_iterator_t* partitionIterator, io_object_t* entry);
SInt32 DeviceInfoAdvanceTo(io_object_t entry);

// Helpers.
void RetainIOObject(io_object_t object);
void ReleaseIOObject(io_object_t object);
void AssignIOObject(io_object_t* holder, io_object_t object);
// The text of a string property (ASCII), releasing it; "" when absent.
void CopyCFStringAndRelease(CFTypeRef property, char* out, size_t size);
void TrimTrailingSpaces(StringPtr text);
// Takes over `entry`; see the description of the search.
Boolean FindEntryWithProperty(io_object_t entry, const char* key, const char* wanted, io_object_t* found,
                              char* text, size_t textSize);
SInt32 ReadWholeMediaProperties(io_object_t medium);
SInt32 ScanHFSPartitions();

// The HFS partition entry of the record (-1 for none), for tests and the
// partition drivers.
io_object_t DeviceInfoHFSPartition();
