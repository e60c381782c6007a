// Where the rebuild's new trees live until they are written out: memory when
// they fit, else temporary B-tree files on other volumes.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/BitMaps.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/cache/ZCache.h"
#include "volumes/hfs/CreateBTreeFile.h"
#include "volumes/hfs/ZFSFile.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt64 kMemoryReserve = 0x200000;    // 2 MB beyond the estimate
constexpr UInt64 kLeastTempSpace = 0x400000;   // 4 MB on the best volume
constexpr UInt64 kRunnerUpSlack = 0x100000;    // the extents file's volume may have 1 MB less
constexpr SInt16 kVolumeHardwareLocked = 0x0080;
constexpr UInt16 kVolumeSoftwareLocked = 0x8000;

constexpr OSType kTempTreeType = 'BTFL';
constexpr OSType kTempTreeCreator = 'RWjm';
constexpr UInt8 kOpenReadWrite = 2;  // Darwin's O_RDWR
constexpr UInt16 kTempTreeGrowth = 32;  // nodes to start with and to grow by
const unsigned char kTempCatalogName[] = "\x0FJM Temp Catalog";
const unsigned char kTempExtentsName[] = "\x0FJM Temp Extents";

// Memory trees: 32 nodes to start; each time one runs out of nodes it
// grows by half its size (at least 32 nodes), and only when it can grow no
// more (65,535 nodes, or no memory) is it packed, up to 3 times in a row.
// Packing walks the whole tree: done each time a tree that grows in fixed
// steps runs out, it made building a tree quadratic in its size. The trees
// are packed once more when they are complete.
constexpr UInt32 kMemoryTreeNodes = 32;
constexpr UInt16 kMemoryTreeGrowth = 32;
constexpr SInt16 kMemoryTreePackLimit = 3;

class GrowingMemoryBTree : public ZMemoryBTree {
 public:
  GrowingMemoryBTree(ZBTreeRecord* descriptor, UInt32 initialNodes, UInt32 nodeSize)
      : ZMemoryBTree(descriptor, std::max(initialNodes, kMemoryTreeNodes), nodeSize, 0, kMemoryTreeGrowth,
                     kMemoryTreePackLimit) {
    // The passes add records mostly in key order within runs (a folder's
    // files, the threads by ID): appended runs fill their nodes.
    fAppendSplits = true;
  }
  using ZMemoryBTree::FinishOpen;

  OSErr Extend() override {
    // Never past the 65,535 nodes a tree may have: what is left, then.
    const UInt32 total = fHeader.totalNodes;
    const UInt32 room = total < kBTreeMaxNodes ? kBTreeMaxNodes - total : 0;
    const UInt32 step = std::min(std::max<UInt32>(total / 2, kMemoryTreeGrowth), room);
    if (step == 0 || fNodeCache == nullptr || fNodeMap == nullptr || total == 0) return kBTreeErrNoFreeNode;
    // Node n is cache block n - 1; the header node has none.
    const UInt32 oldBlocks = total - 1;
    OSErr err = fNodeCache->SetRange(oldBlocks + step);
    if (err == memFullErr) return kBTreeErrNoFreeNode;
    if (err != noErr) return err;
    const UInt64 newBlocks = fNodeCache->GetBlockCount();
    if (newBlocks <= oldBlocks || newBlocks + 1 > kBTreeMaxNodes) {
      fNodeCache->SetRange(oldBlocks);
      return kBTreeErrNoFreeNode;
    }
    fHeader.totalNodes = UInt32(newBlocks) + 1;
    fHeader.freeNodes += UInt32(newBlocks) - oldBlocks;
    if ((err = LoadNodeMap())) return err;
    ClearBitRange(*fNodeMap, oldBlocks + 1, UInt32(newBlocks) - oldBlocks);
    return noErr;
  }

  // Renumbers the used nodes from 1 and gives back the nodes above them:
  // a tree built by inserts holds half-empty nodes until it is packed.
  OSErr Trim() {
    if (OSErr err = Compact(nullptr, false)) return err;
    const UInt32 total = fHeader.totalNodes;
    const UInt32 keep = std::max(total - fHeader.freeNodes, kMemoryTreeNodes);
    if (keep >= total || fNodeCache == nullptr || fNodeMap == nullptr) return noErr;
    // Compacting leaves every used node below the used count.
    if (FindFirstSetBit(*fNodeMap, total, keep, nullptr)) return noErr;
    if (OSErr err = fNodeCache->SetRange(keep - 1)) return err;
    fHeader.totalNodes = keep;
    fHeader.freeNodes -= total - keep;
    return LoadNodeMap();
  }

  // The source's used nodes at the same numbers, and its header's shape.
  OSErr CopyNodes(ZMemoryBTree* source) {
    const BTreeHeaderRecord& from = source->GetHeader();
    if (from.nodeSize != fHeader.nodeSize || from.totalNodes > fHeader.totalNodes) return paramErr;
    UInt32 used = 0;
    for (UInt32 n = 1; n < from.totalNodes; n++) {
      const BTreeNodeNumber node{UInt16(n)};
      if (source->IsNodeFree(node)) continue;
      UInt8* bytes = nullptr;
      UInt8* to = nullptr;
      if (OSErr err = source->GetNode(node, &bytes)) return err;
      if (OSErr err = GetNodeForWrite(node, &to)) return err;
      std::memcpy(to, bytes, fHeader.nodeSize);
      if (OSErr err = MarkNodeUsed(node)) return err;
      used++;
    }
    fHeader.treeDepth = from.treeDepth;
    fHeader.rootNode = from.rootNode;
    fHeader.leafRecords = from.leafRecords;
    fHeader.firstLeafNode = from.firstLeafNode;
    fHeader.lastLeafNode = from.lastLeafNode;
    fHeader.freeNodes = fHeader.totalNodes - 1 - used;
    return noErr;
  }
};

void ReleaseDescriptors(JmTreeParameters* p) {
  if (p->catalogDescriptor) p->catalogDescriptor->Release();
  if (p->extentsDescriptor) p->extentsDescriptor->Release();
  p->catalogDescriptor = p->extentsDescriptor = nullptr;
}

// "disk3" of "disk3", "disk3s2" or "/dev/rdisk3s2"; "" for anything else.
std::string WholeDisk(const char* name) {
  std::string s(name ? name : "");
  const size_t slash = s.rfind('/');
  if (slash != std::string::npos) s.erase(0, slash + 1);
  if (s.compare(0, 5, "rdisk") == 0) s.erase(0, 1);
  if (s.compare(0, 4, "disk") != 0) return "";
  size_t end = 4;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') end++;
  return end == 4 ? "" : s.substr(0, end);
}

std::string DiskOfMountedVolume(FSVolumeRefNum vRefNum) {
  char name[kDeviceBSDNameSize] = {};
  if (GetVolumeIDDeviceName(MakeMountedVolumeID(vRefNum), name, 0) != noErr) return "";
  return WholeDisk(name);
}

// The disk that holds the volume being rebuilt, as far as it can be told.
std::string DiskOfVolume(ZVolume* volume) {
  if (volume == nullptr) return "";
  std::string disk;
  if (ZBlockedDevice* device = volume->GetDevice()) {
    if (ZBasicDevice* basic = dynamic_cast<ZBasicDevice*>(device)) {
      disk = WholeDisk(basic->GetBSDName());
    } else if (ZPartitionDriver* driver = dynamic_cast<ZPartitionDriver*>(device)) {
      disk = WholeDisk(driver->GetBSDName());
      char name[kDeviceBSDNameSize] = {};
      if (disk.empty() && GetVolumeIDDeviceName(driver->GetAddress(), name, 0) == noErr) disk = WholeDisk(name);
    }
  }
  if (disk.empty() && volume->GetVRefNum() != 0) disk = DiskOfMountedVolume(volume->GetVRefNum());
  return disk;
}

}  // namespace

bool JmCatalogRebuild::FitsInMemory() {
  const UInt64 estimate = EstimateTreeBytes();
  // Wider than the free memory can be: the sum below cannot wrap.
  if (estimate > (UInt64(1) << 40)) return false;
  return estimate + estimate / 4 + kMemoryReserve < UInt64(TempFreeMem());
}

void JmCatalogRebuild::ChooseTempVolumes(FSVolumeRefNum* catalogVolume, FSVolumeRefNum* extentsVolume) {
  *catalogVolume = *extentsVolume = 0;
  // Nothing goes onto the damaged disk before the user has confirmed.
  const FSVolumeRefNum rebuilt = fVolume ? fVolume->GetVRefNum() : 0;
  const std::string damagedDisk = DiskOfVolume(fVolume);

  struct Candidate {
    FSVolumeRefNum vRefNum = 0;
    UInt64 freeBytes = 0;
  } best, runnerUp;
  for (SInt16 index = 1; index > 0; index++) {
    XVolumeParam pb{};
    pb.ioVolIndex = index;
    if (PBXGetVolInfoSync(&pb) != noErr) break;
    if (pb.ioVFSID != 0) continue;
    if ((pb.ioVAtrb & kVolumeHardwareLocked) != 0 || (UInt16(pb.ioVAtrb) & kVolumeSoftwareLocked) != 0) continue;
    if (pb.ioVRefNum == rebuilt) continue;
    if (!damagedDisk.empty() && DiskOfMountedVolume(pb.ioVRefNum) == damagedDisk) continue;
    Candidate c{pb.ioVRefNum, pb.ioVFreeBytes};
    if (best.vRefNum == 0 || c.freeBytes > best.freeBytes) {
      runnerUp = best;
      best = c;
    } else if (runnerUp.vRefNum == 0 || c.freeBytes > runnerUp.freeBytes) {
      runnerUp = c;
    }
  }
  if (best.vRefNum == 0 || best.freeBytes < kLeastTempSpace) return;
  *catalogVolume = best.vRefNum;
  *extentsVolume =
      runnerUp.vRefNum != 0 && runnerUp.freeBytes + kRunnerUpSlack >= best.freeBytes ? runnerUp.vRefNum : best.vRefNum;
}

OSErr JmCatalogRebuild::MakeTempTreeFile(FSVolumeRefNum vRefNum, ConstStr255Param name, ZBTreeRecord* descriptor,
                                         UInt32 nodeSize, ZBTree** outTree) {
  *outTree = nullptr;
  FSVolumeRefNum folderVolume = 0;
  SInt32 folderID = 0;
  if (OSErr err = FindFolder(vRefNum, kTemporaryFolderType, kCreateFolder, &folderVolume, &folderID)) return err;
  FSSpec spec{};
  OSErr err = FSMakeFSSpec(folderVolume, folderID, name, &spec);
  if (err != noErr && err != fnfErr) return err;
  ZIOBTree* tree = nullptr;
  UInt8 created = 0;
  err = CreateBTreeFile(&tree, descriptor, spec, kTempTreeCreator, kTempTreeType, kOpenReadWrite, &created, kTempTreeGrowth,
                        true, UInt16(nodeSize), kBTreeKeyChoiceFromDescriptor, kBTreeKeyChoiceFromDescriptor, false);
  ZFSFile* file = tree ? dynamic_cast<ZFSFile*>(tree->GetFile()) : nullptr;
  if (err == noErr && file == nullptr) err = paramErr;
  if (err != noErr) {
    delete tree;
    // A file made for a tree that did not open is ours to remove.
    if (created) FSpDelete(&spec);
    return err;
  }
  file->SetDeleteOnDestruction(true);
  *outTree = tree;
  return noErr;
}

void JmCatalogRebuild::TrimMemoryTree(ZBTree* tree) {
  if (auto* memory = dynamic_cast<GrowingMemoryBTree*>(tree)) (void)memory->Trim();
}

OSErr JmCatalogRebuild::CreateMemoryTree(ZMemoryBTree** outTree, ZBTreeRecord* descriptor, UInt32 initialNodes,
                                         UInt32 nodeSize) {
  *outTree = nullptr;
  if (descriptor == nullptr) return kBTreeErrNoDescriptor;
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  if (initialNodes > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  GrowingMemoryBTree* tree = new (std::nothrow) GrowingMemoryBTree(descriptor, initialNodes, nodeSize);
  if (tree == nullptr) return memFullErr;
  if (OSErr err = tree->FinishOpen()) {
    delete tree;
    return err;
  }
  *outTree = tree;
  return noErr;
}

OSErr JmCatalogRebuild::CopyMemoryTree(ZMemoryBTree** outTree, ZMemoryBTree* source) {
  *outTree = nullptr;
  if (source == nullptr) return paramErr;
  ZMemoryBTree* tree = nullptr;
  if (OSErr err = CreateMemoryTree(&tree, source->GetRecordDescriptor(), source->GetHeader().totalNodes,
                                   source->GetNodeSize()))
    return err;
  if (OSErr err = static_cast<GrowingMemoryBTree*>(tree)->CopyNodes(source)) {
    delete tree;
    return err;
  }
  *outTree = tree;
  return noErr;
}

OSErr JmCatalogRebuild::CreateTempTrees() {
  DestroyNewTrees();
  JmTreeParameters p;
  if (OSErr err = GetTreeParameters(&p)) {
    ReleaseDescriptors(&p);
    return err;
  }
  FSVolumeRefNum catalogVolume = 0, extentsVolume = 0;
  if (!FitsInMemory()) ChooseTempVolumes(&catalogVolume, &extentsVolume);
  if (catalogVolume != 0) {
    ZBTree* catalog = nullptr;
    ZBTree* extents = nullptr;
    OSErr err =
        MakeTempTreeFile(catalogVolume, kTempCatalogName, p.catalogDescriptor, p.catalogNodeSize, &catalog);
    if (err == noErr)
      err = MakeTempTreeFile(extentsVolume, kTempExtentsName, p.extentsDescriptor, p.extentsNodeSize, &extents);
    if (err == noErr) {
      fNewCatalogTree = catalog;
      fNewExtentsTree = extents;
      ReleaseDescriptors(&p);
      return noErr;
    }
    // Memory it is, quietly: the files go with their trees.
    delete catalog;
    delete extents;
    ReleaseDescriptors(&p);
    if (OSErr again = GetTreeParameters(&p)) {
      ReleaseDescriptors(&p);
      return again;
    }
  }

  ZMemoryBTree* catalog = nullptr;
  ZMemoryBTree* extents = nullptr;
  OSErr err = CreateMemoryTree(&catalog, p.catalogDescriptor, kMemoryTreeNodes, p.catalogNodeSize);
  if (err == noErr) err = CreateMemoryTree(&extents, p.extentsDescriptor, kMemoryTreeNodes, p.extentsNodeSize);
  ReleaseDescriptors(&p);
  if (err != noErr) {
    delete catalog;
    return err;
  }
  fNewCatalogTree = catalog;
  fNewExtentsTree = extents;
  return noErr;
}
