// The catalog and extents trees of HFS (Small) and HFS Plus (Large)
// volumes: opening them over their tree files with the right descriptor,
// and finding catalog records by parent folder and name and thread records
// by catalog node ID.
//
// Lookups answer 0 when found, 23004 when not (the position is then the
// tree's insertion point, the predecessor of the key) or a tree error. Each
// output may be null. Record pointers point into the tree's node cache and
// stay valid only until the next operation on that tree.
#pragma once

#include "formats/BTreeFormat.h"

class ZBTree;
class ZIO;
class ZIOBTree;

// Growth of the volume trees, in nodes.
enum : UInt16 { kVolumeTreeGrowth = 32 };

OSErr OpenSmallCatalogTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);
OSErr OpenSmallExtentsTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);
OSErr OpenLargeCatalogTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);
OSErr OpenLargeExtentsTree(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);

// HFS: the name (a length-prefixed string) is cut to 31 bytes.
OSErr FindSmallCatalogRecord(ZBTree* tree, UInt32 parentID, ConstStr255Param name, TreePosition* outPosition,
                             UInt8** outRecord, UInt32* outLength);
// The thread record of a folder or file: its ID as parent, an empty name.
OSErr FindSmallCatalogThread(ZBTree* tree, UInt32 nodeID, TreePosition* outPosition, UInt8** outRecord,
                             UInt32* outLength);
OSErr FindLargeCatalogRecord(ZBTree* tree, UInt32 parentID, const HFSUniStr255& name, TreePosition* outPosition,
                             UInt8** outRecord, UInt32* outLength);
OSErr FindLargeCatalogThread(ZBTree* tree, UInt32 nodeID, TreePosition* outPosition, UInt8** outRecord,
                             UInt32* outLength);

// Where a catalog leaf record's data starts and how long it is; 23007 when
// the record cannot hold its key.
OSErr SmallCatalogRecordData(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength);
OSErr LargeCatalogRecordData(const UInt8* record, UInt32 length, const UInt8** outData, UInt32* outDataLength);
