// The B-tree checker on the catalog and extents trees of a volume image
// (the volume models find its special files): every problem it reports,
// warnings included, as text; empty when the trees are sound.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace hfstest {

std::string CheckVolumeTrees(const std::string& image);

// The bytes of a volume image's catalog or extents file, as the volume
// model reads them through the header's extents and the overflow tree;
// empty when it cannot.
std::vector<UInt8> TreeFileBytes(const std::string& image, bool catalog);
// The nodes a tree file's map (header record and map nodes) marks in use.
std::vector<bool> NodesInUse(const std::vector<UInt8>& file);
// Nodes the map marks free that hold anything but zeros.
std::vector<UInt32> FreeNodesNotErased(const std::vector<UInt8>& file);

}  // namespace hfstest
