#include "platform/ui/terminal/TerminalFrontEnd.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"
#include "platform/events/Keyboard.h"
#include "platform/events/Mouse.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/CursorResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/TextCaret.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"

namespace terminal {
namespace {

TerminalFrontEnd* gBeeper = nullptr;
void RingBell(SInt16) {
  if (gBeeper) gBeeper->Beep();
}

UInt32 MillisecondsToTicks(int ms) { return ms <= 0 ? 0 : UInt32((SInt64(ms) * 60 + 999) / 1000); }

Point Centre(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

bool Inside(const Rect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// The frame of an animated cursor that the shown 'CURS' is, looked up once
// per cursor through the resource chain; -1 when it is no such frame.
int AnimatedFrameOf(SInt32 cursorID) {
  static std::map<SInt32, int> known;
  auto it = known.find(cursorID);
  if (it != known.end()) return it->second;
  int found = -1;
  const SInt16 saved = CurResFile();
  SInt16 file = 0;
  for (OSErr err = GetTopResourceFile(&file); err == noErr && found < 0;) {
    UseResFile(file);
    const SInt16 count = Count1Resources(kAnimatedCursorType);
    for (SInt16 i = 1; i <= count && found < 0; ++i) {
      AnimatedCursorRecord record;
      if (ReadAnimatedCursor(Get1IndResource(kAnimatedCursorType, i), &record) != noErr) continue;
      for (size_t k = 0; k < record.frames.size(); ++k)
        if (record.frames[k] == cursorID) found = int(k);
    }
    SInt16 next = 0;
    if (GetNextResourceFile(file, &next) != noErr || next == file) break;
    file = next;
  }
  UseResFile(saved);
  known[cursorID] = found;
  return found;
}

// The spinner's frame while the busy cursor shows; -1 otherwise.
int BusyFrame() {
  const SInt32 theme = ShownThemeCursor();
  if (theme == kThemeWatchCursor || theme == kThemeSpinningCursor) return int(CursorChangeCount() % 4);
  const SInt32 id = ShownCursorResourceID();
  return id == kNoCursorID ? -1 : AnimatedFrameOf(id);
}

}  // namespace

TerminalFrontEnd::~TerminalFrontEnd() { Stop(); }

bool TerminalFrontEnd::Start(int inFd, int outFd) {
  fCaps = CapabilitiesFor(std::getenv("TERM"), std::getenv("COLORTERM"));
  if (!fSession.Enter(inFd, outFd, fCaps)) return false;
  fIn = inFd;
  fOut = outFd;
  fDead = false;
  fQuitAsked = false;
  SetAnswererGone(false);
  fMenu = MenuMode();
  fMode = fCaps.colors;
  fShownAttributes = UInt8((fCaps.bold ? kCellBold : 0) | (fCaps.dim ? kCellDim : 0) |
                           (fCaps.underline ? kCellUnderline : 0) | (fCaps.reverse ? kCellReverse : 0));
  fDecoder.SetKeySequences(fCaps.keys);
  gBeeper = this;
  SetBeepHook(RingBell);
  ApplySize(QuerySize(fOut));
  Attach();
  return true;
}

void TerminalFrontEnd::WatchQuitSignals() {
  if (fSession.IsActive() || fSignalSource != 0) return;
  const int wake = TerminalSession::WatchQuitSignals();
  if (wake < 0) return;
  fDead = false;
  fQuitAsked = false;
  fSignalSource = EventLoop::Main().AddDescriptor(wake, POLLIN, [this](int, short) { OnSignals(); });
}

void TerminalFrontEnd::Stop() {
  Detach();
  if (gBeeper == this) {
    SetBeepHook(nullptr);
    gBeeper = nullptr;
  }
  fSession.Leave();
}

void TerminalFrontEnd::Release() {
  Detach();
  fSession.Leave();
}

bool TerminalFrontEnd::Take() {
  if (fDead || !fSession.Enter(fIn, fOut, fCaps)) return false;
  fShown = TerminalFrame();
  ApplySize(QuerySize(fOut));
  Attach();
  return true;
}

// The terminal and the signals' wake-up as sources of the program's loop;
// the pump and the menu tracking's hook draw while a loop tracks.
void TerminalFrontEnd::Attach() {
  EventLoop& loop = EventLoop::Main();
  if (fInputSource == 0) fInputSource = loop.AddDescriptor(fIn, POLLIN, [this](int, short revents) { OnInput(revents); });
  if (fSignalSource == 0 && fSession.WakeDescriptor() >= 0)
    fSignalSource = loop.AddDescriptor(fSession.WakeDescriptor(), POLLIN, [this](int, short) { OnSignals(); });
  SetMousePump([this] { Pump(); });
  SetMenuTrackingHook([this] {
    Settle(false);
    Redraw();
  });
  SetBeforeWaitHook([this] {
    Settle(true);
    ZoomNewWindows();
    Redraw();
    if (fAudit.IsActive()) AuditScreen();
  });
  SetFrameDueHook([this] { Redraw(); });
  // A person at the terminal answers dialogs, alerts, the colour picker and
  // the file dialogs: they wait for input.
  SetDialogFrontEnd(true);
  SetNavigationFrontEnd(true);
  SetTextCaretShownByFrontEnd(true);
  // Idle, the program sleeps until input, a timer or a periodical is due.
  LPeriodical::SetWaitsUntilDue(true);
  SetHelpPageHook([this] { OpenKeyList(); });
}

void TerminalFrontEnd::Detach() {
  EventLoop& loop = EventLoop::Main();
  if (fInputSource) loop.RemoveDescriptor(fInputSource);
  if (fSignalSource) loop.RemoveDescriptor(fSignalSource);
  if (fEscapeTimer) loop.RemoveTimer(fEscapeTimer);
  fInputSource = fSignalSource = fEscapeTimer = 0;
  SetMousePump(nullptr);
  SetMenuTrackingHook(nullptr);
  SetBeforeWaitHook(nullptr);
  SetFrameDueHook(nullptr);
  SetDialogFrontEnd(false);
  SetNavigationFrontEnd(false);
  SetTextCaretShownByFrontEnd(false);
  LPeriodical::SetWaitsUntilDue(false);
  SetHelpPageHook(nullptr);
}

// A window that can zoom takes the terminal as a screen's standard state:
// it opens zoomed, and one that was zoomed zooms again on a new screen.
namespace {
std::vector<std::pair<LWindow*, Boolean>> WindowsAndZoom() {
  std::vector<std::pair<LWindow*, Boolean>> windows;
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w))
    if (LWindow* object = LWindow::FetchWindowObject(w))
      windows.emplace_back(object, object->HasAttribute(windAttr_Zoomable) && object->IsInStandardState());
  return windows;
}
}  // namespace

void TerminalFrontEnd::ZoomNewWindows() {
  std::set<UInt32> seen;
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) {
    const UInt32 number = GetWindowEventMessage(w);
    if (fSeen.count(number) != 0) {
      seen.insert(number);
      continue;
    }
    if (!IsWindowVisible(w)) continue;
    seen.insert(number);
    LWindow* object = LWindow::FetchWindowObject(w);
    if (object == nullptr || !object->HasAttribute(windAttr_Zoomable) || object->IsInStandardState()) continue;
    object->DoSetZoom(true);
    // Drawn now: the loop is about to wait, with nothing to wake it for
    // the update the new size asks for.
    object->UpdatePort();
  }
  fSeen.swap(seen);
}

ScreenConfig TerminalScreen(int columns, int rows) {
  ScreenConfig screen;
  screen.bounds = Rect{0, 0, SInt16(std::max(1, rows - 1) * 16), SInt16(columns * 8)};
  screen.main = true;
  // A titled window's edges take a cell beside its content and a row below.
  screen.keepLeft = screen.keepRight = 8;
  screen.keepBottom = 16;
  return screen;
}

// The screen device takes the terminal's size less the hint line; windows
// move so that their title rows (and a titled window's frame) lie on the
// screen, and go back towards where their owner put them as it grows.
void TerminalFrontEnd::ApplySize(TerminalSize size) {
  const std::vector<std::pair<LWindow*, Boolean>> windows = WindowsAndZoom();
  fSize = size;
  fDecoder.SetScreenCells(size.columns, size.rows);
  SetScreenConfiguration({TerminalScreen(size.columns, size.rows)});
  for (const auto& [object, zoomed] : windows) object->ScreenChanged(zoomed);
  KeepWindowsOnScreen();
  fShown = TerminalFrame();  // everything again
  fCursorKnown = false;
}

void TerminalFrontEnd::KeepWindowsOnScreen() {
  const int width = fSize.columns * 8, height = std::max(1, fSize.rows - 1) * 16;
  std::map<WindowRef, Placement> kept;
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) {
    Rect structure, content;
    if (GetWindowBounds(w, kWindowStructureRgn, &structure) != noErr ||
        GetWindowBounds(w, kWindowContentRgn, &content) != noErr)
      continue;
    // Where the window should be and how large: as its owner made it,
    // unless someone moved or sized it since it was last placed here.
    Point owner{content.top, content.left};
    SDimension16 ownerSize{SInt16(content.right - content.left), SInt16(content.bottom - content.top)};
    auto it = fPlaced.find(w);
    if (it != fPlaced.end() && it->second.placed.h == content.left && it->second.placed.v == content.top)
      owner = it->second.owner;
    if (it != fPlaced.end() && it->second.placedSize.width == ownerSize.width &&
        it->second.placedSize.height == ownerSize.height)
      ownerSize = it->second.ownerSize;
    WindowClass windowClass = kDocumentWindowClass;
    GetWindowClass(w, &windowClass);
    const WindowFrameKind frameKind = windowdef::FrameOf(windowClass);
    // The title row whole on the screen: below the menu bar, above the
    // last row.
    const int above = content.top - structure.top;
    int top = owner.v - above;
    if (top > height - 16) top = std::max(16, height - 16);
    if (top < 16) top = 16;
    // A window of the class library is as large as its owner made it where
    // the screen has room below its title row, and no larger; its panes
    // follow.
    if (LWindow* object = LWindow::FetchWindowObject(w)) {
      const Rect shown = TerminalWindowBounds(frameKind, content);
      const int edgesAcross = (shown.right - shown.left) - (content.right - content.left);
      const int edgesBelow = shown.bottom - content.bottom;
      const SInt16 w2 = SInt16(std::min(int(ownerSize.width), std::max(16, width - edgesAcross)));
      const SInt16 h2 = SInt16(std::min(int(ownerSize.height), std::max(16, height - top - above - edgesBelow)));
      if (w2 != content.right - content.left || h2 != content.bottom - content.top) {
        object->DoSetBounds(Rect{content.top, content.left, SInt16(content.top + h2), SInt16(content.left + w2)});
        GetWindowBounds(w, kWindowStructureRgn, &structure);
        GetWindowBounds(w, kWindowContentRgn, &content);
      }
    }
    const SDimension16 size{SInt16(content.right - content.left), SInt16(content.bottom - content.top)};
    // A titled window's frame takes a cell beside its content on the left
    // and on the right.
    const int side = frameKind == WindowFrameKind::kTitled ? 8 : 0;
    const int before = content.left - structure.left + side;
    const int across = structure.right - structure.left + 2 * side;
    // As far left as needed for its width (at 0 when wider).
    const int left = std::max(0, std::min(owner.h - before, width - across));
    const SInt16 h = SInt16(left + before), v = SInt16(top + above);
    if (h != content.left || v != content.top) MoveWindow(w, h, v, false);
    if (h != owner.h || v != owner.v || size.width != ownerSize.width || size.height != ownerSize.height)
      kept[w] = Placement{owner, Point{v, h}, ownerSize, size};
  }
  fPlaced.swap(kept);  // windows gone, or back in their place, are forgotten
}

void TerminalFrontEnd::AskQuit() {
  if (fQuitAsked) return;
  fQuitAsked = true;
  ProcessSerialNumber self{0, kCurrentProcess};
  AEAddressDesc target{};
  AppleEvent event{};
  if (AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target) == noErr &&
      AECreateAppleEvent(kCoreEventClass, kAEQuitApplication, &target, kAutoGenerateReturnID, kAnyTransactionID,
                         &event) == noErr)
    AESend(&event, nullptr, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
}

// The terminal is gone or the program was asked to quit: no more reads or
// writes, a tracking loop's button is let go, nobody answers a dialog any
// more (the open ones end as Cancel would end them), and the program quits.
void TerminalFrontEnd::Die() {
  Detach();
  fSession.Leave();
  SetAnswererGone(true);
  if (Button()) {
    Point where;
    GetGlobalMouse(&where);
    PostMouseUp(where, 0);
  }
  fMenu = MenuMode();
  fBacklog.clear();
  // A loop waiting for its next periodical (a minute, it may be) takes a
  // step now and sees that nobody answers.
  PostNullEvent(GetCurrentEventModifiers());
  AskQuit();
}

bool TerminalFrontEnd::Poll(int timeoutMs) {
  if (fDead || !fSession.IsActive()) return false;
  Settle(true);
  EventLoop::Main().RunOnce(MillisecondsToTicks(timeoutMs));
  return !fDead && fSession.IsActive();
}

void TerminalFrontEnd::Pump() {
  if (fDead || !fSession.IsActive()) return;
  Settle(true);
  Redraw();
  EventLoop::Main().RunOnce(2);
}

void TerminalFrontEnd::OnInput(short revents) {
  if (fDead) return;
  char buffer[4096];
  const ssize_t n = seam::read(fIn, buffer, sizeof buffer);
  if (n > 0) {
    Deliver(fDecoder.Feed(buffer, size_t(n), TickCount()));
  } else if (n == 0 || (errno != darwin::kEINTR && errno != darwin::kEAGAIN) ||
             (revents & (POLLHUP | POLLERR | POLLNVAL))) {
    fDead = true;  // EIO after a hang-up: never poll a dead descriptor again
    Die();
    return;
  }
  ArmEscapeTimer();
}

// A lone ESC is the Escape key once its short wait is over.
void TerminalFrontEnd::ArmEscapeTimer() {
  if (fEscapeTimer || !fDecoder.Waiting()) return;
  fEscapeTimer = EventLoop::Main().AddTimer(TerminalInputDecoder::kEscapeTicks + 1, 0, [this] {
    fEscapeTimer = 0;
    Deliver(fDecoder.Timeout(TickCount()));
    ArmEscapeTimer();
  });
}

void TerminalFrontEnd::OnSignals() {
  const unsigned signals = TerminalSession::TakeSignals();
  if (signals & kSignalHangUp) fDead = true;
  if (signals & kSignalQuit) {
    Die();  // the handler gave the terminal back already: draw no more
    return;
  }
  if (fDead) {
    Die();
    return;
  }
  if (signals & kSignalResumed) {
    fShown = TerminalFrame();
    fCursorKnown = false;  // the terminal was given back in between
  }
  if (signals & kSignalResize) ApplySize(QuerySize(fOut));
}

void TerminalFrontEnd::Deliver(const std::vector<TerminalInputEvent>& events) {
  for (const TerminalInputEvent& e : events) {
    if (fMenu.upHeld || fMenu.unsettled) {
      fBacklog.push_back(e);  // in order, until menu mode is settled
      continue;
    }
    if (e.kind == InputKind::kStop) {
      TerminalSession::Suspend();
      continue;
    }
    if (e.kind == InputKind::kWheel) {
      Wheel(e);
      continue;
    }
    if (fKeyList.open) {
      KeyListInput(e);
      continue;
    }
    if (e.kind == InputKind::kKeyDown && e.keyCode == kF1KeyCode && e.modifiers == 0 && !fMenu.active) {
      OpenKeyList();
      continue;
    }
    if (HintClick(e)) continue;
    if (!MenuInput(e)) PostTerminalInput(e);
  }
}

void TerminalFrontEnd::OpenKeyList() {
  std::vector<KeyHint> now;
  for (const Hint& hint : CurrentHints()) now.push_back(KeyHint{hint.key, hint.label});
  fKeyList.lines = KeyListOf(MenuBarMenus(), now);
  fKeyList.top = 0;
  fKeyList.open = true;
}

// Scrolling and closing; a click or the wheel outside it closes it too.
void TerminalFrontEnd::KeyListInput(const TerminalInputEvent& e) {
  const int last = std::max(0, int(fKeyList.lines.size()) - fKeyList.shown);
  int& top = fKeyList.top;
  if (e.kind == InputKind::kWheel) {
    top = std::clamp(top + (e.charCode ? -3 : 3), 0, last);
    return;
  }
  if (e.kind == InputKind::kMouseDown) fKeyList.open = false;
  if (e.kind != InputKind::kKeyDown) return;
  switch (e.keyCode) {
    case kUpArrowKeyCode: top = std::max(0, top - 1); return;
    case kDownArrowKeyCode: top = std::min(last, top + 1); return;
    case kPageUpKeyCode: top = std::max(0, top - fKeyList.shown); return;
    case kPageDownKeyCode: top = std::min(last, top + fKeyList.shown); return;
    case kHomeKeyCode: top = 0; return;
    case kEndKeyCode: top = last; return;
    case kF1KeyCode:
    case kEscapeKeyCode:
    case kReturnKeyCode:
      fKeyList.open = false;
      return;
    default: break;
  }
  if (e.charCode == 0x03 || (e.charCode == '.' && (e.modifiers & cmdKey)) || e.charCode == 'q') fKeyList.open = false;
}

// Menu mode is for a program that tracks the menu bar. Whether it does is
// known only once it has taken the mouse-down: a modal dialog beeps at a
// click on the bar and never opens a menu, and the release, held back so
// far, must then reach it, or the dialog's next click would be taken for a
// menu choice and its button would stay down.
void TerminalFrontEnd::Settle(bool mayCancel) {
  if (!fMenu.unsettled && !fMenu.upHeld) return;
  const bool open = !GetOpenMenus().empty();
  if (!open && !mayCancel) return;
  // A press the program has not taken yet says nothing: a loaded program
  // may run its loop's hooks before it reads the event. Only a program that
  // leaves it queued for long is taken not to track.
  EventRecord pending;
  if (!open && EventAvail(mDownMask, &pending) && TickCount() - fMenu.since < kMenuPressWait) return;
  if (fMenu.upHeld) {
    fMenu.upHeld = false;
    if (open) {
      fMenu.active = true;  // the menu stays open for the keyboard and the next click
      fMenu.item = 0;
      fMenu.at = fHeldUp.where;
    } else {
      PostTerminalInput(fHeldUp);
    }
  } else {
    fMenu.unsettled = false;
    if (!open) {
      // F10 with nobody tracking: the played press is let go again.
      const Point at = fMenu.at;
      fMenu = MenuMode();
      PostMouseUp(at, 0);
    }
  }
  std::vector<TerminalInputEvent> rest;
  rest.swap(fBacklog);
  Deliver(rest);
}

// ---- the menu bar from the keyboard ------------------------------------------

bool TerminalFrontEnd::MenuInput(const TerminalInputEvent& e) {
  const std::vector<MenuRef> bar = MenuBarMenus();
  auto titleAt = [&](Point p) -> int {
    for (size_t i = 0; i < bar.size(); ++i)
      if (Inside(GetMenuTitleRect(GetMenuID(bar[i])), p)) return int(i);
    return -1;
  };
  if (fMenu.active && !Button()) fMenu = MenuMode();  // the program's tracking ended on its own
  if (!fMenu.active) {
    if (e.kind == InputKind::kMenuBar) {
      if (bar.empty()) return true;
      fMenu.active = true;
      fMenu.menu = 0;
      fMenu.item = 0;
      fMenu.at = Centre(GetMenuTitleRect(GetMenuID(bar[0])));
      fMenu.unsettled = true;
      fMenu.since = TickCount();
      PostMouseDown(fMenu.at, 0);
      // The first item the keyboard can choose is highlighted, so that
      // Return chooses it.
      MenuStep(bar[0], true);
      return true;
    }
    if (e.kind == InputKind::kMouseDown && e.where.v < 16 && titleAt(e.where) >= 0) {
      fMenu.clickPending = true;
      fMenu.downAt = e.where;
      fMenu.menu = size_t(titleAt(e.where));
      return false;  // the program's MenuSelect takes it
    }
    if (e.kind == InputKind::kMouseUp && fMenu.swallowUp) {
      fMenu.swallowUp = false;
      return true;
    }
    if (e.kind == InputKind::kMouseUp && fMenu.clickPending) {
      fMenu.clickPending = false;
      // A click on a title, released where it went down: the menu stays
      // open, if the program opened it.
      if (e.where.v == fMenu.downAt.v && e.where.h == fMenu.downAt.h) {
        fMenu.upHeld = true;
        fMenu.since = TickCount();
        fHeldUp = e;
        Settle(false);
        return true;
      }
      return false;
    }
    if (e.kind == InputKind::kMouseMove) return false;
    fMenu.clickPending = false;
    fMenu.swallowUp = false;
    return false;
  }
  switch (e.kind) {
    case InputKind::kMenuBar: MenuEnd(false); return true;
    case InputKind::kMouseMove: {
      const int title = titleAt(e.where);
      if (title >= 0) fMenu.menu = size_t(title);
      MenuMoveTo(e.where);
      return true;
    }
    case InputKind::kMouseDown: {
      MenuMoveTo(e.where);
      const int title = titleAt(e.where);
      if (title >= 0) {
        fMenu.menu = size_t(title);
        fMenu.item = 0;
        return true;
      }
      fMenu.at = e.where;
      MenuEnd(true);
      fMenu.swallowUp = true;  // its mouse-up was played already
      return true;
    }
    case InputKind::kMouseUp: return true;
    case InputKind::kKeyDown: break;
    default: return false;  // modifiers, suspend and resume as ever
  }
  if (bar.empty()) {
    MenuEnd(false);
    return true;
  }
  MenuRef menu = bar[std::min(fMenu.menu, bar.size() - 1)];
  switch (e.keyCode) {
    case kLeftArrowKeyCode:
    case kRightArrowKeyCode:
      MenuOpen((fMenu.menu + (e.keyCode == kRightArrowKeyCode ? 1 : bar.size() - 1)) % bar.size());
      return true;
    case kDownArrowKeyCode:
    case kUpArrowKeyCode:
      MenuStep(menu, e.keyCode == kDownArrowKeyCode);
      return true;
    default: break;
  }
  EventRecord key{};
  key.what = keyDown;
  key.message = UInt32(e.keyCode) << 8 | e.charCode;
  key.modifiers = e.modifiers;
  if (IsDefaultKeyEvent(key, KeyRepeats::kIgnored)) MenuEnd(true);
  else if (IsCancelKeyEvent(key, KeyRepeats::kIgnored)) MenuEnd(false);  // Escape, Command-period, Ctrl-C
  return true;
}

// Moves the played mouse to the next (or the previous) item of the open
// menu that can be chosen, from the title to the first (or the last).
void TerminalFrontEnd::MenuStep(MenuRef menu, bool down) {
  const UInt16 count = CountMenuItems(menu);
  auto usable = [&](MenuItemIndex i) {
    Str255 text;
    GetMenuItemText(menu, i, text);
    return IsMenuItemEnabled(menu, i) && !(text[0] >= 1 && text[1] == '-');
  };
  for (UInt16 step = 1; step <= count; ++step) {
    const int base = fMenu.item == 0 && !down ? count + 1 : fMenu.item;
    const int next = ((base - 1 + (down ? step : -int(step))) % count + count) % count + 1;
    if (!usable(MenuItemIndex(next))) continue;
    // A menu taller than the screen scrolls to the item; one not open
    // yet has only the rows it will show.
    Rect r = RevealMenuItem(GetMenuID(menu), MenuItemIndex(next));
    if (r.bottom <= r.top) r = GetMenuItemRect(GetMenuID(menu), MenuItemIndex(next));
    if (r.bottom > r.top) {
      fMenu.item = MenuItemIndex(next);
      MenuMoveTo(Centre(r));
      return;
    }
  }
}

void TerminalFrontEnd::MenuOpen(size_t index) {
  const std::vector<MenuRef> bar = MenuBarMenus();
  if (index >= bar.size()) return;
  fMenu.menu = index;
  fMenu.item = 0;
  MenuMoveTo(Centre(GetMenuTitleRect(GetMenuID(bar[index]))));
}

void TerminalFrontEnd::MenuMoveTo(Point where) {
  fMenu.at = where;
  PostMouseMove(where);
}

// Return lets go where the played mouse is; Escape lets go on no menu: in
// the bar past the last title, or at the screen's far corner.
void TerminalFrontEnd::MenuEnd(bool choose) {
  Point at = fMenu.at;
  if (!choose) {
    const std::vector<MenuRef> bar = MenuBarMenus();
    const SInt16 width = SInt16(fSize.columns * 8);
    SInt16 right = 0;
    for (MenuRef m : bar) right = std::max(right, GetMenuTitleRect(GetMenuID(m)).right);
    at = right + 8 < width ? Point{8, SInt16(width - 4)} : Point{SInt16((fSize.rows - 1) * 16 - 8), SInt16(width - 4)};
    PostMouseMove(at);
  }
  PostMouseUp(at, 0);
  fMenu = MenuMode();
}

// ---- the wheel and the hint line ------------------------------------------------

// A wheel step goes to the window under the mouse as a Carbon event; the
// views that scroll take it there.
void TerminalFrontEnd::Wheel(const TerminalInputEvent& e) {
  if (fMenu.active) return;
  WindowRef window = nullptr;
  if (FindWindow(e.where, &window) == inDesk || window == nullptr) return;
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassMouse, kEventMouseWheelMoved, GetCurrentEventTime(), kEventAttributeNone,
                  &event) != noErr)
    return;
  const Point where = e.where;
  const UInt16 axis = kEventMouseWheelAxisY;
  const SInt32 delta = e.charCode ? 1 : -1;
  const UInt32 modifiers = e.modifiers;
  EventTargetRef target = GetWindowEventTarget(window);
  SetEventParameter(event, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
  SetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof axis, &axis);
  SetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, sizeof delta, &delta);
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
  PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
}

namespace {

TerminalInputEvent KeyInput(UInt8 charCode, UInt8 keyCode, UInt16 modifiers = 0) {
  return TerminalInputEvent{InputKind::kKeyDown, charCode, keyCode, modifiers, 0, {0, 0}};
}

bool IsModal(WindowRef w) {
  WindowClass windowClass = kDocumentWindowClass;
  if (w == nullptr || GetWindowClass(w, &windowClass) != noErr) return false;
  return windowClass == kAlertWindowClass || windowClass == kMovableAlertWindowClass ||
         windowClass == kModalWindowClass || windowClass == kMovableModalWindowClass ||
         windowClass == kSheetWindowClass || windowClass == kSheetAlertWindowClass;
}

// The title of a dialog's item, when it is a control.
std::u32string ItemTitle(DialogRef dialog, DialogItemIndex item) {
  ControlRef control = nullptr;
  if (item == 0 || GetDialogItemAsControl(dialog, item, &control) != noErr || control == nullptr) return {};
  Str255 title;
  GetControlTitle(control, title);
  return FromMacRomanText(title);
}

// The bar's item whose Command key is `key`: its text, empty for none.
std::u32string CommandItem(const std::vector<MenuRef>& bar, char key) {
  for (MenuRef menu : bar)
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      CharParameter c = 0;
      GetItemCmd(menu, i, &c);
      if (std::toupper(c) != key || !IsMenuItemEnabled(menu, i)) continue;
      Str255 text;
      GetMenuItemText(menu, i, text);
      std::u32string s = FromMacRomanText(text);
      while (!s.empty() && (s.back() == U'\u2026' || s.back() == U'.')) s.pop_back();
      return s;
    }
  return {};
}

}  // namespace

// The keys that act now: in an open menu, its keys; in front of a modal
// window, its buttons' keys; otherwise the menu bar's and the program's.
namespace {

// Whether the window's keyboard focus is on a pop-up menu button: a
// control of the class library's window, or of the Control Manager's.
bool PopUpHasFocus(WindowRef window) {
  if (LWindow* object = LWindow::FetchWindowObject(window)) {
    LControlPane* focused = object->IsTarget() ? object->GetKeyFocusControl() : nullptr;
    return focused != nullptr && focused->TakesKeyFocus() &&
           focused->GetControlImp()->GetKeyFocusPart() == kControlMenuPart;
  }
  ControlRef focused = nullptr;
  return GetKeyboardFocus(window, &focused) == noErr && focused != nullptr &&
         GetControlPopupMenuHandle(focused) != nullptr;
}

}  // namespace

std::vector<TerminalFrontEnd::Hint> TerminalFrontEnd::CurrentHints() const {
  std::vector<Hint> hints;
  auto add = [&](std::u32string key, std::u32string label, TerminalInputEvent input) {
    hints.push_back(Hint{std::move(key), std::move(label), input, {0, 0}});
  };
  if (fMenu.active || !GetOpenMenus().empty()) {
    add(U"\u2190\u2192", U"Menus", KeyInput(kRightArrowCharCode, kRightArrowKeyCode));
    add(U"\u2191\u2193", U"Items", KeyInput(kDownArrowCharCode, kDownArrowKeyCode));
    add(U"Return", U"Choose", KeyInput(kReturnCharCode, kReturnKeyCode));
    add(U"Esc", U"Close", KeyInput(kEscapeCharCode, kEscapeKeyCode));
    return hints;
  }
  WindowRef front = FrontNonFloatingWindow();
  const bool modal = IsModal(front);
  const std::vector<MenuRef> bar = MenuBarMenus();
  if (!modal && !bar.empty()) add(U"F10", U"Menu", TerminalInputEvent{InputKind::kMenuBar, 0, 0, 0, 0, {0, 0}});
  // A focused pop-up opens with Space or Down (and Return): the line says so.
  const bool popUp = front != nullptr && PopUpHasFocus(front);
  if (front) {
    add(U"Tab", U"Next", KeyInput(kTabCharCode, kTabKeyCode));
    if (popUp)
      add(U"Space \u2193", U"Open Menu", KeyInput(' ', kSpaceKeyCode));
    else
      add(U"Space", U"Press", KeyInput(' ', kSpaceKeyCode));
  }
  if (modal) {
    std::u32string ok = U"OK", cancel = U"Cancel";
    if (DialogRef dialog = GetDialogFromWindow(front)) {
      DialogItemIndex defaultItem = GetDialogDefaultItemIndex(dialog);
      if (defaultItem == 0) defaultItem = 1;
      if (std::u32string t = ItemTitle(dialog, defaultItem); !t.empty()) ok = t;
      if (std::u32string t = ItemTitle(dialog, GetDialogCancelItemIndex(dialog)); !t.empty()) cancel = t;
    }
    if (!popUp) add(U"Return", ok, KeyInput(kReturnCharCode, kReturnKeyCode));
    add(U"Esc", cancel, KeyInput(kEscapeCharCode, kEscapeKeyCode));
    return hints;
  }
  for (char key : {'W', 'Q'}) {
    const std::u32string item = CommandItem(bar, key);
    if (item.empty()) continue;
    UInt16 modifiers = 0;
    UInt8 keyCode = 0;
    const UInt8 lower = UInt8(std::tolower(key));
    FindKeyForCharacter(lower, &keyCode, &modifiers);
    add(std::u32string(U"Alt-") + char32_t(key), item, KeyInput(lower, keyCode, UInt16(modifiers | cmdKey)));
  }
  return hints;
}

// A click on a hint is its key.
bool TerminalFrontEnd::HintClick(const TerminalInputEvent& e) {
  if (e.kind != InputKind::kMouseDown && e.kind != InputKind::kMouseUp) return false;
  if (fMenu.active || e.where.v / 16 != fSize.rows - 1) return false;
  if (e.kind == InputKind::kMouseUp) return true;
  const int col = e.where.h / 8;
  for (const Hint& hint : fHints)
    if (col >= hint.span.first && col < hint.span.second) {
      const TerminalInputEvent input = hint.input;
      if (!MenuInput(input)) PostTerminalInput(input);
      return true;
    }
  return true;
}

// ---- output --------------------------------------------------------------------

void TerminalFrontEnd::Redraw() {
  if (fDead || !fSession.IsActive()) return;
  if (fSize.TooSmall()) {
    TerminalFrame frame(fSize.columns, fSize.rows);
    const std::u32string line = U"The terminal is too small.";
    for (size_t i = 0; i < line.size() && int(i) < fSize.columns; ++i) frame.at(int(i), 0).glyph = line[i];
    std::string bytes = RenderFrame(fShown, frame, fMode, fShownAttributes);
    if (fCursorShown || !fCursorKnown) bytes += "\x1b[?25l";
    fCursorShown = false;
    fCursorKnown = true;
    Write(bytes);
    fShown = std::move(frame);
    return;
  }
  // A command that opens a modal window lights its menu's title until it
  // returns: behind the window, which takes no menu, the title goes dark.
  if (!fMenu.active && GetHilitedMenu() != 0 && GetOpenMenus().empty() && IsModal(FrontNonFloatingWindow()))
    HiliteMenu(0);
  ComposeScreen(fSize.columns, fSize.rows, &fNext);
  MarkHeldModifiers(fDecoder.HeldModifiers(), &fNext);
  MarkSpinner(BusyFrame(), &fNext);
  if (MarksStandOut()) MarkStandOutRuns(&fNext);
  std::vector<KeyHint> shown;
  if (fKeyList.open) {
    // Drawn over the composed rows: the frame's rows are compared whole,
    // now and in the frame after it closes.
    fKeyList.shown = std::max(1, MarkKeyList(fKeyList.lines, fKeyList.top, &fNext));
    fNext.rowVersion.clear();
    fHints.clear();
    for (const KeyHint& hint : KeyListHints()) {
      shown.push_back(hint);
      fHints.push_back(Hint{hint.key, hint.label, KeyInput(kEscapeCharCode, kEscapeKeyCode), {0, 0}});
    }
  } else {
    if (fKeyList.drawn) fNext.rowVersion.clear();
    fHints = CurrentHints();
    for (const Hint& hint : fHints) shown.push_back(KeyHint{hint.key, hint.label});
  }
  fKeyList.drawn = fKeyList.open;
  const std::vector<std::pair<int, int>> spans = MarkKeyHints(shown, &fNext);
  fHints.resize(spans.size());
  for (size_t i = 0; i < spans.size(); ++i) fHints[i].span = spans[i];
  std::string bytes = RenderFrame(fShown, fNext, fMode, fShownAttributes);
  PlaceCursor(!bytes.empty(), &bytes);
  Write(bytes);
  std::swap(fShown, fNext);  // the old frame's cells are the next one's
}

// Compares what the terminal shows with the same state drawn afresh (for
// the walk-throughs), then shows what the windows now hold.
void TerminalFrontEnd::AuditScreen() {
  if (fDead || !fSession.IsActive() || fSize.TooSmall()) return;
  const UInt16 held = fDecoder.HeldModifiers();
  const int spinner = BusyFrame();
  fAudit.Check(fShown, [&](TerminalFrame* frame) {
    MarkHeldModifiers(held, frame);
    MarkSpinner(spinner, frame);
    if (MarksStandOut()) MarkStandOutRuns(frame);
    if (fKeyList.open) MarkKeyList(fKeyList.lines, fKeyList.top, frame);
  });
  Redraw();
}

// The terminal's cursor stands on the focused text's insertion point and
// is hidden when no text has the focus. Writing a frame moves it, so it is
// placed again after every frame written.
void TerminalFrontEnd::PlaceCursor(bool moved, std::string* bytes) {
  Point at{0, 0};
  SInt16 height = 0;
  int col = -1, row = -1;
  if (!fMenu.active && !fKeyList.open && FindFocusedTextCaret(&at, &height) && at.h >= 0 && at.v >= 0) {
    col = std::min(at.h / 8, fSize.columns - 1);
    row = at.v / 16;
    if (row >= fSize.rows - 1) col = row = -1;  // the hint line is no text's
  }
  const bool show = col >= 0;
  if (show != fCursorShown || !fCursorKnown) *bytes += show ? "\x1b[?25h" : "\x1b[?25l";
  if (show && (moved || !fCursorKnown || col != fCursorCol || row != fCursorRow))
    *bytes += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  fCursorShown = show;
  fCursorKnown = true;
  fCursorCol = col;
  fCursorRow = row;
}

void TerminalFrontEnd::Beep() { Write("\a"); }

void TerminalFrontEnd::Write(const std::string& bytes) {
  if (bytes.empty() || fDead) return;
  if (!WriteFrameBytes(fOut, bytes)) {
    fDead = true;  // EIO or EPIPE: the terminal went away
    Die();
  }
}

}  // namespace terminal
