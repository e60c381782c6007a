#include "foundation/ZResFileOpener.h"

ZResFileOpener::ZResFileOpener(const char* path, SInt8 permission)
    : ZResFileOpener(path, kResFileResourceFork, permission) {}

ZResFileOpener::ZResFileOpener(const char* path, ResFileFork fork, SInt8 permission)
    : fSavedResFile(CurResFile()), fRefNum(0) {
  if (path == nullptr) return;
  fRefNum = OpenResFileAtPath(path, fork, permission);
  // A file that was open already is not made current by the open itself.
  if (fRefNum > 0) UseResFile(fRefNum);
}

ZResFileOpener::~ZResFileOpener() {
  if (fRefNum > 0) CloseResFile(fRefNum);
  UseResFile(fSavedResFile);
}
