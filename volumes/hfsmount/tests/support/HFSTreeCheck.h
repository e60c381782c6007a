// The B-tree checker on the catalog and extents trees of a volume image
// (the volume models find its special files): every problem it reports,
// warnings included, as text; empty when the trees are sound.
#pragma once

#include <string>

namespace hfstest {

std::string CheckVolumeTrees(const std::string& image);

}  // namespace hfstest
