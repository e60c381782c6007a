// Gives the cooperative threads (LThread.h) time on every pass of the
// application's event loop: with a negative quantum it yields once, with a
// quantum of n ticks it yields again and again until n ticks have passed or
// nobody else is ready.
//
// Until the application object carries attachments, each live yield
// attachment is installed in a process-wide list and the event loop calls
// RunYieldAttachments once a pass, after handling its event; the loop's
// sleep time is kept here as well.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class LYieldAttachment {
 public:
  explicit LYieldAttachment(SInt32 quantum = -1);
  virtual ~LYieldAttachment();
  LYieldAttachment(const LYieldAttachment&) = delete;
  LYieldAttachment& operator=(const LYieldAttachment&) = delete;

  void SetQuantum(SInt32 quantum) { fQuantum = quantum; }
  SInt32 GetQuantum() const { return fQuantum; }

  // One pass.
  virtual void Execute();

 protected:
  // Asked before every yield of a pass; the base always yields.
  virtual bool ShouldYield();

  SInt32 fQuantum;
};

// Execute of every installed yield attachment, in the order made.
void RunYieldAttachments();

// The ticks the application's event loop sleeps in WaitNextEvent (6 unless
// set).
UInt32 GetApplicationSleepTime();
void SetApplicationSleepTime(UInt32 ticks);
