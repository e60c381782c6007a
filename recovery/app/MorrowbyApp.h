// The recovery program's application object: its commands, its Apple
// events (open documents names a volume to select; close closes the main
// window), the disk list kept current between events, the preferences, and
// the program's host for the recovery engine (installed while it lives).
#pragma once

#include "appframework/ZApplication.h"
#include "platform/files/FilesTypes.h"
#include "recovery/engine/RecoveryHost.h"

class JMBroker;

enum : SInt32 {
  kJMOpenApplicationEvent = 1001,
  kJMOpenDocumentsEvent = 1002,
  kJMQuitEvent = 1004,
  kJMCloseEvent = 2002,
};
constexpr ResIDT kJMVolumeNotUsableDialog = 2014;
constexpr SInt16 kJMMenuTextsID = 400;  // 1: the Help item
constexpr ResIDT kJMMenuBarID = 128;

// How the machine restarts after a restore: 0 the system's polite restart,
// 1 directly (root) or through the helper (another user).
extern UInt8 gRestartMode;
// Set by the application object as it goes when a restart was requested.
extern bool gRestartAtExit;
// Restarts through the road of the mode; the result is not examined.
void RestartMachine(UInt8 mode);

// The volume an alias descriptor names, when it names a volume's root; 0
// otherwise.
SInt16 ResolveVolumeAlias(const AEDesc& descriptor);
// The volume is one the File Manager serves as HFS or HFS Plus (file-system
// ID 0).
bool IsNativeHFSVolume(SInt16 vRefNum);
void ShowVolumeNotUsableAlert();
// Registers the main bundle's help book; the help system's answer.
OSStatus RegisterHelpBook();

class MorrowbyApp : public ZApplication, public RecoveryProgram {
 public:
  MorrowbyApp();
  ~MorrowbyApp() override;

  static MorrowbyApp* Get() { return sApp; }

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  void ProcessNextEvent() override;
  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) override;
  using ZApplication::HandleAppleEvent;
  void OnInitialize() override;
  OSStatus VolumesChanged(EventHandlerCallRef callRef, EventRef event, void* userData) override;
  void MakeMenuBar() override;
  // While a busy cursor shows, mouse moves turn it instead of choosing a cursor.
  void AdjustCursor(const EventRecord& event) override;
  // Offers the way back first while a preview is shown.
  void EventSuspend(const EventRecord& event) override;
  virtual void DoPreferences();
  virtual void ShowAboutBox();
  // The volume-mounted handler's work.
  void OnVolumeMounted(SInt16 vRefNum);

  // Ends the event loop after this event; main restarts the machine once
  // everything is torn down.
  void RequestRestartAtExit();
  bool IsRestartRequested() const { return fRestartAtExit; }
  JMBroker* GetBroker() const { return fBroker; }

  // The engine's host.
  void EventStep() override;
  bool ScanPastRecordCount() override;
  bool RemountInProgress() override { return fRemountInProgress; }
  void SetRemountInProgress(bool inProgress) override { fRemountInProgress = inProgress; }
  bool PreviewEjecting() override;
  void SetPreviewEjecting(bool ejecting) override;
  UInt32 GetPartitionMapBlockSize(ZBasicDevice& device) override;
  std::unique_ptr<RecoveryRepairWindow> NewRepairWindow() override;
  SInt32 RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t textCount) override;

 private:
  void RegisterClasses();
  void SelectAndScan(SInt16 vRefNum);
  // A volume change seen during an operation or a preview's eject is kept
  // until they end: the list is not rebuilt under them, nor left stale.
  void NoteVolumesChanged();
  void MarkListStaleIfDue();

  JMBroker* fBroker = nullptr;
  FSSpec fApplicationFile{};
  bool fRestartAtExit = false;
  bool fInitialized = false;
  bool fRemountInProgress = false;
  bool fVolumesChangedMeanwhile = false;
  RecoveryHost fPreviousHost;
  static MorrowbyApp* sApp;
};
