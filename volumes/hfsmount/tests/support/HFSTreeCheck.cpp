/*
 * Checks the catalog and extents B-trees of a volume image, and inspects the raw bytes of a tree
 * file for free nodes that are not zeroed. The image is opened read-only as a plain file and
 * handed to the volume code, with no mount involved. The tree check turns each problem into text
 * and returns an empty string when it finds none. The node functions work on a tree file's bytes
 * alone: TreeFileBytes fetches them, NodesInUse decodes the allocation map, and FreeNodesNotErased
 * builds on that.
 */
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "formats/BTreeFormat.h"
#include "foundation/BitMaps.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace hfstest {

namespace {

// A tree whose sink writes down every problem and lets the check go on.
class ReportingTree : public ZIOBTree {
 public:
  // The only way to get a tree, as the constructor is private. Returns null with *err set when
  // opening fails.
  static std::unique_ptr<ReportingTree> Open(ZIO* file, ZBTreeRecord* descriptor, OSErr* err) {
    std::unique_ptr<ReportingTree> tree(new ReportingTree(file, descriptor));
    *err = tree->ZIOBTree::Open();
    if (*err) tree.reset();
    return tree;
  }
  OSErr ReportProblem(OSErr code, UInt16 node, UInt16 index, SInt16 kind) override {
    out << code << " node " << node << " index " << index << " kind " << kind << "; ";
    // noErr tells the check to go on, so one run lists many problems. From the 1001st on the code
    // itself is returned, which stops a badly damaged tree from filling the log.
    return ++count > 1000 ? code : OSErr(noErr);
  }
  std::ostringstream out;
  int count = 0;

 private:
  ReportingTree(ZIO* file, ZBTreeRecord* descriptor) : ZIOBTree(file, descriptor, 0, 0) {}
};

std::string Check(const char* what, ZIO* file, ZBTreeRecord* descriptor) {
  OSErr err = noErr;
  std::unique_ptr<ReportingTree> tree = ReportingTree::Open(file, descriptor, &err);
  // Gives up the caller's reference to the descriptor whether or not the tree opened, so callers
  // pass the result of GetShared() and don't release it.
  descriptor->Release();
  if (!tree) return std::string(what) + ": cannot open (" + std::to_string(err) + "); ";
  OSErr result = tree->Verify(nullptr);
  std::string problems = tree->out.str();
  // Both are tested because the sink answers noErr: Verify can succeed although problems were
  // written down.
  if (result == noErr && problems.empty()) return std::string();
  return std::string(what) + " " + std::to_string(result) + ": " + problems;
}

}  // namespace

std::string CheckVolumeTrees(const std::string& image) {
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open the image";
  ZIORef store(new ZBSDFileIO(fd, true), false);
  ZVolumeRef volume(ZMacFsVolume::CreateForIO(store, true));
  auto* model = dynamic_cast<ZMacFsVolume*>(volume.Get());
  // Null both when no volume was recognised and when it is of another class.
  if (!model) return "no HFS or HFS Plus volume";
  bool plus = model->IsHFSPlus();
  ZIO* file = nullptr;
  std::string report;
  if (OSErr err = model->OpenCatalogFile(&file, false)) return "no catalog file: " + std::to_string(err);
  ZIORef catalog(file, false);
  report += Check("catalog", catalog, plus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                                           : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared()));
  // What was found in the catalog is kept in front of this message.
  if (OSErr err = model->OpenExtentsFile(&file, false, true)) return report + "no extents file: " + std::to_string(err);
  ZIORef extents(file, false);
  report += Check("extents", extents, plus ? static_cast<ZBTreeRecord*>(ZLargeExtentsRecord::GetShared())
                                           : static_cast<ZBTreeRecord*>(ZExtentsRecord::GetShared()));
  return report;
}

// Any failure, a short read included, gives an empty vector, which NodesInUse and
// FreeNodesNotErased accept and answer with an empty result.
std::vector<UInt8> TreeFileBytes(const std::string& image, bool catalog) {
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ZIORef store(new ZBSDFileIO(fd, true), false);
  ZVolumeRef volume(ZMacFsVolume::CreateForIO(store, true));
  auto* model = dynamic_cast<ZMacFsVolume*>(volume.Get());
  if (!model) return {};
  ZIO* file = nullptr;
  OSErr err = catalog ? model->OpenCatalogFile(&file, false) : model->OpenExtentsFile(&file, false, true);
  if (err) return {};
  ZIORef held(file, false);
  std::vector<UInt8> bytes(size_t(file->GetLength()));
  UInt32 moved = 0;
  if (file->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved) || moved != bytes.size()) return {};
  return bytes;
}

std::vector<bool> NodesInUse(const std::vector<UInt8>& file) {
  // The header fields have to be read before the node size is known, and 512 bytes is the smallest
  // B-tree node.
  if (file.size() < 512) return {};
  const UInt8* header = file.data() + kHeaderRecordOffset;
  const UInt32 nodeSize = GetBE16(header + kHdrNodeSize);
  if (!IsValidNodeSize(nodeSize) || file.size() < nodeSize) return {};
  const UInt32 total = UInt32(file.size() / nodeSize);
  // Nodes that the map chain doesn't reach stay false and so count as free.
  std::vector<bool> used(total, false);
  // The header's map record, then each map node's, in the chain's order.
  const UInt8* map = file.data() + kHeaderMapOffset;
  UInt32 bits = HeaderMapBits(nodeSize), first = 0;
  UInt32 next = NodeForwardLink(file.data());
  for (UInt32 hops = 0;; ++hops) {
    // `first` is the node number of this map record's bit 0: if the header's record holds 2048
    // bits, bit 0 of the first map node stands for node 2048. Bits past the last node are ignored.
    for (UInt32 b = 0; b < bits && first + b < total; ++b) used[first + b] = TestBit(map, b);
    first += bits;
    // A link of 0 ends the chain, and one outside the file can't be followed. The hop count ends a
    // chain that loops back on itself.
    if (next == 0 || next >= total || hops > total) break;
    const UInt8* node = file.data() + size_t(next) * nodeSize;
    map = node + kMapNodeMapOffset;
    bits = MapNodeBits(nodeSize);
    next = NodeForwardLink(node);
  }
  return used;
}

std::vector<UInt32> FreeNodesNotErased(const std::vector<UInt8>& file) {
  std::vector<bool> used = NodesInUse(file);
  std::vector<UInt32> dirty;
  // An unusable file gives the same empty answer as a tree with nothing left over, and the
  // division below needs at least one node.
  if (used.empty()) return dirty;
  const size_t nodeSize = file.size() / used.size();
  // Starts at 1 because node 0 is the header node.
  for (UInt32 n = 1; n < used.size(); ++n) {
    if (used[n]) continue;
    const UInt8* node = file.data() + n * nodeSize;
    if (std::any_of(node, node + nodeSize, [](UInt8 b) { return b != 0; })) dirty.push_back(n);
  }
  return dirty;
}

}  // namespace hfstest
