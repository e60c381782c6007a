// What the device info windows show, worked out apart from the windows so
// that each fact can be checked without a screen: the layout for a device,
// the volume's capacity from its header on disk, the bad-block count from
// the extents tree, the device's numbers pane by pane, whether the volume
// may be renamed, and the save of the root folder's two editable flags.
//
// The volume and its device are outside input: a damaged header or tree
// gives the unreadable texts or zero, never a wrapped number.
#pragma once

#include <vector>

#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/PPobClasses.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZBasicDevice;
class ZVolume;

// Layouts of the device windows, by device kind.
enum : SInt16 {
  kDiskInfoLayout = 25203,  // no device, an Apple RAID member, any other kind
  kSCSIInfoLayout = 25204,
  kATAInfoLayout = 25205,
  kFireWireInfoLayout = 25206,
  kUSBInfoLayout = 25208,
  kDiskImageInfoLayout = 25209,
};

// Texts of the get-info windows that the device windows use.
enum : SInt16 {
  kGetInfoStrings = 25248,
  kGetInfoHFSItem = 1,
  kGetInfoHFSPlusItem = 2,
  kGetInfoUsedJoinerItem = 9,   // between the used and the free size
  kGetInfoFreeJoinerItem = 10,  // after the free size
  kGetInfoCapacityUnreadableItem = 11,
  kGetInfoRenameFailedItem = 17,
  kGetInfoSaveFailedItem = 18,
};

// Panes of the device windows.
enum : PaneIDT {
  kDiskInfoFileCountPane = 8029,
  kDiskInfoFolderCountPane = 8033,
  kDiskInfoBlockSizePane = 8034,
  kDiskInfoBadBlocksPane = 8035,
  kDiskInfoProductPane = 8036,
  kDiskInfoUnitPane = 8037,     // ATA unit number; SCSI bus byte
  kDiskInfoBusPane = 8038,      // SCSI target byte; the bus-specific number
  kDiskInfoLunPane = 8039,      // SCSI logical unit byte
  kDiskInfoBlockCountPane = 8040,
  kDiskInfoDeviceBlockSizePane = 8041,
  kDiskInfoDeviceCountPane = 8042,
  kDiskInfoMapEntriesPane = 8043,
  kDiskInfoPartitionsPane = 8044,
  kDiskInfoSCSIList0Pane = 8046,
  kDiskInfoSCSIList1Pane = 8047,
  kDiskInfoLockedPane = 8048,
};

// The File Manager's first volume (the root file system), shown read-only.
constexpr SInt16 kReadOnlyVolumeRefNum = -100;

// Finder flags of the root folder that the device windows edit.
enum : UInt16 {
  kRootCustomIconFlag = 0x0400,
  kRootNameLockedFlag = 0x1000,
};

SInt16 DeviceInfoLayoutFor(ZBasicDevice* device);

// ---- capacity ----------------------------------------------------------------

struct VolumeCapacity {
  UInt32 blockSize = 0;
  UInt32 totalBlocks = 0;
  UInt32 freeBlocks = 0;
  UInt64 UsedBytes() const { return UInt64(totalBlocks - freeBlocks) * blockSize; }
  UInt64 FreeBytes() const { return UInt64(freeBlocks) * blockSize; }
};

// The geometry of the header on disk: the HFS Plus volume header or the HFS
// master directory block. badMDBErr when the header holds no sizes that
// make sense (more free blocks than blocks, a block size of 0), so that no
// used size is ever computed from them.
OSErr ReadVolumeCapacity(ZVolume* volume, VolumeCapacity* capacity);

// FormatByteSize(used) + usedJoiner + FormatByteSize(free) + freeJoiner, or
// the unreadable text when the read failed. Cut at 255 characters.
void ComposeCapacityText(OSErr readResult, const VolumeCapacity& capacity, ConstStr255Param usedJoiner,
                         ConstStr255Param freeJoiner, ConstStr255Param unreadable, StringPtr text);
// The same with the texts of STR# 25248.
void GetCapacityText(ZVolume* volume, StringPtr text);

// The laid-out kind text followed by the format's name (STR# 25248 item 2
// for HFS Plus, 1 for HFS).
void ComposeFormatText(ConstStr255Param laidOut, bool isHFSPlus, StringPtr text);

// ---- bad blocks and device facts -------------------------------------------------

// Allocation blocks held by the overflow extents of the bad-block file (ID
// 5, data fork) in the volume's extents tree; 0 with the error when the tree
// or the list cannot be had.
OSErr CountBadBlocks(ZVolume* volume, UInt64* blocks);

// The product name of the volume's drive, carriage returns and line feeds
// made spaces; false when there is none.
bool GetDriveProductName(ZVolume* volume, StringPtr name);

// One number of a device window.
struct DeviceField {
  PaneIDT pane;
  UInt64 value;
  bool operator==(const DeviceField&) const = default;
};

// The numbers a bus window fills from its device, in pane order of the
// window's kind (none for the generic window). The unit number, bus bytes
// and bus-specific numbers are their low 8 bits; the block count is whole.
std::vector<DeviceField> BusDeviceFields(ZBasicDevice* device, SInt16 layout);

// The decimal text of a number.
void DeviceFieldText(UInt64 value, StringPtr text);

// ---- renaming and saving -------------------------------------------------------

// The catalog calls the save goes through; tests put failing ones in.
struct RootFlagsWriter {
  OSErr (*getCatInfo)(CInfoPBPtr) = PBGetCatInfoSync;
  OSErr (*setCatInfo)(CInfoPBPtr) = PBSetCatInfoSync;
  // The root's POSIX path; an error when it has none.
  OSErr (*rootPath)(SInt16 vRefNum, char* path, UInt32 room);
  // Helper request 23; 0 when the helper set the flags.
  SInt32 (*setFinderFlags)(const char* path, UInt16 flags);
  RootFlagsWriter();
};

// The root folder's Finder flags; an error when its catalog entry cannot be read.
OSErr GetRootFinderFlags(SInt16 vRefNum, UInt16* flags, const RootFlagsWriter& writer = RootFlagsWriter());

// Writes the two flags into the root folder's Finder flags, the others
// kept. Only 0 from the catalog is success; an access refusal (-5000) goes
// to the privileged helper, whose answer decides; any other answer is a
// failure. The root's read error comes back in *readError (the window
// throws it); the answer is whether the flags were written.
bool SaveRootFinderFlags(SInt16 vRefNum, bool customIcon, bool nameLocked, OSErr* readError,
                         const RootFlagsWriter& writer = RootFlagsWriter());

// Whether the volume's name may be edited: it starts from `writable`, which
// is cleared when the volume is locked by software or hardware; the root's
// name-locked flag and a volume that says its name cannot be edited (the
// kernel's mounts) also refuse.
bool CanRenameVolume(SInt16 vRefNum, bool* writable);
