// What a volume's own catalog lists: the files and folders its B-tree
// reaches from the root node down through the index nodes, as the File
// Manager would find them, and the nodes of that walk that could not be
// read (an I/O error, a broken layout, the wrong kind or height, a child
// number outside the tree). The recovery program sets it beside what the
// rebuilt preview holds, so that a catalog that lists nothing is never
// taken for one that lists everything.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZMacFsVolume;

struct JmCatalogListing {
  bool headerRead = false;  // false: the catalog file could not be opened or its header read
  UInt64 files = 0;
  UInt64 folders = 0;  // the root folder not counted, as a volume's folder count
  UInt32 unreadableNodes = 0;
  UInt64 Items() const { return files + folders; }
};

// Reads only; the walk visits each node at most once.
JmCatalogListing ListVolumeCatalog(ZMacFsVolume& volume);
