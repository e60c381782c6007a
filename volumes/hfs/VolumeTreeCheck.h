// The B-tree checker's verdict on a volume's trees: the catalog and extents
// trees, and the attributes tree of an HFS Plus volume that has one, each
// read from its own file through the volume's extents, read-only. The
// checker tool prints these verdicts; the recovery program reports them
// beside its comparison.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ZMacFsVolume;

struct TreeVerdict {
  const char* tree = "";  // "catalog", "extents" or "attributes"
  bool opened = false;    // false: `code` is the open's error
  OSErr code = 0;         // the checker's result once opened (0: passes)
  bool Passes() const { return opened && code == noErr; }
  // "passes (0)", "fails (23026)" or "cannot be opened (-39)".
  std::string Text() const;
};

std::vector<TreeVerdict> CheckVolumeTrees(ZMacFsVolume& volume);
bool AllTreesPass(const std::vector<TreeVerdict>& verdicts);
