// Opens a file's resource fork for a scope and makes it current; when the
// scope ends it closes what it opened and makes the previous file current
// again. Test GetRefNum() > 0 to know whether the fork could be opened.
//
// Files are named by FSSpec, FSRef or host path; no file (a null pointer)
// opens nothing.
#pragma once

#include <cstddef>

#include "platform/files/FilesTypes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZResFileOpener {
 public:
  ZResFileOpener(const FSSpec* spec, SInt8 permission);
  ZResFileOpener(const FSRef* ref, SInt8 permission);
  ZResFileOpener(std::nullptr_t, SInt8 permission);
  ZResFileOpener(const char* path, SInt8 permission);
  // `fork` kResFileDataFork opens a flat resource file kept in the data fork.
  ZResFileOpener(const char* path, ResFileFork fork, SInt8 permission);
  ~ZResFileOpener();

  // The opened file's reference number; 0 or negative when none was opened.
  SInt16 GetRefNum() const { return fRefNum; }

  ZResFileOpener(const ZResFileOpener&) = delete;
  ZResFileOpener& operator=(const ZResFileOpener&) = delete;

 private:
  // Makes an opened file current.
  void UseOpened();

  SInt16 fSavedResFile;
  SInt16 fRefNum;
};
