/*
 * Opens the B-trees of a mounted volume's special files and zeroes each node as the tree frees it.
 * Both ways of opening fetch a shared record descriptor, hand it to the tree and release their own
 * reference. The attributes tree is opened with one layout first and switched to the other if its
 * header calls for it.
 */
#include "volumes/hfsmount/HFSMountedTree.h"

#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ZAttributesRecord.h"

namespace {

// The attributes tree's growth, as its opener elsewhere has it.
constexpr UInt16 kAttributesGrowth = 32;

// Fetching the shared descriptor can throw, so both kinds of exception become codes here and the
// openers can work with plain results. The output stays null on failure.
OSErr SharedOrError(HFSMountedTree::SharedDescriptor shared, ZBTreeRecord** out) {
  *out = nullptr;
  try {
    *out = shared();
    return noErr;
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
}

ZBTreeRecord* EarlyAttributes() { return ZAttributesRecord::GetShared(ZAttributesRecord::kEarlyLayout); }
ZBTreeRecord* LaterAttributes() { return ZAttributesRecord::GetShared(ZAttributesRecord::kLaterLayout); }

}  // namespace

OSErr HFSMountedTree::Open(ZIOBTree** outTree, ZIO* file, SharedDescriptor shared, UInt8 cacheSizeClass,
                           UInt16 growthIncrement) {
  *outTree = nullptr;
  if (file == nullptr) return paramErr;
  ZBTreeRecord* descriptor;
  if (OSErr err = SharedOrError(shared, &descriptor)) return err;
  auto* tree = new (std::nothrow) HFSMountedTree(file, descriptor, cacheSizeClass, growthIncrement);
  // Released before the null test, so that the reference is given back when the allocation failed
  // as well.
  descriptor->Release();  // the tree holds its own reference
  if (tree == nullptr) return MemErrorOrFull();
  // The static Open of this class hides the base class's, so the call has to name it.
  if (OSErr err = tree->ZIOBTree::Open()) {
    delete tree;
    return err;
  }
  *outTree = tree;
  return noErr;
}

OSErr HFSMountedTree::OpenAttributes(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass) {
  // The layout is known only from the tree's header, which can be read only once the tree is open.
  // So the early layout is used to open it, and the maximum key length then decides.
  if (OSErr err = Open(outTree, file, EarlyAttributes, cacheSizeClass, kAttributesGrowth)) return err;
  // A tree of the later layout sorts its names as that layout does.
  if ((*outTree)->GetHeader().maxKeyLength == ZAttributesRecord::kEarlyMaxKeyLength) return noErr;
  ZBTreeRecord* later;
  if (OSErr err = SharedOrError(LaterAttributes, &later)) {
    delete *outTree;
    *outTree = nullptr;
    return err;
  }
  (*outTree)->SetRecordDescriptor(later);
  later->Release();
  return noErr;
}

OSErr HFSMountedTree::NodeMapChanged(BTreeNodeNumber node, bool inUse) {
  // The base class goes first, so a node whose map change failed keeps its contents.
  if (OSErr err = ZIOBTree::NodeMapChanged(node, inUse)) return err;
  if (inUse || node.IsNone()) return noErr;
  // A failed operation that puts the node back restores its bytes itself.
  UInt8* buffer;
  if (OSErr err = GetNodeForWrite(node, &buffer)) return err;
  std::memset(buffer, 0, GetNodeSize());
  // Without this mark the zeroed buffer would not be known as changed and in need of writing.
  return MarkNodeDirty(node);
}
