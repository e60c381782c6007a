#include "platform/ui/terminal/TerminalFrontEnd.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"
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
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/Navigation.h"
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
  if (!session_.Enter(inFd, outFd)) return false;
  in_ = inFd;
  out_ = outFd;
  dead_ = false;
  quitAsked_ = false;
  menu_ = MenuMode();
  mode_ = ColorModeFromEnvironment(std::getenv("COLORTERM"));
  gBeeper = this;
  SetBeepHook(RingBell);
  ApplySize(QuerySize(out_));
  Attach();
  return true;
}

void TerminalFrontEnd::Stop() {
  Detach();
  if (gBeeper == this) {
    SetBeepHook(nullptr);
    gBeeper = nullptr;
  }
  session_.Leave();
}

void TerminalFrontEnd::Release() {
  Detach();
  session_.Leave();
}

bool TerminalFrontEnd::Take() {
  if (dead_ || !session_.Enter(in_, out_)) return false;
  shown_ = TerminalFrame();
  ApplySize(QuerySize(out_));
  Attach();
  return true;
}

// The terminal and the signals' wake-up as sources of the program's loop;
// the pump and the menu tracking's hook draw while a loop tracks.
void TerminalFrontEnd::Attach() {
  EventLoop& loop = EventLoop::Main();
  if (inputSource_ == 0) inputSource_ = loop.AddDescriptor(in_, POLLIN, [this](int, short revents) { OnInput(revents); });
  if (signalSource_ == 0 && session_.WakeDescriptor() >= 0)
    signalSource_ = loop.AddDescriptor(session_.WakeDescriptor(), POLLIN, [this](int, short) { OnSignals(); });
  SetMousePump([this] { Pump(); });
  SetMenuTrackingHook([this] {
    Settle(false);
    Redraw();
  });
  SetBeforeWaitHook([this] {
    Settle(true);
    Redraw();
  });
  // A person at the terminal answers dialogs, alerts, the colour picker and
  // the file dialogs: they wait for input.
  SetDialogFrontEnd(true);
  SetNavigationFrontEnd(true);
}

void TerminalFrontEnd::Detach() {
  EventLoop& loop = EventLoop::Main();
  if (inputSource_) loop.RemoveDescriptor(inputSource_);
  if (signalSource_) loop.RemoveDescriptor(signalSource_);
  if (escapeTimer_) loop.RemoveTimer(escapeTimer_);
  inputSource_ = signalSource_ = escapeTimer_ = 0;
  SetMousePump(nullptr);
  SetMenuTrackingHook(nullptr);
  SetBeforeWaitHook(nullptr);
  SetDialogFrontEnd(false);
  SetNavigationFrontEnd(false);
}

// The screen device takes the terminal's size; a window whose title row
// would be off the screen, even in part, comes back on.
void TerminalFrontEnd::ApplySize(TerminalSize size) {
  size_ = size;
  decoder_.SetScreenCells(size.columns, size.rows);
  const SInt16 width = SInt16(size.columns * 8), height = SInt16(size.rows * 16);
  ScreenConfig screen;
  screen.bounds = Rect{0, 0, height, width};
  screen.main = true;
  SetScreenConfiguration({screen});
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) {
    Rect structure, content;
    if (GetWindowBounds(w, kWindowStructureRgn, &structure) != noErr ||
        GetWindowBounds(w, kWindowContentRgn, &content) != noErr)
      continue;
    // The title row whole on the screen: below the menu bar, above the last
    // row, and as far left as needed for its width (at 0 when wider).
    int dv = 0, dh = 0;
    if (structure.top > height - 16) dv = std::max(16, height - 16) - structure.top;
    if (structure.top < 16) dv = 16 - structure.top;
    const int left = std::max(0, std::min<int>(structure.left, width - (structure.right - structure.left)));
    dh = left - structure.left;
    if (dv || dh) MoveWindow(w, SInt16(content.left + dh), SInt16(content.top + dv), false);
  }
  shown_ = TerminalFrame();  // everything again
}

void TerminalFrontEnd::AskQuit() {
  if (quitAsked_) return;
  quitAsked_ = true;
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
// writes, a tracking loop's button is let go, and the program quits.
void TerminalFrontEnd::Die() {
  Detach();
  session_.Leave();
  if (Button()) {
    Point where;
    GetGlobalMouse(&where);
    PostMouseUp(where, 0);
  }
  menu_ = MenuMode();
  backlog_.clear();
  AskQuit();
}

bool TerminalFrontEnd::Poll(int timeoutMs) {
  if (dead_ || !session_.active()) return false;
  Settle(true);
  EventLoop::Main().RunOnce(MillisecondsToTicks(timeoutMs));
  return !dead_ && session_.active();
}

void TerminalFrontEnd::Pump() {
  if (dead_ || !session_.active()) return;
  Settle(true);
  Redraw();
  EventLoop::Main().RunOnce(2);
}

void TerminalFrontEnd::OnInput(short revents) {
  if (dead_) return;
  char buffer[4096];
  const ssize_t n = seam::read(in_, buffer, sizeof buffer);
  if (n > 0) {
    Deliver(decoder_.Feed(buffer, size_t(n), TickCount()));
  } else if (n == 0 || (errno != darwin::kEINTR && errno != darwin::kEAGAIN) ||
             (revents & (POLLHUP | POLLERR | POLLNVAL))) {
    dead_ = true;  // EIO after a hang-up: never poll a dead descriptor again
    Die();
    return;
  }
  ArmEscapeTimer();
}

// A lone ESC is the Escape key once its short wait is over.
void TerminalFrontEnd::ArmEscapeTimer() {
  if (escapeTimer_ || !decoder_.Waiting()) return;
  escapeTimer_ = EventLoop::Main().AddTimer(TerminalInputDecoder::kEscapeTicks + 1, 0, [this] {
    escapeTimer_ = 0;
    Deliver(decoder_.Timeout(TickCount()));
    ArmEscapeTimer();
  });
}

void TerminalFrontEnd::OnSignals() {
  const unsigned signals = TerminalSession::TakeSignals();
  if (signals & kSignalHangUp) dead_ = true;
  if (signals & kSignalQuit) {
    Die();  // the handler gave the terminal back already: draw no more
    return;
  }
  if (dead_) {
    Die();
    return;
  }
  if (signals & kSignalResumed) shown_ = TerminalFrame();
  if (signals & kSignalResize) ApplySize(QuerySize(out_));
}

void TerminalFrontEnd::Deliver(const std::vector<TerminalInputEvent>& events) {
  for (const TerminalInputEvent& e : events) {
    if (menu_.upHeld || menu_.unsettled) {
      backlog_.push_back(e);  // in order, until menu mode is settled
      continue;
    }
    if (!MenuInput(e)) PostTerminalInput(e);
  }
}

// Menu mode is for a program that tracks the menu bar. Whether it does is
// known only once it has taken the mouse-down: a modal dialog beeps at a
// click on the bar and never opens a menu, and the release, held back so
// far, must then reach it, or the dialog's next click would be taken for a
// menu choice and its button would stay down.
void TerminalFrontEnd::Settle(bool mayCancel) {
  if (!menu_.unsettled && !menu_.upHeld) return;
  const bool open = !GetOpenMenus().empty();
  if (!open && !mayCancel) return;
  // A press the program has not taken yet says nothing: a loaded program
  // may run its loop's hooks before it reads the event. Only a program that
  // leaves it queued for long is taken not to track.
  EventRecord pending;
  if (!open && EventAvail(mDownMask, &pending) && TickCount() - menu_.since < kMenuPressWait) return;
  if (menu_.upHeld) {
    menu_.upHeld = false;
    if (open) {
      menu_.active = true;  // the menu stays open for the keyboard and the next click
      menu_.item = 0;
      menu_.at = heldUp_.where;
    } else {
      PostTerminalInput(heldUp_);
    }
  } else {
    menu_.unsettled = false;
    if (!open) {
      // F10 with nobody tracking: the played press is let go again.
      const Point at = menu_.at;
      menu_ = MenuMode();
      PostMouseUp(at, 0);
    }
  }
  std::vector<TerminalInputEvent> rest;
  rest.swap(backlog_);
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
  if (menu_.active && !Button()) menu_ = MenuMode();  // the program's tracking ended on its own
  if (!menu_.active) {
    if (e.kind == InputKind::kMenuBar) {
      if (bar.empty()) return true;
      menu_.active = true;
      menu_.menu = 0;
      menu_.item = 0;
      menu_.at = Centre(GetMenuTitleRect(GetMenuID(bar[0])));
      menu_.unsettled = true;
      menu_.since = TickCount();
      PostMouseDown(menu_.at, 0);
      return true;
    }
    if (e.kind == InputKind::kMouseDown && e.where.v < 16 && titleAt(e.where) >= 0) {
      menu_.clickPending = true;
      menu_.downAt = e.where;
      menu_.menu = size_t(titleAt(e.where));
      return false;  // the program's MenuSelect takes it
    }
    if (e.kind == InputKind::kMouseUp && menu_.swallowUp) {
      menu_.swallowUp = false;
      return true;
    }
    if (e.kind == InputKind::kMouseUp && menu_.clickPending) {
      menu_.clickPending = false;
      // A click on a title, released where it went down: the menu stays
      // open, if the program opened it.
      if (e.where.v == menu_.downAt.v && e.where.h == menu_.downAt.h) {
        menu_.upHeld = true;
        menu_.since = TickCount();
        heldUp_ = e;
        Settle(false);
        return true;
      }
      return false;
    }
    if (e.kind == InputKind::kMouseMove) return false;
    menu_.clickPending = false;
    menu_.swallowUp = false;
    return false;
  }
  switch (e.kind) {
    case InputKind::kMenuBar: MenuEnd(false); return true;
    case InputKind::kMouseMove: {
      const int title = titleAt(e.where);
      if (title >= 0) menu_.menu = size_t(title);
      MenuMoveTo(e.where);
      return true;
    }
    case InputKind::kMouseDown: {
      MenuMoveTo(e.where);
      const int title = titleAt(e.where);
      if (title >= 0) {
        menu_.menu = size_t(title);
        menu_.item = 0;
        return true;
      }
      menu_.at = e.where;
      MenuEnd(true);
      menu_.swallowUp = true;  // its mouse-up was played already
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
  MenuRef menu = bar[std::min(menu_.menu, bar.size() - 1)];
  const UInt16 count = CountMenuItems(menu);
  auto usable = [&](MenuItemIndex i) {
    Str255 text;
    GetMenuItemText(menu, i, text);
    return IsMenuItemEnabled(menu, i) && !(text[0] >= 1 && text[1] == '-');
  };
  switch (e.keyCode) {
    case kKeyLeft:
    case kKeyRight:
      MenuOpen((menu_.menu + (e.keyCode == kKeyRight ? 1 : bar.size() - 1)) % bar.size());
      return true;
    case kKeyDown:
    case kKeyUp:
      for (UInt16 step = 1; step <= count; ++step) {
        const int base = menu_.item == 0 && e.keyCode == kKeyUp ? count + 1 : menu_.item;
        const int next = ((base - 1 + (e.keyCode == kKeyDown ? step : -int(step))) % count + count) % count + 1;
        if (!usable(MenuItemIndex(next))) continue;
        // A menu taller than the screen scrolls to the item; one not open
        // yet has only the rows it will show.
        Rect r = RevealMenuItem(GetMenuID(menu), MenuItemIndex(next));
        if (r.bottom <= r.top) r = GetMenuItemRect(GetMenuID(menu), MenuItemIndex(next));
        if (r.bottom > r.top) {
          menu_.item = MenuItemIndex(next);
          MenuMoveTo(Centre(r));
          return true;
        }
      }
      return true;
    case kKeyReturn:
    case kKeyEnter: MenuEnd(true); return true;
    case kKeyEscape: MenuEnd(false); return true;
    default: break;
  }
  if (e.charCode == '.' && (e.modifiers & cmdKey)) MenuEnd(false);  // Command-period, Ctrl-C
  return true;
}

void TerminalFrontEnd::MenuOpen(size_t index) {
  const std::vector<MenuRef> bar = MenuBarMenus();
  if (index >= bar.size()) return;
  menu_.menu = index;
  menu_.item = 0;
  MenuMoveTo(Centre(GetMenuTitleRect(GetMenuID(bar[index]))));
}

void TerminalFrontEnd::MenuMoveTo(Point where) {
  menu_.at = where;
  PostMouseMove(where);
}

// Return lets go where the played mouse is; Escape lets go on no menu: in
// the bar past the last title, or at the screen's far corner.
void TerminalFrontEnd::MenuEnd(bool choose) {
  Point at = menu_.at;
  if (!choose) {
    const std::vector<MenuRef> bar = MenuBarMenus();
    const SInt16 width = SInt16(size_.columns * 8);
    SInt16 right = 0;
    for (MenuRef m : bar) right = std::max(right, GetMenuTitleRect(GetMenuID(m)).right);
    at = right + 8 < width ? Point{8, SInt16(width - 4)} : Point{SInt16(size_.rows * 16 - 8), SInt16(width - 4)};
    PostMouseMove(at);
  }
  PostMouseUp(at, 0);
  menu_ = MenuMode();
}

// ---- output --------------------------------------------------------------------

void TerminalFrontEnd::Redraw() {
  if (dead_ || !session_.active()) return;
  if (size_.TooSmall()) {
    TerminalFrame frame(size_.columns, size_.rows);
    const std::u32string line = U"The terminal is too small.";
    for (size_t i = 0; i < line.size() && int(i) < size_.columns; ++i) frame.at(int(i), 0).glyph = line[i];
    Write(RenderFrame(shown_, frame, mode_));
    shown_ = std::move(frame);
    return;
  }
  ComposeScreen(size_.columns, size_.rows, &next_);
  MarkHeldModifiers(decoder_.HeldModifiers(), &next_);
  MarkSpinner(BusyFrame(), &next_);
  Write(RenderFrame(shown_, next_, mode_));
  std::swap(shown_, next_);  // the old frame's cells are the next one's
}

void TerminalFrontEnd::Beep() { Write("\a"); }

void TerminalFrontEnd::Write(const std::string& bytes) {
  if (bytes.empty() || dead_) return;
  if (!WriteFrameBytes(out_, bytes)) {
    dead_ = true;  // EIO or EPIPE: the terminal went away
    Die();
  }
}

}  // namespace terminal
