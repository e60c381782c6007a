// What a folder holds, at every depth: the totals a folder's info window
// shows. The walk keeps its own stack (no recursion), never follows a
// symbolic link (it counts as a file of its own size), and enters no
// folder twice: a folder met again under another name (the same volume and
// node ID, or on a Linux file system the same device and inode, as a bind
// mount gives) counts as a folder but is not walked again. Sizes are summed
// in 64 bits.
#pragma once

#include "platform/files/Files.h"

struct FolderContentTotals {
  UInt64 logicalBytes = 0;   // data and resource fork logical lengths
  UInt64 physicalBytes = 0;  // their physical lengths
  UInt64 folders = 0;
  UInt64 files = 0;
};

// Adds the contents of `folder` to `totals`; `spin` (may be null) runs once
// for every item met. The error of opening `folder` itself; folders below
// it that cannot be read add what could be read of them.
OSErr MeasureFolderTree(const FSRef& folder, FolderContentTotals* totals, void (*spin)() = nullptr);
