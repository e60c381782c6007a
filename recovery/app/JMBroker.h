// The recovery program's one coordinator: it owns the disk registry, knows
// the main window, opens the secondary windows by layout number, holds the
// preview (the virtual rebuild and the disk image) from creation to
// discard, keeps the get-info windows (one per device), brackets every long
// operation and shows or hides the overlay while a preview is mounted. It
// alone includes the windows; they reach it through JMBrokerLink.
//
// "Preview shown" (set when the preview is mounted, cleared when it goes)
// is kept apart from the overlay window's visibility: the preferences may
// hide and show the overlay while the preview stays known.
#pragma once

#include <functional>
#include <memory>

#include "platform/toolbox/OSQueues.h"
#include "platform/ui/core/LBroadcaster.h"
#include "recovery/app/JMBrokerLink.h"
#include "recovery/app/JMDiskRegistry.h"
#include "recovery/engine/RecoveryHost.h"

class JMMainWindow;
class JMOverlayWindow;
class JMDiskImage;
class JMVirtualRebuild;
class LCommander;
class LWindow;
class ZDiskInfo;
class JMBroker;

// Layouts the controller opens.
enum : ResIDT {
  kJMVerifyingLayout = 130,
  kJMComparisonLayout = 131,
  kJMOptionsLayout = 132,
  kJMRebuildProgressLayout = 135,
  kJMRemountLayout = 136,
  kJMPreferencesLayout = 137,
  kJMStoppingLayout = 139,
  kJMOptionsBusyLayout = 140,
  kJMNoDifferenceLayout = 141,
};
constexpr SInt16 kJMRemountTextsID = 1006;

// One open get-info window of a listed disk.
class JMInfoWindow : public LListener {
 public:
  struct Element {
    QElem* link;
    SInt16 type;
    JMInfoWindow* owner;
    QHdr* queue;
  };
  JMInfoWindow(std::shared_ptr<JMDisk> disk, LCommander* commander);
  ~JMInfoWindow() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void CloseWindow();
  void SelectWindow();
  bool IsFor(ZBasicDevice* device) const;
  ZDiskInfo* GetWindow() const { return fWindow; }
  Element& GetElement() { return fElement; }

 private:
  std::shared_ptr<JMDisk> fDisk;
  UInt32 fDeviceID = 0;
  UInt32 fDeviceObject = 0;
  ZDiskInfo* fWindow = nullptr;
  Element fElement{};
};

class JMBroker : public LBroadcaster, public LListener, public RecoveryController, public JMBrokerLink {
 public:
  explicit JMBroker(LCommander* application);
  ~JMBroker() override;

  static JMBroker* Get() { return sBroker; }

  // Main window and application.
  void OpenMainWindow();
  void CloseMainWindow();
  JMMainWindow* GetMainWindow() const override { return fMainWindow; }
  void ForgetMainWindow(JMMainWindow* window) override;
  // Brings the main window to the front, when there is one.
  void SelectMainWindow();
  // A Stop the main window was asked for while busy, pressed now.
  void PressPendingStop();
  bool SelectVolume(SInt16 vRefNum);
  void ScanSelectedVolume();
  void RefreshMainWindow() override;
  void OpenPreferencesWindow() override;
  void GiveEventTime() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void OnDiskListChanged() {}
  JMDiskRegistry& GetRegistry() override { return *fRegistry; }
  void AddControllerListener(LListener* listener) override { AddListener(listener); }
  void RemoveControllerListener(LListener* listener) override { RemoveListener(listener); }

  // The classes of the program's windows, made from their layouts.
  static void RegisterWindowClasses();
  // The restore's window, the application its commander; null when it
  // cannot be made.
  std::unique_ptr<RecoveryRepairWindow> NewRepairWindow();
  // While a preview is shown and the program goes to the background: the
  // small window that invites the user back.
  void OfferPreviewReturn();
  // Who restarts the machine at exit: the application.
  void SetRestartRequester(std::function<void()> requester) { fRestartRequester = std::move(requester); }
  void RequestRestartAtExit() override;

  // Operation bracket.
  void BeginOperation() override;
  void EndOperation() override;

  // Information windows.
  void ShowInfoWindow(const std::shared_ptr<JMDisk>& disk) override;
  OSErr RetireInfoWindow(JMInfoWindow::Element* element);
  void DeleteRetiredInfoWindows();
  UInt32 CountOpenInfoWindows() const;
  UInt32 CountRetiredInfoWindows() const;

  // The engine's side.
  bool IsPreviewShown() override { return fPreviewShown; }
  bool IsWaitingForPreviewMount() override { return fAwaitingMount; }
  void SetWaitingForPreviewMount(bool waiting) override { fAwaitingMount = waiting; }
  SInt16 GetPreviewVRefNum() override { return fPreviewVRefNum; }
  void SetPreviewVRefNum(SInt16 vRefNum) override;
  bool UsesPrivateTmp() override { return fStartupLocked; }
  JMVirtualRebuild* GetVirtualRebuild() override { return fVirtualRebuild.get(); }
  void NewVirtualRebuild(ZVolume* volume) override;
  OSErr CreatePreviewImage(const char* rawDeviceName, UInt32 blockSize) override;
  OSErr MountPreview() override;
  OSErr DiscardPreview() override;
  OSErr EndPreview(bool showAlert, bool unmountFirst) override;
  void ShowOverlay() override;
  void HideOverlay() override;
  void ApplyOverlayPreference() override;
  bool IsOverlayVisible() const;
  JMOverlayWindow* GetOverlay() const { return fOverlay.get(); }
  void CompareVolumes(SInt16 scannedVRefNum, SInt16 previewVRefNum) override;
  void ShowRebuildOptions(bool wholeVolume) override;
  void OpenComparisonWindow();
  void OpenRebuildProgressWindow() override;
  void CloseRebuildProgressWindow() override;
  void OpenVerifyingWindow() override;
  void SetVerifyingRange(UInt64 maximum) override;
  void SetVerifyingProgress(UInt64 value) override;
  bool IsVerifyingCancelled() override { return fVerifyingCancelled; }
  void CloseVerifyingWindow(OSErr result) override;
  void ShowRemountWindow() override { ShowRemountWindow(true); }
  void ShowRemountWindow(bool mounting);
  void CloseRemountWindow() override;
  void OpenStoppingWindow() override;
  void CloseStoppingWindow() override;
  void OpenOptionsBusyWindow() override;
  void CloseOptionsBusyWindow() override;
  void CancelVerifying() override;
  OSErr UnmountScannedVolume() override;
  void ForgetWindow(LWindow* window) override;
  OSErr RunRepair(const VsResult& found, ZVolume* volume, RecoveryDiskEntry& disk) override;

  // The startup volume is write-protected.
  void SetStartupLocked(bool locked) { fStartupLocked = locked; }
  // The preview's number the options window names (kept after the compare).
  SInt16 GetOptionsPreviewVRefNum() const { return fOptionsPreviewVRefNum; }
  bool IsPreviewPresent() const override { return fPreviewPresent || fDiskImage != nullptr; }
  void SetPreviewPresent(bool present) { fPreviewPresent = present; }

  // Closes the information windows and the main window (before deletion).
  void Shutdown();

  // The windows the compare opens, by layout; tests give them layouts.
  LWindow* GetComparisonWindow() const { return fComparisonWindow; }
  LWindow* GetOptionsWindow() const { return fOptionsWindow; }
  LWindow* GetVerifyingWindow() const { return fVerifyingWindow; }
  LWindow* GetStoppingWindow() const { return fStoppingWindow; }

 private:
  LWindow* CreateWindow(ResIDT layout);
  void DeleteWindow(LWindow*& window);

  LCommander* fApplication;
  JMMainWindow* fMainWindow = nullptr;
  QHdr fOpenInfo{};
  QHdr fRetiredInfo{};
  std::unique_ptr<JMDiskRegistry> fRegistry;
  LWindow* fVerifyingWindow = nullptr;
  LWindow* fOptionsWindow = nullptr;
  LWindow* fComparisonWindow = nullptr;
  std::unique_ptr<JMVirtualRebuild> fVirtualRebuild;
  std::unique_ptr<JMDiskImage> fDiskImage;
  bool fAwaitingMount = false;
  SInt16 fPreviewVRefNum = 0;
  SInt16 fOptionsPreviewVRefNum = 0;
  bool fPreviewPresent = false;
  std::unique_ptr<JMOverlayWindow> fOverlay;
  bool fPreviewShown = false;
  LWindow* fRemountWindow = nullptr;
  LWindow* fStoppingWindow = nullptr;
  LWindow* fOptionsBusyWindow = nullptr;
  bool fVerifyingCancelled = false;
  bool fStartupLocked = false;
  LWindow* fRebuildProgressWindow = nullptr;
  UInt64 fVerifyingMaximum = 0;
  UInt64 fVerifyingValue = 0;
  std::function<void()> fRestartRequester;

  static JMBroker* sBroker;
};
