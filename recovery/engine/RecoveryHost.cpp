#include "recovery/engine/RecoveryHost.h"

#include "recovery/engine/EnginePrompts.h"

RecoveryDiskEntry::~RecoveryDiskEntry() = default;
RecoveryScanWindow::~RecoveryScanWindow() = default;
RecoveryRepairWindow::~RecoveryRepairWindow() = default;
RecoveryController::~RecoveryController() = default;
RecoveryDiskList::~RecoveryDiskList() = default;
RecoveryProgram::~RecoveryProgram() = default;

namespace {

RecoveryHost gHost;

// Stands in while no program is installed: nothing runs, nothing is
// confirmed.
class AbsentProgram final : public RecoveryProgram {
 public:
  void EventStep() override {}
  bool ScanPastRecordCount() override { return false; }
  bool RemountInProgress() override { return remount_; }
  void SetRemountInProgress(bool inProgress) override { remount_ = inProgress; }
  bool PreviewEjecting() override { return ejecting_; }
  void SetPreviewEjecting(bool ejecting) override { ejecting_ = ejecting; }
  UInt32 GetPartitionMapBlockSize(ZBasicDevice&) override { return 0; }
  std::unique_ptr<RecoveryRepairWindow> NewRepairWindow() override { return nullptr; }
  SInt32 RunModalPrompt(SInt16, const PaneText*, size_t) override { return kPromptCancel; }

 private:
  bool remount_ = false;
  bool ejecting_ = false;
};

}  // namespace

RecoveryHost& GetRecoveryHost() { return gHost; }

RecoveryHost SetRecoveryHost(const RecoveryHost& host) {
  RecoveryHost previous = gHost;
  gHost = host;
  return previous;
}

RecoveryProgram& GetRecoveryProgram() {
  static AbsentProgram absent;
  return gHost.program ? *gHost.program : absent;
}
