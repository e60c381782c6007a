/*
 * Keeps the windows of the program in order and turns changes to them into frame redraws,
 * activations and updates. Geometry changes go through SetContent, and changes of order,
 * visibility or attributes end in Reactivate, which picks the active window. Frames are drawn at
 * once, but content drawing and activation are only noted, in updateRgn and pendingActivation.
 * NextWindowEvent, registered as the event queue's source, pays those debts when asked: it offers
 * each to the window's event target and, if nobody handles it, returns a classic EventRecord.
 */
#include "platform/ui/core/Windows.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Mouse.h"
#include "platform/resources/LayoutResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"

// Made by Make and deleted by DisposeWindow. The destructor frees only the two regions; the event
// target must be disposed of before the window is deleted.
struct OpaqueWindowPtr {
  OpaqueWindowPtr() : updateRgn(NewRgn()), savedVis(NewRgn()) {}
  ~OpaqueWindowPtr() {
    DisposeRgn(updateRgn);
    DisposeRgn(savedVis);
  }

  // Event records carry this number instead of a pointer, so a record that outlives its window
  // finds nothing. Zero stands for no window.
  UInt32 number = 0;
  GrafPort port;           // the content
  GrafPort structurePort;  // the frame
  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  // Frame and layer are worked out from the class once, in Make. Code that let the class change
  // would have to refresh both and move the window in the list.
  WindowFrameKind frame = WindowFrameKind::kTitled;
  WindowLayer layer = WindowLayer::kDocument;
  SInt16 procID = 0;
  SInt16 kind = userKind;
  // The only stored geometry: the structure and the frame's parts are computed from it on demand.
  Rect content{0, 0, 0, 0};  // global
  bool visible = false;
  bool hilited = false;
  std::vector<UniChar> title;
  SInt32 refCon = 0;
  // Independent of the port's origin, so SetOrigin in the content does not disturb what is still
  // owed.
  RgnHandle updateRgn;  // content coordinates: (0, 0) its top-left corner
  // The port's full visible region, kept while BeginUpdate has it narrowed.
  RgnHandle savedVis;
  bool inUpdate = false;
  // Until this is set, the user state reads as the present content, and zooming in leaves the
  // window where it is.
  bool userStateSet = false;
  Rect userState{0, 0, 0, 0};
  bool standardStateSet = false;
  Rect standardState{0, 0, 0, 0};
  EventTargetRef target = nullptr;
  EventHandlerRef standardHandler = nullptr;
  // Compared with the real active window to find out whether an activation still needs telling.
  bool deliveredActive = false;  // as the last activate event told it
};

namespace {

struct Manager {
  std::vector<WindowRef> windows;  // front to back, higher layers first
  std::map<UInt32, WindowRef> byNumber;
  UInt32 nextNumber = 1;
  WindowRef active = nullptr;
  // Numbers rather than pointers, so a disposed window can stay in this list until NextActivation
  // drops it.
  std::vector<UInt32> pendingActivation;  // windows whose activation changed
  UInt32 screensSeed = 0;                  // the screens the windows' buffers follow
  // The window last found in `windows`, until it leaves the list: callers
  // ask about one window several times in a row.
  WindowRef lastValid = nullptr;
};

// Allocated once and never deleted, so the list still exists while static objects are being
// destroyed at exit.
Manager& M() {
  static Manager* manager = new Manager();
  return *manager;
}

// Compares pointers without following them, so it can be asked about a window that is already
// gone. The shortcut through lastValid holds only because Remove clears it.
bool ValidWindow(WindowRef w) {
  Manager& m = M();
  if (w == nullptr) return false;
  if (w == m.lastValid) return true;
  if (std::find(m.windows.begin(), m.windows.end(), w) == m.windows.end()) return false;
  m.lastValid = w;
  return true;
}

// Holds a computed edge within 16 bits: 40000 becomes 32767 instead of wrapping to a negative
// coordinate.
SInt16 ClampContent16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// Measured in 32 bits, because a rectangle from -32768 to 32767 is 65535 wide and would not fit
// the type of its edges.
SInt32 Width(const Rect& r) { return SInt32(r.right) - r.left; }
SInt32 Height(const Rect& r) { return SInt32(r.bottom) - r.top; }

Rect StructureOf(WindowRef w) { return windowdef::StructureOf(w->frame, w->content); }

bool InStandardState(WindowRef w);

void SendWindowEvent(WindowRef w, UInt32 kind, OSStatus* result);
bool NextWindowEvent(EventKind what, bool take, EventRecord* event);

// Called wherever new work for the queue may have arisen; repeating it registers the same function
// again.
void InstallSource() { SetWindowEventSource(NextWindowEvent); }

// The structure port starts at (0, 0), so the content is shifted by the structure's corner. A
// titled window with its content at left 100, top 60 has its structure at top 44, and the content
// is passed with left 0, top 16.
void RedrawFrame(WindowRef w) {
  if (w->frame == WindowFrameKind::kPlain) return;
  windowdef::FrameLook look;
  look.frame = w->frame;
  look.attributes = w->attributes;
  const Rect s = StructureOf(w);
  look.content = w->content;
  OffsetRect(&look.content, SInt16(-s.left), SInt16(-s.top));
  look.title = DecodeUTF16(w->title.data(), w->title.size());
  look.hilited = w->hilited;
  windowdef::DrawFrame(&w->structurePort, look);
}

void SetFrameHilite(WindowRef w, bool on) {
  if (w->hilited == on) return;
  w->hilited = on;
  RedrawFrame(w);
}

// What the screens can show of a port of the size whose top-left corner is
// at `corner` on the screen, in the port's coordinates from (0, 0): its part
// on the screens, widened to whole cells from the corner so that the
// buffer's cells stay the screen's. A window's buffers hold that part only:
// however large a window says it is, drawing it costs no more than the
// screens do.
Rect ShownPart(Point corner, SInt32 width, SInt32 height) {
  const Rect screens = GetScreensBounds();
  constexpr SInt32 kCellW = windowdef::kCellWidth, kCellH = windowdef::kCellHeight;
  SInt32 left = std::max<SInt32>(screens.left - corner.h, 0);
  SInt32 top = std::max<SInt32>(screens.top - corner.v, 0);
  SInt32 right = std::min<SInt32>(screens.right - corner.h, width);
  SInt32 bottom = std::min<SInt32>(screens.bottom - corner.v, height);
  // A window wholly off the screens gets an empty part, and so no buffer, while its size stays as
  // it was.
  if (right <= left || bottom <= top) return Rect{0, 0, 0, 0};
  // Rounded down to a cell. A window whose corner is 20 pixels left of the screens has left 20
  // here, which becomes 16, so the half-hidden cell is held whole.
  left -= left % kCellW;
  top -= top % kCellH;
  // Rounded up to a cell but never past the port: in a port 100 wide, 97 would go to 104 and is
  // held at 100.
  right = std::min<SInt32>(width, (right + kCellW - 1) / kCellW * kCellW);
  bottom = std::min<SInt32>(height, (bottom + kCellH - 1) / kCellH * kCellH);
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

// The part of the port its buffer holds, in the port's coordinates from (0, 0).
Rect BufferPart(const GrafPort& port) {
  // Buffer bounds and port rectangle move together when the origin changes, so subtracting the
  // rectangle's corner takes the origin out. Empty bounds become zeros, which is also how
  // ShownPart reports nothing, so SizePort can compare the two edge by edge.
  const Rect& b = port.portPixMap.bounds;
  if (b.right <= b.left || b.bottom <= b.top) return Rect{0, 0, 0, 0};
  return Rect{SInt16(b.top - port.portRect.top), SInt16(b.left - port.portRect.left),
              SInt16(b.bottom - port.portRect.top), SInt16(b.right - port.portRect.left)};
}

// Gives the port its size (at most 32767 a side) and a buffer for what the
// screens show of it at `corner`, keeping the port's origin; a refused size
// leaves it without a buffer but with its rectangle. Unless `resize`, only
// when the part shown changed. Answers whether it made a new buffer.
bool SizePort(GrafPtr port, Point corner, SInt32 width, SInt32 height, bool resize) {
  width = std::clamp<SInt32>(width, 0, 32767);
  height = std::clamp<SInt32>(height, 0, 32767);
  const Rect shown = ShownPart(corner, width, height);
  const Rect held = BufferPart(*port);
  if (!resize && shown.top == held.top && shown.left == held.left && shown.bottom == held.bottom &&
      shown.right == held.right)
    return false;
  // Read before the port is given its new area, then put back through SetOrigin, which works on
  // the current port; hence the brief switch of ports.
  const SInt16 h = port->portRect.left;
  const SInt16 v = port->portRect.top;
  SetPortCanvasArea(port, SInt16(width), SInt16(height), shown);
  GrafPtr saved;
  GetPort(&saved);
  SetPort(port);
  SetOrigin(h, v);
  SetPort(saved);
  return true;
}

// Must run before FollowScreens, which takes each port's corner on the screen from globalTopLeft
// to find the part shown.
void PlacePorts(WindowRef w) {
  w->port.globalTopLeft = Point{w->content.top, w->content.left};
  const Rect s = StructureOf(w);
  w->structurePort.globalTopLeft = Point{s.top, s.left};
}

// Brings the window's buffers in line with what the screens show of it
// (`resize`: its size changed too). A new buffer is blank: the content it
// holds wants drawing, and the frame is drawn again.
void FollowScreens(WindowRef w, bool resize) {
  const bool plain = w->frame == WindowFrameKind::kPlain;
  bool redrawFrame = false;
  if (!plain) {
    // The two ports are sized separately, since a move can change what is shown of the frame and
    // not of the content, or the other way round.
    const Rect s = StructureOf(w);
    redrawFrame = SizePort(&w->structurePort, w->structurePort.globalTopLeft, Width(s), Height(s), resize);
  }
  if (SizePort(&w->port, w->port.globalTopLeft, Width(w->content), Height(w->content), resize)) {
    // The new buffer comes with a new visible region. If an update is in progress, EndUpdate would
    // otherwise put back the region of the old buffer.
    CopyRgn(w->port.visRgn, w->savedVis);
    const Rect part = BufferPart(w->port);
    RgnHandle held = NewRgn();
    RectRgn(held, &part);
    // Added to what is already owed, not put in its place, because parts invalidated earlier may
    // lie outside the new buffer.
    UnionRgn(w->updateRgn, held, w->updateRgn);
    DisposeRgn(held);
    InstallSource();
    redrawFrame = !plain;
  }
  if (redrawFrame) RedrawFrame(w);
}

// After the screens changed, every window's buffers follow them.
void FollowScreens() {
  // The seed makes this cheap enough to run on every query for a window event: without a change of
  // the screens, it stops here.
  const UInt32 seed = GetScreenConfigurationSeed();
  if (seed == M().screensSeed) return;
  M().screensSeed = seed;
  for (WindowRef w : M().windows) FollowScreens(w, false);
}

// Every change of place or size comes through here. Make passes `force` because a new window
// starts with a zero rectangle, and an empty content would look like no change and leave its ports
// without a size.
void SetContent(WindowRef w, Rect content, bool force = false) {
  // Inverted bounds (a damaged 'WIND', say) make an empty content.
  content.right = std::max(content.right, content.left);
  content.bottom = std::max(content.bottom, content.top);
  // Compared before the new content is stored. A pure move is not a resize, so it owes a redraw
  // only if FollowScreens had to make a new buffer.
  const bool resized = force || Width(content) != Width(w->content) || Height(content) != Height(w->content);
  w->content = content;
  PlacePorts(w);
  FollowScreens(w, resized);
  // A new size wants all of the content drawn, what the screens do not show too.
  if (resized) SetRectRgn(w->updateRgn, 0, 0, ClampContent16(Width(content)), ClampContent16(Height(content)));
}

// Answers index bounds [first, last) of a layer, which works because the list is sorted by falling
// layer. With layers 2, 0, 0, asking for layer 1 gives {1, 1}: an empty range at the place where
// such a window belongs.
std::pair<size_t, size_t> LayerRange(WindowLayer layer) {
  auto& ws = M().windows;
  size_t first = 0;
  while (first < ws.size() && ws[first]->layer > layer) ++first;
  size_t last = first;
  while (last < ws.size() && ws[last]->layer == layer) ++last;
  return {first, last};
}

// The window must not be in the list yet. It stays within its own layer whatever `behind` says,
// which keeps the list sorted for LayerRange and hit testing.
void Insert(WindowRef w, WindowRef behind) {
  auto& ws = M().windows;
  auto [first, last] = LayerRange(w->layer);
  // The front of the layer is the answer for kFirstWindowOfClass, for an unknown `behind` and for
  // one in a higher layer, since all of those already lie in front.
  size_t at = first;
  if (behind == kLastWindowOfClass) {
    at = last;
  } else if (behind != kFirstWindowOfClass && ValidWindow(behind) && behind != w) {
    // In the same layer the window goes directly after `behind`. If `behind` lies in a lower
    // layer, the nearest allowed place is the back of the window's own.
    if (behind->layer == w->layer)
      at = size_t(std::find(ws.begin(), ws.end(), behind) - ws.begin()) + 1;
    else if (behind->layer < w->layer)
      at = last;
  }
  ws.insert(ws.begin() + std::ptrdiff_t(at), w);
}

void Remove(WindowRef w) {
  auto& ws = M().windows;
  ws.erase(std::remove(ws.begin(), ws.end(), w), ws.end());
  // Without this, ValidWindow would go on accepting a window that has left the list.
  if (M().lastValid == w) M().lastValid = nullptr;
}

// Moves the window to the end of the list, so that it appears there once however often its
// activation flips.
void NoteActivation(WindowRef w) {
  M().pendingActivation.erase(std::remove(M().pendingActivation.begin(), M().pendingActivation.end(), w->number),
                              M().pendingActivation.end());
  M().pendingActivation.push_back(w->number);
  InstallSource();
}

// Works out the active window and the hilited floating windows.
void Reactivate() {
  WindowRef next = nullptr;
  for (WindowRef w : M().windows) {
    if (w->visible && windowdef::ClassTakesActivation(w->windowClass) &&
        !(w->attributes & kWindowNoActivatesAttribute)) {
      next = w;
      break;
    }
  }
  // Floating windows do not compete for activation; they look active for as long as they are
  // visible.
  for (WindowRef w : M().windows) {
    if (w->layer == WindowLayer::kFloating) SetFrameHilite(w, w->visible);
  }
  WindowRef previous = M().active;
  // With the same window still active, neither hilite nor keyboard focus is touched, so a focus
  // set elsewhere survives a mere reordering.
  if (next == previous) return;
  M().active = next;
  // The previous window is followed as a pointer here, which is why DisposeWindow clears `active`
  // before it calls this.
  if (previous) {
    SetFrameHilite(previous, false);
    NoteActivation(previous);
  }
  if (next) {
    SetFrameHilite(next, true);
    NoteActivation(next);
  }
  SetUserFocusEventTarget(next ? next->target : nullptr);
}

// All four edges must match, so a window zoomed out and then moved counts as being in its user
// state again.
bool InStandardState(WindowRef w) {
  Rect standard;
  GetWindowStandardState(w, &standard);
  return EqualRect(&standard, &w->content);
}

// Gives windows with the standard handler attribute their update cycle: begin, erase, ask for the
// content to be drawn, end. The window may be disposed of by the code that draws, so everything
// after that step goes by what was saved beforehand.
OSStatus StandardHandler(EventHandlerCallRef, EventRef event, void* userData) {
  WindowRef w = static_cast<WindowRef>(userData);
  if (!ValidWindow(w) || GetEventClass(event) != kEventClassWindow || GetEventKind(event) != kEventWindowUpdate)
    return eventNotHandledErr;
  const UInt32 number = w->number;
  // Kept only to be compared with the saved port later; after the window is gone these addresses
  // must not be followed.
  const GrafPtr own[] = {&w->port, &w->structurePort};
  // Looks the number up as well as comparing the pointer, since another window could have been
  // allocated at the same address.
  auto alive = [&] { return GetWindowFromEventMessage(number) == w; };
  GrafPtr saved;
  GetPort(&saved);
  BeginUpdate(w);
  SetPort(&w->port);
  // BeginUpdate has narrowed the visible region, so erasing the whole port clears only the part
  // that is owed.
  Rect all = w->port.portRect;
  EraseRect(&all);
  // Whether anyone drew does not matter: the update counts as handled, so no update record is
  // returned for it.
  OSStatus ignored;
  SendWindowEvent(w, kEventWindowDrawContent, &ignored);
  if (alive()) EndUpdate(w);
  // The saved port may have gone with the window.
  const bool savedGone = !alive() && (saved == own[0] || saved == own[1]);
  SetPort(savedGone ? ScreenPort() : saved);
  return noErr;
}

// Brings the installed handler in line with the attribute. It can be called again at any time, as
// it acts only when the two differ.
void SetStandardHandler(WindowRef w) {
  const bool wanted = (w->attributes & kWindowStandardHandlerAttribute) != 0;
  if (wanted && !w->standardHandler) {
    const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowUpdate}};
    InstallEventHandler(w->target, StandardHandler, 1, types, w, &w->standardHandler);
  } else if (!wanted && w->standardHandler) {
    RemoveEventHandler(w->standardHandler);
    w->standardHandler = nullptr;
  }
}

// The order counts: frame and layer must be known before SetContent and Insert use them, and the
// event target before SetStandardHandler installs on it. The new window is hidden, unhilited and
// untitled, and activation is left to ShowWindow.
WindowRef Make(WindowClass windowClass, WindowAttributes attributes, SInt16 procID, const Rect& content,
               WindowRef behind) {
  auto* w = new OpaqueWindowPtr();
  w->number = M().nextNumber++;
  // After the counter wraps it skips 0, which means no window.
  if (M().nextNumber == 0) M().nextNumber = 1;
  w->windowClass = windowClass;
  w->attributes = attributes;
  w->frame = windowdef::FrameOf(windowClass);
  w->layer = windowdef::LayerOf(windowClass);
  w->procID = procID;
  w->kind = userKind;
  w->target = NewEventTarget(GetApplicationEventTarget());
  SetContent(w, content, true);
  Insert(w, behind);
  M().byNumber[w->number] = w;
  SetStandardHandler(w);
  RedrawFrame(w);
  InstallSource();
  return w;
}

// Gives windows made by class an ID to report. Several classes share one: utility and toolbar
// windows answer with the floating IDs. The close box has no bit, so it cannot be read back from
// the ID.
SInt16 ProcIDOfClass(WindowClass windowClass, WindowAttributes attributes) {
  switch (windowClass) {
    case kAlertWindowClass:
      return kWindowAlertProc;
    case kMovableAlertWindowClass:
      return kWindowMovableAlertProc;
    case kModalWindowClass:
      return kWindowModalDialogProc;
    case kMovableModalWindowClass:
      return (attributes & kWindowResizableAttribute) ? kWindowMovableModalGrowProc : kWindowMovableModalDialogProc;
    case kFloatingWindowClass:
    case kUtilityWindowClass:
    case kToolbarWindowClass:
      return (attributes & kWindowResizableAttribute) ? kWindowFloatGrowProc : kWindowFloatProc;
    case kDocumentWindowClass: {
      // The same bits that KindOfDefinitionID takes apart: resizable with full zoom gives 1 + 2 +
      // 4, so 1024 + 7 = 1031.
      SInt16 variant = 0;
      if (attributes & kWindowResizableAttribute) variant |= 1;
      if (attributes & kWindowVerticalZoomAttribute) variant |= 2;
      if (attributes & kWindowHorizontalZoomAttribute) variant |= 4;
      return SInt16(kWindowDocumentProc + variant);
    }
    case kAltPlainWindowClass:
      return kWindowShadowDialogProc;
    default:
      return kWindowPlainDialogProc;
  }
}

// If the event cannot be created the result stays unhandled, and callers fall back on a classic
// record. A handler may dispose of the window, so `w` must be looked up by number before it is
// used again after this call.
void SendWindowEvent(WindowRef w, UInt32 kind, OSStatus* result) {
  *result = eventNotHandledErr;
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassWindow, kind, GetCurrentEventTime(), kEventAttributeNone, &event) != noErr)
    return;
  SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof(WindowRef), &w);
  *result = SendEventToEventTarget(event, w->target);
  ReleaseEvent(event);
}

EventRecord WindowRecord(EventKind what, WindowRef w, bool activate) {
  EventRecord r{};
  r.what = what;
  r.message = w->number;
  r.when = TickCount();
  GetGlobalMouse(&r.where);
  // The active flag is cleared first and then set from the argument, so it speaks of this window
  // and not of the present modifiers.
  r.modifiers = UInt16((GetCurrentEventModifiers() & ~activeFlag) | (activate ? activeFlag : 0));
  return r;
}

// The next activation to tell: deactivations first. Drops what no longer
// needs telling.
WindowRef NextActivation(bool* activate) {
  auto& pending = M().pendingActivation;
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](UInt32 number) {
                                 auto it = M().byNumber.find(number);
                                 if (it == M().byNumber.end()) return true;
                                 // A window whose state is back to what it was last told needs no
                                 // event: deactivated and reactivated between two queries, it is
                                 // dropped here.
                                 return (it->second == M().active) == it->second->deliveredActive;
                               }),
                pending.end());
  // Two passes over the list, so that one window hears it has lost activation before another hears
  // it has gained it.
  for (bool wanted : {false, true}) {
    for (UInt32 number : pending) {
      WindowRef w = M().byNumber[number];
      if ((w == M().active) == wanted) {
        *activate = wanted;
        return w;
      }
    }
  }
  return nullptr;
}

// Hidden windows and those with updates switched off are passed over, but keep their region. The
// front window is served first.
WindowRef NextUpdate() {
  for (WindowRef w : M().windows) {
    if (w->visible && !(w->attributes & kWindowNoUpdatesAttribute) && !EmptyRgn(w->updateRgn)) return w;
  }
  return nullptr;
}

// With `take` false it only looks: nothing is sent or marked as told, and the same event comes
// again next time. With `take` true, an event that a handler accepts is used up and the search
// goes on to the next.
bool NextWindowEvent(EventKind what, bool take, EventRecord* event) {
  FollowScreens();
  if (what == activateEvt) {
    for (;;) {
      bool activate = false;
      WindowRef w = NextActivation(&activate);
      if (!w) return false;
      if (!take) {
        *event = WindowRecord(activateEvt, w, activate);
        return true;
      }
      // Noted before the handler runs, so a handler that asks for events itself is not told the
      // same activation again.
      w->deliveredActive = activate;
      M().pendingActivation.erase(
          std::remove(M().pendingActivation.begin(), M().pendingActivation.end(), w->number),
          M().pendingActivation.end());
      // Built before sending, because the handler may dispose of the window that the record
      // describes.
      const EventRecord record = WindowRecord(activateEvt, w, activate);
      OSStatus handled;
      SendWindowEvent(w, activate ? kEventWindowActivated : kEventWindowDeactivated, &handled);
      if (handled == noErr) continue;
      *event = record;
      return true;
    }
  }
  if (what == updateEvt) {
    // A handler may invalidate a window again while serving it. The bound, a little over one round
    // per window, ends the search then and leaves the rest to a later query.
    for (size_t guard = 0; guard <= M().windows.size() + 1; ++guard) {
      WindowRef w = NextUpdate();
      if (!w) return false;
      const EventRecord record = WindowRecord(updateEvt, w, false);
      if (!take) {
        *event = record;
        return true;
      }
      // Saved so that the region is only emptied below if the window survived its handler.
      const UInt32 number = w->number;
      OSStatus handled;
      SendWindowEvent(w, kEventWindowUpdate, &handled);
      if (handled != noErr) {
        *event = record;
        return true;
      }
      // A handler that took the event and left the region would be asked
      // again for ever.
      if (M().byNumber.count(number)) SetEmptyRgn(w->updateRgn);
    }
  }
  return false;
}

// Takes the port's origin out: with an origin of (0, 50), a local top of 50 becomes 0. The caller
// disposes of the region.
RgnHandle RectToContent(WindowRef w, const Rect& local) {
  RgnHandle r = NewRgn();
  RectRgn(r, &local);
  OffsetRgn(r, SInt16(-w->port.portRect.left), SInt16(-w->port.portRect.top));
  return r;
}

// Clips `contentRgn` in place, so callers must pass a region of their own. Invalidating is limited
// to the content, as an area outside it could never be drawn and would keep the update pending;
// removing an area needs no such limit.
void ChangeUpdate(WindowRef w, RgnHandle contentRgn, bool inval) {
  if (inval) {
    RgnHandle all = NewRgn();
    SetRectRgn(all, 0, 0, ClampContent16(Width(w->content)), ClampContent16(Height(w->content)));
    SectRgn(contentRgn, all, contentRgn);
    DisposeRgn(all);
    UnionRgn(w->updateRgn, contentRgn, w->updateRgn);
    InstallSource();
  } else {
    DiffRgn(w->updateRgn, contentRgn, w->updateRgn);
  }
}

// Fills the main screen's available area with whole cells. With the fallback bounds and a titled
// frame, 752 - 16 leaves 736 rows, exactly 46 cells, and the content is {32, 0, 768, 1024}.
Rect DefaultStandardState(WindowRef w) {
  Rect avail;
  if (GetAvailableWindowPositioningBounds(GetMainDevice(), &avail) != noErr) avail = Rect{16, 0, 768, 1024};
  const windowdef::Outsets o = windowdef::OutsetsOf(w->frame);
  SInt32 width = Width(avail) - o.left - o.right;
  SInt32 height = Height(avail) - o.top - o.bottom;
  // Rounded down so the window stays inside the area, and held at 0 when the frame alone is larger
  // than the area.
  width = std::max<SInt32>(0, width / windowdef::kCellWidth * windowdef::kCellWidth);
  height = std::max<SInt32>(0, height / windowdef::kCellHeight * windowdef::kCellHeight);
  const SInt32 left = avail.left + o.left;
  const SInt32 top = avail.top + o.top;
  return Rect{ClampContent16(top), ClampContent16(left), ClampContent16(top + height), ClampContent16(left + width)};
}

// Follows the mouse until the button goes up; answers where it went up.
Point TrackMouse(Point start) {
  while (WaitMouseUp()) {
  }
  Point end = start;
  GetGlobalMouse(&end);
  return end;
}

// Rounds to the nearest cell, halves away from zero, alike in both directions: with a cell of 8, 3
// gives 0, 4 gives 8 and -4 gives -8.
SInt32 RoundToCell(SInt32 delta, SInt32 cell) {
  const SInt32 half = cell / 2;
  return delta >= 0 ? (delta + half) / cell * cell : -((-delta + half) / cell * cell);
}

// The first byte is the length, and a null string makes an empty title. MacRoman characters each
// fit one UTF-16 unit, so the cast loses nothing.
std::vector<UniChar> TitleFromMacRoman(ConstStr255Param s) {
  std::vector<UniChar> out;
  if (!s) return out;
  for (char32_t c : DecodeMacRoman(s + 1, s[0])) out.push_back(UniChar(c));
  return out;
}

}  // namespace

// ---- creation ---------------------------------------------------------------

WindowRef GetNewCWindow(SInt16 windowID, void*, WindowRef behind) {
  Handle h = GetResource(FourCC("WIND"), windowID);
  if (!h) return nullptr;
  WindowTemplate t;
  const OSErr err = ReadWindowTemplate(h, &t);
  // The template has been read into `t` by now, so the resource can go before the result is
  // checked, on failure as on success.
  ReleaseResource(h);
  if (err != noErr) return nullptr;
  Str255 title;
  // The length of a Pascal string is one byte, so a longer title is cut at 255.
  const size_t n = std::min<size_t>(t.title.size(), 255);
  title[0] = UInt8(n);
  std::copy_n(t.title.begin(), n, title + 1);
  return NewCWindow(nullptr, &t.bounds, title, t.visible, t.procID, behind, t.goAway, t.refCon);
}

WindowRef NewCWindow(void*, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                     WindowRef behind, Boolean goAwayFlag, SInt32 refCon) {
  if (!boundsRect) return nullptr;
  const WindowKind kind = windowdef::KindOfDefinitionID(procID, goAwayFlag);
  WindowRef w = Make(kind.windowClass, kind.attributes, procID, *boundsRect, behind);
  // Make has already drawn the frame without a title, so it is drawn again. Showing comes last,
  // when title and refCon are in place for whatever activation sets off.
  w->title = TitleFromMacRoman(title);
  w->refCon = refCon;
  RedrawFrame(w);
  if (visible) ShowWindow(w);
  return w;
}

// The window is made hidden at the front of its layer; the caller shows it when ready.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
  if (!contentBounds || !outWindow) return paramErr;
  *outWindow = Make(windowClass, attributes, ProcIDOfClass(windowClass, attributes), *contentBounds,
                    kFirstWindowOfClass);
  return noErr;
}

// Everything that could still lead to the window is cut before it is deleted: the current port,
// the list, the number and the active pointer. Its entry in pendingActivation may stay, since
// NextActivation drops numbers it cannot find.
void DisposeWindow(WindowRef window) {
  if (!ValidWindow(window)) return;
  GrafPtr current;
  GetPort(&current);
  if (current == &window->port || current == &window->structurePort) SetPort(ScreenPort());
  const bool wasActive = M().active == window;
  Remove(window);
  M().byNumber.erase(window->number);
  if (wasActive) M().active = nullptr;
  DisposeEventTarget(window->target);
  delete window;
  if (wasActive) {
    // Needed because Reactivate returns early when no window takes over: `active` is already null,
    // and the focus would stay on the disposed target.
    SetUserFocusEventTarget(nullptr);
    Reactivate();
  }
}

// ---- order and visibility ---------------------------------------------------

void ShowWindow(WindowRef window) {
  if (!ValidWindow(window) || window->visible) return;
  window->visible = true;
  // A window being shown owes its whole content, whatever was drawn while it was hidden.
  SetRectRgn(window->updateRgn, 0, 0, ClampContent16(Width(window->content)), ClampContent16(Height(window->content)));
  InstallSource();
  Reactivate();
}

void HideWindow(WindowRef window) {
  if (!ValidWindow(window) || !window->visible) return;
  window->visible = false;
  Reactivate();
}

void ShowHide(WindowRef window, Boolean showFlag) {
  if (showFlag)
    ShowWindow(window);
  else
    HideWindow(window);
}

void SelectWindow(WindowRef window) {
  if (!ValidWindow(window)) return;
  BringToFront(window);
}

// To the front of its own layer only: a document brought forward still lies behind floating and
// modal windows.
void BringToFront(WindowRef window) {
  if (!ValidWindow(window)) return;
  Remove(window);
  Insert(window, kFirstWindowOfClass);
  Reactivate();
}

// A `behindWindow` that is not in the list sends the window to the back of its layer.
void SendBehind(WindowRef window, WindowRef behindWindow) {
  if (!ValidWindow(window) || window == behindWindow) return;
  Remove(window);
  Insert(window, ValidWindow(behindWindow) ? behindWindow : kLastWindowOfClass);
  Reactivate();
}

WindowRef FrontWindow() {
  for (WindowRef w : M().windows)
    if (w->visible) return w;
  return nullptr;
}

// Ignores the no-activates attribute, so it can name a different window from the active one.
WindowRef FrontNonFloatingWindow() {
  for (WindowRef w : M().windows)
    if (w->visible && windowdef::ClassTakesActivation(w->windowClass)) return w;
  return nullptr;
}

WindowRef GetWindowList() { return M().windows.empty() ? nullptr : M().windows.front(); }

// Hidden windows are included, so this walks the whole list from GetWindowList.
WindowRef GetNextWindow(WindowRef window) {
  auto& ws = M().windows;
  auto it = std::find(ws.begin(), ws.end(), window);
  if (it == ws.end() || ++it == ws.end()) return nullptr;
  return *it;
}

Boolean IsValidWindowPtr(WindowRef window) { return ValidWindow(window); }

Boolean IsWindowVisible(WindowRef window) { return ValidWindow(window) && window->visible; }

WindowRef ActiveNonFloatingWindow() { return M().active; }

Boolean IsWindowActive(WindowRef window) { return window && window == M().active; }

// Changes the look of the frame only; the active window and the focus stay as they are.
void HiliteWindow(WindowRef window, Boolean fHilite) {
  if (ValidWindow(window)) SetFrameHilite(window, fHilite);
}

Boolean IsWindowHilited(WindowRef window) { return ValidWindow(window) && window->hilited; }

// Effect and rectangle are ignored: the window is shown or hidden at once.
OSStatus TransitionWindow(WindowRef window, WindowTransitionEffect, WindowTransitionAction action, const Rect*) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (action == kWindowShowTransitionAction)
    ShowWindow(window);
  else if (action == kWindowHideTransitionAction)
    HideWindow(window);
  else
    return paramErr;
  return noErr;
}

// ---- place and size ---------------------------------------------------------

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front) {
  if (!ValidWindow(window)) return;
  Rect r = window->content;
  OffsetRect(&r, SInt16(hGlobal - r.left), SInt16(vGlobal - r.top));
  SetContent(window, r);
  if (front) SelectWindow(window);
}

void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean) {
  if (!ValidWindow(window)) return;
  const Rect& c = window->content;
  SetContent(window, Rect{c.top, c.left, ClampContent16(SInt32(c.top) + std::max<SInt16>(h, 0)),
                          ClampContent16(SInt32(c.left) + std::max<SInt16>(w, 0))});
}

void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect) {
  if (!ValidWindow(window)) return;
  // Read before tracking, so the command key counts as it was when the drag began. With it held,
  // the window moves without coming forward.
  const bool select = !(GetCurrentEventModifiers() & cmdKey);
  const Point end = TrackMouse(startPt);
  // Letting go outside the bounds cancels the selection as well as the move.
  if (boundsRect && !PtInRect(end, boundsRect)) return;
  // Moves go by whole cells, so a window on the cell grid stays on it: 13 pixels across become 16.
  const SInt32 dh = RoundToCell(SInt32(end.h) - startPt.h, windowdef::kCellWidth);
  const SInt32 dv = RoundToCell(SInt32(end.v) - startPt.v, windowdef::kCellHeight);
  if (dh || dv) MoveWindow(window, ClampContent16(window->content.left + dh), ClampContent16(window->content.top + dv), false);
  if (select) SelectWindow(window);
}

// Only works out the new size; the caller applies it with SizeWindow. Zero means no change.
long GrowWindow(WindowRef window, Point startPt, const Rect* sizeRect) {
  if (!ValidWindow(window)) return 0;
  const Point end = TrackMouse(startPt);
  SInt32 width = Width(window->content) + RoundToCell(SInt32(end.h) - startPt.h, windowdef::kCellWidth);
  SInt32 height = Height(window->content) + RoundToCell(SInt32(end.v) - startPt.v, windowdef::kCellHeight);
  if (sizeRect) {
    // The rectangle is a pair of limits, not a place: left and top are the smallest width and
    // height, right and bottom the largest. std::clamp needs its limits in order, hence the max
    // when the largest is below the smallest.
    width = std::clamp<SInt32>(width, sizeRect->left, std::max<SInt32>(sizeRect->left, sizeRect->right));
    height = std::clamp<SInt32>(height, sizeRect->top, std::max<SInt32>(sizeRect->top, sizeRect->bottom));
  }
  width = std::clamp<SInt32>(width, 0, 32767);
  height = std::clamp<SInt32>(height, 0, 32767);
  if (width == Width(window->content) && height == Height(window->content)) return 0;
  // Height in the high word, width in the low one: 320 wide and 200 high gives 200 * 65536 + 320 =
  // 13107520.
  return long((UInt32(height) << 16) | UInt32(width));
}

// Both the press and the release must fall in the close box, so sliding off before letting go
// calls it off. Closing is left to the caller.
Boolean TrackGoAway(WindowRef window, Point thePt) {
  if (!ValidWindow(window)) return false;
  const Point end = TrackMouse(thePt);
  const windowdef::FrameParts parts = windowdef::PartsOf(window->frame, window->attributes, window->content);
  return PtInRect(thePt, &parts.closeBox) && PtInRect(end, &parts.closeBox);
}

Boolean TrackBox(WindowRef window, Point thePt, WindowPartCode) {
  if (!ValidWindow(window)) return false;
  const Point end = TrackMouse(thePt);
  const windowdef::FrameParts parts = windowdef::PartsOf(window->frame, window->attributes, window->content);
  return PtInRect(thePt, &parts.zoomBox) && PtInRect(end, &parts.zoomBox);
}

void ZoomWindow(WindowRef window, WindowPartCode partCode, Boolean front) {
  if (!ValidWindow(window)) return;
  if (partCode == inZoomOut) {
    Rect standard;
    GetWindowStandardState(window, &standard);
    // Zooming out twice must not overwrite the user state with the standard one, or zooming in
    // could no longer return to it.
    if (!InStandardState(window)) {
      window->userState = window->content;
      window->userStateSet = true;
    }
    SetContent(window, standard);
  } else if (partCode == inZoomIn) {
    Rect user;
    GetWindowUserState(window, &user);
    SetContent(window, user);
  } else {
    return;
  }
  // Zooming redraws the whole content.
  SetRectRgn(window->updateRgn, 0, 0, ClampContent16(Width(window->content)), ClampContent16(Height(window->content)));
  InstallSource();
  if (front) SelectWindow(window);
}

OSStatus GetWindowStandardState(WindowRef window, Rect* rect) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!rect) return paramErr;
  *rect = window->standardStateSet ? window->standardState : DefaultStandardState(window);
  return noErr;
}

OSStatus SetWindowStandardState(WindowRef window, const Rect* rect) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!rect) return paramErr;
  window->standardState = *rect;
  window->standardStateSet = true;
  return noErr;
}

OSStatus GetWindowUserState(WindowRef window, Rect* rect) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!rect) return paramErr;
  *rect = window->userStateSet ? window->userState : window->content;
  return noErr;
}

OSStatus SetWindowUserState(WindowRef window, const Rect* rect) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!rect) return paramErr;
  window->userState = *rect;
  window->userStateSet = true;
  return noErr;
}

// An ideal size takes the place of the stored standard state and is laid at the present corner, so
// then only the size is compared and not the position.
Boolean IsWindowInStandardState(WindowRef window, Point* idealSize, Rect* idealStandardState) {
  if (!ValidWindow(window)) return false;
  Rect standard;
  GetWindowStandardState(window, &standard);
  if (idealSize) {
    standard = Rect{window->content.top, window->content.left, ClampContent16(SInt32(window->content.top) + idealSize->v),
                    ClampContent16(SInt32(window->content.left) + idealSize->h)};
  }
  if (idealStandardState) *idealStandardState = standard;
  return EqualRect(&standard, &window->content);
}

// ---- bounds -----------------------------------------------------------------

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!globalBounds) return paramErr;
  // The frame's parts only for the codes that name one: the structure and
  // the content are asked for far more often (the compositor, each frame).
  auto parts = [window] { return windowdef::PartsOf(window->frame, window->attributes, window->content); };
  switch (regionCode) {
    case kWindowStructureRgn:
      *globalBounds = StructureOf(window);
      break;
    case kWindowContentRgn:
    case kWindowGlobalPortRgn:
      *globalBounds = window->content;
      break;
    case kWindowTitleBarRgn:
    case kWindowTitleTextRgn:
      *globalBounds = parts().titleBar;
      break;
    case kWindowDragRgn:
      *globalBounds = windowdef::IsMovable(window->windowClass) ? parts().titleBar : Rect{0, 0, 0, 0};
      break;
    case kWindowCloseBoxRgn:
      *globalBounds = parts().closeBox;
      break;
    case kWindowZoomBoxRgn:
      *globalBounds = parts().zoomBox;
      break;
    case kWindowGrowRgn:
      *globalBounds = parts().growBox;
      break;
    case kWindowUpdateRgn: {
      GetRegionBounds(window->updateRgn, globalBounds);
      // The region is in content coordinates and is moved to global ones. An empty rectangle is
      // not shifted.
      if (!EmptyRect(globalBounds)) OffsetRect(globalBounds, window->content.left, window->content.top);
      break;
    }
    default:
      return errWindowRegionCodeInvalid;
  }
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!globalBounds) return paramErr;
  if (regionCode == kWindowContentRgn || regionCode == kWindowGlobalPortRgn) {
    SetContent(window, *globalBounds);
  } else if (regionCode == kWindowStructureRgn) {
    const windowdef::Outsets o = windowdef::OutsetsOf(window->frame);
    const Rect& s = *globalBounds;
    // The outsets taken back off the structure. A titled structure {0, 0, 10, 100} is shorter than
    // its title row, so the bottom is raised from 10 to 16 and the content is empty, not inverted.
    SetContent(window, Rect{ClampContent16(s.top + o.top), ClampContent16(s.left + o.left),
                            ClampContent16(std::max<SInt32>(s.top + o.top, s.bottom - o.bottom)),
                            ClampContent16(std::max<SInt32>(s.left + o.left, s.right - o.right))});
  } else {
    return errWindowRegionCodeInvalid;
  }
  return noErr;
}

OSStatus GetWindowRegion(WindowRef window, WindowRegionCode regionCode, RgnHandle region) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!region) return paramErr;
  // The update region is copied in its true shape; the other codes name rectangles and come from
  // GetWindowBounds.
  if (regionCode == kWindowUpdateRgn) {
    CopyRgn(window->updateRgn, region);
    OffsetRgn(region, window->content.left, window->content.top);
    return noErr;
  }
  Rect r;
  const OSStatus err = GetWindowBounds(window, regionCode, &r);
  if (err != noErr) return err;
  RectRgn(region, &r);
  return noErr;
}

Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
  if (bounds) *bounds = ValidWindow(window) ? window->port.portRect : Rect{0, 0, 0, 0};
  return bounds;
}

// ---- ports ------------------------------------------------------------------

CGrafPtr GetWindowPort(WindowRef window) { return ValidWindow(window) ? &window->port : nullptr; }

void SetPortWindowPort(WindowRef window) {
  if (ValidWindow(window)) SetPort(&window->port);
}

// Either of a window's ports leads back to it, the frame's as well as the content's.
WindowRef GetWindowFromPort(CGrafPtr port) {
  if (!port) return nullptr;
  for (WindowRef w : M().windows)
    if (&w->port == port || &w->structurePort == port) return w;
  return nullptr;
}

CGrafPtr GetWindowStructurePort(WindowRef window) { return ValidWindow(window) ? &window->structurePort : nullptr; }

// ---- update regions ---------------------------------------------------------

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!bounds) return paramErr;
  RgnHandle r = RectToContent(window, *bounds);
  ChangeUpdate(window, r, true);
  DisposeRgn(r);
  return noErr;
}

OSStatus ValidWindowRect(WindowRef window, const Rect* bounds) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!bounds) return paramErr;
  RgnHandle r = RectToContent(window, *bounds);
  ChangeUpdate(window, r, false);
  DisposeRgn(r);
  return noErr;
}

OSStatus InvalWindowRgn(WindowRef window, RgnHandle region) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!region) return paramErr;
  RgnHandle r = NewRgn();
  // Works on a copy because the region is shifted and then clipped in ChangeUpdate, and the
  // caller's must stay as it was.
  CopyRgn(region, r);
  OffsetRgn(r, SInt16(-window->port.portRect.left), SInt16(-window->port.portRect.top));
  ChangeUpdate(window, r, true);
  DisposeRgn(r);
  return noErr;
}

OSStatus ValidWindowRgn(WindowRef window, RgnHandle region) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!region) return paramErr;
  RgnHandle r = NewRgn();
  CopyRgn(region, r);
  OffsetRgn(r, SInt16(-window->port.portRect.left), SInt16(-window->port.portRect.top));
  ChangeUpdate(window, r, false);
  DisposeRgn(r);
  return noErr;
}

Boolean IsWindowUpdatePending(WindowRef window) { return ValidWindow(window) && !EmptyRgn(window->updateRgn); }

// Between this and EndUpdate, drawing in the content port reaches only the invalid area. A second
// call before EndUpdate does nothing; otherwise the narrowed region would be saved as the full
// one.
void BeginUpdate(WindowRef window) {
  if (!ValidWindow(window) || window->inUpdate) return;
  window->inUpdate = true;
  CopyRgn(window->port.visRgn, window->savedVis);
  // The visible region is the buffer's, which may hold only part of the content.
  const Rect part = BufferPart(window->port);
  // From content to buffer coordinates: if the buffer starts at column 16, an invalid column 40 is
  // column 24 of the visible region.
  OffsetRgn(window->updateRgn, SInt16(-part.left), SInt16(-part.top));
  SectRgn(window->port.visRgn, window->updateRgn, window->port.visRgn);
  // Emptied now and not at the end, so that whatever is invalidated during the drawing is kept for
  // the next update.
  SetEmptyRgn(window->updateRgn);
}

void EndUpdate(WindowRef window) {
  if (!ValidWindow(window) || !window->inUpdate) return;
  window->inUpdate = false;
  CopyRgn(window->savedVis, window->port.visRgn);
}

// ---- titles -----------------------------------------------------------------

void SetWTitle(WindowRef window, ConstStr255Param title) {
  if (!ValidWindow(window)) return;
  window->title = TitleFromMacRoman(title);
  RedrawFrame(window);
}

void GetWTitle(WindowRef window, Str255 title) {
  if (!title) return;
  // The length is set to 0 first, so every early return leaves a valid empty string behind.
  title[0] = 0;
  if (!ValidWindow(window)) return;
  CFStringRef s = CFStringCreateWithCharacters(nullptr, window->title.data(), CFIndex(window->title.size()));
  if (!s) return;
  if (!CFStringGetPascalString(s, title, 256, kCFStringEncodingMacRoman)) title[0] = 0;
  CFRelease(s);
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!title) return paramErr;
  std::vector<UniChar> chars(size_t(CFStringGetLength(title)));
  if (!chars.empty()) CFStringGetCharacters(title, CFRangeMake(0, CFIndex(chars.size())), chars.data());
  window->title = std::move(chars);
  RedrawFrame(window);
  return noErr;
}

// The caller owns the new string and must release it.
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* title) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!title) return paramErr;
  *title = CFStringCreateWithCharacters(nullptr, window->title.data(), CFIndex(window->title.size()));
  return *title ? noErr : memFullErr;
}

// ---- kind, class, attributes --------------------------------------------------

SInt32 GetWRefCon(WindowRef window) { return ValidWindow(window) ? window->refCon : 0; }

void SetWRefCon(WindowRef window, SInt32 refCon) {
  if (ValidWindow(window)) window->refCon = refCon;
}

SInt16 GetWindowKind(WindowRef window) { return ValidWindow(window) ? window->kind : 0; }

void SetWindowKind(WindowRef window, SInt16 kind) {
  if (ValidWindow(window)) window->kind = kind;
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!outClass) return paramErr;
  *outClass = window->windowClass;
  return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  if (!outAttributes) return paramErr;
  *outAttributes = window->attributes;
  return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setTheseAttributes,
                                WindowAttributes clearTheseAttributes) {
  if (!ValidWindow(window)) return errInvalidWindowRef;
  // A bit that is to be both set and cleared has no sensible answer, so nothing is changed.
  if (setTheseAttributes & clearTheseAttributes) return paramErr;
  window->attributes = (window->attributes | setTheseAttributes) & ~clearTheseAttributes;
  SetStandardHandler(window);
  RedrawFrame(window);
  // The no-activates bit may have changed, and with it the choice of active window. The structure
  // needs no new size, since the frame follows from the class alone.
  Reactivate();
  return noErr;
}

SInt16 GetWindowDefinitionID(WindowRef window) { return ValidWindow(window) ? window->procID : 0; }

EventTargetRef GetWindowEventTarget(WindowRef window) { return ValidWindow(window) ? window->target : nullptr; }

// ---- drawing ----------------------------------------------------------------

OSStatus SetThemeWindowBackground(WindowRef window, ThemeBrush brush, Boolean update) {
  if (!ValidWindow(window)) return paramErr;
  GrafPtr saved;
  GetPort(&saved);
  // The background belongs to the current port, so the window's port must be current while it is
  // set and the content erased.
  SetPort(&window->port);
  OSStatus err = SetThemeBackground(brush, 32, true);
  if (err == noErr && update) EraseRect(&window->port.portRect);
  SetPort(saved);
  return err;
}

void DrawGrowIcon(WindowRef window) {
  if (!ValidWindow(window)) return;
  const windowdef::FrameParts parts = windowdef::PartsOf(window->frame, window->attributes, window->content);
  if (EmptyRect(&parts.growBox)) return;
  GrafPtr saved;
  GetPort(&saved);
  SetPort(&window->port);
  Rect cell = parts.growBox;
  // The parts are in global coordinates here. Taking off the content's corner and adding the
  // port's origin gives the cell in the port's own coordinates.
  OffsetRect(&cell, SInt16(window->port.portRect.left - window->content.left),
             SInt16(window->port.portRect.top - window->content.top));
  windowdef::DrawGrowBox(cell, window->hilited);
  SetPort(saved);
}

void DrawWindowFrame(WindowRef window) {
  if (ValidWindow(window)) RedrawFrame(window);
}

// ---- hit testing and events ---------------------------------------------------

WindowPartCode FindWindow(Point thePoint, WindowRef* window) {
  if (window) *window = nullptr;
  GDHandle main = GetMainDevice();
  if (main) {
    const Rect& screen = (*main)->gdRect;
    Rect bar{screen.top, screen.left, SInt16(screen.top + GetMBarHeight()), screen.right};
    // The menu bar is asked first, so a window that lies under it cannot take its clicks.
    if (PtInRect(thePoint, &bar)) return inMenuBar;
  }
  for (WindowRef w : M().windows) {
    // A window that ignores clicks is passed over, and the click goes to whatever lies behind it.
    if (!w->visible || (w->attributes & kWindowIgnoreClicksAttribute)) continue;
    const WindowPartCode part = windowdef::HitTest(w->frame, w->attributes, w->content, thePoint, InStandardState(w));
    if (part == inNoWindow) continue;
    if (window) *window = w;
    if (part == inDrag && !windowdef::IsMovable(w->windowClass)) return inStructure;
    return part;
  }
  return inDesk;
}

UInt32 GetWindowEventMessage(WindowRef window) { return ValidWindow(window) ? window->number : 0; }

WindowRef GetWindowFromEventMessage(UInt32 message) {
  auto it = M().byNumber.find(message);
  return it == M().byNumber.end() ? nullptr : it->second;
}

// Each round disposes of the front window, which takes it off the list, so the loop ends. The
// number counter is not reset, so messages from before do not name the windows made next.
void ResetWindows() {
  while (!M().windows.empty()) DisposeWindow(M().windows.front());
  M().pendingActivation.clear();
  M().active = nullptr;
  InstallSource();
}
