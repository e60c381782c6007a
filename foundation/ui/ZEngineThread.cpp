/*
 * Runs one worker's scan on its own cooperative thread, hands the resulting status to the worker,
 * and tells the progress and the engine when the thread is deleted.
 */
#include "foundation/ui/ZEngineThread.h"

#include <new>

#include "foundation/MemoryUtilities.h"
#include "foundation/ui/ZEngine.h"
#include "foundation/ui/ZScanner.h"
#include "foundation/ui/ZScannerProgress.h"
#include "platform/toolbox/ToolboxException.h"

ZEngineThread::ZEngineThread(ZScanner* scanner) : fScanner(scanner) {}

ZEngineThread::~ZEngineThread() {
  if (ZScannerProgress* progress = fScanner->GetProgress()) progress->Finished();
  if (ZEngine* engine = fScanner->GetEngine()) engine->ScannerFinished(fScanner);
}

void ZEngineThread::Run() {
  OSStatus status = noErr;
  try {
    status = fScanner->Scan();
  } catch (const LThreadKilled&) {
    throw;  // the thread is being deleted: let the stack unwind
  } catch (const ToolboxException& e) {
    status = e.GetErrorCode();
  } catch (const std::bad_alloc&) {
    status = MemErrorOrFull();
  } catch (...) {
    status = kEngineExceptionWithoutCode;
  }
  // Reached after a normal return or a caught failure, but not when LThreadKilled passes through:
  // a worker deleted during its scan gets no ScanDone.
  fScanner->ScanDone(status);
}
