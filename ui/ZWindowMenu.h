// The Window menu: a handler attached to the application lists the open
// windows below the menu's fixed items (F, the item count when it was made),
// after a separator while any window is listed; choosing a window's item
// selects that window and the front window's item is checked. Each listed
// window carries a ZWindowMenuAttachment ('WMnu'), which announces it once
// built, relays its activation (when asked to) and title changes, and takes
// it off the list when the window goes away.
#pragma once

#include <utility>
#include <vector>

#include "foundation/ZGenericPtrArray.h"
#include "platform/text/CFString.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/Menus.h"

class LWindow;
class LStream;

constexpr ClassIDT kZWindowMenuAttachmentClassID = FourCC("WMnu");

// A window's attachments hear this with a listener as parameter, which then
// listens to the window's menu attachment.
enum : MessageT { msg_WindowMenuAddListener = 24053 };

class ZWindowMenuHandler : public LAttachment, public LListener {
 public:
  explicit ZWindowMenuHandler(ResIDT menuID);
  ~ZWindowMenuHandler() override;

  // The handler windows announce themselves to; null when none.
  static ZWindowMenuHandler* GetCurrent() { return sCurrent; }

  void ListenToMessage(MessageT message, void* ioParam) override;
  virtual void AddWindow(LWindow* window);
  virtual UInt32 CountWindows() const;
  virtual void GetWindowTitle(LWindow* window, Str255 outTitle, SInt16& outIndent);
  virtual CFStringRef CopyWindowTitle(LWindow* window, SInt16& outIndent);
  virtual void EnableItem(MenuItemIndex item);
  virtual void WillRemoveItem(MenuItemIndex item, LWindow* window);
  virtual void SelectWindow(UInt32 index, LWindow* window);
  virtual void CheckWindowItem(LWindow* window);
  virtual void UpdateWindowItemText(LWindow* window);
  virtual SInt32 RemoveWindow(LWindow* window);

  MenuRef GetMenu() const { return fMenu; }
  UInt16 GetFixedItemCount() const { return fFixed; }
  // The menu item of the window at that index.
  MenuItemIndex ItemForIndex(UInt32 index) const;
  LWindow* WindowAt(UInt32 index) const;

  // Called by a window's attachment once the window is built.
  void AddWindowFrom(LBroadcaster* attachment, LWindow* window);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  CFStringRef TitleOf(LWindow* window, SInt16& outIndent);

  ZGenericPtrArray<LWindow*> fWindows;
  ResIDT fMenuID;
  MenuRef fMenu = nullptr;
  UInt16 fFixed = 0;
  // Which attachment announced which window: a dying attachment is no
  // longer itself when it says so.
  std::vector<std::pair<LBroadcaster*, LWindow*>> fAnnouncers;
  static ZWindowMenuHandler* sCurrent;
};

class ZWindowMenuAttachment : public LAttachment, public LBroadcaster {
 public:
  ZWindowMenuAttachment(LWindow* window, Boolean relayActivation);
  explicit ZWindowMenuAttachment(LStream* stream);

  LWindow* GetWindow() const { return fWindow; }
  Boolean GetRelayActivation() const { return fRelayActivation; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LWindow* fWindow = nullptr;
  Boolean fRelayActivation = false;
};

// Registers 'WMnu'.
void RegisterWindowMenuClasses();
