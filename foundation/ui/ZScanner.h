// A worker of the engine (ZEngine.h): its Scan runs on a cooperative thread
// of its own, and ScanDone gets the status it ended with.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZEngine;
class ZScannerProgress;

class ZScanner {
 public:
  ZScanner(ZEngine* engine, ZScannerProgress* progress, bool ownsProgress);
  ZScanner(const ZScanner&) = delete;
  ZScanner& operator=(const ZScanner&) = delete;
  // Deletes the progress when owned.
  virtual ~ZScanner();
  // The work; a status (0, -128 when stopped, an error).
  virtual OSStatus Scan() = 0;
  virtual void ScanDone(OSStatus status) = 0;
  // An owned progress that is replaced is deleted.
  virtual void SetProgress(ZScannerProgress* progress, bool owns);

  UInt32 GetID() const { return fID; }
  ZEngine* GetEngine() const { return fEngine; }
  ZScannerProgress* GetProgress() const { return fProgress; }

 protected:
  UInt32 fID = 0;  // set by subclasses
  ZEngine* fEngine;
  ZScannerProgress* fProgress;
  bool fOwnsProgress;
};
