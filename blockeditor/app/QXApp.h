// The block editor's application object: its commands, Apple events and
// key routing, the first window at start-up, the one-time text-smoothing
// advisory and the volume-change broadcast ('RSBS') to the editor windows.
//
// The windows are built in folders below this one; each hands the
// application the call that opens it (QXWindowOpeners). Until a window
// kind is there, the commands and documents that would open it do nothing
// and its commands are disabled.
#pragma once

#include <vector>

#include "appframework/ZApplication.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/FilesTypes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/Menus.h"

class LPeriodical;

// Commands of the application.
enum : CommandT {
  cmd_QXAbout = 1,
  cmd_QXNew = 2,
  cmd_QXOpen = 3,
  cmd_QXPreferences = 27,
  cmd_QXVolumeBrowser = FourCC("DRwn"),
  cmd_QXOpenRecent = FourCC("OpnR"),
  cmd_QXBrowserCommand = 3200,
};

// Apple event numbers of the program's event table.
enum : SInt32 {
  kQXOpenApplicationEvent = 1001,
  kQXOpenDocumentsEvent = 1002,
  kQXPrintDocumentsEvent = 1003,
  kQXQuitEvent = 1004,
  kQXShowPreferencesEvent = 1006,
};

// Layouts and texts.
constexpr ResIDT kQXSmoothingAdvisoryID = 140;
constexpr PaneIDT kQXAdvisoryDontShowPane = 100;
constexpr ResIDT kQXPreferencesDialogID = 141;
constexpr PaneIDT kQXPrefsPickerPane = 109;
constexpr PaneIDT kQXPrefsBrowserPane = 110;
constexpr PaneIDT kQXPrefsWriteMountedPane = 111;
constexpr MenuID kQXWindowMenuID = 136;
constexpr SInt16 kQXDialogTextsID = 278;  // 1 the Open dialog's message
constexpr SInt16 kQXMenuTextsID = 279;    // 1 the Open item
constexpr UInt32 kQXNavigationKey = FourCC("RWqx");
// The key that, held at launch, swaps the first window.
constexpr UInt8 kQXSwapStartKeyCode = kNKeyCode;

// The calls that open each window kind, from the folders that build them.
struct QXWindowOpeners {
  // New: the device picker, then an editor window on the choice (null when
  // cancelled); with a volume reference number an editor on that volume.
  LCommander* (*newEditor)(LCommander* super, SInt16 vRefNum) = nullptr;
  // A volume browser; revealing and selecting a folder when one is given.
  LCommander* (*volumeBrowser)(LCommander* super, const FSSpec* reveal) = nullptr;
  // A fork window on a file.
  LCommander* (*fileWindow)(LCommander* super, const FSSpec& file) = nullptr;
};

class QXApp : public ZApplication, public LBroadcaster {
 public:
  QXApp();
  ~QXApp() override;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  virtual void ShowAboutBox();
  void HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) override;
  using ZApplication::HandleAppleEvent;
  virtual void DoPreferences();
  void OnInitialize() override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outProperty) const override;
  OSStatus VolumesChanged(EventHandlerCallRef callRef, EventRef event, void* userData) override;
  // Asks each visible window among the commanders to close, searching
  // commanders that are no windows.
  virtual void CloseWindowsIn(const std::vector<LCommander*>& commanders);
  virtual void CloseAllWindows();
  virtual void OpenFileWindow(const FSSpec& file);
  // 0: New, through the device picker.
  virtual void NewEditorWindow(SInt16 vRefNum = 0);
  virtual void ChooseAndOpenFile();
  virtual void OpenDocumentList(const AppleEvent& event, SInt32 aeNumber);
  virtual void OpenDocuments(const AEDescList& list, SInt32 aeNumber);
  // Key equivalents, Home and End for the front editor, then the target.
  void EventKeyDown(const EventRecord& event) override;
  virtual void ShowAntiAliasingAdvisory();

  // The first window when the swap key is held (a command-line option in a
  // terminal, which reports no key held at launch).
  static void SetSwapStartKeyHeld(Boolean held);
  static void InstallWindowOpeners(const QXWindowOpeners& openers);
  static const QXWindowOpeners& GetWindowOpeners();

  Boolean IsQuitRequired() const { return fQuitRequired; }

 private:
  // The guarded quit of the Quit command and the quit event.
  void Quit();
  // The new window hears 'RSBS'.
  void Adopt(LCommander* window);

  Boolean fQuitRequired = false;
  Boolean fQuitInProgress = false;
  Boolean fAdvisoryDone = false;
  Boolean fContextualMenus = false;
};

extern QXApp* gQXApplication;
// What the use gate obtained for a non-administrator (freed with the
// application); null otherwise.
typedef struct AuthorizationOpaqueRef* AuthorizationRef;
extern AuthorizationRef gQXAuthorization;
extern Boolean sOpenAppEventSeen;
extern Boolean sOpenDocumentsEventSeen;
extern Boolean sStartWithBrowser;

// The version text of 'vers' 1 ("1.2.5b3"), made once; empty without one.
void GetEditorVersionString(Str255 text);
// The version text of a 'vers' record's first four bytes.
void FormatEditorVersion(const UInt8 bytes[4], Str255 text);
// The stage letter and release of the last two bytes, when the stage is
// development, alpha or beta.
void AppendVersionStage(UInt8 stage, UInt8 release, Str255 text);

// Idles until the first Apple event, then gives the start-up command
// (unless documents were opened) and deletes itself.
LPeriodical* NewInitialWindowCatalyst();

// The use gate: open for an administrator, else when the policy gives the
// user the block editor's right (kept in gQXAuthorization).
constexpr const char* kQXUseRight = "com.calverin.hqxr.usable";
Boolean QXPassesUseGate();
