/*
 * Keeps a worker's engine and progress pointers, and deletes the progress on replacement or
 * destruction only when the worker owns it.
 */
#include "foundation/ui/ZScanner.h"

#include "foundation/ui/ZScannerProgress.h"

ZScanner::ZScanner(ZEngine* engine, ZScannerProgress* progress, bool ownsProgress)
    : fEngine(engine), fProgress(progress), fOwnsProgress(ownsProgress) {}

ZScanner::~ZScanner() {
  if (fOwnsProgress) delete fProgress;
}

void ZScanner::SetProgress(ZScannerProgress* progress, bool owns) {
  // Setting the same progress again changes only who owns it; deleting it here would leave
  // fProgress dangling.
  if (progress != fProgress && fOwnsProgress) delete fProgress;
  fProgress = progress;
  fOwnsProgress = owns;
}
