// uigallery: every page of the user interface in a terminal, to try by
// hand (and for the terminal tests). A Pages menu opens each page; the
// layouts of the gallery's resource file come after the built-in pages.
// Command-Q (Alt-Q in a terminal) quits.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "infowindows/InfoClasses.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/ApplicationResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LTableStringRows.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "tools/uigallery/GalleryPages.h"
#include "tools/uigallery/GalleryApplication.h"
#include "tools/uigallery/GalleryToolkit.h"

namespace {

enum : MenuID { kFileMenu = 128, kPagesMenu = 129 };
enum : MenuItemIndex { kCloseItem = 1, kQuitItem = 3 };

constexpr ResType kLayoutType = FourCC("PPob");

// The top of the layouts' commander chain. A layout dialog's OK and Cancel
// (its buttons' messages 900 and 901, and Return, Enter and Escape through
// them) come up the chain to here, as they would to a program's dialog
// handler: the gallery closes the dialog they came from once the event
// that sent them is handled, since the button is still on the stack.
class GalleryCommander : public LCommander {
 public:
  bool answered = false;
  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    if (command == msg_OK || command == msg_Cancel) {
      answered = true;
      return true;
    }
    return LCommander::ObeyCommand(command, ioParam);
  }
};

class Gallery {
 public:
  bool quit = false;

  void Start() {
    Str255 text;
    gallery::PascalString("File", text);
    MenuRef file = NewMenu(kFileMenu, text);
    gallery::PascalString("Close/W;(-;Quit/Q", text);
    AppendMenu(file, text);
    InsertMenu(file, 0);
    gallery::PascalString("Pages", text);
    MenuRef pages = NewMenu(kPagesMenu, text);
    for (const gallery::PageKind& kind : gallery::GalleryPageTable()) AddItem(pages, kind.name);
    FindLayouts(pages);
    InsertMenu(pages, 0);
    DrawMenuBar();
    static const EventTypeSpec kWheel[] = {{kEventClassMouse, kEventMouseWheelMoved}};
    InstallApplicationEventHandler(OnWheel, 1, kWheel, this, nullptr);
    Open(0);  // the first page
  }

  void Handle(const EventRecord& event) {
    switch (event.what) {
      case mouseDown: MouseDown(event); break;
      case keyDown:
      case autoKey: KeyDown(event); break;
      case updateEvt: Update(event); break;
      case activateEvt: Activate(event); break;
      case kHighLevelEvent: AEProcessAppleEvent(&event); break;
      default: break;
    }
    ForgetClosedLayouts();
    if (top_.answered) {
      top_.answered = false;
      if (WindowRef front = FrontWindow(); front && IsLayout(front)) Close(front);
    }
  }

  void Idle() {
    if (WindowRef front = FrontWindow())
      if (gallery::Page* page = PageOf(front)) {
        SetPortWindowPort(front);
        page->Idle();
      }
  }

  void CloseAll() {
    pages_.clear();
    for (auto& [window, layout] : layouts_) delete layout;
    layouts_.clear();
  }

 private:
  void AddItem(MenuRef menu, const std::string& name) {
    Str255 text;
    gallery::PascalString("x", text);
    AppendMenu(menu, text);  // the text is set apart: AppendMenu reads metacharacters
    gallery::PascalString(name, text);
    SetMenuItemText(menu, CountMenuItems(menu), text);
  }

  // Every 'PPob' of the gallery's file, after the built-in pages.
  void FindLayouts(MenuRef pages) {
    const SInt16 count = Count1Resources(kLayoutType);
    for (SInt16 i = 1; i <= count; ++i) {
      ::Handle h = Get1IndResource(kLayoutType, i);
      if (!h) continue;
      ResID id = 0;
      ResType type = 0;
      Str255 name;
      GetResInfo(h, &id, &type, name);
      if (gallery::IsRunByCode(id)) continue;
      std::string title = name[0] ? std::string(reinterpret_cast<const char*>(name + 1), name[0])
                                  : "Layout " + std::to_string(id);
      if (layoutIDs_.empty()) AddItem(pages, "-");
      layoutIDs_.push_back(id);
      AddItem(pages, title);
    }
    if (layoutIDs_.empty()) return;
    RegisterCoreClasses();
    RegisterWindowClasses();
    RegisterStringRowTables();  // the tables show the 'STR#' their pane IDs name
    RegisterTextPaneClasses();
    gallery::RegisterGalleryToolkitClasses();
    RegisterInfoWindowClasses();
  }

  void Open(size_t index) {
    const auto& table = gallery::GalleryPageTable();
    if (index < table.size()) {
      for (auto& page : table[index].open()) {
        WindowRef w = page->window();
        pages_[w] = std::move(page);
        InvalAll(w);
      }
      return;
    }
    const size_t layout = index - table.size() - 1;  // past the separator
    if (index <= table.size() || layout >= layoutIDs_.size()) return;
    // A layout the class library cannot build (damaged, or naming a class
    // it lacks) beeps; the gallery goes on.
    LWindow* window = nullptr;
    try {
      window = LWindow::CreateWindow(layoutIDs_[layout], &top_);
    } catch (const ToolboxException&) {
      window = nullptr;
    }
    if (!window) {
      SysBeep(1);
      return;
    }
    layouts_[window->GetMacWindow()] = window;
    ShowWindow(window->GetMacWindow());
    SelectWindow(window->GetMacWindow());
  }

  void Close(WindowRef w) {
    if (!w) return;
    auto layout = layouts_.find(w);
    if (layout != layouts_.end()) {
      LWindow* window = layout->second;
      layouts_.erase(layout);
      window->DoClose();  // a toolkit window keeps its placement on the way
      return;
    }
    auto page = pages_.find(w);
    if (page == pages_.end()) {
      // It asks before it goes when it holds changes.
      if (LWindow* window = LWindow::FetchWindowObject(w)) window->AttemptClose();
      return;
    }
    std::unique_ptr<gallery::Page> gone = std::move(page->second);
    pages_.erase(page);
    gone.reset();
    DisposeWindow(w);
  }

  void Menu(SInt32 choice) {
    const MenuID menu = MenuID(choice >> 16);
    const MenuItemIndex item = MenuItemIndex(choice & 0xFFFF);
    if (menu == kFileMenu && item == kCloseItem) Close(FrontWindow());
    if (menu == kFileMenu && item == kQuitItem) quit = true;
    if (menu == kPagesMenu && item >= 1) Open(item - 1);
    // Other menus (the Window menu) belong to the application's commanders.
    if (menu != kFileMenu && menu != kPagesMenu && item >= 1)
      if (LApplication* app = LApplication::GetApplication())
        app->ProcessCommand(LCommander::SyntheticCommandForMenuItem(menu, item));
    HiliteMenu(0);
  }

  // A shown window of a modal class keeps the person to itself, as the
  // class library's modal loops do: clicks elsewhere and on the menu bar
  // beep, menu keys are off; Escape or Command-period closes it.
  static WindowRef ShownModal() {
    for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) {
      WindowClass windowClass = 0;
      if (!IsWindowVisible(w) || GetWindowClass(w, &windowClass) != noErr) continue;
      if (windowClass == kModalWindowClass || windowClass == kMovableModalWindowClass ||
          windowClass == kAlertWindowClass || windowClass == kMovableAlertWindowClass)
        return w;
    }
    return nullptr;
  }

  void MouseDown(const EventRecord& event) {
    WindowRef w = nullptr;
    const WindowPartCode part = FindWindow(event.where, &w);
    if (WindowRef modal = ShownModal(); modal && w != modal) {
      SysBeep(1);
      return;
    }
    if (part == inMenuBar) {
      Menu(MenuSelect(event.where));
      return;
    }
    if (!w) return;
    if (IsLayout(w)) {
      dispatcher_.DispatchEvent(event);
      return;
    }
    const Rect anywhere{0, 0, 32767, 32767};
    switch (part) {
      case inDrag: DragWindow(w, event.where, &anywhere); break;
      case inGoAway:
        if (TrackGoAway(w, event.where)) Close(w);
        break;
      case inGrow: {
        const Rect limits{64, 128, 32767, 32767};
        if (const long size = GrowWindow(w, event.where, &limits)) {
          SizeWindow(w, SInt16(size & 0xFFFF), SInt16(size >> 16), true);
          InvalAll(w);
        }
        break;
      }
      case inZoomIn:
      case inZoomOut:
        if (TrackBox(w, event.where, part)) {
          ZoomWindow(w, part, false);
          InvalAll(w);
        }
        break;
      case inContent: {
        // A click in a window behind brings it to the front and counts too.
        if (w != FrontWindow()) SelectWindow(w);
        if (gallery::Page* page = PageOf(w)) {
          SetPortWindowPort(w);
          Point local = event.where;
          GlobalToLocal(&local);
          page->Click(local, event);
        }
        break;
      }
      default: break;
    }
  }

  void KeyDown(const EventRecord& event) {
    if (WindowRef modal = ShownModal()) {
      if (IsCancelKeyEvent(event, KeyRepeats::kTaken)) {
        Close(modal);
        return;
      }
      if (event.modifiers & cmdKey) {
        SysBeep(1);
        return;
      }
    }
    if (event.modifiers & cmdKey) {
      if (const SInt32 choice = MenuEvent(&event)) {
        Menu(choice);
        return;
      }
    }
    WindowRef front = FrontWindow();
    if (front && IsLayout(front)) {
      dispatcher_.DispatchEvent(event);
      return;
    }
    // A Command key no menu takes is no text: a beep, as for a key no page takes.
    gallery::Page* page = front ? PageOf(front) : nullptr;
    if (page && !(event.modifiers & cmdKey)) {
      SetPortWindowPort(front);
      if (page->Key(event)) return;
    }
    const UInt8 c = UInt8(event.message & charCodeMask);
    if ((event.modifiers & cmdKey) || c < kSpaceCharCode) SysBeep(1);
  }

  // The wheel over a page, from the front end as a Carbon event.
  static OSStatus OnWheel(EventHandlerCallRef, EventRef event, void* self) {
    Point where{0, 0};
    SInt32 delta = 0;
    if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where) !=
            noErr ||
        GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr, &delta) !=
            noErr)
      return eventNotHandledErr;
    WindowRef w = nullptr;
    if (FindWindow(where, &w) != inContent || w == nullptr) return eventNotHandledErr;
    gallery::Page* page = static_cast<Gallery*>(self)->PageOf(w);
    if (!page) return eventNotHandledErr;
    SetPortWindowPort(w);
    return page->Wheel(where, delta) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
  }

  void Update(const EventRecord& event) {
    WindowRef w = GetWindowFromEventMessage(event.message);
    if (!w) return;
    if (IsLayout(w)) {
      dispatcher_.DispatchEvent(event);
      return;
    }
    BeginUpdate(w);
    if (gallery::Page* page = PageOf(w)) {
      SetPortWindowPort(w);
      page->Draw();
    }
    EndUpdate(w);
  }

  void Activate(const EventRecord& event) {
    WindowRef w = GetWindowFromEventMessage(event.message);
    if (!w) return;
    if (IsLayout(w)) {
      dispatcher_.DispatchEvent(event);
      return;
    }
    if (gallery::Page* page = PageOf(w)) {
      SetPortWindowPort(w);
      page->Activate((event.modifiers & activeFlag) != 0);
    }
  }

  // A layout window that closed itself (its close box) is gone from the
  // class library's windows.
  void ForgetClosedLayouts() {
    std::erase_if(layouts_, [](const auto& entry) { return LWindow::FetchWindowObject(entry.first) != entry.second; });
  }

  // A layout window of the menu, or a window of the class library that a
  // page's panes opened (a record window of the template view).
  bool IsLayout(WindowRef w) {
    return layouts_.count(w) != 0 || (PageOf(w) == nullptr && LWindow::FetchWindowObject(w) != nullptr);
  }

  gallery::Page* PageOf(WindowRef w) {
    auto it = pages_.find(w);
    return it == pages_.end() ? nullptr : it->second.get();
  }

  static void InvalAll(WindowRef w) {
    Rect bounds;
    GetWindowPortBounds(w, &bounds);
    InvalWindowRect(w, &bounds);
  }

  std::map<WindowRef, std::unique_ptr<gallery::Page>> pages_;
  std::map<WindowRef, LWindow*> layouts_;
  std::vector<ResID> layoutIDs_;
  GalleryCommander top_;
  LEventDispatcher dispatcher_;
};

bool gQuitAsked = false;

OSErr OnQuit(const AppleEvent*, AppleEvent*, SRefCon) {
  gQuitAsked = true;
  return noErr;
}

}  // namespace

int main() {
  terminal::TerminalFrontEnd front;
  if (!front.Start(0, 1)) {
    std::fprintf(stderr, "uigallery: standard input and output must be a terminal\n");
    return 2;
  }
  // The terminal is ours: a program the gallery hands over to waits until it
  // has been restored, and the gallery waits for that program on its way out.
  ClaimTerminal();
  OpenApplicationResourceFile();  // the layouts and the busy cursors; the built-in pages need none
  gallery::GalleryApplication application;  // before the quit handler below, which stays the gallery's
  AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, NewAEEventHandlerUPP(OnQuit), 0, false);
  Gallery gallery;
  gallery.Start();
  // A quit signal or a lost terminal ends it too (the terminal is restored).
  while (!gallery.quit && !gQuitAsked && !front.IsQuitAsked() && front.IsRunning()) {
    EventRecord event;
    if (WaitNextEvent(everyEvent, &event, 30, nullptr)) gallery.Handle(event);
    else gallery.Idle();
    front.Redraw();
  }
  front.Stop();
  gallery.CloseAll();
  return 0;
}
