/*
 * Joins a Window Manager window to a view tree, in an object that is also a commander and a
 * scriptable model object. A shared map leads from window reference to object; AttachWindow enters
 * the window there and the destructor removes it. Size changes set the window first and then bring
 * frame, subpanes and image into line with it. The keyboard focus is found by walking the panes
 * when it is needed, not kept in a separate list. Invalidations go to the window's own update
 * region, which UpdatePort draws between BeginUpdate and EndUpdate.
 */
#include "platform/ui/core/LWindow.h"

#include <algorithm>

#include "platform/events/KeyCodes.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LScrollerView.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/WindowDefinition.h"

std::map<WindowRef, LWindow*>& LWindow::Windows() {
  // Built on the first call, so it is ready whenever the first window is made, whatever the order
  // of static initialization.
  static std::map<WindowRef, LWindow*> windows;
  return windows;
}

// The application is the windows' container (it lets go of those left when
// it goes); windows made without one have none.
static LModelObject* WindowSuperModel() { return LApplication::GetApplication(); }

LWindow::LWindow(LStream* stream)
    : LCommander(LCommander::GetDefaultCommander()), LModelObject(WindowSuperModel(), cWindow) {
  ResIDT windID = 0;
  SInt16 minW = 0, minH = 0, maxW = 32767, maxH = 32767, stdW = 0, stdH = 0;
  SInt32 userCon = 0;
  *stream >> windID >> fLayer >> fAttributes >> minW >> minH >> maxW >> maxH >> stdW >> stdH >> userCon;
  SetUserCon(userCon);
  SetMinMaxSize(Rect{minH, minW, maxH, maxW});
  fStandardSize = SDimension16{std::max<SInt16>(stdW, 0), std::max<SInt16>(stdH, 0)};
  fMacWindow = GetNewCWindow(windID, nullptr, kFirstWindowOfClass);
  // Thrown before the window is entered in the map. The destructor does not run for a half-built
  // object, so there must be nothing to undo at this point.
  if (!fMacWindow) throw ToolboxException(resNotFound, "window: no usable 'WIND' " + std::to_string(windID));
  // The resource's visible flag is remembered and the window hidden, so it does not appear while
  // its panes are still being read. CreateWindow shows it once the tree is complete.
  fShowWhenBuilt = IsWindowVisible(fMacWindow);
  HideWindow(fMacWindow);
  AttachWindow();
}

LWindow::LWindow(WindowRef window, UInt32 attributes, LCommander* super)
    : LCommander(super), LModelObject(WindowSuperModel(), cWindow) {
  // Takes over an existing window: from here the object owns it, and the destructor disposes it.
  fMacWindow = window;
  fAttributes = attributes;
  fShowWhenBuilt = IsWindowVisible(window);
  AttachWindow();
}

void LWindow::AttachWindow() {
  // A modal dialog's loop has the class library's windows drawn, not their
  // updates cleared.
  SetModalUpdateHook([](WindowRef w) {
    // Answers false for a window that has no object here, so the dialog loop knows that nobody has
    // drawn it. Each new window installs the same hook again, which changes nothing.
    LWindow* object = FetchWindowObject(w);
    if (object == nullptr) return false;
    object->UpdatePort();
    return true;
  });
  Windows()[fMacWindow] = this;
  SetMacPort(reinterpret_cast<GrafPtr>(GetWindowPort(fMacWindow)));
  Rect port;
  GetWindowPortBounds(fMacWindow, &port);
  // Frame and image both start at the size of the window's port. No refresh is asked for, as there
  // are no subpanes to draw yet.
  ResizeFrameTo(SInt16(port.right - port.left), SInt16(port.bottom - port.top), false);
  ResizeImageTo(port.right - port.left, port.bottom - port.top, false);
  // Gives zooming back a place to return to even if the user has not moved or sized the window.
  GetGlobalBounds(fUserBounds);
  // A window starts in the back; its activate event brings its panes on.
  LView::Deactivate();
  SetThemeWindowBackground(fMacWindow, BackgroundBrush(false), false);
}

LWindow::~LWindow() {
  // Panes go while the window is still there to take their invalidations.
  DeleteAllSubPanes();
  // The entry goes before the window does, so a lookup made while the window is being disposed
  // cannot find a half-destroyed object.
  Windows().erase(fMacWindow);
  DisposeWindow(fMacWindow);
}

LWindow* LWindow::FetchWindowObject(WindowRef window) {
  auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : it->second;
}

LWindow* LWindow::CreateWindow(const UInt8* data, size_t size, LCommander* super) {
  SReanimated built = UReanimator::ReadObjects(data, size, nullptr, super);
  LWindow* window = built.pane ? dynamic_cast<LWindow*>(built.pane) : nullptr;
  if (!window) {
    // Whatever was built instead of a window is destroyed through its own destroy function before
    // the throw, since nobody else holds it.
    if (built.destroy && built.object) built.destroy(built.object);
    throw ToolboxException(paramErr, "layout: the first object is not a window");
  }
  if (window->fShowWhenBuilt) window->Show();
  return window;
}

LWindow* LWindow::CreateWindow(ResIDT layoutID, LCommander* super) {
  SReanimated built = UReanimator::ReadObjects(layoutID, nullptr, super);
  LWindow* window = built.pane ? dynamic_cast<LWindow*>(built.pane) : nullptr;
  if (!window) {
    if (built.destroy && built.object) built.destroy(built.object);
    throw ToolboxException(paramErr, "layout: the first object is not a window");
  }
  window->fLayoutID = layoutID;
  // Showing waits until here, when all panes exist and the layout ID is set.
  if (window->fShowWhenBuilt) window->Show();
  return window;
}

// Sizes and bounds ----------------------------------------------------------------------

void LWindow::GetMinMaxSize(Rect& outLimits) const {
  // The rectangle carries limits, not a place: top and left are the least height and width, bottom
  // and right the greatest.
  outLimits = Rect{fMinSize.height, fMinSize.width, fMaxSize.height, fMaxSize.width};
}

void LWindow::SetMinMaxSize(const Rect& limits) {
  // The minimum must be set first because the maximum is raised to it. This keeps minimum <=
  // maximum, which std::clamp in DoSetBounds requires.
  fMinSize = SDimension16{std::max<SInt16>(limits.left, 0), std::max<SInt16>(limits.top, 0)};
  // A maximum below the minimum is the minimum.
  fMaxSize = SDimension16{std::max<SInt16>(limits.right, fMinSize.width),
                          std::max<SInt16>(limits.bottom, fMinSize.height)};
}

void LWindow::GetGlobalBounds(Rect& outBounds) const { GetWindowBounds(fMacWindow, kWindowContentRgn, &outBounds); }

void LWindow::DoSetBounds(const Rect& globalBounds) {
  // Sizes are worked out in 32 bits, since right minus left can exceed 16. The top-left corner
  // stays as asked and only the size is limited.
  const SInt32 w = std::clamp<SInt32>(SInt32(globalBounds.right) - globalBounds.left, fMinSize.width, fMaxSize.width);
  const SInt32 h = std::clamp<SInt32>(SInt32(globalBounds.bottom) - globalBounds.top, fMinSize.height,
                                      fMaxSize.height);
  // The far edges stop at the largest 16-bit coordinate: left 32700 with width 300 gives right
  // 32767, not a wrapped negative value.
  const Rect bounds{globalBounds.top, globalBounds.left, SInt16(std::min<SInt32>(globalBounds.top + h, 32767)),
                    SInt16(std::min<SInt32>(globalBounds.left + w, 32767))};
  SetWindowBounds(fMacWindow, kWindowContentRgn, &bounds);
  SyncFrameToWindow(true);
  // Bounds count as the user's own only when they differ from the standard size; otherwise zooming
  // to standard would overwrite the place to zoom back to.
  if (!IsInStandardState()) GetGlobalBounds(fUserBounds);
}

void LWindow::SyncFrameToWindow(Boolean refresh) {
  Rect port;
  GetWindowPortBounds(fMacWindow, &port);
  const SDimension16 old = GetFrameSize();
  const SInt16 w = SInt16(port.right - port.left), h = SInt16(port.bottom - port.top);
  // Works from what the window really has, so it can be called after any change and does nothing
  // when the sizes agree. Only differences are used, because the port's origin may be shifted.
  if (old.width == w && old.height == h) return;
  ResizeFrameBy(SInt16(w - old.width), SInt16(h - old.height), refresh);
  // The image is kept the size of the frame, so the window itself has nothing to scroll.
  ResizeImageTo(w, h, false);
}

Boolean LWindow::CalcStandardBounds(Rect& outStdBounds) const {
  GetGlobalBounds(outStdBounds);
  // Without a standard size the window cannot zoom. The result then still holds the present
  // bounds, and callers must go by the answer.
  if (fStandardSize.width <= 0 || fStandardSize.height <= 0) return false;
  SInt32 width = std::min(fStandardSize.width, fMaxSize.width);
  SInt32 height = std::min(fStandardSize.height, fMaxSize.height);
  // A standard size larger than the screen is as large as the screen allows.
  Rect screen;
  if (GetAvailableWindowPositioningBounds(GetMainDevice(), &screen) == noErr) {
    WindowClass windowClass = kDocumentWindowClass;
    GetWindowClass(fMacWindow, &windowClass);
    const windowdef::Outsets o = windowdef::OutsetsOf(windowdef::FrameOf(windowClass));
    // The window keeps its top-left corner and shrinks to what is left of the screen: with the
    // screen's right edge at 1024, a frame outset of 6 and left at 100, the width is at most 918.
    width = std::min<SInt32>(width, SInt32(screen.right) - o.right - outStdBounds.left);
    height = std::min<SInt32>(height, SInt32(screen.bottom) - o.bottom - outStdBounds.top);
  }
  // Applied last, so the minimum size wins even if the window then reaches past the screen.
  width = std::max<SInt32>(width, fMinSize.width);
  height = std::max<SInt32>(height, fMinSize.height);
  outStdBounds.right = SInt16(std::min<SInt32>(outStdBounds.left + width, 32767));
  outStdBounds.bottom = SInt16(std::min<SInt32>(outStdBounds.top + height, 32767));
  return true;
}

Boolean LWindow::IsInStandardState() const {
  Rect standard;
  if (!CalcStandardBounds(standard)) return false;
  const SDimension16 size = GetFrameSize();
  // Comparing sizes is enough, as the standard bounds are computed from the window's present
  // top-left corner.
  return size.width == standard.right - standard.left && size.height == standard.bottom - standard.top;
}

void LWindow::DoZoom() { DoSetZoom(!IsInStandardState()); }

void LWindow::DoSetZoom(Boolean toStandard) {
  Rect standard;
  if (!CalcStandardBounds(standard)) return;
  if (!toStandard) {
    // Goes back only from the standard state. In any other state the window already has the user's
    // bounds.
    if (IsInStandardState()) DoSetBounds(fUserBounds);
    return;
  }
  // Saved before the window changes, as these bounds are lost afterwards. When the window is
  // already standard the earlier ones are kept.
  if (!IsInStandardState()) GetGlobalBounds(fUserBounds);
  DoSetBounds(standard);
}

void LWindow::ScreenChanged(Boolean wasInStandardState) {
  // The caller must take wasInStandardState before the screen changes: CalcStandardBounds uses the
  // screen as it is now, so asking here would compare the old size with the new limits.
  if (wasInStandardState) DoSetZoom(true);
}

// Order, activation, closing -------------------------------------------------------------

void LWindow::Select() { SelectWindow(fMacWindow); }

void LWindow::Show() {
  ShowWindow(fMacWindow);
  LView::Show();
}

void LWindow::Hide() {
  HideWindow(fMacWindow);
  LView::Hide();
}

ThemeBrush LWindow::BackgroundBrush(Boolean active) const {
  // Preset to the document class, so that the switch has a defined value to work on if the call
  // does not fill it in.
  WindowClass windowClass = kDocumentWindowClass;
  GetWindowClass(fMacWindow, &windowClass);
  switch (windowClass) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
      return active ? kThemeBrushDialogBackgroundActive : kThemeBrushDialogBackgroundInactive;
    case kFloatingWindowClass:
    case kUtilityWindowClass:
      return active ? kThemeBrushUtilityWindowBackgroundActive : kThemeBrushUtilityWindowBackgroundInactive;
    default:
      return kThemeBrushDocumentWindowBackground;
  }
}

void LWindow::Activate() {
  SetThemeWindowBackground(fMacWindow, BackgroundBrush(true), false);
  // Activating the panes can run code that closes the window, so the target is restored only if
  // the object is still there.
  StDeletionWatch watch(this);
  LView::Activate();
  if (watch.Gone()) return;
  RestoreTarget();
}

void LWindow::Deactivate() {
  SetThemeWindowBackground(fMacWindow, BackgroundBrush(false), false);
  StDeletionWatch watch(this);
  LView::Deactivate();
  if (watch.Gone()) return;
  // The target leaves the window; its latent sub stays for the next time.
  if (IsOnDuty()) SwitchTarget(GetSuperCommander() ? GetSuperCommander() : this);
}

void LWindow::AttemptClose() {
  LCommander* super = GetSuperCommander();
  if (super && !super->AllowSubRemoval(this)) return;
  // The object is deleted in here. Callers must not touch a member after AttemptClose unless a
  // deletion watch, set before the call, says the window still exists.
  DoClose();
}

void LWindow::DoClose() { delete this; }

Boolean LWindow::AttemptQuitSelf(SInt32) { return true; }

// ---- the keyboard focus ------------------------------------------------------

namespace {

// One place Tab stops at: a control, or a commander pane.
struct FocusStop {
  // Exactly one of the two is set. The code that reads a stop tests control or commander and takes
  // the other for granted.
  LControlPane* control = nullptr;
  LCommander* commander = nullptr;
};

Boolean IsRadio(const FocusStop& stop) {
  return stop.control && stop.control->GetControlImp()->GetKeyFocusPart() == kControlRadioButtonPart;
}

// Radio buttons next to each other among the stops, in one view.
Boolean StopsShareRadioGroup(const std::vector<FocusStop>& stops, size_t a, size_t b) {
  // Put in order so the loop can check every stop from a to b. For radio, radio, checkbox, radio
  // the first two share a group, but stops 0 and 3 do not, because the checkbox lies between them.
  if (a > b) std::swap(a, b);
  for (size_t i = a; i <= b; ++i)
    if (!IsRadio(stops[i]) || stops[i].control->GetSuperView() != stops[a].control->GetSuperView()) return false;
  return true;
}

// Walks the tree depth first, and the order in which stops are found is the Tab order. A pane that
// is a stop and also a view is listed before the stops inside it.
void CollectStops(const LView* view, std::vector<FocusStop>& stops) {
  for (LPane* pane : view->GetSubPanes()) {
    if (auto* control = dynamic_cast<LControlPane*>(pane)) {
      if (control->TakesKeyFocus()) stops.push_back({control, nullptr});
    } else if (auto* commander = dynamic_cast<LCommander*>(pane)) {
      // As the class library has it, only a tab group's panes: a pane of
      // its own keeps Tab (or lets it reach the window's controls).
      if (pane->IsVisible() && dynamic_cast<LTabGroup*>(commander->GetSuperCommander()))
        stops.push_back({nullptr, commander});
    }
    if (auto* sub = dynamic_cast<LView*>(pane)) CollectStops(sub, stops);
  }
}

std::vector<FocusStop> FocusStops(const LWindow* window) {
  std::vector<FocusStop> stops;
  CollectStops(window, stops);
  return stops;
}

LControlPane* FindKeyFocus(const LView* view) {
  // Asks the controls themselves, so there is no stored pointer that could outlive a deleted
  // control.
  for (LPane* pane : view->GetSubPanes()) {
    if (auto* control = dynamic_cast<LControlPane*>(pane); control && control->HasKeyFocus()) return control;
    if (auto* sub = dynamic_cast<LView*>(pane))
      if (LControlPane* found = FindKeyFocus(sub)) return found;
  }
  return nullptr;
}

}  // namespace

LControlPane* LWindow::GetKeyFocusControl() const { return FindKeyFocus(this); }

Boolean LWindow::SetKeyFocusControl(LControlPane* control) {
  LControlPane* old = GetKeyFocusControl();
  // Also covers null with nothing focused. The calls from AllowTargetSwitch with null usually end
  // here.
  if (old == control) return true;
  // The window itself takes the keys (a field not done may refuse to let
  // them go); coming back to the window, it keeps them.
  if (control && !IsTarget() && IsOnDuty() && !SwitchTarget(this)) return false;
  // Runs only after the target has agreed to move, so a refusal above leaves the old control's
  // focus as it was.
  if (old) old->SetKeyFocus(false);
  if (control == nullptr) return true;
  // Drops the remembered sub-commander, which would otherwise take the keys from the control when
  // the window is activated again.
  SetLatentSub(nullptr);
  control->SetKeyFocus(true);
  return true;
}

namespace {

SInt32 CurrentStop(const std::vector<FocusStop>& stops) {
  SInt32 at = -1;
  for (SInt32 i = 0; i < SInt32(stops.size()); ++i) {
    const FocusStop& stop = stops[size_t(i)];
    // The last match wins, so a stop nested in another one, listed after it, is preferred. The
    // answer is -1 when no stop has the keys.
    if (stop.control ? stop.control->HasKeyFocus() : stop.commander->IsOnDuty()) at = i;
  }
  return at;
}

LPane* StopPane(const FocusStop& stop) {
  // The commander and pane parts are separate bases of one object, so getting from one to the
  // other takes a dynamic_cast.
  return stop.control ? stop.control : dynamic_cast<LPane*>(stop.commander);
}

// Whether the stop's pane lies whole in the view's frame.
Boolean StopWithin(const FocusStop& stop, const LView* view) {
  const LPane* pane = StopPane(stop);
  if (pane == nullptr || !pane->IsVisible()) return false;
  const SPoint32 at = pane->GetFrameLocation(), frame = view->GetFrameLocation();
  const SDimension16 size = pane->GetFrameSize(), room = view->GetFrameSize();
  // Touching edges count as inside. Widening to 64 bits keeps location plus size from overflowing
  // near the ends of the 32-bit range.
  return SInt64(at.h) >= frame.h && SInt64(at.v) >= frame.v && SInt64(at.h) + size.width <= SInt64(frame.h) + room.width &&
         SInt64(at.v) + size.height <= SInt64(frame.v) + room.height;
}

// Gives stop `i` the focus and shows it: -1 when it takes none (a field
// that says no to msg_TabSelect), 0 when the target would not move, 1 done.
int TakeStop(LWindow* window, const std::vector<FocusStop>& stops, SInt32 i) {
  const FocusStop& stop = stops[size_t(i)];
  if (stop.commander) {
    // Asked only now: a field takes the question as its selection of all.
    Boolean canSelect = true;
    if (!stop.commander->ProcessCommand(msg_TabSelect, &canSelect) || !canSelect) return -1;
    // The control gives up its focus before the field becomes the target, so the two do not show
    // focus at once.
    window->SetKeyFocusControl(nullptr);
    if (!LCommander::SwitchTarget(stop.commander)) return 0;
    ScrollPaneIntoView(StopPane(stop));
    return 1;
  }
  LControlPane* chosen = stop.control;
  if (IsRadio(stop)) {
    // A radio group acts as one stop. The range is widened both ways from i for as long as the
    // neighbours belong to the same group.
    SInt32 first = i, last = i;
    const SInt32 n = SInt32(stops.size());
    while (first > 0 && StopsShareRadioGroup(stops, size_t(first - 1), size_t(i))) --first;
    while (last + 1 < n && StopsShareRadioGroup(stops, size_t(i), size_t(last + 1))) ++last;
    // The focus goes to the button that is set, not to the one reached: if stops 2 to 4 are a
    // group and 3 is set, arriving at 2 focuses 3. With none set, the one reached is taken.
    for (SInt32 r = first; r <= last; ++r)
      if (stops[size_t(r)].control->GetValue() != 0) chosen = stops[size_t(r)].control;
  }
  if (!window->SetKeyFocusControl(chosen)) return 0;
  ScrollPaneIntoView(chosen);
  return 1;
}

}  // namespace

Boolean LWindow::RotateKeyFocus(Boolean backward) {
  const std::vector<FocusStop> stops = FocusStops(this);
  const SInt32 n = SInt32(stops.size());
  const SInt32 from = CurrentStop(stops);
  // Tries each stop at most once. Step n comes back to the current stop, so the loop ends even if
  // every other one declines.
  for (SInt32 k = 1; k <= n; ++k) {
    // The second remainder keeps the index positive: with 5 stops, going back from 0 gives (-1 % 5
    // + 5) % 5 = 4, and going forward from 4 gives 0. With no current stop the search starts at
    // the first, or at the last when going backward.
    const SInt32 i = from < 0 ? (backward ? n - k : k - 1) : ((from + (backward ? -k : k)) % n + n) % n;
    // Tab leaves a radio group instead of stepping through its buttons; moving inside the group is
    // left to the arrow keys.
    if (from >= 0 && i != from && StopsShareRadioGroup(stops, size_t(from), size_t(i))) continue;
    const int taken = TakeStop(this, stops, i);
    // A stop that declines (-1) is passed over. A target that will not let go (0) ends the search,
    // since it would refuse the next stop as well.
    if (taken >= 0) return taken > 0;
  }
  return false;
}

Boolean LWindow::FocusStopWithin(const LView* view, Boolean backward) {
  if (view == nullptr) return false;
  const std::vector<FocusStop> stops = FocusStops(this);
  const SInt32 n = SInt32(stops.size());
  const SInt32 from = CurrentStop(stops);
  // A current stop that already lies whole in the view keeps the focus, so nothing is scrolled or
  // reselected.
  if (from >= 0 && StopWithin(stops[size_t(from)], view)) return true;
  for (SInt32 k = 0; k < n; ++k) {
    // Backward starts with the last stop, so that moving up through a view lands on its lowest
    // fitting stop.
    const SInt32 i = backward ? n - 1 - k : k;
    if (!StopWithin(stops[size_t(i)], view)) continue;
    const int taken = TakeStop(this, stops, i);
    if (taken >= 0) return taken > 0;
  }
  return false;
}

Boolean LWindow::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  // Shift is left out on purpose: Shift-Tab must still count as plain to go backward.
  const Boolean plain = !(keyEvent.modifiers & (cmdKey | optionKey | controlKey));
  if (ch == kTabCharCode && plain) {
    // Only with the keys here (a control's focus, or none): a pane of its own
    // that passes Tab up keeps it from the controls, as before; a tab group's
    // panes come through their group.
    if (IsTarget() && RotateKeyFocus((keyEvent.modifiers & shiftKey) != 0)) return true;
  } else if (IsTarget() && plain) {
    if (LControlPane* focused = GetKeyFocusControl(); focused && focused->TakesKeyFocus()) {
      // The focused control has the first say; arrows move between radio buttons only if it did
      // not use the key.
      if (HandleFocusedControlKey(keyEvent)) return true;
      const Boolean back = ch == kUpArrowCharCode || ch == kLeftArrowCharCode;
      const Boolean forth = ch == kDownArrowCharCode || ch == kRightArrowCharCode;
      if ((back || forth) && focused->GetControlImp()->GetKeyFocusPart() == kControlRadioButtonPart) {
        // The group's next or previous button, chosen; none past its ends.
        const std::vector<FocusStop> stops = FocusStops(this);
        size_t at = 0;
        while (at < stops.size() && stops[at].control != focused) ++at;
        // At the first button, at - 1 wraps to the largest size_t, which the to < stops.size()
        // test rejects. No separate check for the start is needed.
        const size_t to = back ? at - 1 : at + 1;
        if (at < stops.size() && to < stops.size() && StopsShareRadioGroup(stops, at, to)) {
          SetKeyFocusControl(stops[to].control);
          stops[to].control->PressForKey();
        }
        // The arrow counts as used even at the end of the group, so it does not go on to the super
        // commander.
        return true;
      }
    }
  }
  // Everything not used above goes up the chain, including a Tab for which no stop could be taken.
  return LCommander::HandleKeyPress(keyEvent);
}

Boolean LWindow::HandleFocusedControlKey(const EventRecord& keyEvent) {
  // Checks target and modifiers itself, so it can also be called directly, without going through
  // HandleKeyPress.
  if (!IsTarget() || (keyEvent.modifiers & (cmdKey | optionKey | controlKey))) return false;
  LControlPane* focused = GetKeyFocusControl();
  return focused != nullptr && focused->TakesKeyFocus() && focused->HandleFocusKey(keyEvent);
}

Boolean LWindow::AllowTargetSwitch(LCommander* newTarget) {
  // Starts at the new target's super commander, so only a target below this window clears the
  // control's focus. A switch to the window itself does not, which SetKeyFocusControl depends on
  // when it makes the window the target.
  for (LCommander* c = newTarget ? newTarget->GetSuperCommander() : nullptr; c; c = c->GetSuperCommander()) {
    if (c != this) continue;
    // Passing null returns before any target switch, so this call cannot lead back into
    // AllowTargetSwitch.
    SetKeyFocusControl(nullptr);
    break;
  }
  return LCommander::AllowTargetSwitch(newTarget);
}

Boolean LWindow::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_Close) {
    // The window may be deleted by this call, so nothing but the return may follow it.
    AttemptClose();
    return true;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void LWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                StringPtr outName) {
  if (command == cmd_Close) {
    WindowAttributes attrs = 0;
    GetWindowAttributes(fMacWindow, &attrs);
    // Close is offered only for a window that has a close box; the other outputs are left as the
    // caller set them.
    outEnabled = (attrs & kWindowCloseBoxAttribute) != 0;
    return;
  }
  LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

// Clicks ---------------------------------------------------------------------------------

Point LWindow::GlobalToPortPoint(Point global) const {
  // Port coordinates do not move with the origin a pane focused last.
  Rect content;
  GetGlobalBounds(content);
  // Point takes v first. With the content at left 200, top 100, the global point h 250, v 130
  // becomes port h 50, v 30.
  return Point{SInt16(global.v - content.top), SInt16(global.h - content.left)};
}

void LWindow::HandleClick(const EventRecord& event, WindowPartCode part) {
  // The tracking calls below run until the mouse is released, and the window may be gone by then.
  // The watch is asked before any member is used again.
  StDeletionWatch watch(this);
  switch (part) {
    case inDrag:
      DragWindow(fMacWindow, event.where, nullptr);
      // A drag with the command key moves the window without bringing it to the front.
      if (!watch.Gone() && !(event.modifiers & cmdKey)) Select();
      break;
    case inGoAway:
      if (TrackGoAway(fMacWindow, event.where)) AttemptClose();
      break;
    case inGrow: {
      if (!HasAttribute(windAttr_Resizable) && !HasAttribute(windAttr_SizeBox)) break;
      const Rect limits{fMinSize.height, fMinSize.width, fMaxSize.height, fMaxSize.width};
      // The result packs the height in the high word and the width in the low word: 0x012C0190 is
      // 300 high and 400 wide. Zero means that the size did not change.
      const long size = GrowWindow(fMacWindow, event.where, &limits);
      if (size == 0 || watch.Gone()) break;
      Rect bounds;
      GetGlobalBounds(bounds);
      bounds.right = SInt16(std::min<SInt32>(bounds.left + (size & 0xFFFF), 32767));
      bounds.bottom = SInt16(std::min<SInt32>(bounds.top + ((size >> 16) & 0xFFFF), 32767));
      DoSetBounds(bounds);
      break;
    }
    case inZoomIn:
    case inZoomOut:
      if (TrackBox(fMacWindow, event.where, part) && !watch.Gone()) DoZoom();
      break;
    case inContent:
      // A floating window takes the click at once, as it is used while another window is the
      // active one.
      if (!IsWindowActive(fMacWindow) && GetLayer() != windLayer_Floating) {
        Select();  // the click that brings a window forward does not reach its panes
        break;
      }
      ClickInContent(event);
      break;
    default:
      break;
  }
}

void LWindow::ClickInContent(const EventRecord& event) {
  SMouseDownEvent down;
  down.macEvent = event;
  down.wherePort = GlobalToPortPoint(event.where);
  down.whereLocal = down.wherePort;
  Click(down);
}

// Title ----------------------------------------------------------------------------------

void LWindow::SetDescriptor(ConstStringPtr title) { SetWTitle(fMacWindow, title); }

StringPtr LWindow::GetDescriptor(Str255 outTitle) const {
  GetWTitle(fMacWindow, outTitle);
  return outTitle;
}

// Update region ----------------------------------------------------------------------------

GrafPtr LWindow::GetMacPort() const { return reinterpret_cast<GrafPtr>(GetWindowPort(fMacWindow)); }

// The Window Manager takes rectangles and regions in the port's local
// coordinates, which move with the origin a pane's FocusDraw sets; port
// coordinates (origin 0, 0) are moved there first, so that a pane drawn
// just before does not shift what another invalidates.
namespace {
Point PortOrigin(WindowRef window) {
  // The top-left corner of the port's bounds is the origin currently set. It is 0, 0 until a
  // pane's focus shifts it.
  Rect bounds{0, 0, 0, 0};
  GetPortBounds(GetWindowPort(window), &bounds);
  return Point{bounds.top, bounds.left};
}
Rect PortToLocal(WindowRef window, const Rect& portRect) {
  const Point origin = PortOrigin(window);
  Rect local = portRect;
  // If the last focused pane left the origin at h 30, port h 100 is local h 130, which is the same
  // pixel.
  OffsetRect(&local, origin.h, origin.v);
  return local;
}
// A copy of the region in local coordinates; the caller disposes it.
RgnHandle PortToLocal(WindowRef window, RgnHandle portRgn) {
  const Point origin = PortOrigin(window);
  RgnHandle local = NewRgn();
  // Works on a copy, because the caller's region must stay in port coordinates.
  CopyRgn(portRgn, local);
  OffsetRgn(local, origin.h, origin.v);
  return local;
}
}  // namespace

void LWindow::InvalPortRect(const Rect* portRect) {
  if (!portRect) return;
  const Rect local = PortToLocal(fMacWindow, *portRect);
  InvalWindowRect(fMacWindow, &local);
}
void LWindow::ValidPortRect(const Rect* portRect) {
  if (!portRect) return;
  const Rect local = PortToLocal(fMacWindow, *portRect);
  ValidWindowRect(fMacWindow, &local);
}
void LWindow::InvalPortRgn(RgnHandle portRgn) {
  if (!portRgn) return;
  RgnHandle local = PortToLocal(fMacWindow, portRgn);
  InvalWindowRgn(fMacWindow, local);
  DisposeRgn(local);
}
void LWindow::ValidPortRgn(RgnHandle portRgn) {
  if (!portRgn) return;
  RgnHandle local = PortToLocal(fMacWindow, portRgn);
  ValidWindowRgn(fMacWindow, local);
  DisposeRgn(local);
}

Boolean LWindow::PortUpdatePendingIn(const Rect& portRect) const {
  RgnHandle rgn = NewRgn();
  GetWindowRegion(fMacWindow, kWindowUpdateRgn, rgn);
  Rect content;
  GetGlobalBounds(content);
  // The Window Manager gives the update region in global coordinates, so the content's corner is
  // subtracted before it is compared with a port rectangle.
  OffsetRgn(rgn, SInt16(-content.left), SInt16(-content.top));
  const Boolean pending = RectInRgn(&portRect, rgn);
  DisposeRgn(rgn);
  return pending;
}

void LWindow::UpdatePort() {
  if (!IsWindowUpdatePending(fMacWindow)) return;
  RgnHandle area = NewRgn();
  // Must be read before BeginUpdate, which empties the update region. Whatever drawing invalidates
  // after that stays pending for the next update.
  GetWindowRegion(fMacWindow, kWindowUpdateRgn, area);
  Rect content;
  GetGlobalBounds(content);
  // Moves the region from global to port coordinates, which is what Draw passes down to the panes.
  OffsetRgn(area, SInt16(-content.left), SInt16(-content.top));
  GrafPtr port = GetMacPort();
  StGrafPortSaver savePort(port);
  BeginUpdate(fMacWindow);
  StDeletionWatch watch(this);
  try {
    // Erased in the window's own coordinates, clip and colours, not in
    // those the last pane drawn left behind (nor the theme background the
    // last activation set).
    if (HasAttribute(windAttr_EraseOnUpdate) && FocusDraw()) {
      ApplyForeAndBackColors();
      EraseRgn(area);
    }
    Draw(area);
  } catch (...) {
    // Each BeginUpdate needs its EndUpdate, also when drawing throws, or the window would stay
    // limited to the update area. If the window was deleted meanwhile, its reference must not be
    // used.
    if (!watch.Gone()) EndUpdate(fMacWindow);
    DisposeRgn(area);
    throw;
  }
  if (!watch.Gone()) EndUpdate(fMacWindow);
  DisposeRgn(area);
}

// Ties the 'wind' tag in layout data to LWindow's stream constructor. It has to run before a
// layout with a window is read.
void RegisterWindowClasses() { URegistrar::RegisterClass<LWindow>(FourCC("wind")); }

// The model object --------------------------------------------------------------------

std::vector<LWindow*> LWindow::ModelWindows() {
  std::vector<LWindow*> windows;
  // The window list runs front to back, so the first entry is the frontmost window. Windows
  // without an LWindow object are left out and do not count in the numbering.
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w))
    if (LWindow* object = FetchWindowObject(w)) windows.push_back(object);
  return windows;
}

StringPtr LWindow::GetModelName(Str255 outModelName) const { return GetDescriptor(outModelName); }

bool LWindow::AEPropertyExists(DescType property) const {
  // The four names here must match the cases in GetAEProperty, or a property would be announced
  // but not answered.
  return property == pName || property == pBounds || property == pVisible || property == pIndex ||
         LModelObject::AEPropertyExists(property);
}

void LWindow::GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outPropertyDesc) const {
  switch (property) {
    case pName: {
      // An untitled window still has a name: the empty text.
      Str255 title;
      GetDescriptor(title);
      // A Str255 keeps its length in the first byte, so the text starts at title + 1.
      ThrowIfOSErr(AECreateDesc(typeText, title + 1, title[0], &outPropertyDesc));
      return;
    }
    case pBounds: {
      Rect bounds;
      GetGlobalBounds(bounds);
      ThrowIfOSErr(AECreateDesc(typeQDRectangle, &bounds, sizeof bounds, &outPropertyDesc));
      return;
    }
    case pVisible: {
      Boolean visible = IsWindowVisible(fMacWindow);
      ThrowIfOSErr(AECreateDesc(typeBoolean, &visible, sizeof visible, &outPropertyDesc));
      return;
    }
    case pIndex: {
      const std::vector<LWindow*> windows = ModelWindows();
      const auto it = std::find(windows.begin(), windows.end(), this);
      // Positions count from 1 with the frontmost window first; 0 says that the window is not in
      // the list.
      SInt32 index = it == windows.end() ? 0 : SInt32(it - windows.begin()) + 1;
      ThrowIfOSErr(AECreateDesc(typeSInt32, &index, sizeof index, &outPropertyDesc));
      return;
    }
    default:
      LModelObject::GetAEProperty(property, requestedType, outPropertyDesc);
  }
}

void LWindow::SetAEProperty(DescType property, const AEDesc& value, AEDesc& outAEReply) {
  if (property == pName) {
    AEDesc text;
    AEInitializeDesc(&text);
    ThrowIfOSErr(AECoerceDesc(&value, typeText, &text));
    Str255 title;
    const Size size = AEGetDescDataSize(&text);
    // The length must fit the first byte of a Str255, so a name of 300 bytes is cut to 255.
    title[0] = UInt8(std::clamp<Size>(size, 0, 255));
    AEGetDescData(&text, title + 1, title[0]);
    AEDisposeDesc(&text);
    SetDescriptor(title);
    return;
  }
  if (property == pBounds) {
    // The value must already be a rectangle of exactly the right size; unlike the name, it is not
    // coerced. This check has to precede the copy into bounds.
    if (value.descriptorType != typeQDRectangle || AEGetDescDataSize(&value) != Size(sizeof(Rect)))
      ThrowOSErr(errAEWrongDataType);
    Rect bounds;
    AEGetDescData(&value, &bounds, sizeof bounds);
    // Only inverted rectangles are refused. One that is too small or too large passes, and
    // DoSetBounds brings it within the window's limits.
    if (bounds.right < bounds.left || bounds.bottom < bounds.top) ThrowOSErr(paramErr);
    DoSetBounds(bounds);
    return;
  }
  // Visibility and index can be read but are not set here; they go to the base class like any
  // other property.
  LModelObject::SetAEProperty(property, value, outAEReply);
}
