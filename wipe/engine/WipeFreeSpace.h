// The free-space wipe: on the unmounted volume, every free allocation
// block, the free space of the extents, catalog and attributes trees, and
// the slack of every fork (the bytes past its logical end in its last
// block, and any further allocated blocks) are overwritten; live data is
// never touched. The volume's snapshot files are removed first, and the
// snapshot tool writes them afresh once the volume is mounted again.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class WipeProgress;
class ZBTree;
class ZIO;
class ZMacFsVolume;
class ZProgress;

// The snapshot tool, under the platform root.
constexpr const char* kSnapwardenInstalledPath =
    "/Library/Application Support/Halvik Solutions Support/Halvik Utilities/Snapwarden";
// The snapshot files at a volume's root that a free-space wipe removes.
extern const char* const kWipedSnapshotFileNames[3];

// The whole sequence. The volume is mounted again and the snapshot tool
// run whatever happened after the files were removed; 21007 (alert shown)
// when the volume stays in use.
OSErr WipeFreeSpace(ZMacFsVolume* volume, WipeProgress* progress, bool secure);
// The progress maximum from the volume's header: tree files in device
// blocks (the attributes file twice), free blocks and files; three times
// when secure, and a thirty-second more.
UInt64 FreeSpaceWipeMaximum(const UInt8* header, UInt32 deviceBlockSize, bool secure);
// 21008, writing nothing, when the bitmap's used blocks differ from the
// header's count.
OSErr WipeFreeAllocationBlocks(ZMacFsVolume* volume, const UInt8* header, ZProgress* progress, bool secure);
// The free space of the extents, catalog and attributes trees: one pass of
// zeros, or the three secure passes and then zeros, so that free nodes end
// erased.
OSErr WipeFreeBTreeNodes(ZMacFsVolume* volume, ZProgress* progress, bool secure);
// 19001 for a tree of more than 0x7FFF nodes, by its header node.
OSErr CheckBTreeNodeCount(ZIO* treeFile);
OSErr WipeFileSlack(ZMacFsVolume* volume, UInt32 blockSize, ZProgress* progress, bool secure);
// One pass over every file's forks and every attribute fork: the pattern
// (a block of it; null for zeros) over each slack.
OSErr WipeFileSlackPass(ZMacFsVolume* volume, UInt8* blockBuffer, UInt32 blockSize, ZProgress* progress,
                        const UInt8* pattern, bool checkExtents);
// The slack of one fork (0x00 data, 0xFF resource) of a catalog file
// record (key included): 21009 for an HFS fork that is not whole blocks,
// 21010 for one shorter than its data.
OSErr WipeForkSlack(ZIO* blocks, UInt8* blockBuffer, const UInt8* pattern, const UInt8* record, UInt32 recordLength,
                    ZBTree* extentsTree, UInt8 forkType, Handle smallList, Handle largeList, bool checkExtents,
                    UInt32 blockSize, UInt32 volumeBlocks, bool hfsPlus, ZProgress* progress);
// The tail of a fork past `logicalSize` over its extent list (HFS Plus
// form): the rest of the block holding the end (read, patched, written
// back), then every later block whole. Nothing is written when the list
// ends first; paramErr, writing nothing, when a run reaches past the
// volume's `volumeBlocks`.
OSErr WipeExtentSlack(ZIO* blocks, UInt8* blockBuffer, const UInt8* pattern, Handle largeList, UInt64 logicalSize,
                      UInt32 blockSize, UInt32 volumeBlocks);

// Removes the snapshot files from the volume mounted at the path (results
// ignored), and runs the installed snapshot tool with the path as its one
// argument, waiting for it (its exit status is not looked at).
void RemoveSnapshotFiles(const std::string& mountPath);
void RunSnapshotTool(const std::string& mountPath);
