/*
 * Gathers the facts shown about a device or volume and reads and saves the root folder's Finder
 * flags. Capacity and bad-block counts come from the volume's own structures, and a failed
 * capacity read becomes a message in the text instead of a number. Device facts are pairs of a
 * pane and a number, chosen by layout and printed separately. Flag changes go through the
 * functions held by a RootFlagsWriter, with a helper as the second route when access is denied.
 * The functions keep no state of their own between calls.
 */
#include "infowindows/DeviceInfoFacts.h"

#include <cstring>

#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/bus/ZFireWireBasicDevice.h"
#include "devices/bus/ZSCSIBasicDevice.h"
#include "devices/bus/ZUSBBasicDevice.h"
#include "devices/privileged/HelperClient.h"
#include "foundation/NumberFormatting.h"
#include "foundation/PascalStrings.h"
#include "formats/HFSFormat.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

// A missing device or a RAID member gets the general layout before its bus is asked for, and so
// does any kind not listed.
SInt16 DeviceInfoLayoutFor(ZBasicDevice* device) {
  if (device == nullptr || device->IsAppleRAIDMember()) return kDiskInfoLayout;
  switch (device->GetDeviceKind()) {
    case kBlockedDeviceKindSCSI: return kSCSIInfoLayout;
    case kBlockedDeviceKindATA: return kATAInfoLayout;
    case kBlockedDeviceKindFireWire: return kFireWireInfoLayout;
    case kBlockedDeviceKindUSB: return kUSBInfoLayout;
    case kBlockedDeviceKindDiskImage: return kDiskImageInfoLayout;
    default: return kDiskInfoLayout;
  }
}

// ---- capacity ----------------------------------------------------------------

OSErr ReadVolumeCapacity(ZVolume* volume, VolumeCapacity* capacity) {
  *capacity = VolumeCapacity{};
  // The result is already zeroed here, so this failure leaves no stale capacity with the caller.
  if (volume == nullptr) return paramErr;
  UInt8 header[kHFSSectorSize];
  std::memset(header, 0, sizeof header);
  if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(volume)) {
    if (OSErr err = plus->ReadVolumeHeader(header, false)) return err;
    // Once its place is known the header is read there unchecked.
    UInt16 signature = GetBE16(header + kVHSignature);
    if (signature != kHFSPlusSigWord && signature != kHFSXSigWord) return badMDBErr;
    capacity->blockSize = GetBE32(header + kVHBlockSize);
    capacity->totalBlocks = GetBE32(header + kVHTotalBlocks);
    capacity->freeBlocks = GetBE32(header + kVHFreeBlocks);
  } else if (auto* hfs = dynamic_cast<ZHFSVolume*>(volume)) {
    if (OSErr err = hfs->ReadMasterDirectoryBlock(header, false)) return err;
    if (GetBE16(header + kMDBSigWord) != kHFSSigWord) return badMDBErr;
    capacity->blockSize = GetBE32(header + kMDBAlBlkSiz);
    // HFS stores both block counts in 16 bits, at most 65,535, while its block size is 32 bits.
    // HFS Plus above uses 32 bits for all three.
    capacity->totalBlocks = GetBE16(header + kMDBNmAlBlks);
    capacity->freeBlocks = GetBE16(header + kMDBFreeBks);
  } else {
    return paramErr;
  }
  // A damaged header must not become a wrapped "used" size.
  if (capacity->blockSize == 0 || capacity->freeBlocks > capacity->totalBlocks) return badMDBErr;
  return noErr;
}

// Writes used size, joiner, free size and joiner, with nothing added between, so the joiners must
// carry their own spaces. The checks are repeated because the capacity may come from any caller.
// The output is emptied first, so it must not share storage with the three input strings.
void ComposeCapacityText(OSErr readResult, const VolumeCapacity& capacity, ConstStr255Param usedJoiner,
                         ConstStr255Param freeJoiner, ConstStr255Param unreadable, StringPtr text) {
  text[0] = 0;
  if (readResult != noErr || capacity.blockSize == 0 || capacity.freeBlocks > capacity.totalBlocks) {
    CopyPascalString(unreadable, text);
    return;
  }
  Str255 size;
  FormatByteSize(capacity.UsedBytes(), size);
  AppendPascalString(size, text);
  AppendPascalString(usedJoiner, text);
  FormatByteSize(capacity.FreeBytes(), size);
  AppendPascalString(size, text);
  AppendPascalString(freeJoiner, text);
}

void GetCapacityText(ZVolume* volume, StringPtr text) {
  VolumeCapacity capacity;
  // The error is passed on unhandled, so a null volume ends as the unreadable text.
  OSErr err = ReadVolumeCapacity(volume, &capacity);
  Str255 used, free, unreadable;
  GetIndString(used, kGetInfoStrings, kGetInfoUsedJoinerItem);
  GetIndString(free, kGetInfoStrings, kGetInfoFreeJoinerItem);
  GetIndString(unreadable, kGetInfoStrings, kGetInfoCapacityUnreadableItem);
  ComposeCapacityText(err, capacity, used, free, unreadable, text);
}

// Nothing is inserted between the two parts, so the first must end with any space it needs.
void ComposeFormatText(ConstStr255Param laidOut, bool isHFSPlus, StringPtr text) {
  Str255 format;
  GetIndString(format, kGetInfoStrings, isHFSPlus ? kGetInfoHFSPlusItem : kGetInfoHFSItem);
  CopyPascalString(laidOut, text);
  AppendPascalString(format, text);
}

// ---- bad blocks and device facts -------------------------------------------------

namespace {

// Disposes of the extent list on each way out of CountBadBlocks, including the early error
// returns. The handle stays null until a list is made, and nothing is disposed then.
class ListHolder {
 public:
  ~ListHolder() {
    if (fList) DisposeHandle(fList);
  }
  Handle fList = nullptr;
};

// Both HFS formats reserve file ID 5 for bad blocks. That file has no catalog record, so its
// extents are found only in the extents overflow tree.
constexpr UInt32 kBadBlockFileID = 5;

}  // namespace

// Adds up the lengths of the bad-block extents, in allocation blocks: extents of 3 and 5 blocks
// give 8. The result is stored only at the end, so a failure part way leaves zero and not a
// partial sum.
OSErr CountBadBlocks(ZVolume* volume, UInt64* blocks) {
  *blocks = 0;
  auto* macVolume = dynamic_cast<ZMacFsVolume*>(volume);
  if (macVolume == nullptr) return paramErr;
  ZIOBTree* tree = nullptr;
  if (OSErr err = macVolume->GetExtentsTree(&tree, nullptr)) return err;
  // A tree can be absent without an error being reported, and must not be searched then.
  if (tree == nullptr) return fnfErr;
  ListHolder list;
  UInt64 sum = 0;
  // The two formats use extent records of different widths, so each needs its own list type and
  // collector.
  if (volume->IsHFSPlus()) {
    if (OSErr err = NewLargeExtentList(&list.fList, 0)) return err;
    OSErr err = CollectLargeOverflowExtents(tree, kBadBlockFileID, kDataForkType, list.fList, false, 0, false);
    if (err) return err;
    UInt32 count = GetLargeExtentCount(list.fList);
    const LargeExtentPair* pairs = GetLargeExtents(list.fList);
    for (UInt32 i = 0; i < count; ++i) sum += pairs[i].blockCount;
  } else {
    if (OSErr err = NewSmallExtentList(&list.fList, 0)) return err;
    OSErr err = CollectSmallOverflowExtents(tree, kBadBlockFileID, kDataForkType, list.fList, false, 0, false);
    if (err) return err;
    UInt16 count = GetSmallExtentCount(list.fList);
    const SmallExtentPair* pairs = GetSmallExtents(list.fList);
    for (UInt16 i = 0; i < count; ++i) sum += pairs[i].blockCount;
  }
  *blocks = sum;
  return noErr;
}

// False covers a missing volume, a missing driver, a failed query and an empty name, so the text
// is worth showing only on true.
bool GetDriveProductName(ZVolume* volume, StringPtr name) {
  name[0] = 0;
  ZPartitionDriver* driver = volume ? volume->GetPartitionDriver() : nullptr;
  if (driver == nullptr || driver->GetDeviceProductName(name) != noErr) return false;
  for (UInt8 i = 1; i <= name[0]; ++i)
    if (name[i] == '\r' || name[i] == '\n') name[i] = ' ';
  return name[0] != 0;
}

namespace {

void AddGeometry(ZBasicDevice* device, std::vector<DeviceField>* fields) {
  fields->push_back({kDiskInfoBlockCountPane, device->GetBlockCount()});
  // Narrowing to an unsigned type before widening keeps a negative value small: -1 through UInt16
  // becomes 65,535, not a twenty-digit number.
  fields->push_back({kDiskInfoDeviceBlockSizePane, UInt64(UInt32(device->GetBlockSize()))});
  fields->push_back({kDiskInfoMapEntriesPane, UInt64(UInt16(device->GetMapEntryCount()))});
  fields->push_back({kDiskInfoPartitionsPane, UInt64(UInt16(device->GetPartitionCount()))});
}

// Keeps only the low byte, and answers 0 for a device of any other class.
UInt8 BusSpecificNumber(ZBasicDevice* device) {
  if (auto* usb = dynamic_cast<ZUSBBasicDevice*>(device)) return UInt8(usb->GetNumber());
  if (auto* fireWire = dynamic_cast<ZFireWireBasicDevice*>(device)) return UInt8(fireWire->GetNumber());
  if (auto* image = dynamic_cast<ZDiskImageBasicDevice*>(device)) return UInt8(image->GetNumber());
  return 0;
}

}  // namespace

// The layout, not the device's class, decides which fields appear, so the panes filled match the
// window in use. A mismatched device gets fallback values, and the general layout gets no fields.
std::vector<DeviceField> BusDeviceFields(ZBasicDevice* device, SInt16 layout) {
  std::vector<DeviceField> fields;
  if (device == nullptr) return fields;
  switch (layout) {
    case kATAInfoLayout: {
      auto* ata = dynamic_cast<ZATABasicDevice*>(device);
      // A device of another class gets -1, which the byte conversion below turns into 255.
      SInt16 unit = ata ? ata->GetUnitNumber() : -1;
      fields.push_back({kDiskInfoUnitPane, UInt8(unit)});
      AddGeometry(device, &fields);
      break;
    }
    case kSCSIInfoLayout: {
      UInt32 id = device->GetIDWord();
      // The ID word packs three bytes: 0x00030201 gives unit 3, bus 2 and logical unit 1.
      fields.push_back({kDiskInfoUnitPane, UInt8(id >> 16)});
      fields.push_back({kDiskInfoBusPane, UInt8(id >> 8)});
      fields.push_back({kDiskInfoLunPane, UInt8(id)});
      AddGeometry(device, &fields);
      auto* scsi = dynamic_cast<ZSCSIBasicDevice*>(device);
      fields.push_back({kDiskInfoSCSIList1Pane, scsi ? scsi->GetInfoNumber(1) : 0u});
      fields.push_back({kDiskInfoSCSIList0Pane, scsi ? scsi->GetInfoNumber(0) : 0u});
      break;
    }
    case kFireWireInfoLayout:
    case kUSBInfoLayout:
    case kDiskImageInfoLayout:
      fields.push_back({kDiskInfoBusPane, BusSpecificNumber(device)});
      AddGeometry(device, &fields);
      break;
    default:
      break;
  }
  return fields;
}

void DeviceFieldText(UInt64 value, StringPtr text) {
  // The largest 64-bit value has 20 digits, so 24 places are enough.
  char digits[24];
  int n = 0;
  // Testing at the end makes zero print as "0" and not as an empty string.
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  text[0] = UInt8(n);
  // Digits were collected from the low end, so 507 is held as 7, 0, 5 and copied backwards.
  for (int i = 0; i < n; ++i) text[1 + i] = UInt8(digits[n - 1 - i]);
}

// ---- renaming and saving -------------------------------------------------------

namespace {

OSErr DefaultRootPath(SInt16 vRefNum, char* path, UInt32 room) {
  FSSpec rootSpec{};
  // The root directory ID with no name designates the root folder itself.
  if (OSErr err = FSMakeFSSpec(vRefNum, fsRtDirID, nullptr, &rootSpec)) return err;
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(&rootSpec, &ref)) return err;
  return OSErr(FSRefMakePath(&ref, reinterpret_cast<UInt8*>(path), room));
}

void RootCatInfo(SInt16 vRefNum, CInfoPBRec* pb) {
  std::memset(pb, 0, sizeof *pb);
  pb->dirInfo.ioVRefNum = vRefNum;
  // An index of -1 asks for the directory given by its ID and ignores any name. The zeroed name
  // pointer means that none is returned.
  pb->dirInfo.ioFDirIndex = -1;
  pb->dirInfo.ioDrDirID = fsRtDirID;
}

}  // namespace

RootFlagsWriter::RootFlagsWriter() : rootPath(DefaultRootPath), setFinderFlags(HelperSetFinderFlags) {}

// The flags are zero on failure, which looks the same as no flags set, so callers must test the
// error.
OSErr GetRootFinderFlags(SInt16 vRefNum, UInt16* flags, const RootFlagsWriter& writer) {
  *flags = 0;
  CInfoPBRec pb;
  RootCatInfo(vRefNum, &pb);
  if (OSErr err = writer.getCatInfo(&pb)) return err;
  *flags = pb.dirInfo.ioDrUsrWds.frFlags;
  return noErr;
}

// Changes two flags and writes the rest of the catalog record back as it was read. On false, a
// readError other than noErr means that the read failed and nothing was written; noErr means that
// the write failed.
bool SaveRootFinderFlags(SInt16 vRefNum, bool customIcon, bool nameLocked, OSErr* readError,
                         const RootFlagsWriter& writer) {
  *readError = noErr;
  CInfoPBRec pb;
  RootCatInfo(vRefNum, &pb);
  if (OSErr err = writer.getCatInfo(&pb)) {
    *readError = err;
    return false;
  }
  // Both bits are cleared first so that a false argument removes a flag already set, while the
  // other Finder flags are kept.
  UInt16 flags = pb.dirInfo.ioDrUsrWds.frFlags & UInt16(~(kRootCustomIconFlag | kRootNameLockedFlag));
  if (customIcon) flags |= kRootCustomIconFlag;
  if (nameLocked) flags |= kRootNameLockedFlag;
  pb.dirInfo.ioDrUsrWds.frFlags = flags;
  // The catalog call names the root by its own ID and no name.
  pb.dirInfo.ioNamePtr = nullptr;
  pb.dirInfo.ioDrDirID = fsRtDirID;
  OSErr err = writer.setCatInfo(&pb);
  if (err == noErr) return true;
  // Only a refusal of access is retried through the helper; any other error is final.
  if (err != afpAccessDenied) return false;
  char path[4096];
  path[0] = 0;
  // The helper is given a path, not a volume number, so it is called only with an absolute one.
  if (writer.rootPath(vRefNum, path, sizeof path) != noErr || path[0] != '/') return false;
  // Passes the merged flags, not just the two changed bits, so the helper also preserves the
  // others.
  return writer.setFinderFlags(path, flags) == 0;
}

// The writable argument is read as the caller's starting answer and becomes false only when the
// volume's attributes show a lock. A name lock or a volume that forbids renaming makes the result
// false but leaves it alone.
bool CanRenameVolume(SInt16 vRefNum, bool* writable) {
  bool allowed = *writable;
  UInt16 flags = 0;
  // A name lock does not return at once, because the lock check below still has to settle
  // writable. If the flags cannot be read, the starting answer stands.
  if (GetRootFinderFlags(vRefNum, &flags) == noErr && (flags & kRootNameLockedFlag)) allowed = false;
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = vRefNum;
  // Index 0 makes the call use the reference number and not a position in the volume list.
  pb.volumeParam.ioVolIndex = 0;
  // The mask covers bits 7 and 15, and either one alone is enough.
  if (PBHGetVInfoSync(&pb) == noErr && (pb.volumeParam.ioVAtrb & 0x8080)) {
    *writable = false;
    return false;
  }
  // Zeroed first, so a file system that fills in only part of the buffer leaves the remaining
  // attribute bits clear.
  GetVolParmsInfoBuffer parms{};
  HParamBlockRec vp{};
  vp.ioParam.ioVRefNum = vRefNum;
  vp.ioParam.ioBuffer = reinterpret_cast<Ptr>(&parms);
  vp.ioParam.ioReqCount = sizeof parms;
  // A volume that does not support this call is not refused for that reason; only the attribute
  // bit forbids renaming here.
  if (PBHGetVolParmsSync(&vp) == noErr && (parms.vMAttrib & (SInt32(1) << kVolParmsNoVolumeRenameBit))) return false;
  return allowed;
}
