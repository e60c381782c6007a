#include "foundation/ZResFileOpener.h"

#include "platform/resources/ResourceFileSpecs.h"

ZResFileOpener::ZResFileOpener(const FSSpec* spec, SInt8 permission) : fSavedResFile(CurResFile()), fRefNum(0) {
  if (spec == nullptr) return;
  fRefNum = FSpOpenResFile(spec, permission);
  UseOpened();
}

ZResFileOpener::ZResFileOpener(const FSRef* ref, SInt8 permission) : fSavedResFile(CurResFile()), fRefNum(0) {
  if (ref == nullptr) return;
  fRefNum = FSOpenResFile(ref, permission);
  UseOpened();
}

ZResFileOpener::ZResFileOpener(std::nullptr_t, SInt8) : fSavedResFile(CurResFile()), fRefNum(0) {}

ZResFileOpener::ZResFileOpener(const char* path, SInt8 permission)
    : ZResFileOpener(path, kResFileResourceFork, permission) {}

ZResFileOpener::ZResFileOpener(const char* path, ResFileFork fork, SInt8 permission)
    : fSavedResFile(CurResFile()), fRefNum(0) {
  if (path == nullptr) return;
  fRefNum = OpenResFileAtPath(path, fork, permission);
  UseOpened();
}

ZResFileOpener::~ZResFileOpener() {
  if (fRefNum > 0) CloseResFile(fRefNum);
  UseResFile(fSavedResFile);
}

// A file that was open already is not made current by the open itself.
void ZResFileOpener::UseOpened() {
  if (fRefNum > 0) UseResFile(fRefNum);
}
