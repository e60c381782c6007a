// One file or folder found in a catalog B-tree, as the search results list
// it, and where its record lies. The fills take a leaf record's key and
// data with their lengths; a key or record too short for the fields read
// (or a name running past its key) fills nothing and answers false.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct QXCatalogHit {
  SInt16 vRefNum = 0;
  UInt32 parentID = 0;
  Str63 name = {0};  // HFS: as stored; HFS Plus: converted, at most 31 bytes
  UInt8 kind = 0;    // 0 file, 1 folder
  UInt16 recordFlags = 0;
  UInt32 itemID = 0;
  UInt32 createDate = 0;
  UInt32 modifyDate = 0;
  UInt32 backupDate = 0;
  // Files only: folders leave these as they were.
  UInt64 dataForkSize = 0;
  UInt64 resourceForkSize = 0;
  OSType fileType = 0;
  OSType creator = 0;
  UInt16 finderFlags = 0;
  SInt16 locationV = 0;
  SInt16 locationH = 0;
  SInt16 folder = 0;
};

// A record of the catalog tree. Node numbers are 32-bit as the tree's own:
// a large catalog has more than 65535 nodes.
struct QXCatalogPosition {
  UInt32 node = 0;
  UInt16 record = 0;
};

Boolean FillCatalogHitFromHFSFile(QXCatalogHit* hit, const UInt8* key, size_t keyLength, const UInt8* record,
                                  size_t recordLength);
Boolean FillCatalogHitFromHFSFolder(QXCatalogHit* hit, const UInt8* key, size_t keyLength, const UInt8* record,
                                    size_t recordLength);
Boolean FillCatalogHitFromHFSPlusFile(QXCatalogHit* hit, const UInt8* key, size_t keyLength, const UInt8* record,
                                      size_t recordLength);
Boolean FillCatalogHitFromHFSPlusFolder(QXCatalogHit* hit, const UInt8* key, size_t keyLength,
                                        const UInt8* record, size_t recordLength);
