// Volume IDs and the questions answered about the volume behind one, mounted
// or not.
//
// A volume ID word: byte 0 the kind, byte 1 the partition-map index of the
// partition on its device (0 when unknown), bytes 2-3 the volume reference
// number while mounted. It travels in a DeviceAddress with the registry
// entry of the device that holds the volume (0 for a mounted volume named
// by its reference number alone).
#pragma once

#include <string>

#include "devices/DeviceAddress.h"
#include "devices/DeviceInfo.h"
#include "platform/files/Files.h"

class DeviceNode;
class ZPartitionDriver;

enum : UInt8 {
  kVolumeIDMounting = 0xEB,   // a mount request is pending
  kVolumeIDMountedAlt = 0xEC, // accepted as 0xED, never made
  kVolumeIDMounted = 0xED,
  kVolumeIDPartition = 0xEE,  // an unmounted partition
  kVolumeIDPartitionAlt = 0xEF,
};

inline UInt8 VolumeIDKind(UInt32 id) { return UInt8(id >> 24); }
inline UInt8 VolumeIDMapIndex(UInt32 id) { return UInt8(id >> 16); }
inline SInt16 VolumeIDRefNum(UInt32 id) { return SInt16(UInt16(id)); }
inline UInt32 MakeVolumeIDWord(UInt8 kind, UInt8 mapIndex, SInt16 vRefNum) {
  return (UInt32(kind) << 24) | (UInt32(mapIndex) << 16) | UInt16(vRefNum);
}

// Kind 0xED with a non-zero reference number.
Boolean IsMountedVolumeID(UInt32 idWord);
// Kind 0xEB, 0xED or 0xEE.
Boolean IsPartitionVolumeID(UInt32 idWord);

// {0xED, index 0, the number; no entry}.
DeviceAddress MakeMountedVolumeID(SInt16 vRefNum);
// Kind 0xED, byte 1 = map index, the reference number kept, and the device
// entry replaced: the address's old entry released, the new one retained.
DeviceAddress RebindVolumeID(DeviceAddress address, SInt16 mapIndex, io_object_t device);

// The reference number of the mounted volume, 0 when it is not mounted.
SInt16 VolumeIDToVRefNum(DeviceAddress address);
// The File Manager volume whose root is at the mount point, 0 when none.
SInt16 VolumeAtMountPoint(const std::string& mountPoint);

// Volume information as FSGetVolumeInfo gives it; for an unmounted
// partition read from its HFS or HFS Plus header. nsvErr when no node of
// the device opens, eofErr when its map cannot be read whole, noMacDskErr
// when the partition holds no HFS or HFS Plus volume.
OSErr GetVolumeInfoByID(DeviceAddress address, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
                        FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName,
                        FSRef* rootDirectory);
// HFS Plus, plain or inside an HFS wrapper.
Boolean IsHFSPlusVolumeID(DeviceAddress address);
// The first allocation-block sector of an HFS volume (drAlBlSt), 0 for
// HFS Plus or an unknown format.
OSErr GetHFSAllocationStart(DeviceAddress address, UInt32* start);
// The BSD name of the whole device holding the volume (kDeviceBSDNameSize bytes).
OSErr GetVolumeIDDeviceName(DeviceAddress address, char* name, SInt16 kindHint);
// A mounted volume as one look through the File Manager found it, to be
// passed on rather than looked up again.
struct MountedVolume {
  SInt16 vRefNum = 0;      // 0: not found
  std::string mountPoint;  // the POSIX path of its root
};
// The mounted volume behind a volume ID: noErr, nsvErr when it is not
// mounted, or the File Manager's error.
OSErr FindMountedVolume(DeviceAddress address, MountedVolume* volume);
// The path of `fileName` in the volume's folder of the private file system.
OSErr MakePrivateVolumePath(DeviceAddress address, const char* fileName, char path[256]);
// The same for a volume found before (nsvErr for one not found).
OSErr MakePrivateVolumePath(const MountedVolume& volume, const char* fileName, char path[256]);
// st_rdev of the volume's private whole file; -1 unless the driver's volume
// ID is of kind 0xED or 0xEC and the file can be found.
SInt64 GetPrivateWholeFileDevice(ZPartitionDriver* driver);

// What the format probe found.
enum : SInt16 {
  kVolumeFormatHFS = 0,
  kVolumeFormatHFSPlus = 1,
  kVolumeFormatUnknown = 2,
};
struct VolumeProbe {
  SInt16 format = kVolumeFormatUnknown;
  UInt64 partitionStart = 0;  // bytes into the file read
  UInt64 volumeStart = 0;     // of the HFS Plus volume (the wrapper's embedded one)
  std::string path;           // the file read: the private whole file or the device's node
};
// Reads the volume's header (512 bytes at volume start + 1024) into
// `header`. With `keptNode`, the node of the file read is handed over,
// else closed.
OSErr ReadVolumeHeaderByID(DeviceAddress address, UInt8 header[512], VolumeProbe* probe, DeviceNode* keptNode);
