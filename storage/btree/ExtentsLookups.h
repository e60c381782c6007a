// The extents overflow trees of HFS (Small) and HFS Plus (Large) volumes
// and the complete extent lists of forks: a fork's first runs live in its
// catalog record (three for HFS, eight for HFS Plus), the rest in overflow
// records keyed by (file ID, fork type, start block), each starting where
// the runs before it ended.
//
// Catalog records are passed with their stored length (key included), so
// that no field is read beyond them. Record pointers point into a tree's
// node cache and stay valid only until the next operation on that tree. On
// an error the extent list holds whatever was appended before it.
#pragma once

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"  // kDataForkType, kResourceForkType

class ZBTree;

// The fork's overflow record with the lowest start block; 23004 when there
// is none (or the tree is empty). The record pointer points at its key.
OSErr FindFirstSmallExtentRecord(ZBTree* tree, UInt32 fileID, UInt8 forkType, TreePosition* outPosition,
                                 UInt8** outRecord);
OSErr FindFirstLargeExtentRecord(ZBTree* tree, UInt32 fileID, UInt8 forkType, TreePosition* outPosition,
                                 UInt8** outRecord);
// The file's last overflow record, either fork; position 0 on any failure.
OSErr FindLastSmallExtentRecord(ZBTree* tree, UInt32 fileID, TreePosition* outPosition);
OSErr FindLastLargeExtentRecord(ZBTree* tree, UInt32 fileID, TreePosition* outPosition);

// Appends the fork's overflow runs to the list (all: unused descriptors
// too). With check, each record must start at the expected block (23018,
// from expectedStart on) and use its descriptors in order (23040).
OSErr CollectSmallOverflowExtents(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType, Handle list, bool check,
                                  UInt16 expectedStart, bool all);
OSErr CollectLargeOverflowExtents(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType, Handle list, bool check,
                                  UInt32 expectedStart, bool all);

// The complete extent list of a fork of a catalog file record (key
// included). 23004 for a fork type other than 0x00 and 0xFF. With check
// the runs must be in order (23040) and, with a non-zero allocation block
// size, agree with the fork's physical length (HFS) or total blocks (HFS
// Plus) (23041) and cover its logical size (HFS Plus, 23042).
OSErr GetSmallForkExtents(const UInt8* fileRecord, UInt32 recordLength, ZBTree* extentsTree, UInt8 forkType,
                          Handle list, bool check, UInt32 allocationBlockSize);
OSErr GetLargeForkExtents(const UInt8* fileRecord, UInt32 recordLength, ZBTree* extentsTree, UInt8 forkType,
                          Handle list, bool check, UInt32 allocationBlockSize);
// The same for the file found by parent ID and name, or for the catalog
// record at a position; a record that is not a file record gives 23019.
OSErr GetSmallFileExtents(ZBTree* catalogTree, ZBTree* extentsTree, UInt32 parentID, ConstStr255Param name,
                          UInt8 forkType, Handle list, bool check, UInt32 allocationBlockSize);
OSErr GetLargeFileExtents(ZBTree* catalogTree, ZBTree* extentsTree, UInt32 parentID, const HFSUniStr255& name,
                          UInt8 forkType, Handle list, bool check, UInt32 allocationBlockSize);
OSErr GetSmallForkExtentsAt(ZBTree* catalogTree, ZBTree* extentsTree, TreePosition position, UInt8 forkType,
                            Handle list, bool check, UInt32 allocationBlockSize);
OSErr GetLargeForkExtentsAt(ZBTree* catalogTree, ZBTree* extentsTree, TreePosition position, UInt8 forkType,
                            Handle list, bool check, UInt32 allocationBlockSize);

// Writes the overflow records of a fork from its complete extent list: the
// pairs after the catalog record's three (eight); for the bad-block file
// (ID 5) every pair, from start block 0.
OSErr InsertSmallOverflowExtents(ZBTree* tree, UInt32 fileID, UInt8 forkType, Handle list);
OSErr InsertLargeOverflowExtents(ZBTree* tree, UInt32 fileID, UInt8 forkType, Handle list);
// Deletes a fork's, or a whole file's, overflow records; 23004 when there
// was none.
OSErr DeleteSmallForkExtentRecords(ZBTree* tree, UInt32 fileID, UInt8 forkType);
OSErr DeleteLargeForkExtentRecords(ZBTree* tree, UInt32 fileID, UInt8 forkType);
OSErr DeleteSmallFileExtentRecords(ZBTree* tree, UInt32 fileID);
OSErr DeleteLargeFileExtentRecords(ZBTree* tree, UInt32 fileID);
