/*
 * Opens a file named by an FSSpec, creating it if absent, and makes sure it starts with a usable
 * header node before a tree is opened on it. CreateBTreeFile settles the node size and key
 * choices, then PrepareFile opens and sizes the file. After that WriteFreshHeader or CheckHeader
 * runs, never both, and ZIOBTree::Create comes last. A Prepared record carries the decisions
 * between the steps. Its initialise flag can change on the way, so later code reads it and not the
 * caller's parameter.
 */
#include "volumes/hfs/CreateBTreeFile.h"

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZFSFile.h"

namespace {

constexpr UInt16 kDefaultMaxKeyLength = kHFSCatalogKeyMaxLength;  // HFS catalog keys
constexpr UInt8 kOpenReadWrite = 2;
constexpr UInt64 kKeepLengthUpTo = 1024;     // an existing file this short keeps its length
constexpr UInt32 kNodesWhenInitialising = 1024;

// The value 19 defers to the descriptor and gives false without one. Among the others, 0 is false
// and everything else is true.
bool ResolveChoice(UInt8 choice, ZBTreeRecord* descriptor, bool (ZBTreeRecord::*flag)() const) {
  if (choice == kBTreeKeyChoiceFromDescriptor) return descriptor != nullptr && (descriptor->*flag)();
  return choice != 0;
}

struct Prepared {
  UInt32 nodeCount = 0;
  UInt8 flagsUsed = 0;
  bool initialise = false;
  bool created = false;
};

// Leaves the file open on success, with the node count in *p. p->initialise is both input and
// output: creating a file turns it on, since a new file has no header to check.
OSErr PrepareFile(ZFSFile* file, UInt32 nodeSize, UInt16 growth, OSType creator, OSType fileType, UInt8 openFlags,
                  Prepared* p) {
  file->SetAllocateWhole(true);
  file->SetPreallocationMode(ZFSFile::kPreallocateFromEnd);
  UInt64 length = 0;
  if (file->Exists()) {
    // Writing a header needs write access, so initialising overrides the caller's flags here.
    // CreateBTreeFile reopens the file with those flags afterwards.
    p->flagsUsed = p->initialise ? kOpenReadWrite : openFlags;
    if (OSErr err = file->Open(p->flagsUsed)) return err;
    length = file->GetLength();
    // With 512-byte nodes, a 1024-byte file keeps its length and has 2 nodes, while a 2048-byte
    // file is set to 1024 nodes, 524288 bytes.
    if (p->initialise && (length > kKeepLengthUpTo || length < nodeSize)) {
      // A file too short for one node gets the size of a new one.
      UInt64 nodes = length > kKeepLengthUpTo ? kNodesWhenInitialising : InitialTreeNodeCount(nodeSize, growth);
      if (OSErr err = file->SetLength(nodes * nodeSize)) return err;
      length = file->GetLength();
    }
  } else {
    p->flagsUsed = kOpenReadWrite;
    if (OSErr err = file->Create(fileType, creator, -1)) return err;
    // Set before the later steps can fail, so the caller learns of the new file even when opening
    // or sizing it goes wrong.
    p->created = true;
    p->initialise = true;
    if (OSErr err = file->Open(kOpenReadWrite)) return err;
    if (OSErr err = file->SetLength(UInt64(InitialTreeNodeCount(nodeSize, growth)) * nodeSize)) return err;
    length = file->GetLength();
  }
  // A partial node at the end is not counted.
  UInt64 nodes = length / nodeSize;
  if (nodes > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  p->nodeCount = UInt32(nodes);
  return noErr;
}

OSErr WriteFreshHeader(ZFSFile* file, UInt32 nodeSize, UInt32 nodeCount, ZBTreeRecord* descriptor, bool bigKeys,
                       bool variableIndexKeys) {
  Ptr node = NewPtr(Size(nodeSize));
  if (node == nullptr) return MemErrorOrFull();
  UInt16 maxKeyLength = descriptor ? descriptor->GetMaxKeyLength() : kDefaultMaxKeyLength;
  BuildHeaderNode(reinterpret_cast<UInt8*>(node), nodeSize, nodeCount, maxKeyLength, bigKeys, variableIndexKeys);
  UInt32 written = 0;
  OSErr err = file->Write(node, nodeSize, &written);
  DisposePtr(node);
  // A short write without an error code still counts as a failure.
  if (err == noErr && written != nodeSize) err = ioErr;
  return err;
}

// Reads 512 bytes, the smallest node size, so the header record can be examined before the file's
// real node size is known to match.
OSErr CheckHeader(ZFSFile* file, UInt32 nodeSize, bool bigKeys, bool variableIndexKeys) {
  UInt8 header[512];
  UInt32 read = 0;
  if (OSErr err = file->Read(header, sizeof header, &read)) return err;
  if (read != sizeof header) return eofErr;
  if (GetBE16(header + kHeaderRecordOffset + kHdrNodeSize) != nodeSize) return kBTreeErrBadNodeSize;
  UInt32 attributes = GetBE32(header + kHeaderRecordOffset + kHdrAttributes);
  if (((attributes & kBTBigKeysMask) != 0) != bigKeys ||
      ((attributes & kBTVariableIndexKeysMask) != 0) != variableIndexKeys)
    return kBTreeErrAttributesDiffer;
  return noErr;
}

}  // namespace

OSErr CreateBTreeFile(ZIOBTree** outTree, ZBTreeRecord* descriptor, const FSSpec& spec, OSType creator,
                      OSType fileType, UInt8 openFlags, UInt8* outCreated, UInt16 growthIncrement, bool initialise,
                      UInt16 nodeSize, UInt8 bigKeysChoice, UInt8 variableIndexKeysChoice, bool skipCheck) {
  *outTree = nullptr;
  if (outCreated) *outCreated = 0;
  const UInt32 n = NormalizeNodeSize(nodeSize);
  const bool bigKeys = ResolveChoice(bigKeysChoice, descriptor, &ZBTreeRecord::HasBigKeys);
  const bool variableIndexKeys =
      ResolveChoice(variableIndexKeysChoice, descriptor, &ZBTreeRecord::HasVariableIndexKeys);

  ZFSFile* file = nullptr;
  OSErr err = ZFSFile::CreateFromFSSpec(&file, spec, ZFSFile::kDataFork, false, ZFSFile::kPreallocateNone);
  if (err != noErr) {
    if (file) file->Release();
    return err;
  }
  ZFSFileRef holder(file);

  Prepared p;
  p.initialise = initialise;
  err = PrepareFile(file, n, growthIncrement, creator, fileType, openFlags, &p);
  // Reported before the error is tested, so that it also holds on failure.
  if (outCreated) *outCreated = p.created ? 1 : 0;
  if (err != noErr) return err;

  if (p.initialise)
    err = WriteFreshHeader(file, n, p.nodeCount, descriptor, bigKeys, variableIndexKeys);
  else if (!skipCheck)
    err = CheckHeader(file, n, bigKeys, variableIndexKeys);
  if (err != noErr) return err;

  // Differs only for an existing file that was initialised with read-write access, for example
  // when openFlags is 0. A newly created file stays open as it is.
  if (p.flagsUsed != openFlags && !p.created) {
    file->Close();
    if ((err = file->Open(openFlags))) return err;
  }
  return ZIOBTree::Create(outTree, file, descriptor, 0, growthIncrement);
}
