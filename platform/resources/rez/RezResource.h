// One compiled resource: what rez writes into the map and data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

struct RezResource {
  ResType type = 0;
  ResID id = 0;
  bool hasName = false;
  std::string name;
  UInt8 attributes = 0;
  std::vector<uint8_t> data;
};
