// A new B-tree file for one of a volume's special files (catalog, extents,
// attributes). The records go into an in-memory tree under the file's key
// descriptor, which orders them and builds the nodes; the file is then
// written in the published node format: the header node with the header
// record and node map, the tree's nodes, and every free node zeroed.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ZBTreeRecord;
class ZIO;

class HFSTreeFile {
 public:
  struct Settings {
    ZBTreeRecord* descriptor = nullptr;  // required; used during WriteTo only
    UInt32 nodeSize = 0;                 // a power of two from 512 to 32768
    UInt32 totalNodes = 0;               // the file's bytes / node size
    UInt16 maxKeyLength = 0;             // 0: the descriptor's
    UInt32 clumpSize = 0;                // HFS Plus trees; 0 (reserved) for HFS
    UInt8 btreeType = 0;
    UInt8 keyCompareType = 0;
  };

  explicit HFSTreeFile(const Settings& settings) : fSettings(settings) {}

  // A leaf record: key followed by data, in any order. The descriptor must
  // accept it at exactly this length when the file is written.
  void AddRecord(const UInt8* record, UInt32 length) { fRecords.emplace_back(record, record + length); }

  // Writes the whole file, totalNodes x nodeSize bytes, at byte `offset` of
  // the store. paramErr for settings no file can have (node size, fewer
  // than 2 nodes, a node map that would need map nodes), dskFulErr when the
  // records need more nodes than the file has, a key descriptor's code for a
  // record it refuses, else the store's error.
  OSErr WriteTo(ZIO* store, UInt64 offset) const;

  // The bytes of the whole file.
  OSErr Build(std::vector<UInt8>* file) const;

 private:
  // Header node and the nodes the tree uses, up to the highest one; the
  // rest of the file is zeros.
  OSErr BuildUsedNodes(std::vector<UInt8>* nodes) const;

  Settings fSettings;
  std::vector<std::vector<UInt8>> fRecords;
};
