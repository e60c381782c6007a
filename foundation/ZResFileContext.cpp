#include "foundation/ZResFileContext.h"

#include "platform/resources/ResourceManager.h"

ZResFileContext::ZResFileContext(SInt16 refNum) : fSavedResFile(CurResFile()) {
  if (refNum != 0) UseResFile(refNum);
}

ZResFileContext::ZResFileContext() : fSavedResFile(CurResFile()) {
  SInt16 top = 0;
  if (GetTopResourceFile(&top) != noErr) top = 0;
  if (top != 0) UseResFile(top);
}

ZResFileContext::~ZResFileContext() { UseResFile(fSavedResFile); }
