// The HFS Plus attributes tree: an attribute is a run of leaf records with
// the same file ID and name, either one inline-data record (type 0x10) or a
// fork-data record (0x20) followed by extents records (0x30) whose start
// blocks grow.
//
// Records are written in the early published layout (maximum key length
// 522, names compared in the HFS Plus case-folded order, an inline record's
// size at data offset 8). A tree of another layout, such as the one current
// systems write (maximum key length 266, names in binary order, the size at
// data offset 12), is opened with a descriptor of that layout so that reads
// find what is there, and is never written: inserts and deletes answer
// kAttributesErrOtherLayout and leave it untouched.
//
// Record pointers point into the node cache and stay valid until the next
// tree operation. Each output may be null.
#pragma once

#include "formats/BTreeFormat.h"

class ZBTree;
class ZIO;
class ZIOBTree;

// The attributes tree is of a layout this code does not write.
enum : OSErr { kAttributesErrOtherLayout = kBTreeErrBadMaxKeyLength };

// Opens the tree with the descriptor of its layout (growth 32 nodes).
OSErr OpenAttributesTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);
// The tree is of the layout that is written here.
bool IsAttributesTreeWritable(ZBTree* tree);

// The first attribute record of the file; 23004 when it has none.
OSErr FindFirstAttributeOfFile(ZBTree* tree, UInt32 fileID, TreePosition* outPosition, UInt8** outRecord,
                               UInt32* outLength);
// The attribute's first record (start block 0); 23004 when there is none,
// the position then being the insertion point.
OSErr FindAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, TreePosition* outPosition,
                    UInt8** outRecord, UInt32* outLength);
// The bytes of an inline-data record in the tree's layout, checked to lie
// within the record; 23019 for another record type.
OSErr GetInlineAttributeData(ZBTree* tree, const UInt8* record, UInt32 length, const UInt8** outData,
                             UInt32* outSize);

// The extent list (HFS Plus form) of an attribute kept as fork data.
OSErr GetAttributeForkExtents(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, Handle list, bool check,
                              UInt32 allocationBlockSize);
// From the attribute's fork-data record (23019 for another type) on. The
// position ends on the attribute's last record. With check, extents records
// must start where the runs before them ended (23018), the runs must add up
// to the fork's total blocks (23041) and, with a non-zero allocation block
// size, cover its logical size (23042).
OSErr CollectAttributeForkExtents(ZBTree* tree, const UInt8* record, UInt32 length, TreePosition* ioPosition,
                                  Handle list, bool check, UInt32 allocationBlockSize);

// Deletes every record of the attribute; 23004 when there is none.
OSErr DeleteAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name);
OSErr InsertInlineAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, const void* data,
                            UInt32 dataLength);
// The fork-data record with the first eight runs, then extents records of
// eight runs each, each keyed by the blocks of the runs before it.
OSErr InsertForkAttribute(ZBTree* tree, UInt32 fileID, const HFSUniStr255& name, Handle list,
                          UInt32 logicalSize);
