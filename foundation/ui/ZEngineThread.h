// The cooperative thread a worker of the engine runs on.
#pragma once

#include "platform/ui/core/LThread.h"

class ZScanner;

class ZEngineThread : public LThread {
 public:
  explicit ZEngineThread(ZScanner* scanner);
  ZScanner* GetScanner() const { return fScanner; }

 protected:
  // The progress's finishing hook, then the engine learns the worker ended.
  ~ZEngineThread() override;
  // Scan, its exceptions turned into a status (an allocation failure into
  // the Memory Manager's error, -108 when none; the class library's
  // exception into its code), then ScanDone.
  void Run() override;

 private:
  ZScanner* fScanner;
};
