#include "platform/ui/terminal/TerminalFrontEnd.h"

#include <errno.h>
#include <poll.h>

#include <cstdlib>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Windows.h"

namespace terminal {
namespace {

TerminalFrontEnd* gBeeper = nullptr;
void RingBell(SInt16) {
  if (gBeeper) gBeeper->Beep();
}

}  // namespace

TerminalFrontEnd::~TerminalFrontEnd() { Stop(); }

bool TerminalFrontEnd::Start(int inFd, int outFd) {
  if (!session_.Enter(inFd, outFd)) return false;
  in_ = inFd;
  out_ = outFd;
  dead_ = false;
  quitAsked_ = false;
  mode_ = ColorModeFromEnvironment(std::getenv("COLORTERM"));
  gBeeper = this;
  SetBeepHook(RingBell);
  ApplySize(QuerySize(out_));
  return true;
}

void TerminalFrontEnd::Stop() {
  if (gBeeper == this) {
    SetBeepHook(nullptr);
    gBeeper = nullptr;
  }
  session_.Leave();
}

void TerminalFrontEnd::Release() { session_.Leave(); }

bool TerminalFrontEnd::Take() {
  if (dead_ || !session_.Enter(in_, out_)) return false;
  shown_ = TerminalFrame();
  ApplySize(QuerySize(out_));
  return true;
}

// The screen device takes the terminal's size; a window whose title row
// would be off the screen comes back on.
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
    int dv = 0, dh = 0;
    if (structure.top >= height) dv = std::max(16, height - 16) - structure.top;
    if (structure.top < 16) dv = 16 - structure.top;
    if (structure.left >= width) dh = std::max(0, width - 8 * 8) - structure.left;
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

bool TerminalFrontEnd::Poll(int timeoutMs) {
  if (dead_ || !session_.active()) return false;
  struct pollfd fds[2] = {{in_, POLLIN, 0}, {session_.WakeDescriptor(), POLLIN, 0}};
  const int count = fds[1].fd >= 0 ? 2 : 1;
  // A waiting Escape is decided after its short wait.
  if (decoder_.Waiting()) timeoutMs = std::min(timeoutMs, int(TerminalInputDecoder::kEscapeTicks * 1000 / 60) + 1);
  const int ready = ::poll(fds, nfds_t(count), timeoutMs);
  const unsigned signals = TerminalSession::TakeSignals();
  if (signals & kSignalHangUp) dead_ = true;
  if (signals & kSignalQuit) {
    session_.Leave();  // the handler gave the terminal back: draw no more
    AskQuit();
    return false;
  }
  if (signals & kSignalResumed) shown_ = TerminalFrame();
  if ((signals & kSignalResize) && !dead_) ApplySize(QuerySize(out_));
  std::vector<TerminalInputEvent> events;
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !dead_) {
    char buffer[4096];
    const ssize_t n = seam::read(in_, buffer, sizeof buffer);
    if (n > 0) events = decoder_.Feed(buffer, size_t(n), TickCount());
    else if (n == 0 || (errno != darwin::kEINTR && errno != darwin::kEAGAIN)) dead_ = true;
  }
  const auto late = decoder_.Timeout(TickCount());
  events.insert(events.end(), late.begin(), late.end());
  for (const TerminalInputEvent& e : events) {
    if (e.kind == InputKind::kMenuBar) menuBarRequest_ = true;
    else PostTerminalInput(e);
  }
  if (dead_) {
    session_.Leave();
    AskQuit();
    return false;
  }
  return true;
}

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
  TerminalFrame frame = ComposeScreen(size_.columns, size_.rows);
  MarkHeldModifiers(decoder_.HeldModifiers(), &frame);
  Write(RenderFrame(shown_, frame, mode_));
  shown_ = std::move(frame);
}

void TerminalFrontEnd::Beep() { Write("\a"); }

bool TerminalFrontEnd::TakeMenuBarRequest() {
  const bool asked = menuBarRequest_;
  menuBarRequest_ = false;
  return asked;
}

void TerminalFrontEnd::Write(const std::string& bytes) {
  if (bytes.empty() || dead_) return;
  if (!WriteFrameBytes(out_, bytes)) dead_ = true;
}

}  // namespace terminal
