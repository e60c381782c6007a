/*
 * Resolves a volume ID, which pairs an ID word with an I/O object, to a mounted volume, a device
 * name, a private path or the volume's own header. A mounted ID carries its reference number in
 * the word. A partition ID goes from its I/O object to a node path, through the mount table to a
 * mount point, and from there to the File Manager volume with that root. ReadVolumeHeaderByID
 * finds the format by reading the disk, and GetVolumeInfoByID relies on it when no mounted volume
 * answers.
 */
#include "devices/VolumeID.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "devices/DeviceNode.h"
#include "devices/PartitionMapEntry.h"
#include "devices/ZPartitionDriver.h"
#include "devices/privileged/PrivateFsClient.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "foundation/UnicodeNames.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountTable.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// A node path this long or longer is treated as not mounted, without a search of the mount table.
constexpr size_t kMountNameLimit = 90;

// The mount point of a File Manager volume (its root's POSIX path).
bool RootPathOf(SInt16 vRefNum, std::string* path) {
  // VolumeIDToVRefNum answers 0 for no volume, and GetVolumeIDDeviceName passes that on unchecked,
  // so it has to fail here.
  if (vRefNum == 0) return false;
  FSRef root;
  if (FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) return false;
  UInt8 buffer[4096];
  if (FSRefMakePath(&root, buffer, sizeof buffer) != noErr) return false;
  *path = reinterpret_cast<char*>(buffer);
  return true;
}

// "/dev/disk2s3" -> "disk2".
bool WholeDiskOfNode(const std::string& from, char* name) {
  int disk, partition;
  bool raw;
  if (!DiskNamespace::ParseNodePath(from, &disk, &partition, &raw)) return false;
  // Partition 0 stands for the whole disk, which drops the slice from the name.
  std::string whole = DiskNamespace::BSDName(disk, 0);
  // The name's buffer must hold kDeviceBSDNameSize bytes with the terminator, so a name of exactly
  // that size is refused.
  if (whole.size() >= kDeviceBSDNameSize) return false;
  std::memcpy(name, whole.c_str(), whole.size() + 1);
  return true;
}

// The mount point of the node of a partition's volume ID, from the mount
// table; empty when it is not mounted.
std::string MountPointOfPartition(DeviceAddress address) {
  char name[kDeviceBSDNameSize] = {};
  if (DeviceInfoGetPartitionBSDName(address.ioObject, VolumeIDMapIndex(address.idWord), name) != 0 || name[0] == 0)
    return std::string();
  std::string from = DeviceNode::BlockPath(name);
  if (from.size() >= kMountNameLimit) return std::string();
  for (const MountedFileSystem& m : ListMountedFileSystems())
    if (m.f_mntfromname == from) return m.f_mntonname;
  return std::string();
}

// The bytes of `count` at `offset` of a node, whole or not at all.
bool ReadWhole(DeviceNode& node, UInt64 offset, void* buffer, size_t count) {
  return node.ReadAt(offset, buffer, count) == ssize_t(count);
}

}  // namespace

// Compares text exactly, so the mount point must be spelled as FSRefMakePath spells it. The walk
// ends with 0 at the first index the File Manager refuses.
SInt16 VolumeAtMountPoint(const std::string& mountPoint) {
  for (ItemCount index = 1;; ++index) {
    FSVolumeRefNum vRefNum = 0;
    FSRef root;
    if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) return 0;
    // A mount point is as long as its volume's name makes it (up to 255
    // bytes in its leaf), not bounded as a node's path is.
    UInt8 path[4096];
    // A volume whose path cannot be made is passed over, so that it does not hide the ones after
    // it.
    if (FSRefMakePath(&root, path, sizeof path) != noErr) continue;
    if (mountPoint == reinterpret_cast<char*>(path)) return vRefNum;
  }
}

// A word of the mounted kind with reference number 0 does not count as mounted.
// IsPartitionVolumeID still accepts it, so such an ID is resolved through its I/O object.
Boolean IsMountedVolumeID(UInt32 idWord) {
  return VolumeIDKind(idWord) == kVolumeIDMounted && VolumeIDRefNum(idWord) != 0;
}

Boolean IsPartitionVolumeID(UInt32 idWord) {
  UInt8 kind = VolumeIDKind(idWord);
  return kind == kVolumeIDMounting || kind == kVolumeIDMounted || kind == kVolumeIDPartition;
}

// The I/O object is 0, so later lookups have just the reference number to go by.
DeviceAddress MakeMountedVolumeID(SInt16 vRefNum) {
  return DeviceAddress{MakeVolumeIDWord(kVolumeIDMounted, 0, vRefNum), 0};
}

// Consumes the reference held by the address passed in and returns an ID with its own reference to
// device. The caller must not release the old address afterwards.
DeviceAddress RebindVolumeID(DeviceAddress address, SInt16 mapIndex, io_object_t device) {
  // Retain comes before release: if device is the object the address already holds, releasing
  // first could destroy it.
  RetainIOObject(device);
  ReleaseIOObject(address.ioObject);
  return DeviceAddress{MakeVolumeIDWord(kVolumeIDMounted, UInt8(mapIndex), VolumeIDRefNum(address.idWord)), device};
}

// Returns 0 when the ID names no mounted volume, including a partition ID without an I/O object.
SInt16 VolumeIDToVRefNum(DeviceAddress address) {
  if (IsMountedVolumeID(address.idWord)) return VolumeIDRefNum(address.idWord);
  if (!IsPartitionVolumeID(address.idWord) || address.ioObject == 0) return 0;
  std::string mountPoint = MountPointOfPartition(address);
  return mountPoint.empty() ? 0 : VolumeAtMountPoint(mountPoint);
}

// The result is cleared first and filled in after the last step that can fail, so an error leaves
// a default MountedVolume. A mounted ID asks the File Manager for its root; a partition ID goes
// through the mount table.
OSErr FindMountedVolume(DeviceAddress address, MountedVolume* volume) {
  *volume = MountedVolume();
  if (IsMountedVolumeID(address.idWord)) {
    FSRef root;
    if (OSErr err = FSGetVolumeInfo(VolumeIDRefNum(address.idWord), 0, nullptr, kFSVolInfoNone, nullptr, nullptr,
                                    &root))
      return err;
    UInt8 mountPoint[4096];
    if (OSStatus err = FSRefMakePath(&root, mountPoint, sizeof mountPoint)) return OSErr(err);
    volume->vRefNum = VolumeIDRefNum(address.idWord);
    volume->mountPoint = reinterpret_cast<char*>(mountPoint);
    return noErr;
  }
  if (!IsPartitionVolumeID(address.idWord) || address.ioObject == 0) return nsvErr;
  // The walk that finds the reference number has the mount point at hand.
  std::string mountPoint = MountPointOfPartition(address);
  SInt16 vRefNum = mountPoint.empty() ? 0 : VolumeAtMountPoint(mountPoint);
  if (vRefNum == 0) return nsvErr;
  volume->vRefNum = vRefNum;
  volume->mountPoint = mountPoint;
  return noErr;
}

// Clears name first, so a failed lookup normally leaves it empty. An ID with an I/O object is
// answered from that object alone, and kindHint matters just there; without one, the result is the
// whole disk's name.
OSErr GetVolumeIDDeviceName(DeviceAddress address, char* name, SInt16 kindHint) {
  name[0] = 0;
  if (address.ioObject != 0) return DeviceInfoGetBSDName(address.ioObject, name, kindHint) == 0 ? noErr : nsvErr;
  // A volume named by its reference number alone: its mount's node.
  std::string mountPoint;
  if (!RootPathOf(VolumeIDToVRefNum(address), &mountPoint)) return nsvErr;
  // Both tests must hold: a file system mounted at this point from something that is not a disk
  // node gives no name.
  for (const MountedFileSystem& m : ListMountedFileSystems())
    if (m.f_mntonname == mountPoint && WholeDiskOfNode(m.f_mntfromname, name)) return noErr;
  return nsvErr;
}

// Resolves the ID and hands over to the overload below. A caller that already has a MountedVolume
// uses that one directly and saves the lookup.
OSErr MakePrivateVolumePath(DeviceAddress address, const char* fileName, char path[256]) {
  MountedVolume volume;
  if (OSErr err = FindMountedVolume(address, &volume)) return err;
  return MakePrivateVolumePath(volume, fileName, path);
}

OSErr MakePrivateVolumePath(const MountedVolume& volume, const char* fileName, char path[256]) {
  if (volume.vRefNum == 0) return nsvErr;
  return PrivateVolumePathOfMountPoint(volume.mountPoint.c_str(), fileName, path);
}

// Gives the device number of the volume's private "whole" file, or -1 when the ID is not of a
// mounted kind or the path or stat fails.
SInt64 GetPrivateWholeFileDevice(ZPartitionDriver* driver) {
  UInt8 kind = VolumeIDKind(driver->GetIDWord());
  if (kind != kVolumeIDMounted && kind != kVolumeIDMountedAlt) return -1;
  DeviceAddress address = driver->GetAddress();
  // IsMountedVolumeID does not accept the alternate kind, so the word is rebuilt as a plain
  // mounted one with the same reference number. The change is made to the local address.
  if (kind == kVolumeIDMountedAlt) address.idWord = MakeVolumeIDWord(kVolumeIDMounted, 0, VolumeIDRefNum(address.idWord));
  char path[256];
  if (MakePrivateVolumePath(address, "whole", path) != noErr) return -1;
  struct stat st;
  if (seam::stat(path, &st) != 0) return -1;
  return SInt64(st.st_rdev);
}

// --- The format probe -------------------------------------------------------

OSErr ReadVolumeHeaderByID(DeviceAddress address, UInt8 header[512], VolumeProbe* probe, DeviceNode* keptNode) {
  VolumeProbe local;
  // Lets the rest fill in p whether or not the caller wants the probe.
  VolumeProbe& p = probe ? *probe : local;
  p = VolumeProbe();
  // Closed before the first possible failure, so an error cannot leave the caller with a node from
  // an earlier call.
  if (keptNode) keptNode->Close();
  DeviceNode node;
  UInt64 start = 0;
  // The probe's own open rule: the block node first, opened directly by
  // root only (anyone else through the helper).
  if (IsMountedVolumeID(address.idWord)) {
    char path[256];
    // The private "whole" file begins at the volume itself, so start stays 0 in this branch.
    if (OSErr err = MakePrivateVolumePath(address, "whole", path)) return err;
    p.path = path;
    if (node.OpenPath(p.path, O_RDONLY, DeviceNode::Helper::kUnlessRoot) != 0) return nsvErr;
  } else if (IsPartitionVolumeID(address.idWord)) {
    if (OSErr err = PrivateFsEnsureLoaded()) return err;
    char name[kDeviceBSDNameSize] = {};
    if (GetVolumeIDDeviceName(address, name, 0) != noErr || name[0] == 0) return nsvErr;
    if (node.Open(name, O_RDONLY, DeviceNode::Order::kBlockFirst, DeviceNode::Helper::kUnlessRoot) != 0)
      return nsvErr;
    p.path = node.GetPath();
    // The node opened here covers the whole device, so the partition's start comes from its map
    // entry.
    if (OSErr err = LocateMapEntryStart(node, VolumeIDMapIndex(address.idWord), &start)) return err;
  } else {
    return paramErr;
  }

  p.partitionStart = start;
  p.volumeStart = start;
  OSErr err = noErr;
  // The order of the cases matters: a wrapper is itself an HFS volume, so it has to be recognised
  // before the plain HFS signature is accepted.
  if (!ReadWhole(node, start + kHFSHeaderOffset, header, kHFSHeaderSize)) {
    err = eofErr;
  } else if (HFSHeaderSignature(header) == kHFSPlusSigWord) {
    p.format = kVolumeFormatHFSPlus;
  } else if (IsHFSWrapperHeader(header)) {
    // An HFS wrapper: the embedded volume starts in the wrapper's allocation blocks.
    UInt64 embedded = EmbeddedVolumeOffset(header);
    UInt8 inner[kHFSHeaderSize];
    if (!ReadWhole(node, start + embedded + kHFSHeaderOffset, inner, sizeof inner)) {
      // When the embedded header can be read but is not HFS Plus, err stays noErr and the format
      // keeps its initial value.
      err = eofErr;
    } else if (HFSHeaderSignature(inner) == kHFSPlusSigWord) {
      // The caller gets the embedded header in place of the wrapper's. With a partition at byte
      // 32768 and an embedded offset of 4096, volumeStart becomes 36864 while partitionStart stays
      // 32768, which GetVolumeInfoByID needs to reach the wrapper's name.
      std::memcpy(header, inner, sizeof inner);
      p.format = kVolumeFormatHFSPlus;
      p.volumeStart = start + embedded;
    }
  } else if (HFSHeaderSignature(header) == kHFSSigWord) {
    p.format = kVolumeFormatHFS;
  }
  // An unrecognised format is still noErr and still hands the node over, so callers must check
  // probe.format.
  if (err == noErr && keptNode) *keptNode = std::move(node);
  return err;
}

// A volume that cannot be read gives false, the same answer as one of another format.
Boolean IsHFSPlusVolumeID(DeviceAddress address) {
  UInt8 header[512];
  VolumeProbe probe;
  return ReadVolumeHeaderByID(address, header, &probe, nullptr) == noErr && probe.format == kVolumeFormatHFSPlus;
}

OSErr GetHFSAllocationStart(DeviceAddress address, UInt32* start) {
  *start = 0;
  UInt8 header[512];
  VolumeProbe probe;
  OSErr err = ReadVolumeHeaderByID(address, header, &probe, nullptr);
  // The value counts 512-byte sectors from the volume's start. For a volume that is not plain HFS
  // the result is noErr with 0.
  if (err == noErr && probe.format == kVolumeFormatHFS) *start = GetBE16(header + kMDBAlBlSt);
  return err;
}

// --- Volume information -------------------------------------------------------

namespace {

// Disk dates are 32-bit second counts and go into lowSeconds; the other parts of the date are not
// written.
void SetDate(UTCDateTime* date, UInt32 seconds) { date->lowSeconds = seconds; }

// Writes just the fields that which selects; the others keep what the caller had in them.
void FillFromHFSPlus(const UInt8* bytes, FSVolumeInfoBitmap which, FSVolumeInfo* info) {
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(bytes, &vh);
  UInt32 blockSize = vh.blockSize, total = vh.totalBlocks, free = vh.freeBlocks;
  if (which & kFSVolInfoCreateDate) SetDate(&info->createDate, vh.createDate);
  if (which & kFSVolInfoModDate) SetDate(&info->modifyDate, vh.modifyDate);
  if (which & kFSVolInfoBackupDate) SetDate(&info->backupDate, vh.backupDate);
  if (which & kFSVolInfoCheckedDate) SetDate(&info->checkedDate, vh.checkedDate);
  if (which & kFSVolInfoFileCount) info->fileCount = vh.fileCount;
  if (which & kFSVolInfoDirCount) info->folderCount = vh.folderCount;
  if (which & kFSVolInfoSizes) {
    // Widened before multiplying: 2,000,000 blocks of 4096 bytes make 8,192,000,000, which does
    // not fit in 32 bits.
    info->totalBytes = UInt64(total) * blockSize;
    info->freeBytes = UInt64(free) * blockSize;
  }
  if (which & kFSVolInfoBlocks) {
    info->blockSize = blockSize;
    info->totalBlocks = total;
    info->freeBlocks = free;
  }
  if (which & kFSVolInfoNextAlloc) info->nextAllocation = vh.nextAllocation;
  if (which & kFSVolInfoRsrcClump) info->rsrcClumpSize = vh.rsrcClumpSize;
  if (which & kFSVolInfoDataClump) info->dataClumpSize = vh.dataClumpSize;
  if (which & kFSVolInfoNextID) info->nextCatalogID = vh.nextCatalogID;
  if (which & kFSVolInfoFinderInfo) std::memcpy(info->finderInfo, bytes + kVHFinderInfo, 32);
  // The header's attributes are wider than flags, so the low 16 bits are kept.
  if (which & kFSVolInfoFlags) info->flags = UInt16(vh.attributes);
  if (which & kFSVolInfoFSInfo) info->signature = vh.signature;
  // The volume was read from its device and not through a mount, so there is no drive or driver to
  // report.
  if (which & kFSVolInfoDriveInfo) {
    info->driveNumber = 0;
    info->driverRefNum = 0;
  }
}

void FillFromHFS(const UInt8* bytes, FSVolumeInfoBitmap which, FSVolumeInfo* info) {
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(bytes, &mdb);
  UInt32 blockSize = mdb.drAlBlkSiz;
  UInt32 total = mdb.drNmAlBlks, free = mdb.drFreeBks;
  if (which & kFSVolInfoCreateDate) SetDate(&info->createDate, mdb.drCrDate);
  if (which & kFSVolInfoModDate) SetDate(&info->modifyDate, mdb.drLsMod);
  if (which & kFSVolInfoBackupDate) SetDate(&info->backupDate, mdb.drVolBkUp);
  // The master directory block has no date for the last check, so 0 is reported.
  if (which & kFSVolInfoCheckedDate) SetDate(&info->checkedDate, 0);
  if (which & kFSVolInfoFileCount) info->fileCount = mdb.drFilCnt;
  if (which & kFSVolInfoDirCount) info->folderCount = mdb.drDirCnt;
  if (which & kFSVolInfoSizes) {
    info->totalBytes = UInt64(total) * blockSize;
    info->freeBytes = UInt64(free) * blockSize;
  }
  if (which & kFSVolInfoBlocks) {
    info->blockSize = blockSize;
    info->totalBlocks = total;
    info->freeBlocks = free;
  }
  if (which & kFSVolInfoNextAlloc) info->nextAllocation = mdb.drAllocPtr;
  // HFS keeps one default clump size for files, which serves both forks here.
  if (which & kFSVolInfoRsrcClump) info->rsrcClumpSize = mdb.drClpSiz;
  if (which & kFSVolInfoDataClump) info->dataClumpSize = mdb.drClpSiz;
  if (which & kFSVolInfoNextID) info->nextCatalogID = mdb.drNxtCNID;
  if (which & kFSVolInfoFinderInfo) std::memcpy(info->finderInfo, bytes + kMDBFndrInfo, 32);
  if (which & kFSVolInfoFlags) info->flags = mdb.drAtrb;
  if (which & kFSVolInfoFSInfo) info->signature = mdb.drSigWord;
  if (which & kFSVolInfoDriveInfo) {
    info->driveNumber = 0;
    info->driverRefNum = 0;
  }
}

// The HFS name (drVN, at most 27 characters) in Unicode.
void HFSNameToUnicode(const UInt8* mdb, HFSUniStr255* name) {
  Str255 text;
  // The length byte comes from disk. A damaged value such as 200 is cut to 27, which keeps the
  // copy inside the name field.
  text[0] = std::min<UInt8>(mdb[kMDBVN], kHFSMaxVolumeNameLength);
  std::memcpy(text + 1, mdb + kMDBVN + 1, text[0]);
  // A name that cannot be converted is reported as empty, not as an error.
  if (PascalToUnicodeName(text, name, nullptr, -1, 255) != noErr) name->length = 0;
}

// A catalog name (16-bit length, then units) at `at` of a node, checked
// against `limit`.
bool TakeUnicodeName(const UInt8* node, size_t at, size_t limit, HFSUniStr255* name) {
  // The length word must fit before it is read, and the units before they are copied. At offset
  // 100 a name of 10 units needs a limit of at least 122.
  if (at + 2 > limit) return false;
  UInt16 length = GetBE16(node + at);
  if (length > kHFSPlusMaxNameLength || at + 2 + size_t(length) * 2 > limit) return false;
  name->length = length;
  // Units are big-endian on disk and are turned into host order one by one.
  for (UInt16 i = 0; i < length; ++i) name->unicode[i] = GetBE16(node + at + 2 + size_t(i) * 2);
  return true;
}

// The root folder's name from the first leaf node of the catalog.
bool CatalogRootName(DeviceNode& device, UInt64 volumeStart, const UInt8* vh, HFSUniStr255* name) {
  UInt32 blockSize = GetBE32(vh + kVHBlockSize);
  // The block size is a divisor below, so a zero from a damaged header has to stop here.
  if (blockSize < kHFSSectorSize || blockSize % kHFSSectorSize != 0) return false;
  HFSPlusForkData catalog;
  DecodeForkData(vh + kVHCatalogFile, &catalog);
  UInt32 extentStarts[kHFSPlusExtentRecordCount], extentCounts[kHFSPlusExtentRecordCount];
  // Just the extents held in the volume header are used. A first leaf that lies beyond them makes
  // the function return false.
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; ++i) {
    extentStarts[i] = catalog.extents[i].startBlock;
    extentCounts[i] = catalog.extents[i].blockCount;
  }
  UInt8 headerNode[kBTreeMinNodeSize];
  // The header node is node 0, at the start of the catalog's first extent. The real node size is
  // not known until its header record is read, so the smallest legal node is enough for now.
  if (!ReadWhole(device, volumeStart + UInt64(blockSize) * extentStarts[0], headerNode, sizeof headerNode)) return false;
  if (NodeKind(headerNode) != kBTHeaderNode) return false;
  BTreeHeaderRecord header;
  ReadHeaderCopy(headerNode + kHeaderRecordOffset, &header);
  UInt32 firstLeaf = header.firstLeafNode;
  UInt16 nodeSize = header.nodeSize;
  UInt32 totalNodes = header.totalNodes;
  // Node 0 is the header node, so a first leaf of 0 means the tree has no leaves. The mask test
  // admits powers of two: 4096 & 4095 is 0, while 5000 & 4999 is not.
  if (firstLeaf == 0 || firstLeaf >= totalNodes || nodeSize < kBTreeMinNodeSize || (nodeSize & (nodeSize - 1)) != 0) return false;

  UInt64 offset = UInt64(firstLeaf) * nodeSize;
  UInt64 block = offset / blockSize;
  UInt64 within = offset % blockSize;
  UInt64 deviceOffset = 0;
  bool placed = false;
  // Turns a block of the catalog file into a place on the device. Leaf 3 with 8192-byte nodes and
  // 4096-byte blocks is file block 6; if the first extent has 4 blocks, 2 remain, and the leaf
  // starts 2 blocks into the second extent.
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount && !placed; ++i) {
    if (block < extentCounts[i]) {
      deviceOffset = volumeStart + (UInt64(extentStarts[i]) + block) * blockSize + within;
      placed = true;
    } else {
      block -= extentCounts[i];
    }
  }
  if (!placed) return false;
  std::vector<UInt8> node(nodeSize);
  if (!ReadWhole(device, deviceOffset, node.data(), node.size())) return false;

  UInt16 records = NodeRecordCount(node.data());
  // Catalog keys sort by parent ID, so the root folder's records stand at the front of the first
  // leaf. Either its folder record or its thread record gives the name.
  for (UInt16 r = 0; r < records; ++r) {
    // Record r's entry of the offset table must lie past the descriptor.
    if (kNodeDescriptorSize + 2 * (size_t(r) + 1) > nodeSize) break;
    size_t at = NodeOffset(node.data(), nodeSize, r);
    // One record with a bad offset is skipped, and the later ones can still supply the name.
    if (at < kNodeDescriptorSize || at + 2 > nodeSize) continue;
    const UInt8* key = node.data() + at;
    size_t keyLength = GetBE16(key + kHFSPlusCatalogKeyLength);
    size_t data = at + 2 + keyLength;  // past the key and its length word
    // The key must be long enough for the parent ID read next, and the record type after it must
    // lie inside the node.
    if (keyLength < kHFSPlusCatalogKeyMinLength || data + 2 > nodeSize) continue;
    UInt32 parentID = GetBE32(key + kHFSPlusCatalogKeyParentID);
    UInt16 type = GetBE16(node.data() + data + kCatalogRecordType);
    // A folder record has the name in its key, so the name may not run past where the data begins.
    if (type == kCatalogFolderRecord && data + kHFSPlusFolderID + 4 <= nodeSize &&
        GetBE32(node.data() + data + kHFSPlusFolderID) == kHFSRootFolderID)
      return TakeUnicodeName(node.data(), at + kHFSPlusCatalogKeyNameLength, std::min<size_t>(data, nodeSize), name);
    // A thread record's key holds the folder's own ID as the parent, and the name is in the data,
    // bounded by the node's end.
    if (type == kCatalogFolderThreadRecord && parentID == kHFSRootFolderID)
      return TakeUnicodeName(node.data(), data + kHFSPlusThreadNameLength, nodeSize, name);
  }
  return false;
}

}  // namespace

OSErr GetVolumeInfoByID(DeviceAddress address, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
                        FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName,
                        FSRef* rootDirectory) {
  // A mounted volume is answered by the File Manager, also when a partition ID turns out to be
  // mounted. The volumeIndex argument is used in this case alone.
  if (SInt16 vRefNum = VolumeIDToVRefNum(address))
    return FSGetVolumeInfo(vRefNum, volumeIndex, actualVolume, whichInfo, info, volumeName, rootDirectory);

  UInt8 header[512];
  VolumeProbe probe;
  DeviceNode node;
  // The node is kept open because the name of an HFS Plus volume takes further reads from the
  // catalog.
  if (OSErr err = ReadVolumeHeaderByID(address, header, &probe, &node)) return err;
  if (probe.format == kVolumeFormatUnknown) {
    return noMacDskErr;
  }
  // An unmounted volume has no reference number, so 0 is reported; rootDirectory is left as it was
  // passed.
  if (actualVolume) *actualVolume = 0;
  if (info) {
    if (probe.format == kVolumeFormatHFSPlus)
      FillFromHFSPlus(header, whichInfo, info);
    else
      FillFromHFS(header, whichInfo, info);
  }
  if (volumeName) {
    volumeName->length = 0;
    if (probe.format == kVolumeFormatHFS) {
      HFSNameToUnicode(header, volumeName);
    } else if (!CatalogRootName(node, probe.volumeStart, header, volumeName)) {
      volumeName->length = 0;
      UInt8 wrapper[512];
      // If the catalog gives no name, an embedded volume can still take the one in its wrapper.
      // Without a wrapper this reads the HFS Plus header again, the signature test fails and the
      // name stays empty.
      if (ReadWhole(node, probe.partitionStart + kHFSHeaderOffset, wrapper, sizeof wrapper) &&
          HFSHeaderSignature(wrapper) == kHFSSigWord)
        HFSNameToUnicode(wrapper, volumeName);
    }
  }
  return noErr;
}
