// A folder or file record of an HFS or HFS Plus catalog, decoded into the
// fields the File Manager uses; the record's stored bytes are kept, so that
// writing it back changes only the fields that were set.
#pragma once

#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/toolbox/ToolboxTypes.h"

// A run of allocation blocks.
struct HFSExtent {
  UInt32 start = 0;
  UInt32 count = 0;
};

// A fork as its catalog record holds it: the first runs (three for HFS,
// eight for HFS Plus) live there, the rest in the extents overflow tree.
struct HFSForkInfo {
  UInt64 logicalSize = 0;
  UInt32 totalBlocks = 0;
  UInt32 clumpSize = 0;
  std::vector<HFSExtent> extents;  // the record's runs, unused ones left out
};

enum : size_t { kHFSDataForkIndex = 0, kHFSResourceForkIndex = 1 };

struct HFSCatalogEntry {
  bool folder = false;
  UInt32 nodeID = 0;
  UInt32 parentID = 0;
  std::u16string name;      // the File Manager's form of the name
  // The record's key as stored; empty once parentID or name was changed.
  std::vector<UInt8> key;
  std::vector<UInt8> data;  // the record's data as stored (the key not included)

  UInt16 flags = 0;  // record flags: locked, thread exists, ...
  UInt32 valence = 0;
  UInt32 folderCount = 0;  // HFS Plus folders that keep it
  // Dates as the volume stores them (HFS: local time; HFS Plus: UTC).
  UInt32 createDate = 0;
  UInt32 modifyDate = 0;
  UInt32 attributeModDate = 0;  // HFS Plus only
  UInt32 accessDate = 0;        // HFS Plus only
  UInt32 backupDate = 0;
  UInt8 finderInfo[16] = {};     // FInfo or DInfo, on-disk order
  UInt8 extFinderInfo[16] = {};  // FXInfo or DXInfo, on-disk order
  HFSPlusBSDInfo bsdInfo;        // HFS Plus owner, group, flags and mode
  UInt32 textEncoding = 0;
  HFSForkInfo forks[2];  // files: data, resource
};
