// Where the records of a catalog or extents B-tree node lie, read from the
// node's bytes alone. The node view lays its rows out from this, the record
// window finds and writes back its record with it.
//
// Everything here comes from the disk and is damaged as often as not: every
// offset, count and length is checked against the bytes given before it is
// followed, and a record that does not fit ends the walk (or is refused).
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

// What a node template shows.
enum QXNodeState : UInt8 {
  kQXNodeStateNone = 0,
  kQXExtentsIndexState = 2,
  kQXExtentsLeafState = 3,
  kQXCatalogIndexState = 4,
  kQXCatalogLeafState = 5,
};

// Record templates of the record rows and windows.
enum : SInt16 {
  kQXHFSFolderRecord = 200,
  kQXHFSFileRecord = 201,
  kQXHFSThreadRecord = 202,
  kQXHFSExtentsRecord = 203,
  kQXHFSCatalogIndexRecord = 204,
  kQXHFSExtentsIndexRecord = 205,
  kQXPlusFolderRecord = 300,
  kQXPlusFileRecord = 301,
  kQXPlusThreadRecord = 302,
  kQXPlusExtentsRecord = 303,
  kQXPlusCatalogIndexRecord = 304,
  kQXPlusExtentsIndexRecord = 305,
};

// Node templates 9 and 13 show extents index nodes, 10 and 14 extents leaf
// nodes, 11 and 15 catalog index nodes, the rest catalog leaf nodes.
QXNodeState QXNodeStateOfTemplate(SInt16 nodeTemplate);

// One record as the node view shows it. Offsets count from the node start.
struct QXNodeRecord {
  UInt32 start = 0;      // the key length field
  UInt32 keyLength = 0;  // as stored
  UInt32 dataStart = 0;  // after the key
  UInt32 end = 0;        // one past the record's last byte
  SInt16 recordTemplate = 0;
  // 1 folder, 2 file, 3 folder thread, 4 file thread, 5 index pointer, 0
  // extents.
  UInt8 indexKind = 0;
};

// The records of the node from the first, stopping before the first one
// whose table entry, key, type or bytes do not fit inside `nodeSize` bytes
// (before the table entries read so far), that starts before the expected
// end of the ones before it, or whose catalog record type is not 1 to 4.
// `nodeSize` is at most the bytes given; 0 gives no records.
std::vector<QXNodeRecord> QXWalkNodeRecords(const UInt8* node, UInt32 nodeSize, QXNodeState state, Boolean hfsPlus);

// Where a record window's record lies.
struct QXRecordPlace {
  UInt32 offset = 0;      // record start
  UInt32 dataOffset = 0;  // after the key
  UInt32 length = 0;      // key and data
};

// Why a record cannot be shown or written.
enum class QXRecordFault : UInt8 {
  kNone,
  kUnknownTemplate,   // no record layout of that number
  kBadNodeSize,       // too small for a descriptor and one table entry
  kNoSuchRecord,      // index at or past the record count, or the table past the node
  kBadOffset,         // the record starts inside the descriptor
  kPastTable,         // the record runs into the offset table or past the node
};

// The record of `recordTemplate` (200-203, 300-303) at `index` in a node of
// `nodeSize` bytes: it must start at 14 or later and end before the
// node's offset table (record count entries).
QXRecordFault QXLocateRecord(const UInt8* node, UInt32 nodeSize, UInt32 index, SInt16 recordTemplate,
                             QXRecordPlace* out);

// Rewrites the node's offset table from the sizes of its records, the
// first starting at 14; the slot after the last record gets the offset
// where free space begins. Stops, leaving the rest of the table as it is,
// at a leaf record whose type has no known size or at the first record or
// table slot that would not fit. Answers how many entries it wrote.
UInt32 QXRebuildRecordOffsets(UInt8* node, UInt32 nodeSize, QXNodeState state, Boolean hfsPlus);
