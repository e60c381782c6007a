/*
 * Runs the recovery program as its application object, which owns the broker and connects the disk
 * registry and the engine to it. Events are taken in two ways: ProcessNextEvent serves the main
 * loop, and EventStep serves work that is still under way. Mounted and departed volumes raise one
 * flag, and the disk list is marked stale from it once nothing is using the list. Open events are
 * reduced to a volume number, checked, and passed on to be selected and scanned. A restart is
 * noted while the program runs and handed over in gRestartAtExit when the object goes.
 */
#include "recovery/app/MorrowbyApp.h"

#include <unistd.h>

#include <cstring>

#include "appframework/ZPPUtilityMenu.h"
#include "appframework/ZUtilityLaunch.h"
#include "devices/ZBasicDevice.h"
#include "devices/privileged/HelperClient.h"
#include "foundation/ui/ZBusyCursor.h"
#include "infowindows/InfoClasses.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/DescriptorTypes.h"
#include "platform/files/Aliases.h"
#include "platform/files/CFURL.h"
#include "platform/system/CFBundle.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/VolumeList.h"
#include "platform/system/ProcessManager.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LoopPass.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/URegistrar.h"
#include "recovery/app/JMBroker.h"
#include "recovery/app/JMCommands.h"
#include "recovery/app/MorrowbyPrefs.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/ui/EnginePromptDialog.h"
#include "ui/BundleIcons.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZAppClasses.h"
#include "ui/ZLiveContent.h"
#include "ui/ZStDialogHandler.h"
#include "ui/ZSuiteAbout.h"

// Has the values RestartMachine takes: 0 asks for an ordinary restart, and StartupLocked sets 1
// for the direct one.
UInt8 gRestartMode = 0;
// Set by the destructor, so that the wish for a restart outlives the application object.
bool gRestartAtExit = false;
MorrowbyApp* MorrowbyApp::sApp = nullptr;

namespace {

constexpr OSType kProgramCreator = FourCC("HjmX");
constexpr MessageT kOK = 900;
constexpr MessageT kCancel = 901;
constexpr SInt32 kRootParentID = 1;

template <class T>
SReanimated Create(LStream* stream) {
  return SReanimated::Of(new T(stream));
}

// Holds an Apple event descriptor and disposes of it.
struct HeldDesc {
  // Initialised at once, so that the destructor may dispose of it even when the call meant to fill
  // it failed.
  AEDesc desc;
  HeldDesc() { AEInitializeDesc(&desc); }
  ~HeldDesc() { AEDisposeDesc(&desc); }
};

bool ClosingHook() { return IsProgramClosing(); }
bool BusyHook() { return IsOperationBusy(); }
void EventStepHook() { GetRecoveryProgram().EventStep(); }
void StartupLocked() {
  gRestartMode = 1;
  if (JMBroker* broker = JMBroker::Get()) broker->SetStartupLocked(true);
}

SInt16 ProgramVolume(const FSSpec& file) { return file.vRefNum; }

}  // namespace

// Mode 0 asks for a restart through the launch utility. Any other mode restarts directly: root
// makes the request itself, another user has the privileged helper make it.
void RestartMachine(UInt8 mode) {
  if (mode == 0) {
    (void)ZUtilityLaunch::RequestRestart();
    return;
  }
  if (geteuid() == 0)
    RequestSystemRestart("Morrowby");
  else
    (void)HelperRestartComputer();
}

// Answers 0 for whatever does not lead to a volume: another descriptor type, a failed step, or an
// alias to a file or folder.
SInt16 ResolveVolumeAlias(const AEDesc& descriptor) {
  if (descriptor.descriptorType != typeAlias) return 0;
  const Size size = AEGetDescDataSize(&descriptor);
  // The size comes from the event's sender, so it is held to 1 to 65536 bytes before memory is
  // taken for it.
  if (size <= 0 || size > 0x10000) return 0;
  Handle data = NewHandle(size);
  if (data == nullptr) return 0;
  SInt16 vRefNum = 0;
  if (AEGetDescData(&descriptor, *data, size) == noErr) {
    // Goes in as the number of matches wanted and comes back as the number found.
    SInt16 count = 1;
    FSSpec match{};
    Boolean needsUpdate = false;
    // Only a volume's root may match (its parent is 1).
    if (MatchAlias(nullptr, kARMNoUI | kARMSearch | kARMMultVols, reinterpret_cast<AliasHandle>(data), &count, &match,
                   &needsUpdate, nullptr, nullptr) == noErr &&
        count >= 1 && match.parID == kRootParentID)
      vRefNum = match.vRefNum;
  }
  // The handle is released here whether or not a match was found.
  DisposeHandle(data);
  return vRefNum;
}

bool IsNativeHFSVolume(SInt16 vRefNum) {
  // The File Manager takes 0 as the default volume, so a failed ResolveVolumeAlias must be turned
  // away before the call.
  if (vRefNum == 0) return false;
  XVolumeParam pb{};
  pb.ioVRefNum = vRefNum;
  pb.ioVolIndex = 0;
  // A file system ID of 0 marks the system's own HFS volumes; other file systems carry an ID of
  // their own.
  return PBXGetVolInfoSync(&pb) == noErr && pb.ioVFSID == 0;
}

void ShowVolumeNotUsableAlert() {
  ZStDialogHandler dialog(kJMVolumeNotUsableDialog, LApplication::GetApplication());
  if (dialog.GetDialog() == nullptr) return;
  dialog.ShowDialogNow();
  MessageT hit = 0;
  while (hit != kOK && hit != kCancel) hit = dialog.DoDialog();
}

MorrowbyApp::MorrowbyApp() {
  // The first object stays the current one, and the destructor clears the pointer only if it is
  // its own.
  if (sApp == nullptr) sApp = this;
  // The program-wide flags start clear with each application object.
  SetProgramClosing(false);
  SetOperationBusy(false);
  ::SetPreviewEjecting(false);
  RegisterClasses();
  (void)OpenMorrowbyPreferences();
  // The broker has to exist before the hooks and the host below, which lead to it or to its
  // registry.
  fBroker = new JMBroker(this);
  fBroker->SetRestartRequester([this] { RequestRestartAtExit(); });
  DiskRegistryHooks hooks;
  hooks.closing = &ClosingHook;
  hooks.busy = &BusyHook;
  hooks.eventStep = &EventStepHook;
  hooks.startupLocked = &StartupLocked;
  JMDiskRegistry::SetHooks(hooks);
  // The host that was set before is kept, so the destructor can put it back.
  fPreviousHost = SetRecoveryHost(RecoveryHost{this, fBroker, &fBroker->GetRegistry()});
}

MorrowbyApp::~MorrowbyApp() {
  gRestartAtExit = fRestartAtExit;
  // Shutdown runs while the engine's host, the registry's hooks and the preferences are all still
  // in place.
  fBroker->Shutdown();
  // The engine loses its host before the controller goes.
  (void)SetRecoveryHost(fPreviousHost);
  delete fBroker;
  fBroker = nullptr;
  // Empty hooks replace the program's own, which would otherwise still be called when the objects
  // behind them are gone.
  JMDiskRegistry::SetHooks(DiskRegistryHooks{});
  CloseMorrowbyPreferences();
  if (sApp == this) sApp = nullptr;
}

void MorrowbyApp::RegisterClasses() {
  RegisterAppClasses();
  RegisterProgramClasses(SuiteProgram::kRecovery);
  CQELAboutBox::RegisterClasses();
  RegisterInfoWindowClasses();
  JMBroker::RegisterWindowClasses();
  // Registered only when no other set of classes has claimed this ID already.
  if (URegistrar::FindClassCreator(FourCC("dlog")) == nullptr)
    URegistrar::RegisterClass(FourCC("dlog"), &Create<LDialogBox>);
  struct Icon {
    OSType type;
    const char* name;
  };
  for (const Icon& icon : {Icon{FourCC("RecC"), "cat_search"}, Icon{FourCC("Reco"), "fs_search"},
                           Icon{FourCC("Quit"), "quit"}, Icon{FourCC("Rebu"), "rebuild"},
                           Icon{FourCC("Sear"), "search"}, Icon{FourCC("APPL"), "Morrowby"}})
    (void)RegisterBundleIconRef(kProgramCreator, icon.type, icon.name);
}

void MorrowbyApp::OnInitialize() {
  // SelectAndScan calls this too, since an open event may come before the start-up hook; whichever
  // is second finds the work done.
  if (fInitialized) return;
  SetOperationBusy(false);
  fInitialized = true;
  ZApplication::OnInitialize();
  ProcessInfoRec info{};
  info.processInfoLength = kProcessInfoLengthWithAppSpec;
  info.processAppSpec = &fApplicationFile;
  ProcessSerialNumber self{0, kCurrentProcess};
  (void)GetProcessInformation(&self, &info);
  VolumeList::Entry system;
  // Stays 0 when no startup volume is found.
  const SInt16 startup = VolumeList::Instance().SystemVolume(&system) ? SInt16(system.refNum) : SInt16(0);
  // Set before the list is first filled, so that the registry knows the startup volume and the
  // program's own volume from its first pass.
  JMDiskRegistry::SetSpecialVolumes(startup, ProgramVolume(fApplicationFile));
  JMDiskRegistry& registry = fBroker->GetRegistry();
  registry.MarkStale();
  registry.RefreshIfNeeded(true);
  InitCursor();
  // While work runs, the arrow shows over the controls that still take clicks.
  (void)ZBusyCursor::SetContentHitCallback(&IsLiveContentAt);
  // Lives to the end of the method and so covers the opening of the main window.
  ZBusyCursor busy(kJMScanCursorID, true, JmScavenge::kCursorFrameTicks);
  ZBusyCursor::Spin();
  fBroker->OpenMainWindow();
}

void MorrowbyApp::AdjustCursor(const EventRecord& event) {
  // While work runs the busy cursor keeps turning, and the base class gets no chance to put
  // another in its place.
  if (ZBusyCursor::IsSpinning()) {
    ZBusyCursor::Spin();
    return;
  }
  ZApplication::AdjustCursor(event);
}

void MorrowbyApp::MakeMenuBar() {
  if (fMenuBar != nullptr) return;
  fMenuBar = new ZPPUtilityMenuBar(kMorrowbyProgramIndex, kJMMenuBarID, 0);
}

Boolean MorrowbyApp::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    case 1:
      ShowAboutBox();
      return true;
    case 3:
      fBroker->OpenMainWindow();
      // An open one comes to the front.
      fBroker->SelectMainWindow();
      return true;
    case 4:
      fBroker->CloseMainWindow();
      return true;
    case cmd_JMPreferences:
      DoPreferences();
      return true;
    default:
      // The utilities menu gets the command first; what it does not take goes to the base class.
      if (HandleUtilitiesCommand(command)) return true;
      return ZApplication::ObeyCommand(command, ioParam);
  }
}

void MorrowbyApp::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                    StringPtr outName) {
  if (command == 1 || command == 3 || command == cmd_JMPreferences || IsUtilitiesMenuCommand(command)) {
    outEnabled = true;
    return;
  }
  if (command == 4) {
    // Closing is offered only while there is a main window to close.
    outEnabled = fBroker->GetMainWindow() != nullptr;
    return;
  }
  ZApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void MorrowbyApp::EventSuspend(const EventRecord& event) {
  fBroker->OfferPreviewReturn();
  ZApplication::EventSuspend(event);
}

void MorrowbyApp::DoPreferences() { fBroker->OpenPreferencesWindow(); }

void MorrowbyApp::ShowAboutBox() { ShowSuiteAboutBox(); }

void MorrowbyApp::ProcessNextEvent() {
  ZApplication::ProcessNextEvent();
  // The list's rebuild takes steps of the loop; as steps inside a pass they
  // must not sleep until input comes.
  looppass::StDispatching rebuilding;
  MarkListStaleIfDue();
  fBroker->GetRegistry().RefreshIfNeeded(false);
}

// Notes the change even when the list cannot be rebuilt yet. The flag stays up until a later pass
// finds the list free.
void MorrowbyApp::NoteVolumesChanged() {
  if (IsProgramClosing()) return;
  fVolumesChangedMeanwhile = true;
  MarkListStaleIfDue();
}

void MorrowbyApp::MarkListStaleIfDue() {
  // A remount's steps run under a caller that still holds the list's volume.
  if (!fVolumesChangedMeanwhile || IsPreviewEjecting() || IsOperationBusy() || fRemountInProgress) return;
  // However many volumes came and went in the meantime, they lead to one stale mark.
  fVolumesChangedMeanwhile = false;
  fBroker->GetRegistry().MarkStale();
}

void MorrowbyApp::EventStep() {
  // Inside the registry's own rebuild only events are taken.
  ZApplication::ProcessNextEvent();
  fBroker->PressPendingStop();
  MarkListStaleIfDue();
  // The registry calls EventStep while it rebuilds its list, so without this test the rebuild
  // would start again inside itself.
  if (!JMDiskRegistry::IsListBusy() && !fRemountInProgress) fBroker->GetRegistry().RefreshIfNeeded(false);
}

OSStatus MorrowbyApp::VolumesChanged(EventHandlerCallRef, EventRef event, void*) {
  if (GetEventKind(event) != kEventVolumeMounted) {
    // A volume that went away changes the list too.
    NoteVolumesChanged();
    return noErr;
  }
  // Stays 0 if the event carries no volume; the list is still told of the change.
  SInt16 vRefNum = 0;
  (void)GetEventParameter(event, kEventParamDirectObject, typeFSVolumeRefNum, nullptr, sizeof vRefNum, nullptr,
                          &vRefNum);
  OnVolumeMounted(vRefNum);
  return noErr;
}

void MorrowbyApp::OnVolumeMounted(SInt16 vRefNum) {
  if (IsProgramClosing()) return;
  if (!IsPreviewEjecting() && fBroker->IsWaitingForPreviewMount()) {
    // The engine's mount keeps only a volume of the disk its attach made.
    fBroker->SetPreviewVRefNum(vRefNum);
  }
  // Any other volume mounted meanwhile still reaches the list.
  NoteVolumesChanged();
}

void MorrowbyApp::SelectAndScan(SInt16 vRefNum) {
  OnInitialize();
  // A volume the broker cannot select is not scanned.
  if (fBroker->SelectVolume(vRefNum)) fBroker->ScanSelectedVolume();
}

void MorrowbyApp::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) {
  switch (aeNumber) {
    case kJMOpenApplicationEvent:
      return;  // the main window comes from the start-up hook
    case kJMOpenDocumentsEvent: {
      HeldDesc direct;
      if (AEGetParamDesc(&event, keyDirectObject, typeWildCard, &direct.desc) != noErr) {
        ShowVolumeNotUsableAlert();
        return;
      }
      // The direct object may be a single alias or a list. Of a list just the first item counts:
      // with three volumes dropped, the first is scanned and the other two are passed over.
      if (direct.desc.descriptorType == typeAlias) {
        const SInt16 vRefNum = ResolveVolumeAlias(direct.desc);
        if (!IsNativeHFSVolume(vRefNum)) {
          ShowVolumeNotUsableAlert();
          return;
        }
        SelectAndScan(vRefNum);
        return;
      }
      if (direct.desc.descriptorType == typeAEList) {
        long count = 0;
        SInt16 vRefNum = 0;
        if (AECountItems(&direct.desc, &count) == noErr && count >= 1) {
          HeldDesc first;
          AEKeyword keyword = 0;
          if (AEGetNthDesc(&direct.desc, 1, typeWildCard, &keyword, &first.desc) == noErr)
            vRefNum = ResolveVolumeAlias(first.desc);
        }
        if (vRefNum != 0 && IsNativeHFSVolume(vRefNum))
          SelectAndScan(vRefNum);
        else
          ShowVolumeNotUsableAlert();
        return;
      }
      ZApplication::HandleAppleEvent(event, reply, aeNumber);
      return;
    }
    case kJMQuitEvent:
      // Sent as a command, so that a window such as the options window can end its preview first
      // or hold the quit back.
      ProcessCommand(cmd_JMQuit, nullptr);
      return;
    case kJMCloseEvent:
      if (fBroker != nullptr) fBroker->CloseMainWindow();
      return;
    default:
      ZApplication::HandleAppleEvent(event, reply, aeNumber);
  }
}

// Ends the event loop by its state and not by cmd_JMQuit, so the windows are not asked whether
// they agree.
void MorrowbyApp::RequestRestartAtExit() {
  fRestartAtExit = true;
  fState = programState_Quitting;
  LCommander::SetUpdateCommandStatus(false);
}

bool MorrowbyApp::ScanPastRecordCount() { return PrefScanPastRecordCount(); }
bool MorrowbyApp::PreviewEjecting() { return IsPreviewEjecting(); }
// The leading :: picks the global function; without it the method would call itself.
void MorrowbyApp::SetPreviewEjecting(bool ejecting) { ::SetPreviewEjecting(ejecting); }

UInt32 MorrowbyApp::GetPartitionMapBlockSize(ZBasicDevice& device) { return ::GetPartitionMapBlockSize(device); }

std::unique_ptr<RecoveryRepairWindow> MorrowbyApp::NewRepairWindow() { return fBroker->NewRepairWindow(); }

SInt32 MorrowbyApp::RunModalPrompt(SInt16 windowID, const PaneText* texts, size_t textCount) {
  return RunPromptDialog(windowID, texts, textCount, this);
}

// Answers paramErr when the program's bundle has no URL, fnfErr when the URL leads to no file, and
// otherwise the result of the registration.
OSStatus RegisterHelpBook() {
  CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
  if (url == nullptr) return paramErr;
  FSRef bundle{};
  const bool found = CFURLGetFSRef(url, &bundle);
  // The URL came from a Copy call and is ours to release; doing it before the test covers both
  // outcomes.
  CFRelease(url);
  if (!found) return fnfErr;
  return AHRegisterHelpBook(&bundle);
}
