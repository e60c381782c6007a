/*
 * Takes the place of the recovery engine's windows, prompts and progress display, so that a scan
 * or rebuild can run in a test without a user. Constructing a TestRecoveryHost makes it the
 * current host, and destroying it puts the former one back. Engine calls are noted as text lines
 * in order, or just counted or stored where they come often, and are answered from fields and
 * queues the test fills beforehand. Cancelling and the passing of time are simulated too, through
 * check counts and the driven clock.
 */
#include "recovery/engine/tests/support/TestRecoveryHost.h"

#include "devices/ZBasicDevice.h"
#include "recovery/engine/HeaderHelpers.h"
#include "recovery/engine/JMVirtualRebuild.h"

#include <algorithm>

#include "platform/toolbox/Clock.h"

namespace {

// Flags come out as 0 or 1, as in "Progress.SetActive 1". Tests compare these lines exactly, so
// the format is part of what they rely on.
std::string Line(const char* name, long long a) { return std::string(name) + " " + std::to_string(a); }

}  // namespace

OSErr TestScanProgress::SetMax(UInt32 maximum) {
  max_ = maximum;
  value_ = 0;
  log_->push_back(Line("Progress.SetMax", maximum));
  return 0;
}
OSErr TestScanProgress::Reset() {
  value_ = 0;
  log_->push_back("Progress.Reset");
  return 0;
}
// Adds no line to the log. The hook runs after the value is stored, so it sees the new one.
OSErr TestScanProgress::SetValue(UInt32 value) {
  value_ = value;
  if (onSetValue) onSetValue();
  return 0;
}
OSErr TestScanProgress::Finish() {
  value_ = max_;
  log_->push_back("Progress.Finish");
  return 0;
}
void TestScanProgress::BeginScanDisplay() { log_->push_back("Progress.BeginScanDisplay"); }
void TestScanProgress::BeginProgressDisplay() { log_->push_back("Progress.BeginProgressDisplay"); }
void TestScanProgress::EndScanDisplay() { log_->push_back("Progress.EndScanDisplay"); }
void TestScanProgress::EndProgressDisplay() { log_->push_back("Progress.EndProgressDisplay"); }
void TestScanProgress::ClearStatus() { log_->push_back("Progress.ClearStatus"); }
void TestScanProgress::SetActive(bool isActive) {
  active = isActive;
  log_->push_back(Line("Progress.SetActive", isActive));
}
void TestScanProgress::ShowFoundCount(UInt64 count) { foundCount = count; }

void TestScanWindow::SetStopRequested(bool requested) {
  stopRequested = requested;
  log_->push_back(Line("Window.SetStopRequested", requested));
}
void TestScanWindow::ShowScanSummary(UInt32 fileCount, UInt64 byteTotal) {
  summaryFiles = fileCount;
  summaryBytes = byteTotal;
  log_->push_back("Window.ShowScanSummary " + std::to_string(fileCount) + " " + std::to_string(byteTotal));
}
void TestScanWindow::UpdateScanIndicator() { log_->push_back("Window.UpdateScanIndicator"); }
void TestScanWindow::EndScan(bool showFollowUpAlert) { log_->push_back(Line("Window.EndScan", showFollowUpAlert)); }
void TestScanWindow::StartSnapshotSearch(RecoveryDiskEntry&, SInt16 step) {
  log_->push_back(Line("Window.StartSnapshotSearch", step));
}

// One object fills all three host roles. Its address is registered, so it must stay in place while
// it is current; nested hosts must be destroyed in reverse order for the right one to return.
TestRecoveryHost::TestRecoveryHost() { previous_ = SetRecoveryHost(RecoveryHost{this, this, this}); }

TestRecoveryHost::~TestRecoveryHost() { SetRecoveryHost(previous_); }

// Answers queue up per window and are used in the order given. After answers 1 and 2 for one
// window, its third prompt gets defaultAnswer.
void TestRecoveryHost::AnswerPrompt(SInt16 windowID, SInt32 answer) { answers_[windowID].push_back(answer); }

// Compares whole lines: "Prompt 2013" can match, "Prompt" alone does not.
bool TestRecoveryHost::Called(const std::string& line) const {
  return std::find(calls.begin(), calls.end(), line) != calls.end();
}

void TestRecoveryHost::EventStep() {
  ++eventSteps;
  // Time moves only when the test has set a step and the clock is driven; otherwise the step is
  // merely counted.
  if (ticksPerEventStep && IsClockDriven()) AdvanceTicks(ticksPerEventStep);
}
void TestRecoveryHost::SetRemountInProgress(bool inProgress) {
  remountInProgress = inProgress;
  calls.push_back(Line("SetRemountInProgress", inProgress));
}
void TestRecoveryHost::SetPreviewEjecting(bool ejecting) {
  previewEjecting = ejecting;
  calls.push_back(Line("SetPreviewEjecting", ejecting));
}
UInt32 TestRecoveryHost::GetPartitionMapBlockSize(ZBasicDevice& device) {
  calls.push_back("GetPartitionMapBlockSize");
  // Zero means that no size was set, and the device itself is probed.
  return partitionMapBlockSize != 0 ? partitionMapBlockSize : ProbeMapEntrySpacing(&device);
}
std::unique_ptr<RecoveryRepairWindow> TestRecoveryHost::NewRepairWindow() {
  calls.push_back("NewRepairWindow");
  if (!makesRepairWindow) return nullptr;
  // The window writes to the host's log and idle counter, even from its destructor, so the host
  // must outlive it.
  return std::make_unique<TestRepairWindow>(&calls, &repairWindowIdles);
}

TestRepairWindow::~TestRepairWindow() { log_->push_back("RepairWindow closed"); }
void TestRepairWindow::Prepare() { log_->push_back("RepairWindow Prepare"); }
void TestRepairWindow::Show() { log_->push_back("RepairWindow Show"); }
OSErr TestRepairWindow::Idle() {
  ++*idles_;
  return noErr;
}
SInt32 TestRecoveryHost::RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t textCount) {
  prompts.push_back(windowID);
  lastPromptTexts.clear();
  // Holds the texts of the latest prompt only. A null text is stored as an empty string, and a
  // repeated pane ID keeps its last text.
  for (size_t i = 0; i < textCount; ++i) lastPromptTexts[texts[i].paneID] = texts[i].text ? texts[i].text : "";
  calls.push_back(Line("Prompt", windowID));
  // A promptRunner takes precedence and leaves the queued answers unused. The prompt is already
  // recorded by then, so the runner can inspect it.
  if (promptRunner) return promptRunner(windowID, texts, textCount);
  auto& queue = answers_[windowID];
  if (queue.empty()) return defaultAnswer;
  SInt32 answer = queue.front();
  queue.pop_front();
  return answer;
}

void TestRecoveryHost::SetWaitingForPreviewMount(bool waiting) {
  waitingForPreviewMount = waiting;
  calls.push_back(Line("SetWaitingForPreviewMount", waiting));
}
void TestRecoveryHost::SetPreviewVRefNum(SInt16 vRefNum) {
  previewVRefNum = vRefNum;
  calls.push_back(Line("SetPreviewVRefNum", vRefNum));
}
void TestRecoveryHost::NewVirtualRebuild(ZVolume* volume) {
  calls.push_back("NewVirtualRebuild");
  if (!makesVirtualRebuild) return;
  // The host owns the rebuild and virtualRebuild is a plain pointer to it. A second call destroys
  // the first rebuild, so pointers to that one must not be kept.
  ownedVirtualRebuild = std::make_unique<JMVirtualRebuild>(volume);
  virtualRebuild = ownedVirtualRebuild.get();
}
OSErr TestRecoveryHost::CreatePreviewImage(const char* rawDeviceName, UInt32 blockSize) {
  // A null name is logged as empty, which leaves two spaces before the block size.
  calls.push_back(std::string("CreatePreviewImage ") + (rawDeviceName ? rawDeviceName : "") + " " +
                  std::to_string(blockSize));
  return previewResult;
}
OSErr TestRecoveryHost::MountPreview() {
  calls.push_back("MountPreview");
  // Going through the setter adds a "SetPreviewVRefNum" line after "MountPreview". A failed mount,
  // or a previewVRefNumOnMount of 0, leaves the reference number as it was.
  if (mountPreviewResult == noErr && previewVRefNumOnMount != 0) SetPreviewVRefNum(previewVRefNumOnMount);
  return mountPreviewResult;
}
OSErr TestRecoveryHost::DiscardPreview() {
  calls.push_back("DiscardPreview");
  return 0;
}
void TestRecoveryHost::ShowOverlay() {
  previewShown = true;
  calls.push_back("ShowOverlay");
}
void TestRecoveryHost::HideOverlay() {
  previewShown = false;
  calls.push_back("HideOverlay");
}
void TestRecoveryHost::CompareVolumes(SInt16 scannedVRefNum, SInt16 previewRef) {
  calls.push_back("CompareVolumes " + std::to_string(scannedVRefNum) + " " + std::to_string(previewRef));
}
void TestRecoveryHost::ShowRebuildOptions(bool wholeVolume) { calls.push_back(Line("ShowRebuildOptions", wholeVolume)); }
void TestRecoveryHost::OpenRebuildProgressWindow() { calls.push_back("OpenRebuildProgressWindow"); }
void TestRecoveryHost::CloseRebuildProgressWindow() { calls.push_back("CloseRebuildProgressWindow"); }
void TestRecoveryHost::OpenVerifyingWindow() { calls.push_back("OpenVerifyingWindow"); }
void TestRecoveryHost::SetVerifyingRange(UInt64 maximum) {
  calls.push_back(Line("SetVerifyingRange", (long long)maximum));
}
void TestRecoveryHost::SetVerifyingProgress(UInt64) {
  // The tick is taken before EventStep can advance the clock, so it is the time at which the
  // progress was reported.
  verifyingProgressTicks.push_back(TickCount());
  EventStep();
}
bool TestRecoveryHost::IsVerifyingCancelled() {
  ++verifyingChecks;
  if (ticksPerVerifyingCheck && IsClockDriven()) AdvanceTicks(ticksPerVerifyingCheck);
  // The count is raised first, so cancelVerifyingAtCheck = 3 lets checks 1 and 2 pass and cancels
  // at the third. Zero turns this off. Once set, the flag stays set for later checks.
  if (cancelVerifyingAtCheck && verifyingChecks >= cancelVerifyingAtCheck) verifyingCancelled = true;
  return verifyingCancelled;
}
void TestRecoveryHost::CloseVerifyingWindow(OSErr result) { calls.push_back(Line("CloseVerifyingWindow", result)); }
void TestRecoveryHost::ShowRemountWindow() { calls.push_back("ShowRemountWindow"); }
void TestRecoveryHost::CloseRemountWindow() { calls.push_back("CloseRemountWindow"); }
void TestRecoveryHost::CloseStoppingWindow() { calls.push_back("CloseStoppingWindow"); }
OSErr TestRecoveryHost::RunRepair(const VsResult&, ZVolume*, RecoveryDiskEntry&) {
  // No repair is carried out: the call is noted and reported as successful.
  calls.push_back("RunRepair");
  return 0;
}
void TestRecoveryHost::CloseAllVolumes() { calls.push_back("CloseAllVolumes"); }
