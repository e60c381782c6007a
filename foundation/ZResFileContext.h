// Makes a resource file current for a scope and makes the previous one
// current again when the scope ends.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZResFileContext {
 public:
  // 0 leaves the current file as it is.
  explicit ZResFileContext(SInt16 refNum);
  // The top file of the resource chain.
  ZResFileContext();
  ~ZResFileContext();

  ZResFileContext(const ZResFileContext&) = delete;
  ZResFileContext& operator=(const ZResFileContext&) = delete;

 private:
  SInt16 fSavedResFile;
};
