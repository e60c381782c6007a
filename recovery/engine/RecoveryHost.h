// What the recovery engine needs of the recovery program: its application
// object, controller, disk list, main window, scan progress and repair
// window. The program implements these interfaces with its own classes; the
// engine only ever sees them through here and never includes the program.
// One host is installed per process (the program at start-up, a test in its
// fixture); every engine object reaches it through GetRecoveryHost().
#pragma once
#include <memory>

#include "foundation/ZProgress.h"
#include "platform/toolbox/ToolboxTypes.h"

class JMVirtualRebuild;
class JMFauxVolume;
class ZBasicDevice;
class ZVolume;
struct VsResult;

// The scan's progress object, bound to the main window: the progress
// operations plus the window's display states.
class RecoveryScanProgress : public ZProgress {
 public:
  virtual void BeginScanDisplay() = 0;
  virtual void BeginProgressDisplay() = 0;
  virtual void EndScanDisplay() = 0;
  virtual void EndProgressDisplay() = 0;
  virtual void ClearStatus() = 0;
  virtual void SetActive(bool active) = 0;
  virtual void ShowFoundCount(UInt64 count) = 0;
};

// A disk list entry: the scan and the restore work on its faux volume and
// its device.
class RecoveryDiskEntry {
 public:
  virtual ~RecoveryDiskEntry();
  virtual JMFauxVolume* GetFauxVolume() = 0;
  virtual ZBasicDevice* GetDevice() = 0;
};

// The main window, as far as a running scan sees it.
class RecoveryScanWindow {
 public:
  virtual ~RecoveryScanWindow();
  virtual bool IsStopRequested() = 0;
  virtual void SetStopRequested(bool requested) = 0;
  virtual void ShowScanSummary(UInt32 fileCount, UInt64 byteTotal) = 0;
  virtual void UpdateScanIndicator() = 0;
  // Finishes the scan's progress, reactivates the window and deletes the
  // scan object.
  virtual void EndScan(bool showFollowUpAlert) = 0;
  // Creates the entry's snapshot search once, runs the step and lists what
  // it found.
  virtual void StartSnapshotSearch(RecoveryDiskEntry& entry, SInt16 step) = 0;
};

// The restore's progress window (layout 1004, the application as its
// commander). Deleting it closes it.
class RecoveryRepairWindow {
 public:
  virtual ~RecoveryRepairWindow();
  virtual void Prepare() = 0;
  virtual void Show() = 0;
  // One event-loop turn; the window's result goes to the main window.
  virtual OSErr Idle() = 0;
};

// The controller: one per program.
class RecoveryController {
 public:
  virtual ~RecoveryController();

  // State the engine reads and writes.
  virtual bool IsPreviewShown() = 0;
  virtual bool IsWaitingForPreviewMount() = 0;
  virtual void SetWaitingForPreviewMount(bool waiting) = 0;
  // The volume mounted while waiting for the preview (0 for none).
  virtual SInt16 GetPreviewVRefNum() = 0;
  virtual void SetPreviewVRefNum(SInt16 vRefNum) = 0;
  // Temporary names go under /private/tmp.
  virtual bool UsesPrivateTmp() = 0;
  virtual JMVirtualRebuild* GetVirtualRebuild() = 0;

  virtual void NewVirtualRebuild(ZVolume* volume) = 0;
  virtual OSErr CreatePreviewImage(const char* rawDeviceName, UInt32 blockSize) = 0;
  virtual OSErr MountPreview() = 0;
  virtual OSErr DiscardPreview() = 0;
  virtual void ShowOverlay() = 0;
  virtual void HideOverlay() = 0;
  virtual void CompareVolumes(SInt16 scannedVRefNum, SInt16 previewVRefNum) = 0;
  virtual void ShowRebuildOptions(bool wholeVolume) = 0;
  virtual void OpenRebuildProgressWindow() = 0;
  virtual void CloseRebuildProgressWindow() = 0;
  virtual void OpenVerifyingWindow() = 0;
  // 64-bit: the sum of two volumes' file and folder counts can pass 2^32.
  virtual void SetVerifyingRange(UInt64 maximum) = 0;
  // Also gives the application an idle call.
  virtual void SetVerifyingProgress(UInt64 value) = 0;
  virtual bool IsVerifyingCancelled() = 0;
  virtual void CloseVerifyingWindow(OSErr result) = 0;
  virtual void ShowRemountWindow() = 0;
  virtual void CloseRemountWindow() = 0;
  virtual void CloseStoppingWindow() = 0;
  virtual OSErr RunRepair(const VsResult& found, ZVolume* volume, RecoveryDiskEntry& disk) = 0;
};

// The disk list: every volume and device the program holds open.
class RecoveryDiskList {
 public:
  virtual ~RecoveryDiskList();
  virtual void CloseAllVolumes() = 0;
};

// Program-wide services and state.
class RecoveryProgram {
 public:
  virtual ~RecoveryProgram();
  // One pass of the application's event loop; also the idle callback of
  // volume mounts and unmounts.
  virtual void EventStep() = 0;
  // The preference "scan past a node's declared record count".
  virtual bool ScanPastRecordCount() = 0;
  virtual bool RemountInProgress() = 0;
  virtual void SetRemountInProgress(bool inProgress) = 0;
  virtual bool PreviewEjecting() = 0;
  virtual void SetPreviewEjecting(bool ejecting) = 0;
  // The block size at which the device's partition map entries lie; 0 when
  // unknown.
  virtual UInt32 GetPartitionMapBlockSize(ZBasicDevice& device) = 0;
  virtual std::unique_ptr<RecoveryRepairWindow> NewRepairWindow() = 0;
  // Runs the modal dialog of a window resource until it answers OK (900)
  // or Cancel (901). The engine's prompt runner comes here; a program runs
  // the class library's dialog with its application as the commander
  // (RunPromptDialog in recovery/engine/ui/EnginePromptDialog.h).
  struct PaneText {
    SInt32 paneID;
    const char* text;
  };
  virtual SInt32 RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t textCount) = 0;
};

struct RecoveryHost {
  RecoveryProgram* program = nullptr;
  RecoveryController* controller = nullptr;
  RecoveryDiskList* disks = nullptr;
};

// The installed host; every pointer is null until one is installed.
RecoveryHost& GetRecoveryHost();
// Installs a host and answers the one it replaces.
RecoveryHost SetRecoveryHost(const RecoveryHost& host);
// The program, or a program that answers every question with "no", runs
// no events and cancels every prompt, while none is installed.
RecoveryProgram& GetRecoveryProgram();
