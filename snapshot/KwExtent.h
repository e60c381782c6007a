// One extent of a snapshot volume file's own data fork on its volume, in
// allocation blocks, as the file's header lists them for readers that
// cannot use the volume's catalog.
#pragma once

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

struct KwExtent {
  static constexpr UInt32 kSize = 8;

  UInt32 firstBlock = 0;
  UInt32 blockCount = 0;

  static KwExtent Read(const UInt8* field) { return KwExtent{GetBE32(field), GetBE32(field + 4)}; }
  void Write(UInt8* field) const {
    PutBE32(field, firstBlock);
    PutBE32(field + 4, blockCount);
  }
};
