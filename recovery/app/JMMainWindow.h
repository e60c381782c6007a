// The recovery program's main window. The disk page lists the disks and
// starts the two kinds of work: a scan of a volume that ends in a rebuilt
// preview, and a search of a volume for the snapshot tool's files. The
// results page shows either's progress, the found snapshot volume files and
// the buttons that restore from one of them or rebuild onto the disk. The
// window is the engine's scan window; JmRebuildProgress is the scan's
// progress object bound to it.
#pragma once

#include <memory>

#include "platform/ui/core/LBroadcaster.h"
#include "recovery/app/JMCommands.h"
#include "recovery/app/JMDiskTable.h"
#include "recovery/engine/RecoveryHost.h"
#include "ui/ZWindow.h"

class LControl;
class LProgressBar;
class JMFileList;
class JMMainWindow;
class JmScavenge;
class JmSnapshotSearch;
class ZNewIconRefPane;
struct FoundSnapshotEntry;

enum : MessageT {
  msg_JMRestore = FourCC("Rsto"),
  msg_JMSearchFurther = FourCC("SMor"),
  msg_JMFileSelected = FourCC("FlSl"),
  msg_JMNoFileSelected = FourCC("NoFl"),
  msg_JMCancel = 901,
};

enum : PaneIDT {
  kJMDiskPage = 1,
  kJMResultsPage = 2,
  kJMDiskTable = 20,
  kJMScanButton = 30,
  kJMSearchButton = 31,
  kJMIconColumn = 90,
  kJMNameColumn = 100,
  kJMActionIcon = 110,
  kJMTargetIcon = 130,
  kJMTargetName = 160,
  kJMFileListPane = 170,
  kJMSearchFurtherButton = 180,
  kJMProgressBar = 190,
  kJMDefaultButton = 220,
  kJMDismissButton = 230,
  kJMStopButton = 240,
  kJMStatusText = 250,
  kJMSearchPane = 260,
  kJMFoundCount = 270,
  kJMFoundLabel = 280,
  kJMReadShare = 290,
};

// The dialogs and texts of the main window.
enum : SInt16 {
  kJMNothingFoundDialog = 128,
  kJMRestoreConfirmDialog = 1003,
  kJMRestoredDialog = 1005,
  kJMRestoreFailedDialog = 1006,
  kJMSearchSpecialDialog = 1007,
  kJMSearchLockedDialog = 1008,
  kJMOldSnapshotDialog = 2001,
  kJMScanDoneAlert = 2003,
  kJMScanSpecialAlert = 2007,
  kJMFinishEarlyDialog = 2016,
  kJMStopSearchDialog = 2017,
  kJMStopScanDialog = 2018,
  kJMCancelSearchDialog = 2019,
  kJMRestoreBusyDialog = 2020,
  kJMScanLockedAlert = 2021,
  kJMRebuildTextsID = 201,
  kJMStatusTextsID = 1004,
};

// A snapshot file this many seconds old or older is questioned first.
constexpr UInt32 kJMOldSnapshotSeconds = 604800;
// Read errors past which the snapshot search gives up its windows.
constexpr UInt16 kJMSearchErrorLimit = 50;

// The scan's progress, shown in the main window.
class JmRebuildProgress : public RecoveryScanProgress {
 public:
  explicit JmRebuildProgress(JMMainWindow* window) : fWindow(window) {}
  OSErr SetMax(UInt32 maximum) override;
  OSErr Reset() override;
  UInt32 GetMax() override { return 100; }
  UInt32 GetValue() override { return fValue; }
  OSErr SetValue(UInt32 value) override;
  OSErr Finish() override { return noErr; }
  void BeginScanDisplay() override;
  void BeginProgressDisplay() override;
  void EndScanDisplay() override;
  void EndProgressDisplay() override;
  void ClearStatus() override;
  void SetActive(bool active) override;
  void ShowFoundCount(UInt64 count) override;
  UInt32 GetMaximum() const { return fMaximum; }

 private:
  JMMainWindow* fWindow;
  bool fActive = false;
  UInt32 fMaximum = 0;
  UInt32 fValue = 0;
};

class JMMainWindow : public ZWindow, public LListener, public RecoveryScanWindow {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMmn");
  static constexpr ResIDT kLayoutID = 1000;
  explicit JMMainWindow(LStream* stream);
  ~JMMainWindow() override;

  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  // Presses the Stop button for a stop key taken before it showed.
  void PressPendingStop();
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override;
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void ResizeFrameBy(SInt16 widthDelta, SInt16 heightDelta, Boolean refresh) override;
  void ScreenChanged(Boolean wasInStandardState) override;

  // The minimum height: at least two rows of the table.
  void FitHeightToTable();
  void SetScanTarget(const JMDiskRow* row);
  // The results page's name of the target ("Untitled" for an empty one).
  void ShowTargetName(ConstStringPtr name);
  bool SelectVolume(SInt16 vRefNum);
  bool CanScan() const;
  bool IsStartupVolume() const { return TargetState() == kDiskStartupVolume; }
  bool IsApplicationVolume() const { return TargetState() == kDiskProgramVolume; }
  bool IsLockedVolume() const { return TargetState() == kDiskWriteProtected; }
  virtual void ShowDiskInfo();
  // The registry's list changed: the rows again.
  void RebuildRows();
  JMDiskTable* GetTable() const { return fTable; }
  const JMDiskRow& GetTarget() const { return fTarget; }
  bool HasTarget() const { return fHasTarget; }

  // --- The work -------------------------------------------------------------
  virtual void StartScan(bool wholeVolume);
  void StartSnapshotSearch(RecoveryDiskEntry& entry, SInt16 step) override;
  // The snapshot search of the target with a step (4, 5 or 6).
  virtual void StartSnapshotSearch(SInt16 step);
  virtual void SearchFurther();
  // The search's callback: non-zero to go on.
  static SInt32 SnapshotSearchProgress(UInt64 done, UInt64 total, UInt32 errors, void* userData);
  virtual void EndSnapshotSearch();
  virtual void RestoreFromSnapshot();
  // The repair's result told: state 6 or 7 and dialog 1005 or 1006 (OK
  // restarts at exit), or dialog 2020 when the disk could not be had.
  void ReportRestoreResult(OSErr result);
  // The step SearchFurther runs for a search's state and read errors.
  static SInt16 ChooseFurtherStep(UInt32 stateFlags, UInt32 errors);
  void ConfirmFinishScanEarly();
  void ConfirmStopScan();
  void ConfirmStopSnapshotSearch();
  void ConfirmCancelSnapshotSearch();

  // --- Pages and controls ---------------------------------------------------
  virtual void SetProgress(UInt32 value, bool indeterminate);
  // Percent of done over total; a total of 0 shows the bar indeterminate.
  void SetProgressOf(UInt64 done, UInt64 total);
  // The scan's share of its blocks read, in figures beside the bar (a
  // total of 0 shows none).
  void ShowReadShare(UInt64 done, UInt64 total);
  virtual void ShowProgressControls();
  virtual void HideProgressControls();
  virtual void ReturnToDiskList();
  virtual void ShowResultsPage();
  void SetStatusText(bool scanning);
  void ShowFoundCount(UInt64 count);
  OSErr UnmountScannedVolume();
  void NoteScanPassesDone() {}
  bool IsResultsPageShown() const;
  bool IsSnapshotMode() const { return fSnapshotMode; }

  // --- The engine's scan window ---------------------------------------------
  bool IsStopRequested() override { return fStopRequested; }
  void SetStopRequested(bool requested) override { fStopRequested = requested; }
  void ShowScanSummary(UInt32 fileCount, UInt64 byteTotal) override;
  void UpdateScanIndicator() override;
  void EndScan(bool showFollowUpAlert) override;

  JmScavenge* GetScan() const { return fScan; }
  JmRebuildProgress* GetProgress() const { return fProgress.get(); }
  JMFileList* GetFileList() const { return fFileList; }
  UInt16 GetSearchErrorCount() const { return fErrorCount; }
  bool IsQuitRequested() const { return fQuitRequested; }

 private:
  UInt8 TargetState() const { return fHasTarget && fTarget.disk ? fTarget.disk->GetState() : 0; }
  void EnableScanButtons(bool enable);
  void Eject();
  bool TableShown() const;
  bool CopySelection();
  bool SearchComplete() const;
  JmSnapshotSearch* TargetSearch(bool create);
  void SetActionIcon(OSType type, OSType creator);
  void Dispatch(MessageT message, void* ioParam);
  void PressControl(LControl* control);
  void MakeTableLatent();
  // A dialog of the main window, answered by its buttons' messages.
  SInt32 RunDialog(SInt16 id, const char* name = nullptr);

  LView* fDiskPage = nullptr;
  LView* fResultsPage = nullptr;
  JMDiskTable* fTable = nullptr;
  LControl* fScanButton = nullptr;
  LControl* fSearchButton = nullptr;
  ZNewIconRefPane* fActionIcon = nullptr;
  ZNewIconRefPane* fTargetIcon = nullptr;
  LPane* fTargetName = nullptr;
  JMFileList* fFileList = nullptr;
  LControl* fFurtherButton = nullptr;
  LProgressBar* fProgressBar = nullptr;
  LControl* fDefaultButton = nullptr;
  LControl* fDismissButton = nullptr;
  LControl* fStopButton = nullptr;
  LPane* fStatusText = nullptr;
  LPane* fSearchPane = nullptr;
  LPane* fFoundCount = nullptr;
  LPane* fFoundLabel = nullptr;
  LPane* fReadShare = nullptr;

  bool fHasTarget = false;
  JMDiskRow fTarget;
  UInt32 fNextUpdate = 0;
  UInt32 fUpdateInterval = 15;
  bool fQuitRequested = false;
  bool fStopRequested = false;
  bool fStopKeyPending = false;
  UInt16 fFoundCountValue = 0;
  UInt16 fErrorCount = 0;
  JmScavenge* fScan = nullptr;
  std::unique_ptr<JmRebuildProgress> fProgress;
  bool fSnapshotMode = true;
  bool fCancelRequested = false;
};

// The age of a snapshot saved at `savedDate` at the clock's `now`, in
// seconds; a date after the clock is age 0.
UInt32 SnapshotAge(UInt32 now, UInt32 savedDate);
