// Opens a file's resource fork for a scope and makes it current; when the
// scope ends it closes what it opened and makes the previous file current
// again. Test GetRefNum() > 0 to know whether the fork could be opened.
//
// Files are named by host path for now (no path: nothing is opened);
// FSSpec and FSRef forms come with the File Manager.
#pragma once

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZResFileOpener {
 public:
  ZResFileOpener(const char* path, SInt8 permission);
  // `fork` kResFileDataFork opens a flat resource file kept in the data fork.
  ZResFileOpener(const char* path, ResFileFork fork, SInt8 permission);
  ~ZResFileOpener();

  // The opened file's reference number; 0 or negative when none was opened.
  SInt16 GetRefNum() const { return fRefNum; }

  ZResFileOpener(const ZResFileOpener&) = delete;
  ZResFileOpener& operator=(const ZResFileOpener&) = delete;

 private:
  SInt16 fSavedResFile;
  SInt16 fRefNum;
};
