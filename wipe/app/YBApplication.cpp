/*
 * Joins the wipe program's menus, windows and scripting to the disk and device objects that do the
 * wiping. Commands arrive through ObeyCommand and Apple events through HandleAppleEvent; the items
 * an event names are turned into YBObject pointers, which are then asked to wipe, queued as
 * deferred tasks or cancelled. fState is shared by nearly all of it: the disk list, the main
 * window, the object being wiped and the secure default. Event handlers report a refusal by
 * throwing an OSErr, while the startup steps catch errors, show an alert and quit. After each
 * event QuitIfDone decides whether a program opened only for dropped items may end.
 */
#include "wipe/app/YBApplication.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "appframework/AlertsAndErrors.h"
#include "appframework/ZDeferredTask.h"
#include "appframework/ZPPUtilityMenu.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/privileged/TAuthorizationRef.h"
#include "foundation/ui/DeferredAppleEvents.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/AEObjects.h"
#include "platform/files/Aliases.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/TextResources.h"
#include "platform/system/Authorization.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZAppClasses.h"
#include "ui/ZLiveContent.h"
#include "ui/ZSuiteAbout.h"
#include "wipe/app/YBPatternDlog.h"
#include "wipe/app/YBPatternProperty.h"
#include "wipe/app/YBWindows.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/model/WipeAlerts.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBDeferTasks.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBPrefs.h"

namespace {

constexpr const char* kWipeUseRight = "com.calverin.wipe.usable";

// Owns one descriptor for the length of a scope, so that a throw between fetching and using it
// leaks nothing. It starts as a null descriptor, which makes the dispose valid even if no call
// filled it. Pass the address of d and do not copy the struct: two copies would dispose the same
// data.
struct HeldDesc {
  AEDesc d;
  HeldDesc() { AEInitializeDesc(&d); }
  ~HeldDesc() { AEDisposeDesc(&d); }
};

bool IsDeviceKind(DescType kind) {
  return kind == kWipeKindScsi || kind == kWipeKindIde || kind == kWipeKindFireWire;
}

// The error a device name without a number gives, by kind.
OSErr NoNumberError(DescType kind) {
  switch (kind) {
    case kWipeKindScsi: return -7885;
    case kWipeKindIde: return 27009;
    default: return 27010;
  }
}

// A device on any other connection gives 0, so GetSubModelByName passes over it when it compares
// kinds.
DescType KindOfDevice(ZBasicDevice* device) {
  switch (device->GetDeviceKind()) {
    case kDeviceKindSCSI: return kWipeKindScsi;
    case kDeviceKindATA: return kWipeKindIde;
    case kDeviceKindFireWire: return kWipeKindFireWire;
    default: return 0;
  }
}

// The model object of an alias's item; -1728 when there is none.
YBObject* ObjectOfAlias(const AEDesc& alias) {
  FSSpec spec{};
  // A file spec is read as it stands. Any other type has to be coerced first, which for an alias
  // means finding the item; a failure there is reported like an unknown object.
  if (alias.descriptorType == typeFSS) {
    if (AEGetDescData(&alias, &spec, sizeof spec) != noErr) ThrowOSErr(errAENoSuchObject);
  } else {
    HeldDesc fss;
    if (AECoerceDesc(&alias, typeFSS, &fss.d) != noErr || AEGetDescData(&fss.d, &spec, sizeof spec) != noErr)
      ThrowOSErr(errAENoSuchObject);
  }
  YBObject* object = FindObjectForSpec(spec);
  if (object == nullptr) ThrowOSErr(errAENoSuchObject);
  return object;
}

// The model object a specifier resolves to; -1728 when there is none.
YBObject* ObjectOfSpecifier(const AEDesc& specifier) {
  HeldDesc token;
  if (AEResolve(&specifier, kAEIDoMinimum, &token.d) != noErr) ThrowOSErr(errAENoSuchObject);
  // A specifier can resolve to a model object that is not a YBObject, such as the application
  // itself. The cast then gives null and the caller gets -1728 instead of a wrong pointer.
  auto* object = dynamic_cast<YBObject*>(LModelObject::GetModelFromToken(token.d));
  if (object == nullptr) ThrowOSErr(errAENoSuchObject);
  return object;
}

// The objects of a direct object: an alias, or a list of aliases and
// specifiers (a lone specifier too); -1728 for anything else.
std::vector<YBObject*> ObjectsOf(const AEDesc& direct) {
  // Order and duplicates are kept, and an empty list gives an empty vector. DispatchWipeEvent
  // treats that as an error, whereas CancelWipes then has nothing to cancel.
  std::vector<YBObject*> objects;
  if (direct.descriptorType == typeAlias || direct.descriptorType == typeFSS) {
    objects.push_back(ObjectOfAlias(direct));
  } else if (direct.descriptorType == typeObjectSpecifier) {
    objects.push_back(ObjectOfSpecifier(direct));
  } else if (direct.descriptorType == typeAEList) {
    long count = 0;
    ThrowIfOSErr(AECountItems(&direct, &count));
    // Apple event lists count from 1, so the last index is count itself.
    for (long i = 1; i <= count; ++i) {
      HeldDesc item;
      // The wild card keeps each item in its own type, which the tests below need to tell aliases
      // from specifiers. A list inside the list matches neither and is refused.
      ThrowIfOSErr(AEGetNthDesc(&direct, i, typeWildCard, nullptr, &item.d));
      if (item.d.descriptorType == typeAlias || item.d.descriptorType == typeFSS)
        objects.push_back(ObjectOfAlias(item.d));
      else if (item.d.descriptorType == typeObjectSpecifier)
        objects.push_back(ObjectOfSpecifier(item.d));
      else
        ThrowOSErr(errAENoSuchObject);
    }
  } else {
    ThrowOSErr(errAENoSuchObject);
  }
  return objects;
}

}  // namespace

void ShowStartupFailureAlert() {
  SetAlertDefaultButtonTextFromList(kYBStartupFailureID, 1);
  (void)ShowListTextAlert(kYBStartupFailureID, 2, 13, kAlertIconStop);
}

// Looks at the disk before it looks at the error code, since a folder in the file's place or a
// missing parent folder says more than the code does. The code is used only when the path itself
// gives no reason.
std::string WipePreferencesProblem(OSErr err) {
  Str255 folder, file;
  GetIndString(folder, kWipeNamesListID, 1);
  GetIndString(file, kWipeNamesListID, 2);
  // Str255 keeps its length in byte 0 and its text from byte 1, and has no terminating zero, so
  // both are passed to the string constructor.
  const std::string path = RealUserFolder("/Library/Preferences") + "/" +
                           std::string(reinterpret_cast<const char*>(folder + 1), folder[0]) + "/" +
                           std::string(reinterpret_cast<const char*>(file + 1), file[0]);
  std::string why;
  struct stat st;
  if (seam::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) why = "it is a folder";
  } else {
    // The first folder on the way that is missing: it could not be made.
    std::string missing = path;
    // Climbs until a parent exists, leaving the topmost missing folder in `missing`. For
    // /a/b/c/file with only /a present, it goes to /a/b/c, then /a/b, and stops because /a is
    // there. The test cut > 0 ends the climb before the root.
    for (size_t cut; (cut = missing.rfind('/')) != std::string::npos && cut > 0;) {
      const std::string parent = missing.substr(0, cut);
      if (seam::stat(parent.c_str(), &st) == 0) break;
      missing = parent;
    }
    // If only the file itself is absent, the first parent is found at once and `missing` still
    // equals `path`; the error code then supplies the reason.
    if (missing != path) why = "the folder " + missing + " does not exist and could not be made";
  }
  if (why.empty()) {
    switch (err) {
      case permErr:
      case afpAccessDenied:
      case wrPermErr: why = "permission denied"; break;
      case wPrErr:
      case vLckdErr: why = "its volume is locked"; break;
      case fnfErr:
      case dirNFErr: why = "it does not exist and could not be made"; break;
      default: why = "Mac OS error " + std::to_string(err); break;
    }
  }
  return "its preferences file " + path + " cannot be opened or made: " + why;
}

OSErr YBApplication::OpenPreferences() { return fState->OpenPreferences(); }

// Returns noErr when wiping is allowed. An administrator passes without a question; anyone else is
// asked for the right by the system, and a refusal or a cancelled dialog comes back as the status.
OSStatus CheckWipeAuthorization() {
  if (TAuthorizationRef::IsAdminUser()) return noErr;
  AuthorizationItem item{kWipeUseRight, 0, nullptr, 0};
  AuthorizationRights rights{1, &item};
  const AuthorizationFlags flags =
      kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagDestroyRights;
  // Starts as null because a refused request may leave no reference to free.
  AuthorizationRef ref = nullptr;
  const OSStatus status = AuthorizationCreate(&rights, nullptr, flags, &ref);
  // Only the answer is needed.
  if (ref != nullptr) AuthorizationFree(ref, kAuthorizationFlagDefaults);
  return status;
}

// The classes are registered before any window is built, because windows are created by looking up
// their registered classes. fState is only allocated here; OnInitialize calls its Init, where a
// failure can still be shown to the user.
YBApplication::YBApplication() {
  RegisterAppClasses();
  CQELAboutBox::RegisterClasses();
  RegisterWipeClasses();
  SetUpdateEventCallback(&ZApplication::DispatchEventDuringModal);
  fState = new YBAppState;
  AddErrorTextProvider(&GetWipeErrorText);
  // A failed event's reply carries the program's text for its error.
  SetErrorTextProc([](SInt32 error, Str255 text) { GetWipeErrorText(OSStatus(error), text); });
}

YBApplication::~YBApplication() {
  // Whoever still waits for a wipe hears that it will not run; the queued
  // tasks go with the program.
  (void)ResumeDeferredAppleEvents(kAllDeferredAppleEvents, userCanceledErr);
  RemoveErrorTextProvider(&GetWipeErrorText);
  delete fState;
}

// Failures take two ways: a code returned by Init is shown with its own text, while anything
// thrown gives the general startup alert. Both set fStartupFailed, which keeps a later StartUp
// from opening the main window.
void YBApplication::OnInitialize() {
  try {
    ZApplication::OnInitialize();
    if (OSErr err = fState->Init(this)) {
      ShowWipeError(err);
      fStartupFailed = true;
      DoQuit(0);
      return;
    }
    // While a wipe turns the busy cursor, the arrow shows over what a click
    // still reaches (the progress window's Stop).
    ZBusyCursor::SetContentHitCallback(&IsLiveContentAt);
  } catch (...) {
    ShowStartupFailureAlert();
    fStartupFailed = true;
    DoQuit(0);
  }
}

void YBApplication::MakeMenuBar() {
  try {
    // The pointer is not kept here; the menu bar is reached again through GetCurrentMenuBar.
    new ZPPUtilityMenuBar(kYBUtilityIndex, kYBMenuBarID, 0);
    // The Help item's text is the program's own.
    Str255 help;
    GetIndString(help, kYBMenuTextsID, 1);
    // With no menu bar or an empty string the item keeps the text it already has. IndexFromCommand
    // gives a positive index only for a menu that holds the command.
    if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar(); bar != nullptr && help[0] != 0)
      for (const auto& menu : bar->GetMenus())
        if (const SInt16 item = menu->IndexFromCommand(kYBHelpCommand); item > 0)
          SetMenuItemText(menu->GetMacMenuH(), MenuItemIndex(item), help);
  } catch (...) {
    ShowStartupFailureAlert();
    fStartupFailed = true;
    DoQuit(0);
  }
}

// Opens the main window at most once, however many open events or empty hand-overs arrive. The
// flag is set before the window is made, so a failed attempt is not repeated.
void YBApplication::StartUp() {
  if (fStarted || fStartupFailed) return;
  fStarted = true;
  try {
    LWindow* window = ThrowIfNil(LWindow::CreateWindow(kYBMainWindowID, this));
    // The state must know the window early: QuitIfDone and QuitAsking find it there. Unfinished
    // wipes are offered last, with the window already shown and selected.
    fState->SetMainWindow(window);
    window->Show();
    window->Select();
    OfferUnfinishedWipes();
  } catch (const ToolboxException& e) {
    ShowWipeError(OSErr(e.GetErrorCode()));
    DoQuit(0);
  }
}

void YBApplication::ProcessNextEvent() {
  ZApplication::ProcessNextEvent();
  QuitIfDone();
}

// Ends the program only if items were handed to it, no main window is open and no deferred task is
// left. With two dropped items and no window, it stays while the count is 2 or 1 and quits at 0.
void YBApplication::QuitIfDone() {
  if (!fQuitWhenDone || fState->GetMainWindow() != nullptr) return;
  if (ZDeferredTask::CountTasks() != 0) return;
  DoQuit(0);
}

Boolean YBApplication::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    case cmd_YBAbout:
      ShowSuiteAboutBox();
      return true;
    case cmd_YBToggleSecure:
      fState->SetSecureDefault(!fState->SecureDefault());
      // The menu's check mark is drawn from this setting in FindCommandStatus, so the menus must
      // be asked to update.
      SetUpdateCommandStatus(true);
      return true;
    case cmd_YBPatternDialog:
      ShowPatternDialog();
      return true;
    case kYBHelpCommand:
      // The help viewer's page: at a terminal, the list of keys and commands.
      (void)AHGotoPage(nullptr, nullptr, nullptr);
      return true;
    case cmd_Quit:
      // The wipe runs on; the user hears why the program stays.
      if (fState->GetObjectBeingWiped() != nullptr) {
        ShowWipeError(kWipeErrBusy);
        return true;
      }
      (void)QuitAsking();
      // The command counts as handled even if the user chose to stay.
      return true;
    // A synthetic command is negative and carries the menu ID in its upper 16 bits. If the ID were
    // 128, item 3 would be -8388611; negated and shifted right by 16, that gives 128. The negation
    // is done in 64 bits because the lowest 32-bit value has no positive counterpart.
    default:
      // The synthetic commands of the menu are taken and do nothing.
      if (command < 0 && SInt32((-SInt64(command)) >> 16) == kYBSyntheticMenuID) return true;
      if (HandleUtilitiesCommand(command)) return true;
      return ZApplication::ObeyCommand(command, ioParam);
  }
}

void YBApplication::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                      StringPtr outName) {
  switch (command) {
    case cmd_YBAbout:
    case kYBHelpCommand:
      outEnabled = true;
      return;
    case cmd_YBToggleSecure:
      outEnabled = true;
      outUsesMark = true;
      outMark = fState->SecureDefault() ? UInt16(checkMark) : UInt16(noMark);
      return;
    case cmd_YBPatternDialog:
      outEnabled = CanShowPatternDialog();
      return;
    case cmd_YBWipeItem:  // enabled by the main window while it is in front
    case cmd_YBWipeFreeSpace:
    case cmd_YBWipeVolume:
    case cmd_YBWipeDevice:
      outEnabled = false;
      return;
    default:
      if (IsUtilitiesMenuCommand(command)) {
        outEnabled = true;
        return;
      }
      ZApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

// Rereads the disk list whatever the event says, so its arguments go unused. noErr tells the event
// system that the event was handled.
OSStatus YBApplication::VolumesChanged(EventHandlerCallRef, EventRef, void*) {
  fState->RefreshDiskList();
  return noErr;
}

void YBApplication::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) {
  switch (aeNumber) {
    case kYBOpenApplicationEvent:
      StartUp();
      return;
    case kYBOpenDocumentsEvent:
    case kWipeHandOverEventNumber:
      OpenItems(event, aeNumber);
      return;
    case kYBQuitEvent:
      // A script gets the busy error at once, with no alert, unlike the Quit command, which shows
      // it to the user.
      if (fState->GetObjectBeingWiped() != nullptr) ThrowOSErr(kWipeErrBusy);
      // The sender hears that the user chose to stay.
      if (!QuitAsking()) ThrowOSErr(userCanceledErr);
      return;
    case kWipeEventNumber:
    case kWipeFreeEventNumber:
      DispatchWipeEvent(event, reply, aeNumber);
      return;
    case kWipeCancelEventNumber:
      CancelWipes(event);
      return;
    default:
      ZApplication::HandleAppleEvent(event, reply, aeNumber);
  }
}

// Saves the window's state before the question is put, so it is stored even when the user stays.
// Without a main window of type YBWindow the cast gives null and nothing is saved. The "ask "
// option is what makes AttemptQuitSelf put its question.
bool YBApplication::QuitAsking() {
  if (auto* window = dynamic_cast<YBWindow*>(static_cast<LWindow*>(fState->GetMainWindow()))) {
    UInt8 block[kMaxWindowStateSize];
    UInt32 size = 0;
    window->CaptureWindowState(block, size);
    // Stores no more than the first kWindowStateRectSize bytes of the captured state, or fewer if
    // the capture was shorter.
    window->SaveWindowState(kYBWindowStateID, block, std::min<UInt32>(size, kWindowStateRectSize));
  }
  return AttemptQuitApp(FourCC("ask "));
}

Boolean YBApplication::AttemptQuitSelf(SInt32 saveOption) {
  // Any other save option, or an empty task queue, lets the program quit without a question.
  if (saveOption != SInt32(FourCC("ask ")) || ZDeferredTask::CountTasks() == 0) return true;
  // Staying is the default (and the cancel key's): the user asked for these
  // wipes. With that layout the answers come exchanged: 2 is Quit.
  SetAlertDefaultButtonTextFromList(kYBQuitQuestionID, 2);
  SetAlertCancelButtonTextFromList(kYBQuitQuestionID, 3);
  return ShowListTextAlert(kYBQuitQuestionID, 1, kAlertLayoutCancelDefault, kAlertIconCaution) == 2;
}

void YBApplication::OpenItems(const AppleEvent& event, SInt32 aeNumber) {
  const bool handOver = aeNumber == kWipeHandOverEventNumber;
  // Kept so that an event without items can put the flag back: such an event must not make a
  // program the user opened quit by itself.
  const bool wasQuitWhenDone = fQuitWhenDone;
  fQuitWhenDone = true;
  HeldDesc items;
  const OSErr err = AEGetParamDesc(&event, handOver ? keyYBHandOverItems : keyDirectObject, typeWildCard, &items.d);
  const bool empty = err == errAEDescNotFound || items.d.descriptorType == typeNull;
  long count = 0;
  if (!empty && items.d.descriptorType == typeAEList) ThrowIfOSErr(AECountItems(&items.d, &count));
  // Two forms count as having no items: a missing or null parameter, and a list of length 0. Both
  // restore the flag, but they part below.
  if (empty || (items.d.descriptorType == typeAEList && count == 0)) {
    fQuitWhenDone = wasQuitWhenDone;
    // A hand-over without items opens the program as usual; an empty
    // open-documents event does nothing.
    if (handOver) StartUp();
    // An open-documents event lacking its direct object is an error; one with an empty list
    // returns quietly.
    if (empty && !handOver) ThrowOSErr(errAENoSuchObject);
    return;
  }
  if (err != noErr) ThrowOSErr(err);
  // Items that cannot be wiped leave the flag set: a program started only
  // to wipe them has nothing else to do.
  {
    if (items.d.descriptorType == typeAlias || items.d.descriptorType == typeFSS) {
      FSSpec spec{};
      HeldDesc fss;
      if (AECoerceDesc(&items.d, typeFSS, &fss.d) != noErr || AEGetDescData(&fss.d, &spec, sizeof spec) != noErr)
        ThrowOSErr(errAENoSuchObject);
      QueueDragWipe(spec);
    } else if (items.d.descriptorType == typeAEList) {
      // Items are queued as they are read. If the third of four fails, the first two stay queued
      // and the fourth is never reached. DispatchWipeEvent differs: it finds all its objects
      // first.
      for (long i = 1; i <= count; ++i) {
        FSSpec spec{};
        // Asking for typeFSS makes the Apple Event Manager coerce each item, so a list of aliases
        // works without a separate step.
        if (AEGetNthPtr(&items.d, i, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr) != noErr)
          ThrowOSErr(errAENoSuchObject);
        QueueDragWipe(spec);
      }
    } else {
      ThrowOSErr(errAENoSuchObject);
    }
  }
}

void YBApplication::QueueDragWipe(const FSSpec& spec) {
  YBObject* object = FindObjectForSpec(spec);
  if (object == nullptr) ThrowOSErr(errAENoSuchObject);
  // An object holds at most one pending task, so a second request is refused instead of queued
  // behind the first.
  if (object->GetPendingTask() != nullptr) ThrowOSErr(kWipeErrPending);
  new YBDeferDragWipe(object);
}

void YBApplication::DispatchWipeEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) {
  HeldDesc direct;
  if (AEGetParamDesc(&event, keyDirectObject, typeWildCard, &direct.d) != noErr) ThrowOSErr(errAENoSuchObject);
  // Every object is found before any is asked, so that a bad item queues
  // nothing.
  const std::vector<YBObject*> objects = ObjectsOf(direct.d);
  if (objects.empty()) ThrowOSErr(errAENoSuchObject);
  // Each object receives the whole event and the same reply. If one throws, those before it have
  // already been asked and those after it are not.
  for (YBObject* object : objects) {
    HeldDesc result;
    object->HandleAppleEvent(event, reply, result.d, aeNumber);
  }
}

void YBApplication::CancelWipes(const AppleEvent& event) {
  HeldDesc direct;
  if (AEGetParamDesc(&event, keyDirectObject, typeWildCard, &direct.d) != noErr ||
      direct.d.descriptorType == typeNull) {
    // With no direct object the cancel means the wipe now running, and queued ones are left alone.
    // If nothing is running the event simply succeeds.
    YBObject* running = fState->GetObjectBeingWiped();
    if (running != nullptr && running->CancelPendingWipe()) ThrowOSErr(userCanceledErr);
    return;
  }
  bool cancelled = false;
  // The call stands to the left of || on purpose: the other way round, the first success would
  // short-circuit the rest and leave their wipes pending.
  for (YBObject* object : ObjectsOf(direct.d)) cancelled = object->CancelPendingWipe() || cancelled;
  // The cancel's own reply says the wipes were cancelled.
  if (cancelled) ThrowOSErr(userCanceledErr);
}

// The object model's top ------------------------------------------------------------

SInt32 YBApplication::CountSubModels(DescType kind) const {
  if (kind == kWipeKindDisk) return fState->GetDiskList() ? SInt32(fState->GetDiskList()->Count()) : 0;
  return ZApplication::CountSubModels(kind);
}

void YBApplication::GetSubModelByPosition(DescType kind, SInt32 position, AEDesc& outToken) const {
  if (kind != kWipeKindDisk) {
    ZApplication::GetSubModelByPosition(kind, position, outToken);
    return;
  }
  YBDiskList* list = fState->GetDiskList();
  // Positions count from 1. The test also keeps negatives out of the unsigned conversion, where -1
  // would become 4294967295.
  YBDisk* disk = list && position > 0 ? list->DiskAt(UInt32(position)) : nullptr;
  if (disk == nullptr) ThrowOSErr(errAENoSuchObject);
  PutInToken(disk, outToken);
}

void YBApplication::GetSubModelByName(DescType kind, ConstStr255Param name, AEDesc& outToken) const {
  if (kind == kWipeKindDisk) {
    YBDiskList* list = fState->GetDiskList();
    YBDisk* disk = list ? list->FindByName(name) : nullptr;
    if (disk == nullptr) ThrowOSErr(errAENoSuchObject);
    PutInToken(disk, outToken);
    return;
  }
  if (!IsDeviceKind(kind)) {
    ZApplication::GetSubModelByName(kind, name, outToken);
    return;
  }
  DeviceNameNumbers numbers;
  // The order of these tests decides which error a script sees: an unreadable name gives paramErr,
  // a name without a number gives its kind's own error, and only then is FireWire refused. A
  // FireWire name without a number therefore gives 27010.
  if (!ParseDeviceName(name, &numbers, DeviceNameLimit(kind))) ThrowOSErr(paramErr);
  if (numbers.count == 0) ThrowOSErr(NoNumberError(kind));
  // FireWire devices cannot be looked up from scripts.
  if (kind == kWipeKindFireWire) ThrowOSErr(memFullErr);
  ZBasicDeviceList* devices = fState->GetDiskList() ? fState->GetDiskList()->GetDevices() : nullptr;
  for (UInt32 i = 0; devices != nullptr && i < devices->GetCount(); ++i) {
    ZBasicDevice* device = devices->ValueAt(i);
    if (device == nullptr || KindOfDevice(device) != kind) continue;
    Str255 shown;
    device->GetLocationString(shown);
    // A model object is built for each device of the right kind so that MatchesName can do the
    // comparing. It is made temporary before the test, so one that does not match needs no delete
    // here. The const_cast is there because this lookup is const while the new object takes a
    // non-const owner.
    auto* object = new YBDevice(const_cast<YBApplication*>(this), kind, shown, device);
    object->MakeTemporary();
    if (object->MatchesName(name)) {
      PutInToken(object, outToken);
      return;
    }
  }
  ThrowOSErr(errAENoSuchObject);
}

// Looks up a device by number by writing the number as text and searching by name, so both ways
// share the same matching and errors. ID 3 becomes the name "3". A key that is not a number fails
// first, even for FireWire.
void YBApplication::GetSubModelByUniqueID(DescType kind, const AEDesc& keyData, AEDesc& outToken) const {
  if (!IsDeviceKind(kind)) {
    ZApplication::GetSubModelByUniqueID(kind, keyData, outToken);
    return;
  }
  SInt32 id = 0;
  HeldDesc number;
  if (AECoerceDesc(&keyData, typeSInt32, &number.d) != noErr || AEGetDescData(&number.d, &id, 4) != noErr)
    ThrowOSErr(errAEWrongDataType);
  if (kind == kWipeKindFireWire) ThrowOSErr(memFullErr);
  Str255 name;
  NumToString(id, name);
  if (kind == kWipeKindScsi) {
    // An ID alone is the device on bus 0xFF.
    GetSubModelByName(kind, name, outToken);
    return;
  }
  GetSubModelByName(kind, name, outToken);
}

SInt32 YBApplication::GetPositionOfSubModel(DescType kind, const LModelObject* sub) const {
  if (kind == kWipeKindDisk) {
    YBDiskList* list = fState->GetDiskList();
    // The cast gives null for anything that is not a disk. Without a disk list the answer is 0,
    // which is no valid position.
    return list ? SInt32(list->IndexOf(dynamic_cast<const YBDisk*>(sub))) : 0;
  }
  return ZApplication::GetPositionOfSubModel(kind, sub);
}

bool YBApplication::AEPropertyExists(DescType property) const {
  return property == kYBPropWipeTarget || property == kYBPropPattern || ZApplication::AEPropertyExists(property);
}

void YBApplication::GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outValue) const {
  if (property == kYBPropWipeTarget) {
    YBObject* object = fState->GetObjectBeingWiped();
    // When no wipe is running the value is a null descriptor and not an error, so a script can ask
    // at any time.
    if (object == nullptr) {
      AEInitializeDesc(&outValue);
      return;
    }
    // The sender gets a specifier, not a token, because a token has meaning only inside this
    // program while a specifier can be sent back in a later event.
    object->MakeSpecifier(outValue);
    return;
  }
  if (property == kYBPropPattern) {
    ThrowIfOSErr(GetPatternProperty(requestedType, &outValue));
    return;
  }
  ZApplication::GetAEProperty(property, requestedType, outValue);
}

// Only the pattern can be set here. Setting the wipe target falls through to the base class,
// although reading it is handled above.
void YBApplication::SetAEProperty(DescType property, const AEDesc& value, AEDesc& outReply) {
  if (property == kYBPropPattern) {
    ThrowIfOSErr(SetPatternProperty(value));
    return;
  }
  ZApplication::SetAEProperty(property, value, outReply);
}
