// What the recovery program's windows may ask of its controller. They reach
// the controller through this link alone, so that no window includes the
// controller or the application: the controller includes the windows, and
// nothing includes it back.
#pragma once

#include <memory>

#include "platform/toolbox/ToolboxTypes.h"

class JMDisk;
class JMDiskRegistry;
class JMMainWindow;
class LListener;
class LWindow;
class RecoveryDiskEntry;
class ZVolume;
struct VsResult;

class JMBrokerLink {
 public:
  // The program's controller while one lives; null otherwise.
  static JMBrokerLink* Get();

  // The main window hears what the controller hears (the disk list's
  // changes).
  virtual void AddControllerListener(LListener* listener) = 0;
  virtual void RemoveControllerListener(LListener* listener) = 0;
  virtual JMDiskRegistry& GetRegistry() = 0;
  virtual JMMainWindow* GetMainWindow() const = 0;
  // The main window going: the controller forgets it.
  virtual void ForgetMainWindow(JMMainWindow* window) = 0;
  virtual void RefreshMainWindow() = 0;
  virtual void OpenPreferencesWindow() = 0;
  virtual void ShowInfoWindow(const std::shared_ptr<JMDisk>& disk) = 0;
  virtual void GiveEventTime() = 0;

  // Operation bracket.
  virtual void BeginOperation() = 0;
  virtual void EndOperation() = 0;
  virtual void OpenStoppingWindow() = 0;
  virtual OSErr RunRepair(const VsResult& found, ZVolume* volume, RecoveryDiskEntry& disk) = 0;
  // Ends the event loop after this event; the machine restarts once
  // everything is torn down.
  virtual void RequestRestartAtExit() = 0;

  // The preview.
  virtual bool IsPreviewShown() = 0;
  virtual bool IsPreviewPresent() const = 0;
  // Unmounts first when asked; a failed unmount keeps everything.
  virtual OSErr EndPreview(bool showAlert, bool unmountFirst) = 0;
  virtual OSErr DiscardPreview() = 0;
  // The preferences' switch: shows or hides the overlay window only.
  virtual void ApplyOverlayPreference() = 0;

  // The compare's windows.
  // The verifying window's Cancel: the compare stops at its next check.
  virtual void CancelVerifying() = 0;
  virtual void ShowRebuildOptions(bool wholeVolume) = 0;
  virtual void OpenOptionsBusyWindow() = 0;
  virtual void CloseOptionsBusyWindow() = 0;
  virtual void CloseRebuildProgressWindow() = 0;
  // The main window's running scan unmounts the scanned volume again;
  // non-zero while it stays mounted.
  virtual OSErr UnmountScannedVolume() = 0;
  // A window closing itself: the controller forgets it.
  virtual void ForgetWindow(LWindow* window) = 0;

 protected:
  ~JMBrokerLink() = default;
};

// The program-wide flags.
bool IsOperationBusy();
bool IsPreviewEjecting();
void SetPreviewEjecting(bool ejecting);
bool IsProgramClosing();
void SetProgramClosing(bool closing);
void SetOperationBusy(bool busy);

// One event step of the program, for the engine and the volume objects.
void ScanIdleCallback();
