// An attachment of one pane that follows the Command, Shift and Option keys
// the modifier tester reports, keeping the ones it watches as its state (0
// while the pane is not live: disabled, or inactive when activity is
// required). Attached for every message, so that any message reaching the
// pane after its liveness changed brings the state in line with the keys
// held then.
//
// Stream data after the attachment's (its message is replaced by "any"):
// watch Command, watch Shift, watch Option (one byte each). The host is the
// object it is attached to in the layout.
#pragma once

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/Windows.h"

class LPane;

class ZPaneModifier : public LAttachment {
 public:
  // Attaches itself to `pane` (owned by it) and registers with the tester.
  ZPaneModifier(LPane* pane, UInt16 watchedMask);
  explicit ZPaneModifier(LStream* stream);
  ~ZPaneModifier() override;

  // The tester's modifiers: a new state calls ModifiersChanged.
  virtual void Update(UInt16 modifiers);
  virtual void ModifiersChanged() = 0;

  LPane* GetPane() const { return fPane; }
  UInt16 GetWatchedMask() const { return fWatchedMask; }
  UInt16 GetState() const { return fState; }
  Boolean GetRequireActive() const { return fRequireActive; }
  void SetRequireActive(Boolean require) { fRequireActive = require; }
  // Enabled, and active when that is required.
  Boolean IsPaneLive() const;

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

  LPane* fPane = nullptr;
  UInt16 fWatchedMask = 0;
  UInt16 fState = 0;
  MessageT fReentryMessage = 0;
  Boolean fPaneLive = true;
  Boolean fRequireActive = true;
};

// True when the pane that the class library finds at `globalPoint` in the
// window is a control with a value message, active and enabled; false for
// a window that is not one of the class library's.
Boolean IsLiveControlAt(WindowRef window, Point globalPoint);
