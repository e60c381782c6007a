/*
 * Runs the block editor's application from class registration to shutdown. Start-up leaves the
 * first window to a periodical that waits until an Apple event has set one of two shared flags, so
 * documents that arrive with the launch can take that window's place. Menu commands, key
 * equivalents and opened documents end in a few opening methods, which call through the installed
 * window openers and hook each new window up to the volume broadcast. The smoothing advisory runs
 * before the first Apple event is handled and can turn the whole session into a quit. The version
 * text at the end serves the Apple event property and is built once from a resource.
 */
#include "blockeditor/app/QXApp.h"

#include <cstring>

#include "appframework/FileUtilities.h"
#include "blockeditor/app/EditorClasses.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/QXHomeEndTarget.h"
#include "blockeditor/base/QXKeyTrackers.h"
#include "blockeditor/base/QXVolumeBroadcast.h"
#include "devices/privileged/TAuthorizationRef.h"
#include "foundation/ui/ZNavigation.h"
#include "infowindows/InfoClasses.h"
#include "platform/events/DescriptorTypes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/system/Authorization.h"
#include "platform/system/CFPreferences.h"
#include "platform/text/CFProperty.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/core/ContextualMenus.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/Windows.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZAppClasses.h"
#include "ui/ZStDialogHandler.h"
#include "ui/ZSuiteAbout.h"
#include "ui/ZWindowMenu.h"

QXApp* gQXApplication = nullptr;
// HandleAppleEvent sets these two flags and the start-up periodical polls them. The documents flag
// outweighs the other: once it is set, no first window is made.
Boolean sOpenAppEventSeen = false;
Boolean sOpenDocumentsEventSeen = false;
Boolean sStartWithBrowser = false;

namespace {

QXWindowOpeners sOpeners;
Boolean sSwapStartKeyHeld = false;

constexpr OSType kContextualMenuSelector = FourCC("cmnu");
constexpr OSType kSystemVersionSelector = FourCC("sysv");
constexpr long kFirstSmoothingSystem = 0x1020;
constexpr CFIndex kSmoothingThreshold = 8;
constexpr SInt32 kRootParentID = 1;  // the parent of a volume's root folder

// While alerts and Navigation dialogs are up, the events they pass out go
// straight to the current dispatcher's handlers, without its attachments.
Boolean DispatchEventToCurrentDispatcher(EventRecord* event) {
  // The result is false on every path, including events that were dispatched, so a caller can't
  // learn from it whether a handler ran.
  LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher();
  if (dispatcher == nullptr || event == nullptr) return false;
  switch (event->what) {
    case mouseDown: dispatcher->EventMouseDown(*event); break;
    case mouseUp: dispatcher->EventMouseUp(*event); break;
    case keyDown: dispatcher->EventKeyDown(*event); break;
    case autoKey: dispatcher->EventAutoKey(*event); break;
    case keyUp: dispatcher->EventKeyUp(*event); break;
    case updateEvt: dispatcher->EventUpdate(*event); break;
    case activateEvt: dispatcher->EventActivate(*event); break;
    case osEvt: dispatcher->EventOS(*event); break;
    default: break;
  }
  return false;
}

// Holds an Apple event descriptor and disposes of it.
struct HeldDesc {
  // The descriptor starts out initialised, so disposing of it is valid even when the call meant to
  // fill it failed and threw. A copy of this struct would dispose of the same data twice.
  AEDesc desc;
  HeldDesc() { AEInitializeDesc(&desc); }
  ~HeldDesc() { AEDisposeDesc(&desc); }
};

// The caller owns the string and must release it, on error paths too.
CFStringRef Text(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// Throws both when the pane is missing and when it is no LControl, since the cast yields null in
// either case; callers can use the result unchecked.
LControl* RequiredControl(LWindow* window, PaneIDT id) {
  return ThrowIfNil(dynamic_cast<LControl*>(window->FindPaneByID(id)));
}

// Appends a number's decimal digits.
void AppendNumber(long value, Str255 text) {
  Str255 digits;
  NumToString(SInt32(value), digits);
  // Byte 0 of a Pascal string is its length. Stopping at 255 keeps that byte from wrapping round
  // to 0, so digits that no longer fit are dropped.
  for (int i = 1; i <= digits[0] && text[0] < 255; ++i) text[++text[0]] = digits[i];
}

void AppendText(const char* part, Str255 text) {
  for (const char* c = part; *c != '\0' && text[0] < 255; ++c) text[++text[0]] = UInt8(*c);
}

// Must be created with new, because it deletes itself after its one run.
class QXInitialWindowCatalystImpl : public LPeriodical {
 public:
  // Only the first Apple event gives it work; then the first window is
  // made before the loop sleeps.
  UInt32 TicksUntilDue() const override { return kNeverDue; }
  // Either flag is enough to wake it. A documents event must wake it too, although it then opens
  // nothing, so that it can stop idling and go away.
  bool HasWorkReady() const override { return sOpenAppEventSeen || sOpenDocumentsEventSeen; }
  void SpendTime(const EventRecord&) override {
    if (!HasWorkReady()) return;
    // Leaves the idle queue before the command runs, so event handling inside the command can't
    // call it a second time. No member may be touched after the delete below.
    StopIdling();
    if (!sOpenDocumentsEventSeen && gQXApplication != nullptr)
      gQXApplication->ProcessCommand(sStartWithBrowser ? CommandT(cmd_QXVolumeBrowser) : CommandT(cmd_QXNew), nullptr);
    delete this;
  }
};

}  // namespace

// The authorization the use gate obtained for a non-administrator; freed
// with the application.
AuthorizationRef gQXAuthorization = nullptr;

LPeriodical* NewInitialWindowCatalyst() { return new QXInitialWindowCatalystImpl; }

// An administrator passes without any authorization being created, so gQXAuthorization stays null.
// Others may be asked to authenticate, since the flags allow interaction, and the reference is
// kept until the destructor frees it.
Boolean QXPassesUseGate() {
  if (TAuthorizationRef::IsAdminUser()) return true;
  AuthorizationItem item{kQXUseRight, 0, nullptr, 0};
  AuthorizationRights rights{1, &item};
  const AuthorizationFlags flags =
      kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagDestroyRights;
  return AuthorizationCreate(&rights, nullptr, flags, &gQXAuthorization) == errAuthorizationSuccess;
}

void QXApp::SetSwapStartKeyHeld(Boolean held) { sSwapStartKeyHeld = held; }
void QXApp::InstallWindowOpeners(const QXWindowOpeners& openers) { sOpeners = openers; }
const QXWindowOpeners& QXApp::GetWindowOpeners() { return sOpeners; }

QXApp::QXApp() {
  // Set before the registrations, so code they reach already finds the application.
  gQXApplication = this;
  RegisterAppClasses();
  RegisterProgramClasses(SuiteProgram::kBlockEditor);
  CQELAboutBox::RegisterClasses();
  RegisterInfoWindowClasses();
  // Has to follow the four registrations above: the editor's table reuses creators that they put
  // in the registrar.
  RegisterEditorClasses();
  (void)NavLoad();
  // Without a preference record the program runs on with every switch clear.
  (void)CreateEditorPreferences();
}

QXApp::~QXApp() {
  delete gQXPreferences;
  // Cleared before the windows close, because code in this file takes a null pointer to mean that
  // there are no preferences to write.
  gQXPreferences = nullptr;
  CloseAllWindows();
  (void)NavUnload();
  if (gQXAuthorization != nullptr) {
    AuthorizationFree(gQXAuthorization, kAuthorizationFlagDefaults);
    gQXAuthorization = nullptr;
  }
  if (gQXApplication == this) gQXApplication = nullptr;
}

void QXApp::OnInitialize() {
  ZApplication::OnInitialize();
  SetUpdateEventCallback(&DispatchEventToCurrentDispatcher);
  long response = 0;
  // The menus are initialised only if the system reports them, and the flag stays false if either
  // step fails.
  if (Gestalt(kContextualMenuSelector, &response) == noErr) fContextualMenus = InitContextualMenus() == noErr;
  // The Window menu's handler needs the bar that holds its menu.
  MakeMenuBar();
  new ZWindowMenuHandler(kQXWindowMenuID);
  const Boolean keyHeld = sSwapStartKeyHeld || IsKeyPressed(kQXSwapStartKeyCode);
  const Boolean picker = QXPrefIsSet(kQXPrefStartWithPicker);
  // The browser comes first when the two values agree. With the picker preferred and no key held,
  // true and false differ and the picker opens; holding the key makes both true and the browser
  // opens. With the browser preferred, no key gives false and false, so the browser opens.
  sStartWithBrowser = keyHeld == picker;
  InvalMenuBar();
  // This only starts the wait. The window itself is made in a later pass of the event loop, once
  // an Apple event has set a flag.
  NewInitialWindowCatalyst()->StartIdling();
}

void QXApp::Adopt(LCommander* window) {
  // A null window, as from a cancelled device picker, makes the cast yield null and is passed
  // over, so openers' results can be handed in unchecked.
  if (auto* listener = dynamic_cast<LListener*>(window)) AddListener(listener);
}

Boolean QXApp::ObeyCommand(CommandT command, void* ioParam) {
  // After the advisory has changed the system setting, whatever command comes in becomes Quit,
  // including the start-up command that would have opened the first window.
  if (fQuitRequired) command = cmd_Quit;
  switch (command) {
    case cmd_QXNew:
      NewEditorWindow();
      return true;
    case cmd_QXOpen:
      ChooseAndOpenFile();
      return true;
    case cmd_Quit:
      Quit();
      return true;
    case cmd_QXVolumeBrowser:
      if (sOpeners.volumeBrowser != nullptr) Adopt(sOpeners.volumeBrowser(this, nullptr));
      return true;
    case cmd_QXAbout:
      ShowAboutBox();
      return true;
    case cmd_QXPreferences:
      DoPreferences();
      return true;
    default:
      return ZApplication::ObeyCommand(command, ioParam);
  }
}

void QXApp::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                              StringPtr outName) {
  switch (command) {
    case cmd_QXNew:
      outEnabled = sOpeners.newEditor != nullptr;
      return;
    case cmd_QXOpen:
      outEnabled = sOpeners.fileWindow != nullptr;
      // The item's name is replaced from the string list only when the caller wants one; outName
      // may be null.
      if (outName != nullptr) GetIndString(outName, kQXMenuTextsID, 1);
      return;
    case cmd_QXVolumeBrowser:
    case cmd_QXOpenRecent:
      outEnabled = sOpeners.volumeBrowser != nullptr;
      return;
    case cmd_QXAbout:
    case cmd_QXPreferences:
      outEnabled = true;
      return;
    case 5:  // Save, Save As, Revert, Page Setup, Print
    case 6:
    case 7:
    case 8:
    case 9:
    case 17:  // Print One
    case cmd_QXBrowserCommand:
      outEnabled = false;
      return;
    default:
      ZApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

void QXApp::Quit() {
  // Asking the windows to close can let events in, and a second quit arriving then is ignored. A
  // refusal clears the flag so that the user can try again; after success it stays set.
  if (fQuitInProgress) return;
  fQuitInProgress = true;
  if (!AttemptQuit(0)) {
    fQuitInProgress = false;
    return;
  }
  DoQuit(0);
}

void QXApp::ShowAboutBox() { ShowSuiteAboutBox(); }

void QXApp::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) {
  // Must come before the switch, as the advisory may set fQuitRequired and so change how this very
  // event is treated.
  if (!fAdvisoryDone) ShowAntiAliasingAdvisory();
  // Any event is now handled as open-application. That sets the flag the periodical waits for, its
  // start-up command reaches ObeyCommand, and there it becomes Quit.
  if (fQuitRequired) aeNumber = kQXOpenApplicationEvent;
  switch (aeNumber) {
    case kQXOpenApplicationEvent:
      sOpenAppEventSeen = true;
      return;
    case kQXOpenDocumentsEvent:
    case kQXPrintDocumentsEvent:
      // Set before the list is opened, so that even if opening throws, the periodical won't add a
      // first window.
      sOpenDocumentsEventSeen = true;
      OpenDocumentList(event, aeNumber);
      return;
    case kQXQuitEvent:
      Quit();
      return;
    case kQXShowPreferencesEvent:
      DoPreferences();
      return;
    default:
      ZApplication::HandleAppleEvent(event, reply, aeNumber);
  }
}

void QXApp::OpenDocumentList(const AppleEvent& event, SInt32 aeNumber) {
  HeldDesc list;
  // Asking for a list also covers an event that carries a single file, which the Apple Event
  // Manager coerces to a list of one.
  ThrowIfOSErr(AEGetParamDesc(&event, keyDirectObject, typeAEList, &list.desc));
  OpenDocuments(list.desc, aeNumber);
}

void QXApp::OpenDocuments(const AEDescList& list, SInt32 aeNumber) {
  long count = 0;
  ThrowIfOSErr(AECountItems(&list, &count));
  // Apple event lists count from 1. An item that can't be had as a file specification throws and
  // ends the loop, leaving the windows already opened in place.
  for (long i = 1; i <= count; ++i) {
    FSSpec spec{};
    AEKeyword keyword = 0;
    DescType type = 0;
    Size size = 0;
    ThrowIfOSErr(AEGetNthPtr(&list, i, typeFSS, &keyword, &type, &spec, sizeof spec, &size));
    if (aeNumber != kQXOpenDocumentsEvent) continue;
    // Tested before IsFolder, because a volume's root is a folder as well and would otherwise open
    // in the browser instead of an editor on the volume.
    if (spec.parID == kRootParentID) {
      if (sOpeners.newEditor != nullptr) NewEditorWindow(spec.vRefNum);
    } else if (IsFolder(&spec)) {
      if (sOpeners.volumeBrowser != nullptr) Adopt(sOpeners.volumeBrowser(this, &spec));
    } else if (IsFile(&spec)) {
      if (sOpeners.fileWindow != nullptr) OpenFileWindow(spec);
    }
  }
}

void QXApp::NewEditorWindow(SInt16 vRefNum) {
  if (sOpeners.newEditor == nullptr) return;
  Adopt(sOpeners.newEditor(this, vRefNum));
}

void QXApp::OpenFileWindow(const FSSpec& file) {
  if (sOpeners.fileWindow == nullptr) return;
  Adopt(sOpeners.fileWindow(this, file));
}

void QXApp::ChooseAndOpenFile() {
  if (sOpeners.fileWindow == nullptr) return;
  InitCursor();
  ZNavigationGet dialog(kQXNavigationKey);
  dialog.SetAllowPreviews(false);
  dialog.SetAllowInvisibleFiles(true);
  // An alias file is returned as itself and not as its target, so the window opens on the alias
  // file's own contents.
  dialog.SetResolveAliases(false);
  dialog.SetSupportPackages(true);
  dialog.SetAllowOpenPackages(true);
  dialog.SetMessageFromResource(kQXDialogTextsID, 1);
  FSSpec spec{};
  if (dialog.GetFile(&spec)) OpenFileWindow(spec);
}

OSStatus QXApp::VolumesChanged(EventHandlerCallRef, EventRef, void*) {
  // While broadcasts are held back, any number of volume changes leave just one pending mark.
  if (gVolumeBroadcastSuppressed)
    gVolumeBroadcastPending = true;
  else
    BroadcastMessage(msg_QXVolumesChanged, nullptr);
  return noErr;
}

void QXApp::CloseWindowsIn(const std::vector<LCommander*>& commanders) {
  // A copy: closing changes the list.
  const std::vector<LCommander*> list = commanders;
  for (LCommander* commander : list) {
    // A window is not searched for further windows beneath it, and a hidden one is left alone.
    // Other commanders are searched recursively to any depth.
    if (auto* window = dynamic_cast<LWindow*>(commander)) {
      if (window->IsVisible()) window->AttemptClose();
    } else if (commander != nullptr) {
      CloseWindowsIn(commander->GetSubCommanderList());
    }
  }
}

void QXApp::CloseAllWindows() { CloseWindowsIn(GetSubCommanderList()); }

void QXApp::EventKeyDown(const EventRecord& event) {
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  const CommandT command = bar != nullptr ? bar->FindKeyCommand(event) : cmd_Nothing;
  // The target, or the application itself before any window took it.
  LCommander* target = CommandStatusCommander();
  if (target == nullptr) return;
  if (command != cmd_Nothing) {
    // Command status is marked for refresh before the command runs, and HiliteMenu(0) afterwards
    // takes the highlight off the menu title.
    SetUpdateCommandStatus(true);
    ObeyMenuCommand(command);
    HiliteMenu(0);
    return;
  }
  const UInt8 ch = UInt8(event.message & charCodeMask);
  if (ch == kHomeCharCode || ch == kEndCharCode) {
    if (LWindow* front = LWindow::FetchWindowObject(FrontNonFloatingWindow())) {
      // The editor may be the commander above the front window or the window itself, so both are
      // tried in that order. If neither takes Home or End, the key goes on to the target like any
      // other.
      if (auto* editor = dynamic_cast<QXHomeEndTarget*>(front->GetSuperCommander())) {
        editor->HandleHomeEndKey(event);
        return;
      }
      if (auto* editor = dynamic_cast<QXHomeEndTarget*>(front)) {
        editor->HandleHomeEndKey(event);
        return;
      }
    }
  }
  target->ProcessKeyPress(event);
}

void QXApp::DoPreferences() {
  ZStDialogHandler handler(kQXPreferencesDialogID, this);
  LWindow* dialog = ThrowIfNil(handler.GetDialog());
  LControl* picker = RequiredControl(dialog, kQXPrefsPickerPane);
  LControl* browser = RequiredControl(dialog, kQXPrefsBrowserPane);
  LControl* writeMounted = RequiredControl(dialog, kQXPrefsWriteMountedPane);
  const Boolean startWithPicker = QXPrefIsSet(kQXPrefStartWithPicker);
  picker->SetValue(startWithPicker ? 1 : 0);
  // The two buttons start as opposites, which is why only the picker's value is read back on OK.
  browser->SetValue(startWithPicker ? 0 : 1);
  writeMounted->SetValue(QXPrefIsSet(kQXPrefWriteMountedVolumes) ? 1 : 0);
  handler.ShowDialogNow();
  for (;;) {
    const MessageT message = handler.DoDialog();
    if (message == msg_OK) {
      // Without a preference record the choices are dropped and the dialog still closes normally.
      // Cancel writes nothing, and other messages keep the dialog up.
      if (gQXPreferences != nullptr) {
        gQXPreferences->Set(kQXPrefStartWithPicker, picker->GetValue() != 0);
        gQXPreferences->Set(kQXPrefWriteMountedVolumes, writeMounted->GetValue() != 0);
      }
      return;
    }
    if (message == msg_Cancel) return;
  }
}

void QXApp::ShowAntiAliasingAdvisory() {
  // Set before the dialog opens, so an Apple event handled while it is up doesn't bring up a
  // second one.
  fAdvisoryDone = true;
  if (!QXPrefIsSet(kQXPrefSmoothingAdvisory)) return;
  CFStringRef key = Text("AppleAntiAliasingThreshold");
  CFStringRef domain = Text(".GlobalPreferences");
  Boolean exists = false;
  const CFIndex threshold = CFPreferencesGetAppIntegerValue(key, domain, &exists);
  long system = 0;
  const bool systemKnown = Gestalt(kSystemVersionSelector, &system) == noErr;
  // A stored threshold of 12 shows the advisory and one of 8 does not. With none stored the value
  // reads as 0, and the system decides: 0x1015 shows it, 0x1020 does not, and an unknown version
  // does.
  const bool show = threshold > kSmoothingThreshold || (!exists && (!systemKnown || system < kFirstSmoothingSystem));
  if (show) {
    try {
      ZStDialogHandler handler(kQXSmoothingAdvisoryID, this);
      LWindow* dialog = ThrowIfNil(handler.GetDialog());
      LControl* dontShow = RequiredControl(dialog, kQXAdvisoryDontShowPane);
      handler.ShowDialogNow();
      for (;;) {
        const MessageT message = handler.DoDialog();
        if (message != msg_OK && message != msg_Cancel) continue;
        // Kept for either button, so the advisory can be silenced without changing the system's
        // setting.
        if (dontShow->GetValue() != 0 && gQXPreferences != nullptr) gQXPreferences->Set(kQXPrefSmoothingAdvisory, false);
        // Only the change button says so: a window closed otherwise changes
        // nothing of the system's.
        if (message == msg_Cancel && dialog->IsVisible()) {
          // The variable's type must match kCFNumberSInt16Type, because CFNumberCreate reads
          // exactly that many bytes through the pointer.
          SInt16 eight = SInt16(kSmoothingThreshold);
          CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt16Type, &eight);
          CFPreferencesSetAppValue(key, number, domain);
          CFRelease(number);
          (void)CFPreferencesAppSynchronize(domain);
          // Doesn't quit here: HandleAppleEvent and ObeyCommand act on the flag once the dialog is
          // gone.
          fQuitRequired = true;
        }
        break;
      }
    } catch (...) {
      // Both strings are owned here, so a throw from the dialog must release them before it goes
      // on; the normal path does so at the end.
      CFRelease(key);
      CFRelease(domain);
      throw;
    }
  }
  CFRelease(key);
  CFRelease(domain);
}

void QXApp::GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outProperty) const {
  if (property != pVersion) {
    ZApplication::GetAEProperty(property, requestedType, outProperty);
    return;
  }
  Str255 version;
  GetEditorVersionString(version);
  // The version is returned as plain characters whatever type was requested. The length byte is
  // skipped and passed as the size instead.
  ThrowIfOSErr(AECreateDesc(typeChar, version + 1, version[0], &outProperty));
}

// The release byte is written as two separate digits: 0x12 gives "12", while 0x0F gives "15"
// because its upper half is zero and is skipped. A release of 0 still writes "0". A stage outside
// the three ranges, such as 0x80, appends neither letter nor release.
void AppendVersionStage(UInt8 stage, UInt8 release, Str255 text) {
  const char* letter = nullptr;
  if (stage >= 0x20 && stage <= 0x3F)
    letter = "d";
  else if (stage >= 0x40 && stage <= 0x5F)
    letter = "a";
  else if (stage >= 0x60 && stage <= 0x7F)
    letter = "b";
  if (letter == nullptr) return;
  AppendText(letter, text);
  if (release > 15) AppendNumber(release >> 4, text);
  AppendNumber(release & 15, text);
}

// The first byte is written as an ordinary number, but the second holds one digit in each half.
// Bytes 1, 0x25, 0x60, 3 give "1", ".2", ".5" and "b3"; with 0x20 as the second byte the zero half
// is left out and the text starts "1.2".
void FormatEditorVersion(const UInt8 bytes[4], Str255 text) {
  text[0] = 0;
  AppendNumber(bytes[0], text);
  AppendText(".", text);
  AppendNumber(bytes[1] >> 4, text);
  if ((bytes[1] & 15) != 0) {
    AppendText(".", text);
    AppendNumber(bytes[1] & 15, text);
  }
  AppendVersionStage(bytes[2], bytes[3], text);
}

void GetEditorVersionString(Str255 text) {
  static Str255 sVersion = {0};
  static bool sMade = false;
  if (!sMade) {
    Handle vers = GetResource(FourCC("vers"), 1);
    if (vers != nullptr && GetHandleSize(vers) >= 4) {
      FormatEditorVersion(reinterpret_cast<const UInt8*>(*vers), sVersion);
      // Set only on success, so a resource that is absent or shorter than four bytes gives an
      // empty text now and is looked up again at the next call.
      sMade = true;
    }
  }
  // Copies the length byte and the characters in use; the rest of the caller's buffer is left as
  // it was.
  std::memcpy(text, sVersion, size_t(sVersion[0]) + 1);
}
