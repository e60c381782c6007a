/*
 * Puts the toolbox's global managers in a known state around a test, feeds them scripted input and
 * reports what came of it. The input methods only post events; they are handled when RunUntilIdle
 * takes its passes. The constructor and destructor both go through ResetAll, so two sessions alive
 * at once would reset each other's state. StaleAgainstFreshDraw stands apart from the session and
 * checks a window's pixels and glyphs against a full redraw.
 */
#include "platform/ui/core/tests/support/UiTestSession.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/Windows.h"

namespace uitest {

std::vector<UInt8> CompileResource(const std::string& rezText, ResType type, ResID id) {
  RezCompiler rez;
  rez.AddSource("test.r", rezText);
  for (const RezResource& r : rez.Resources())
    if (r.type == type && r.id == id) return r.data;
  return {};
}

namespace {
// Puts the managers and the registrar in their first state.
void ResetAll() {
  ResetEventQueue();
  EventLoop::Main().Reset();
  ResetScreens();
  ResetWindows();
  ResetMenuManager();
  URegistrar::DisposeClassTable();
}

// Highest byte first, so the code reads as it is written in source: 0x61657674 gives "aevt".
std::string FourChars(UInt32 v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
}  // namespace

Session::Session() {
  ResetAll();
  SetDrivenTicks(1000);
  RegisterCoreClasses();
  fBeepsAtStart = SysBeepCount();
  AESetRecorder(&Session::Record, this);
}

Session::~Session() {
  // The recorder holds a pointer to this session, so it goes before anything else is torn down.
  // The resource file closes last, after the application and the managers are done with.
  AESetRecorder(nullptr, nullptr);
  fApp.reset();
  LCommander::SwitchTarget(nullptr);
  ResetAll();
  CloseResources();
}

void Session::AppDeleter::operator()(LApplication* app) const { delete app; }

// An application adopted earlier is deleted here, when its successor is already constructed.
void Session::AdoptApplication(LApplication* app) { fApp.reset(app); }

void Session::CloseResources() {
  if (fFile > 0) {
    UseResFile(fSaved);
    CloseResFile(fFile);
    fFile = 0;
  }
}

void Session::UseResources(const std::string& rezText) {
  RezCompiler rez;
  rez.AddSource("session.r", rezText);
  std::vector<uint8_t> fork;
  // The fork is built before the former file is closed, so a text that fails to build leaves the
  // former file open and current.
  if (rez.BuildFork(&fork) != noErr) throw std::runtime_error("the resources do not make a resource file");
  CloseResources();
  const std::string path = fDir / "session.rsrc";
  testsupport::WriteFile(path, fork);
  // Read after CloseResources, so this is the file beneath the session's own, never the one just
  // closed.
  fSaved = CurResFile();
  fFile = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  if (fFile <= 0) throw std::runtime_error("the session's resource file does not open");
  UseResFile(fFile);
}

int Session::RunUntilIdle(int maxPasses) {
  int passes = 0;
  EventRecord pending;
  while (passes < maxPasses) {
    if (fApp) {
      if (fApp->GetState() == LApplication::programState_Quitting) break;
      fApp->ProcessNextEvent();
    } else {
      EventRecord event{};
      WaitNextEvent(everyEvent, &event, 0, nullptr);
      if (LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher()) dispatcher->DispatchEvent(event);
    }
    ++passes;
    // EventAvail only peeks, leaving the event for the next pass. As the test comes after the
    // pass, an empty queue still gets one pass.
    if (!EventAvail(everyEvent, &pending)) break;
  }
  return passes;
}

void Session::Click(Point where, UInt16 modifiers) {
  PostMouseDown(where, modifiers);
  PostMouseUp(where, modifiers);
}

void Session::Drag(const std::vector<Point>& path, UInt16 modifiers) { PostMouseDrag(path, modifiers); }

void Session::Key(UInt8 charCode, UInt8 keyCode, UInt16 modifiers) { PostKeyDown(charCode, keyCode, modifiers); }

void Session::Suspend() { PostSuspend(); }
void Session::Resume() { PostResume(); }
void Session::VolumeMounted(FSVolumeRefNum volume) { PostVolumeMounted(volume); }
void Session::VolumeUnmounted(FSVolumeRefNum volume) { PostVolumeUnmounted(volume); }

// The :: reaches the free function; without it the method would call itself.
void Session::AdvanceTicks(UInt32 ticks) { ::AdvanceTicks(ticks); }

void Session::SetScreens(const std::vector<ScreenConfig>& screens) { SetScreenConfiguration(screens); }

// Unsigned subtraction stays right even if the counter wraps. A start of 3 and a count of 5 give
// 2.
UInt32 Session::Beeps() const { return SysBeepCount() - fBeepsAtStart; }

std::vector<DrawLogEntry> Session::DrawLogOf(const std::function<void()>& draw) {
  StartDrawLog();
  try {
    draw();
  } catch (...) {
    // Stopped on a throw too, or the log would go on recording whatever is drawn next.
    StopDrawLog();
    throw;
  }
  StopDrawLog();
  return DrawLogEntries();
}

void Session::Record(const AppleEvent* event, void* refCon) {
  auto* self = static_cast<Session*>(refCon);
  AEEventClass cls = 0;
  AEEventID id = 0;
  AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, &cls, 4, nullptr);
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  self->fSent.push_back(FourChars(cls) + "/" + FourChars(id));
}

std::vector<MessageT> SpyListener::Messages() const {
  std::vector<MessageT> messages;
  for (const Heard& h : fHeard) messages.push_back(h.message);
  return messages;
}

std::string StaleAgainstFreshDraw(LWindow* window) {
  constexpr int kShown = 4;  // differences a report names
  WindowRef w = window->GetMacWindow();
  PortCanvas& c = GetWindowPort(w)->canvas;
  // Copies, because the canvas is blanked and drawn over below.
  const std::vector<UInt32> pixels = c.pixels;
  const std::vector<Glyph> glyphs = c.glyphs.In(0, 0, c.width, c.height);
  std::fill(c.pixels.begin(), c.pixels.end(), 0xFFFFFF);
  c.glyphs.Clear();
  // The fill went straight to the pixels, so the change is marked by hand; a reader that samples
  // only changed cells would otherwise keep the old picture.
  c.MarkChanged(0, 0, c.width, c.height, PortCanvas::kPixelsChanged | PortCanvas::kGlyphsChanged);
  Rect all;
  GetPortBounds(GetWindowPort(w), &all);
  InvalWindowRect(w, &all);
  window->UpdatePort();
  std::ostringstream out;
  int shown = 0;
  for (SInt32 y = 0; y < c.height && shown < kShown; ++y)
    for (SInt32 x = 0; x < c.width && shown < kShown; ++x) {
      const size_t at = size_t(y) * size_t(c.width) + size_t(x);
      if (pixels[at] == c.pixels[at]) continue;
      out << "pixel " << x << "," << y << ": " << std::hex << pixels[at] << " against " << c.pixels[at] << std::dec
          << "\n";
      ++shown;
    }
  // The first glyph that differs, by anchor and text.
  const std::vector<Glyph> fresh = c.glyphs.In(0, 0, c.width, c.height);
  auto named = [](const std::vector<Glyph>& list, size_t i) {
    if (i >= list.size()) return std::string("nothing");
    const Glyph& g = list[i];
    std::string s = "'";
    for (char32_t ch : g.text) s += ch < 0x80 ? std::string(1, char(ch)) : "U+" + std::to_string(UInt32(ch));
    return s + "' at " + std::to_string(g.h) + "," + std::to_string(g.v);
  };
  // Runs to the longer list, so a glyph missing from one side shows as "nothing". It stops at the
  // first difference, since one extra glyph shifts all those after it.
  for (size_t i = 0; i < std::max(glyphs.size(), fresh.size()); ++i)
    if (named(glyphs, i) != named(fresh, i)) {
      out << "glyph " << named(glyphs, i) << " against " << named(fresh, i) << "\n";
      break;
    }
  return out.str();
}

}  // namespace uitest
