// Told by a ZIOCache when write-back to its store begins and when the cache
// operation that caused it ends. No implementation ships with the library.
#pragma once

#include "foundation/ZSharedObject.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZCacheFlushAttachment : public ZSharedObject {
 public:
  virtual OSErr BeginWriteBack() = 0;
  virtual OSErr EndWriteBack() = 0;
};
