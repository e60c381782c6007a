/*
 * Shows a running wipe's progress, lets the user stop it, and runs the main window's commands. The
 * wipe reports through a YBWipeProgress, whose Check refreshes the status line, takes waiting
 * events at intervals and returns userCanceledErr once the object is marked cancelled. Cancelling
 * only sets that mark, so a wipe stops when its code heeds the error. The main window turns button
 * messages into commands and later shows the text of a stopped wipe. RegisterWipeClasses ties this
 * together by registering the window classes and handing over the functions that make progress
 * windows and report stops.
 */
#include "wipe/app/YBWindows.h"

#include <algorithm>
#include <cstring>

#include "appframework/ZApplication.h"
#include "appframework/ZDeferredTask.h"
#include "foundation/NumberFormatting.h"
#include "foundation/ui/DeferredAppleEvents.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/Events.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/text/ShownText.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/Windows.h"
#include "ui/BundleIcons.h"
#include "ui/ZAppClasses.h"
#include "wipe/app/YBApplication.h"
#include "wipe/app/YBDeviceWindow.h"
#include "wipe/app/YBPatternDlog.h"
#include "wipe/app/YBSelectVolume.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBPrefs.h"

namespace {

// Events are taken at most this often during a wipe.
constexpr UInt32 kCheckInterval = 30;
constexpr SInt16 kButtonPart = 10;
constexpr UInt32 kEventSleep = 2;

// Shared by every progress window; 0 makes the next Check take events at once.
UInt32 gLastCheckTick = 0;

// The same numbers serve as the button panes' IDs, as the messages listened for and as commands,
// so a new wipe command needs its entry here and its case in ObeyCommand.
const CommandT kWipeCommands[] = {cmd_YBWipeItem, cmd_YBWipeFreeSpace, cmd_YBWipeVolume, cmd_YBWipeDevice};

void SetPaneText(LPane* pane, ConstStr255Param text) {
  if (pane != nullptr) pane->SetDescriptor(text);
}

void SetPaneText(LPane* pane, const std::string& text) {
  Str255 p;
  // The length byte holds at most 255, so longer text is cut there.
  p[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(p + 1, text.data(), p[0]);
  SetPaneText(pane, p);
}

std::string ByteText(UInt64 bytes) {
  Str255 text;
  text[0] = 0;
  FormatByteSize(bytes, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Window states are the preferences' 'Wrct' items.
void SaveStateInPrefs(ResIDT windID, const UInt8* block, UInt32 size) {
  // Without preferences the state is dropped silently, as is a failed write.
  if (YBPrefs* prefs = CurrentWipePrefs()) (void)prefs->WriteData(kWindowStatePrefType, windID, block, Size(size));
}

// On entry ioSize is the room in outBlock, on success the bytes that count. An item too short to
// hold the window's rectangle is refused, and ioSize is then left as it was.
bool LoadStateFromPrefs(ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  YBPrefs* prefs = CurrentWipePrefs();
  Size size = 0;
  if (prefs == nullptr || !prefs->ReadData(kWindowStatePrefType, windID, outBlock, Size(ioSize), &size)) return false;
  if (size < Size(kWindowStateRectSize)) return false;
  // The size reported may exceed the room given: with 40 stored and room for 24, the caller is
  // told 24.
  ioSize = UInt32(std::min<Size>(size, Size(ioSize)));
  return true;
}

}  // namespace

// Replaces ^0, ^1 and so on with the values in order: "^0 of ^1" with 2 and 7 gives "2 of 7". A
// caret at the end, or one before something that names no value, is copied as it stands. Inserted
// values are not scanned again, so a file name containing ^1 comes through unchanged. A missing
// template gives an empty text.
std::string FillTextItem(SInt16 listID, SInt16 item, std::initializer_list<std::string> values) {
  Str255 templ;
  templ[0] = 0;
  GetIndString(templ, listID, item);
  const std::string in(reinterpret_cast<const char*>(templ + 1), templ[0]);
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    // A character below '0' becomes a huge unsigned number and so fails the range test along with
    // those too high.
    const size_t n = i + 1 < in.size() && in[i] == '^' ? size_t(in[i + 1] - '0') : values.size();
    if (n < values.size()) {
      out += *(values.begin() + n);
      ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}

std::string ProgressStatusText(const WipeProgress& progress) {
  std::string text;
  // A wipe that counts no passes gets the amount and the percentage alone.
  if (progress.GetPassCount() > 0)
    text = FillTextItem(kYBProgressTextsID, 1,
                        {std::to_string(progress.GetPass()), std::to_string(progress.GetPassCount())}) + "   ";
  text += FillTextItem(kYBProgressTextsID, 2, {ByteText(progress.GetBytes())});
  text += "   " + FillTextItem(kYBProgressTextsID, 3, {std::to_string(progress.GetPercent())});
  return text;
}

std::string WipeStoppedText(ConstStr255Param itemName, const WipeProgress& progress) {
  const std::string name = ShownText(itemName);
  const std::string bytes = ByteText(progress.GetBytes()), share = std::to_string(progress.GetPercent());
  // The two templates number their values differently: ^1 is the amount in item 5 but the pass in
  // item 4. Change the lists and the resource texts together.
  if (progress.GetPassCount() == 0) return FillTextItem(kYBProgressTextsID, 5, {name, bytes, share});
  const std::string pass = std::to_string(progress.GetPass()), passes = std::to_string(progress.GetPassCount());
  return FillTextItem(kYBProgressTextsID, 4, {name, pass, passes, bytes, share});
}

// The dialogs' base ----------------------------------------------------------------

bool YBDialogBox::KeepsWindowState() {
  constexpr SInt16 kFixedFrameVariant = 1;
  // The low four bits of a window definition ID are its variant: 17 is 0x11, variant 1, so that
  // window's state is neither saved nor loaded.
  return GetMacWindow() != nullptr && (GetWindowDefinitionID(GetMacWindow()) & 0x0F) != kFixedFrameVariant;
}

void YBDialogBox::SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) {
  if (KeepsWindowState()) SaveStateInPrefs(windID, block, size);
}

Boolean YBDialogBox::LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  return KeepsWindowState() && LoadStateFromPrefs(windID, outBlock, ioSize);
}

// The progress window ----------------------------------------------------------

YBProgressWindow::YBProgressWindow(LStream* stream) : YBDialogBox(stream) {}

void YBProgressWindow::ShowBar(UInt32 value, UInt32 maximum) {
  if (auto* bar = dynamic_cast<LControl*>(FindPaneByID(kYBProgressBarPane))) {
    // The maximum goes first, because a control may limit a new value to the range it has at that
    // moment.
    bar->SetMaxValue(SInt32(maximum));
    bar->SetValue(SInt32(value));
  }
}

void YBProgressWindow::ShowItemText(ConstStr255Param text) { SetPaneText(FindPaneByID(kYBProgressItemTextPane), text); }

void YBProgressWindow::ShowItemText(const HFSUniStr255& text) {
  LPane* pane = FindPaneByID(kYBProgressItemTextPane);
  if (pane == nullptr) return;
  // The name stays Unicode all the way to the pane, so characters that a Pascal string in Mac
  // Roman could not hold are kept. The string made here is released once the pane has been given
  // it.
  CFStringRef string = CFStringCreateWithCharacters(nullptr, text.unicode, CFIndex(text.length));
  if (string == nullptr) return;
  pane->SetCFDescriptor(string);
  CFRelease(string);
}

void YBProgressWindow::ShowItemCount(UInt32 count) {
  Str255 digits;
  // NumToString takes a signed number; a count of 3000000000 would turn negative, so it is shown
  // as 2147483647.
  NumToString(SInt32(count > 0x7FFFFFFF ? 0x7FFFFFFF : count), digits);
  SetPaneText(FindPaneByID(kYBProgressItemCountPane), digits);
}

void YBProgressWindow::HideItemCount() {
  for (PaneIDT id : {kYBProgressItemCaptionPane, kYBProgressItemCountPane})
    if (LPane* pane = FindPaneByID(id)) pane->Hide();
}

void YBProgressWindow::ShowStatus(const std::string& text) { SetPaneText(FindPaneByID(kYBProgressStatusPane), text); }

// Presses the Cancel button as a user would; a layout without that button goes straight to
// OnCancel.
void YBProgressWindow::ClickCancel() {
  if (auto* button = dynamic_cast<LControl*>(FindPaneByID(GetCancelButtonID())))
    button->SimulateHotSpotClick(kButtonPart);
  else
    OnCancel();
}

void YBProgressWindow::OnCancel() {
  if (fObject == nullptr) return;
  // The mark is set before the event is sent, so a failure to send cannot lose the cancel.
  fObject->SetCancelled(true);
  // Recorded, not executed: a script recorder sees the cancel.
  try {
    fObject->SendSelfAE(kWipeEventClass, kWipeCancelEventID, false);
  } catch (const ToolboxException&) {
  }
}

YBWipeProgress::~YBWipeProgress() {
  // Where the user moved it, the next one opens.
  fWindow->StoreWindowState();
  delete fWindow;
}

void YBWipeProgress::ResetCheckTick() { gLastCheckTick = 0; }

void YBWipeProgress::ShowStatus(bool now) {
  const UInt32 tick = TickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 0x20
  // ticks.
  if (!now && tick - fStatusTick < kYBStatusInterval) return;
  fStatusTick = tick;
  std::string text = ProgressStatusText(*this);
  // An unchanged text is not set again, which spares the pane a needless redraw.
  if (text == fShownStatus) return;
  fShownStatus = std::move(text);
  fWindow->ShowStatus(fShownStatus);
}

// The wipe must call this often, since it is where events are handled and where a cancel becomes
// an error. An empty shown status makes the first call draw the line without waiting for its
// interval.
OSErr YBWipeProgress::Check() {
  ShowStatus(fShownStatus.empty());
  const UInt32 now = TickCount();
  // With the last check at tick 1000, a call at 1029 skips the events and one at 1030 takes them;
  // at 60 ticks a second that is every half second.
  if (now - gLastCheckTick >= kCheckInterval || gLastCheckTick == 0) {
    // Noted before any event is dispatched, so a Check reached from inside a handler does not
    // start a second event loop.
    gLastCheckTick = now;
    EventRecord event{};
    // Empties the queue, and ends when no event turns up within the sleep of 2 ticks.
    while (WaitNextEvent(everyEvent, &event, kEventSleep, nullptr)) {
      // Cancel keys are taken out before dispatch, so they work whichever pane is the target.
      if ((event.what == keyDown || event.what == autoKey) && LDialogBox::IsCancelKey(event))
        fWindow->ClickCancel();
      else
        (void)ZApplication::DispatchEventDuringModal(&event);
      ZDeferredTask::RunPendingTasks();
    }
  }
  ZBusyCursor::Spin();
  (void)IdleDeferredAppleEvents();
  YBObject* object = fWindow->GetObject();
  // The mark is not cleared here, so later calls keep returning the error until something resets
  // it.
  return object != nullptr && object->IsCancelled() ? OSErr(userCanceledErr) : OSErr(noErr);
}

OSErr YBWipeProgress::SetItemCount(UInt32 count) {
  fItemCount = count;
  fWindow->ShowItemCount(count);
  // The setters end in Check, so each one can also return the cancel error, and callers must look
  // at the result.
  return Check();
}

OSErr YBWipeProgress::SetItemText(ConstStr255Param text) {
  fWindow->ShowItemText(text);
  return Check();
}

OSErr YBWipeProgress::SetItemText(const HFSUniStr255& text) {
  fWindow->ShowItemText(text);
  return Check();
}

// On success the caller receives an object that owns the window; on failure the result stays null
// and the error says why.
OSErr MakeProgressWindow(YBObject* object, bool freeSpace, WipeProgress** outWindow) {
  *outWindow = nullptr;
  const DescType kind = object->GetModelKind();
  const ResIDT layout = kind == kWipeKindFolder ? kYBFolderProgressLayoutID : kYBProgressLayoutID;
  // Caption 0 leaves a folder's layout as it is, with its own title, item text and count. The
  // other kinds take a title from the list, and all of them but a file also show the object's name
  // and hide the count.
  SInt16 caption = 0;
  switch (kind) {
    case kWipeKindFile: caption = 1; break;
    case kWipeKindDisk: caption = freeSpace ? 2 : 3; break;
    case kWipeKindFolder: caption = 0; break;
    default: caption = 4; break;
  }
  YBProgressWindow* window = nullptr;
  try {
    // The pointer is declared outside the try block so the handlers can delete a window that was
    // made before something threw; it is still null if the creation itself failed, and deleting
    // null does nothing.
    window = dynamic_cast<YBProgressWindow*>(LWindow::CreateWindow(layout, LCommander::GetTopCommander()));
    if (window == nullptr) return memFullErr;
    window->SetObject(object);
    if (caption != 0) {
      Str255 title;
      GetIndString(title, kYBProgressCaptionsID, caption);
      window->SetDescriptor(title);
      // A file's name is shown by the file wipe itself.
      if (kind != kWipeKindFile) {
        Str255 name;
        object->GetDisplayName(name);
        window->ShowItemText(name);
        window->HideItemCount();
      }
    }
    window->Show();
    window->Select();
    LCommander::SwitchTarget(window);
  } catch (const ToolboxException& e) {
    delete window;
    return OSErr(e.GetErrorCode());
  } catch (const std::bad_alloc&) {
    delete window;
    return memFullErr;
  }
  *outWindow = new YBWipeProgress(window);
  return noErr;
}

// The main window ---------------------------------------------------------------

YBWindow::YBWindow(LStream* stream) : ZWindow(stream) {}

YBWindow::~YBWindow() {
  // The state's pointer is cleared only if it is this window's, so that ReportStopInMainWindow
  // does not reach a window already gone.
  if (YBAppState* state = YBAppState::Current())
    if (state->GetMainWindow() == static_cast<LWindow*>(this)) state->SetMainWindow(nullptr);
}

void YBWindow::FinishCreateSelf() {
  // The panes exist only once the layout has been read, so the buttons are looked up here and not
  // in the constructor.
  ZWindow::FinishCreateSelf();
  for (PaneIDT id : kWipeCommands)
    if (auto* button = dynamic_cast<LControl*>(FindPaneByID(id))) button->AddListener(this);
}

Boolean YBWindow::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    case cmd_YBWipeItem: WipeItemCommand(); return true;
    case cmd_YBWipeFreeSpace: WipeFreeSpaceCommand(); return true;
    case cmd_YBWipeVolume: WipeDiskCommand(); return true;
    case cmd_YBWipeDevice: ShowDeviceWindowCommand(); return true;
    default: return ZWindow::ObeyCommand(command, ioParam);
  }
}

void YBWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                 StringPtr outName) {
  if (std::find(std::begin(kWipeCommands), std::end(kWipeCommands), command) != std::end(kWipeCommands)) {
    // The wipe commands are enabled whatever the state of the window; their mark and name are left
    // alone.
    outEnabled = true;
    return;
  }
  ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void YBWindow::ListenToMessage(MessageT message, void*) {
  // A button's message is run as the command of the same number, so buttons and menu items share
  // ObeyCommand.
  if (std::find(std::begin(kWipeCommands), std::end(kWipeCommands), message) != std::end(kWipeCommands))
    ObeyCommand(CommandT(message), nullptr);
}

void YBWindow::AttemptClose() {
  // Closing the main window means quitting: the request goes to the application, and the window
  // does not close itself here.
  if (LApplication* app = LApplication::GetApplication()) app->ProcessCommand(cmd_Quit, nullptr);
}

void YBWindow::SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) {
  // Unlike the dialogs, this window saves its state without a test of its frame.
  SaveStateInPrefs(windID, block, size);
}

Boolean YBWindow::LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  return LoadStateFromPrefs(windID, outBlock, ioSize);
}

void YBWindow::ShowNote(const std::string& text) { SetPaneText(FindPaneByID(kYBMainNotePane), text); }

namespace {

// A stopped wipe is said in the main window (none when the program runs
// for items handed to it): no alert holds a script that stopped it.
void ReportStopInMainWindow(YBObject* object, const WipeProgress& window) {
  YBAppState* state = YBAppState::Current();
  auto* main = state != nullptr ? dynamic_cast<YBWindow*>(static_cast<LWindow*>(state->GetMainWindow())) : nullptr;
  if (main == nullptr) return;
  Str255 name;
  // The name and figures are read now, while the progress object passed in still holds the numbers
  // of the stopped wipe.
  object->GetDisplayName(name);
  main->ShowNote(WipeStoppedText(name, window));
}

}  // namespace

void RegisterWipeIcons() {
  struct Icon {
    OSType type;
    const char* name;
  };
  static const Icon kIcons[] = {
      {FourCC("SysD"), "YBSystem"},   {FourCC("AppD"), "YBApp"},        {FourCC("WFil"), "YBWipeFile"},
      {FourCC("WDsk"), "YBWipeDisk"}, {FourCC("WFre"), "YBWipeUnused"}, {FourCC("Note"), "YBFinger"},
      {FourCC("Nerd"), "YBNerd"},     {FourCC("WFol"), "YBWipeFolder"}, {FourCC("WFoF"), "YBWipeFileorFolder"},
  };
  // A missing file only leaves its icon out.
  for (const Icon& icon : kIcons) (void)RegisterBundleIconRef(kYBCreator, icon.type, icon.name);
}

// Call this before any layout is opened, since a window or pane class must be registered before it
// can be built from its resource. The factory and the reporter are handed over as plain functions,
// so the code that wipes needs no knowledge of these windows.
void RegisterWipeClasses() {
  // The class library's controls and captions the layouts hold.
  RegisterCoreClasses();
  RegisterProgramClasses(SuiteProgram::kWipe);
  URegistrar::RegisterClass<YBWindow>(kYBWindowClassID);
  URegistrar::RegisterClass<YBProgressWindow>(kYBProgressWindowClassID);
  RegisterVolumeChooserClasses();
  RegisterDeviceWindowClasses();
  RegisterPatternDialogClasses();
  SetProgressWindowFactory(&MakeProgressWindow);
  SetWipeStopReporter(&ReportStopInMainWindow);
  InstallDragWipeConfirmation();
  RegisterWipeIcons();
}
