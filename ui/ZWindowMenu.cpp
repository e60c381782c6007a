/*
 * Keeps a menu's tail in step with the open windows: one item per listed window, behind the menu's
 * fixed items and a separator. An attachment on a window hands it to the current handler when the
 * window finishes creation, then broadcasts title and activation changes, and its death takes the
 * item away. The handler also sits on the application, where it answers status requests for the
 * items and selects the window whose item is chosen. The order of fWindows is the order of the
 * items, so both must change together.
 */
#include "ui/ZWindowMenu.h"

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZWindow.h"

ZWindowMenuHandler* ZWindowMenuHandler::sCurrent = nullptr;

namespace {
constexpr UInt32 kWindowListGrowth = 3;
// Pascal strings with the length first. In InsertMenuItem text, a parenthesis disables the item
// and a hyphen makes it a separator.
const UInt8 kSeparatorItem[] = {2, '(', '-'};
const UInt8 kPlaceholderItem[] = {1, ' '};
}  // namespace

ZWindowMenuHandler::ZWindowMenuHandler(ResIDT menuID)
    : LAttachment(msg_AnyMessage, true), fWindows(kWindowListGrowth, 0), fMenuID(menuID) {
  fMenu = GetMenuHandle(menuID);
  if (fMenu) {
    // Counted before any window is added, as every later item number is reckoned from it.
    fFixed = CountMenuItems(fMenu);
    sCurrent = this;
  }
  if (LApplication* app = LApplication::GetApplication()) app->AddAttachment(this);
}

ZWindowMenuHandler::~ZWindowMenuHandler() {
  if (sCurrent == this) sCurrent = nullptr;
}

MenuItemIndex ZWindowMenuHandler::ItemForIndex(UInt32 index) const {
  // With 5 fixed items the separator is item 6 and index 0 is item 7; with none there is no
  // separator and index 0 is item 1.
  return MenuItemIndex(fFixed > 0 ? fFixed + 2 + index : index + 1);
}

LWindow* ZWindowMenuHandler::WindowAt(UInt32 index) const {
  return index < fWindows.GetCount() ? fWindows.ValueAt(index) : nullptr;
}

UInt32 ZWindowMenuHandler::CountWindows() const { return fWindows.GetCount(); }

void ZWindowMenuHandler::ExecuteSelf(MessageT message, void* ioParam) {
  // Reset for each message, because the flag would otherwise keep the false set by an earlier one.
  // False marks the message as dealt with here.
  SetExecuteHost(true);
  if (!fMenu) return;
  if (message == msg_CommandStatus) {
    auto* status = static_cast<SCommandStatus*>(ioParam);
    // Item 0 stands for the menu as a whole, which is enabled while it lists a window.
    if (status && status->command == LCommander::SyntheticCommandForMenuItem(fMenuID, 0)) {
      if (status->enabled) *status->enabled = CountWindows() > 0;
      SetExecuteHost(false);
      return;
    }
    // The menu bar asks every item's status before the menu shows: a
    // window's item stays enabled, as AddWindow left it, or it could not
    // be chosen.
    SInt16 menuID = 0, item = 0;
    if (status && LCommander::IsSyntheticCommand(status->command, menuID, item) && menuID == fMenuID &&
        item > fFixed) {
      // The reverse of ItemForIndex. With 5 fixed items, item 7 gives 0, and the separator, item
      // 6, gives -1 and so stays disabled.
      const SInt32 index = fFixed > 0 ? SInt32(item) - fFixed - 2 : SInt32(item) - 1;
      if (status->enabled) *status->enabled = index >= 0 && WindowAt(UInt32(index)) != nullptr;
      SetExecuteHost(false);
    }
    return;
  }
  SInt16 menuID = 0, item = 0;
  if (LCommander::IsSyntheticCommand(CommandT(message), menuID, item) && menuID == fMenuID && item > fFixed) {
    SetExecuteHost(false);
    const SInt32 index = fFixed > 0 ? SInt32(item) - fFixed - 2 : SInt32(item) - 1;
    if (index >= 0)
      if (LWindow* window = WindowAt(UInt32(index))) SelectWindow(UInt32(index), window);
  }
}

void ZWindowMenuHandler::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_BroadcasterDied: {
      auto* dying = static_cast<LBroadcaster*>(ioParam);
      for (auto it = fAnnouncers.begin(); it != fAnnouncers.end(); ++it) {
        if (it->first != dying) continue;
        // Copied before the erase makes the iterator invalid, which is also why the loop ends
        // here. The stored pair tells which window the dying attachment announced.
        LWindow* window = it->second;
        fAnnouncers.erase(it);
        RemoveWindow(window);
        break;
      }
      break;
    }
    case msg_WindowActivationChanged:
      CheckWindowItem(static_cast<LWindow*>(ioParam));
      break;
    case msg_WindowTitleChanged:
      UpdateWindowItemText(static_cast<LWindow*>(ioParam));
      break;
    default:
      break;
  }
}

void ZWindowMenuHandler::GetWindowTitle(LWindow* window, Str255 outTitle, SInt16& outIndent) {
  outIndent = 0;
  outTitle[0] = 0;
  CFStringRef title = window->CopyCFDescriptor();
  if (!title) return;
  // The buffer holds a length byte and 255 bytes of text; a title that does not fit gives an empty
  // string.
  if (!CFStringGetPascalString(title, outTitle, 256, kCFStringEncodingUTF8)) outTitle[0] = 0;
  CFRelease(title);
}

CFStringRef ZWindowMenuHandler::CopyWindowTitle(LWindow* window, SInt16& outIndent) {
  outIndent = 0;
  return window->CopyCFDescriptor();
}

// Falls back on the Pascal title when CopyWindowTitle gives nil. The caller releases the result.
CFStringRef ZWindowMenuHandler::TitleOf(LWindow* window, SInt16& outIndent) {
  CFStringRef title = CopyWindowTitle(window, outIndent);
  if (title) return title;
  Str255 text;
  GetWindowTitle(window, text, outIndent);
  return CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingUTF8);
}

void ZWindowMenuHandler::EnableItem(MenuItemIndex item) { EnableMenuItem(fMenu, item); }

void ZWindowMenuHandler::WillRemoveItem(MenuItemIndex, LWindow*) {}

void ZWindowMenuHandler::SelectWindow(UInt32, LWindow* window) { window->Select(); }

void ZWindowMenuHandler::AddWindow(LWindow* window) {
  if (!fMenu || !window) return;
  const UInt32 n = CountWindows();
  SInt16 indent = 0;
  CFStringRef title = TitleOf(window, indent);
  // The list grows before the menu is touched, so a failure leaves the menu as it was. The title
  // is released first because ThrowOSErr does not return.
  const OSErr err = fWindows.AppendValue(window);
  if (err != noErr) {
    if (title) CFRelease(title);
    ThrowOSErr(err);
  }
  if (fFixed > 0 && CountWindows() == 1) InsertMenuItem(fMenu, kSeparatorItem, fFixed);
  // The item to insert behind. With 5 fixed items the first window goes after the separator, item
  // 6, and becomes item 7; the second goes after 7. With no fixed items the first goes after 0, at
  // the top.
  const MenuItemIndex after = MenuItemIndex(fFixed > 0 ? n + fFixed + 1 : n);
  InsertMenuItem(fMenu, kPlaceholderItem, after);
  const MenuItemIndex item = MenuItemIndex(after + 1);
  if (title) {
    // Set separately from the insertion, so that characters in a title such as a parenthesis or
    // semicolon are not taken as menu commands.
    SetMenuItemTextWithCFString(fMenu, item, title);
    CFRelease(title);
  }
  if (indent != 0) SetMenuItemIndent(fMenu, item, UInt32(indent));
  EnableItem(item);
}

void ZWindowMenuHandler::AddWindowFrom(LBroadcaster* attachment, LWindow* window) {
  AddWindow(window);
  fAnnouncers.emplace_back(attachment, window);
  // Listening brings the title and activation messages, and the broadcaster's death, which removes
  // the item.
  attachment->AddListener(this);
}

void ZWindowMenuHandler::CheckWindowItem(LWindow* window) {
  const SInt32 index = fWindows.IndexOfValue(window);
  if (!fMenu || index < 0) return;
  // Sets or clears the mark of this one item, so the window losing activation must report as well
  // as the one gaining it.
  CheckMenuItem(fMenu, ItemForIndex(UInt32(index)), window->IsVisible() && window->IsActive());
}

void ZWindowMenuHandler::UpdateWindowItemText(LWindow* window) {
  const SInt32 index = fWindows.IndexOfValue(window);
  if (!fMenu || index < 0) return;
  SInt16 indent = 0;
  if (CFStringRef title = TitleOf(window, indent)) {
    SetMenuItemTextWithCFString(fMenu, ItemForIndex(UInt32(index)), title);
    CFRelease(title);
  }
}

SInt32 ZWindowMenuHandler::RemoveWindow(LWindow* window) {
  const SInt32 index = fWindows.IndexOfValue(window);
  if (index < 0) return -1;
  fWindows.RemoveAt(UInt32(index));
  if (!fMenu) return index;
  // Still correct after the removal from the list, since it depends on the index and fFixed alone.
  // The hook then runs while the item is still in the menu.
  const MenuItemIndex item = ItemForIndex(UInt32(index));
  WillRemoveItem(item, window);
  DeleteMenuItem(fMenu, item);
  // The last window takes the separator with it, and AddWindow inserts it again for the next first
  // window.
  if (fFixed > 0 && CountWindows() == 0) DeleteMenuItem(fMenu, MenuItemIndex(fFixed + 1));
  return index;
}

// The window's attachment ------------------------------------------------------

ZWindowMenuAttachment::ZWindowMenuAttachment(LWindow* window, Boolean relayActivation)
    : LAttachment(msg_AnyMessage, true), fWindow(window), fRelayActivation(relayActivation) {
  if (window) window->AddAttachment(this);
}

ZWindowMenuAttachment::ZWindowMenuAttachment(LStream* stream) : LAttachment(stream) {
  *stream >> fRelayActivation;
  // Nil when the host is not a window, and ExecuteSelf then ignores every message.
  fWindow = dynamic_cast<LWindow*>(GetOwnerHost());
}

void ZWindowMenuAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  SetExecuteHost(true);
  if (!fWindow) return;
  switch (message) {
    case msg_FinishCreate:
      // Done once, at the end of creation. If there is no handler at that moment, the window is
      // not listed later by this attachment.
      if (ZWindowMenuHandler* handler = ZWindowMenuHandler::GetCurrent()) handler->AddWindowFrom(this, fWindow);
      break;
    case msg_WindowActivationChanged:
      if (fRelayActivation) BroadcastMessage(msg_WindowActivationChanged, fWindow);
      break;
    case msg_WindowTitleChanged:
      BroadcastMessage(msg_WindowTitleChanged, fWindow);
      break;
    case msg_WindowMenuAddListener:
      // The parameter must have been passed as an LListener pointer, because the cast from void
      // cannot adjust it from another base or derived type.
      if (ioParam) AddListener(static_cast<LListener*>(ioParam));
      break;
    default:
      break;
  }
}

void RegisterWindowMenuClasses() {
  URegistrar::RegisterClass<ZWindowMenuAttachment>(kZWindowMenuAttachmentClassID);
}
