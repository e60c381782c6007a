// Runs the tree checker over arbitrary bytes taken as a tree file. The first
// byte chooses the key descriptor (bits 0-2), the re-check flag (bit 4) and
// the problem sink (bits 5-6): the library's own, one that lets everything
// pass, one that goes on after bad backward links, or one that damages the
// reported node further before it lets the problem pass. Whatever the
// bytes, the check must end with a result, read nothing outside its nodes
// and give back the memory it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/io/ZHandleIO.h"

namespace {

class FuzzedTree : public ZIOBTree {
 public:
  FuzzedTree(ZIO* file, ZBTreeRecord* descriptor, UInt8 sink)
      : ZIOBTree(file, descriptor, 1, 0), fSink(sink) {}
  OSErr OpenTree() { return Open(); }

  OSErr ReportProblem(OSErr code, UInt16 node, UInt16 index, SInt16 kind) override {
    fReports++;
    switch (fSink) {
      case 0:
        return ZIOBTree::ReportProblem(code, node, index, kind);
      case 1:
        return noErr;
      case 2:
        return code == kBTreeErrBadBackwardLink ? OSErr(kBTreeGoOnAfterBackLink) : OSErr(noErr);
      default: {
        // A clumsy repair: the walk must cope with nodes that change under it.
        UInt8* buffer;
        if (node < GetHeader().totalNodes && GetNode(BTreeNodeNumber(node), &buffer) == noErr)
          buffer[(fReports * 37 + index) % GetNodeSize()] ^= UInt8(fReports);
        return noErr;
      }
    }
  }

 private:
  UInt8 fSink;
  UInt32 fReports = 0;
};

ZBTreeRecord* Descriptor(UInt8 choice) {
  switch (choice % 7) {
    case 1: return ZCatalogRecord::GetShared();
    case 2: return ZExtentsRecord::GetShared();
    case 3: return ZLargeCatalogRecord::GetShared();
    case 4: return ZLargeExtentsRecord::GetShared();
    case 5: return ZAttributesRecord::GetShared(ZAttributesRecord::kEarlyLayout);
    case 6: return ZAttributesRecord::GetShared(ZAttributesRecord::kLaterLayout);
    default: return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 22)) return 0;
  const UInt8 mode = data[0];
  ZHandleIORef file(0);
  UInt32 moved = 0;
  if (file->WriteAt(data + 1, 0, UInt32(size - 1), &moved) != noErr) return 0;
  ZBTreeRecord* descriptor = Descriptor(mode & 7);
  const long handles = LiveHandleCount();
  {
    FuzzedTree tree(file, descriptor, UInt8((mode >> 5) & 3));
    if (tree.OpenTree() == noErr) {
      tree.SetRecheck((mode & 0x10) != 0);
      tree.Verify(nullptr);
      if (tree.GetCheckLevel() != 0) std::abort();
    }
  }
  if (descriptor != nullptr) descriptor->Release();
  if (LiveHandleCount() != handles) std::abort();  // the reached map went back
  return 0;
}
