// A recovery host for engine tests and benchmarks: it records every call
// the engine makes, answers prompts from a script, counts event steps and
// can drive the tick clock. Installing it (the constructor) makes it the
// process's host until it is destroyed.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/RecoveryHost.h"

class TestScanProgress : public RecoveryScanProgress {
 public:
  explicit TestScanProgress(std::vector<std::string>* log) : log_(log) {}
  OSErr SetMax(UInt32 maximum) override;
  OSErr Reset() override;
  UInt32 GetMax() override { return max_; }
  UInt32 GetValue() override { return value_; }
  OSErr SetValue(UInt32 value) override;
  OSErr Finish() override;
  void BeginScanDisplay() override;
  void BeginProgressDisplay() override;
  void EndScanDisplay() override;
  void EndProgressDisplay() override;
  void ClearStatus() override;
  void SetActive(bool active) override;
  void ShowFoundCount(UInt64 count) override;

  bool active = false;
  UInt64 foundCount = 0;
  // Run at every SetValue (the block loop's progress), when set.
  std::function<void()> onSetValue;

 private:
  std::vector<std::string>* log_;
  UInt32 max_ = 0;
  UInt32 value_ = 0;
};

class TestScanWindow : public RecoveryScanWindow {
 public:
  explicit TestScanWindow(std::vector<std::string>* log) : log_(log) {}
  bool IsStopRequested() override { return stopRequested; }
  void SetStopRequested(bool requested) override;
  void ShowScanSummary(UInt32 fileCount, UInt64 byteTotal) override;
  void UpdateScanIndicator() override;
  void EndScan(bool showFollowUpAlert) override;
  void StartSnapshotSearch(RecoveryDiskEntry& entry, SInt16 step) override;

  bool stopRequested = false;
  UInt32 summaryFiles = 0;
  UInt64 summaryBytes = 0;

 private:
  std::vector<std::string>* log_;
};

// The repair window: logs its set-up and counts its idle turns.
class TestRepairWindow : public RecoveryRepairWindow {
 public:
  explicit TestRepairWindow(std::vector<std::string>* log, int* idles) : log_(log), idles_(idles) {}
  ~TestRepairWindow() override;
  void Prepare() override;
  void Show() override;
  OSErr Idle() override;

 private:
  std::vector<std::string>* log_;
  int* idles_;
};

class TestRecoveryHost : public RecoveryProgram, public RecoveryController, public RecoveryDiskList {
 public:
  TestRecoveryHost();
  ~TestRecoveryHost() override;
  TestRecoveryHost(const TestRecoveryHost&) = delete;
  TestRecoveryHost& operator=(const TestRecoveryHost&) = delete;

  // The script: answers for a window's prompts, in order. A prompt with no
  // answer left answers the default (Cancel unless changed).
  void AnswerPrompt(SInt16 windowID, SInt32 answer);
  SInt32 defaultAnswer = kPromptCancel;
  // The window IDs of the prompts shown, in order, and the pane texts of
  // the last one.
  std::vector<SInt16> prompts;
  std::map<SInt32, std::string> lastPromptTexts;
  // When set, prompts are still recorded but answered by it, not by the
  // script: the user interface's tests run the class library's real dialogs
  // here, as a program's host does.
  std::function<SInt32(SInt16 windowID, const PaneText* texts, size_t textCount)> promptRunner;

  // While the clock is driven, each event step advances it by this many ticks
  // (0 leaves the clock alone).
  UInt32 ticksPerEventStep = 0;
  int eventSteps = 0;

  // Every call, one line each ("EventStep" is counted, not logged).
  std::vector<std::string> calls;
  bool Called(const std::string& line) const;

  TestScanProgress progress{&calls};
  TestScanWindow mainWindow{&calls};

  // RecoveryProgram
  void EventStep() override;
  bool ScanPastRecordCount() override { return scanPastRecordCount; }
  bool RemountInProgress() override { return remountInProgress; }
  void SetRemountInProgress(bool inProgress) override;
  bool PreviewEjecting() override { return previewEjecting; }
  void SetPreviewEjecting(bool ejecting) override;
  UInt32 GetPartitionMapBlockSize(ZBasicDevice& device) override;
  std::unique_ptr<RecoveryRepairWindow> NewRepairWindow() override;
  SInt32 RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t textCount) override;

  bool scanPastRecordCount = false;
  bool remountInProgress = false;
  bool previewEjecting = false;
  // Answered by GetPartitionMapBlockSize when not 0; else the device's
  // map is probed (ProbeMapEntrySpacing).
  UInt32 partitionMapBlockSize = 0;
  // NewRepairWindow makes a TestRepairWindow; its idle turns are counted.
  bool makesRepairWindow = true;
  int repairWindowIdles = 0;

  // RecoveryController
  bool IsPreviewShown() override { return previewShown; }
  bool IsWaitingForPreviewMount() override { return waitingForPreviewMount; }
  void SetWaitingForPreviewMount(bool waiting) override;
  SInt16 GetPreviewVRefNum() override { return previewVRefNum; }
  void SetPreviewVRefNum(SInt16 vRefNum) override;
  bool UsesPrivateTmp() override { return usesPrivateTmp; }
  JMVirtualRebuild* GetVirtualRebuild() override { return virtualRebuild; }
  void NewVirtualRebuild(ZVolume* volume) override;
  OSErr CreatePreviewImage(const char* rawDeviceName, UInt32 blockSize) override;
  OSErr MountPreview() override;
  OSErr DiscardPreview() override;
  void ShowOverlay() override;
  void HideOverlay() override;
  void CompareVolumes(SInt16 scannedVRefNum, SInt16 previewVRefNum) override;
  void ShowRebuildOptions(bool wholeVolume) override;
  void OpenRebuildProgressWindow() override;
  void CloseRebuildProgressWindow() override;
  void OpenVerifyingWindow() override;
  void SetVerifyingRange(UInt64 maximum) override;
  void SetVerifyingProgress(UInt64 value) override;
  bool IsVerifyingCancelled() override;
  void CloseVerifyingWindow(OSErr result) override;
  void ShowRemountWindow() override;
  void CloseRemountWindow() override;
  void CloseStoppingWindow() override;
  OSErr RunRepair(const VsResult& found, ZVolume* volume, RecoveryDiskEntry& disk) override;

  bool previewShown = false;
  bool waitingForPreviewMount = false;
  SInt16 previewVRefNum = 0;
  bool usesPrivateTmp = false;
  bool verifyingCancelled = false;
  // The verifying window: the nth question whether it was cancelled (from
  // 1; 0 never) sets verifyingCancelled; each question advances the driven
  // clock by ticksPerVerifyingCheck; the tick of every progress report.
  int cancelVerifyingAtCheck = 0;
  int verifyingChecks = 0;
  UInt32 ticksPerVerifyingCheck = 0;
  std::vector<UInt32> verifyingProgressTicks;
  // Not owned.
  JMVirtualRebuild* virtualRebuild = nullptr;
  // What CreatePreviewImage answers.
  OSErr previewResult = 0;
  // What MountPreview answers once the image is made.
  OSErr mountPreviewResult = 0;
  // NewVirtualRebuild makes a real store for the volume (owned here) and
  // makes it the current one.
  bool makesVirtualRebuild = false;
  std::unique_ptr<JMVirtualRebuild> ownedVirtualRebuild;
  // A successful MountPreview reports this volume mounted as the preview
  // (0: none), as the program's volume-mounted handler would.
  SInt16 previewVRefNumOnMount = 0;

  // RecoveryDiskList
  void CloseAllVolumes() override;

 private:
  RecoveryHost previous_;
  std::map<SInt16, std::deque<SInt32>> answers_;
};
