// The Dialog Manager (Dialogs.h).
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/ScriptedAnswers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Pictures.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/DialogsInternal.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/TextCaret.h"

namespace {

// Keeps the list of open dialogs and carries each one from its item list to an answer. Make builds
// a hidden window, turns the item templates into controls or text handles, and registers both the
// dialog and those handles, so that later calls can find an item from its handle alone. RunModal
// passes each event to the caller's filter, then to StandardKey, then to DialogSelect, until an
// item is hit or nobody is left to answer. A dialog has at most one TextEdit record, which Focus
// moves between its edit items. A window may be disposed under its dialog, so Live must confirm a
// dialog before it is used, and again after any call that may dispose of it.
std::vector<DialogRef>& All() {
  static std::vector<DialogRef> all;
  return all;
}

// Every item handle the manager made or was given, to find its item.
struct ItemPlace {
  DialogRef dialog;
  size_t index;
};
// The keys are text handles and control references cast to Handle, both entered by Make. A handle
// that SetDialogItem stores in an item is not entered here.
std::map<Handle, ItemPlace>& Handles() {
  static std::map<Handle, ItemPlace> handles;
  return handles;
}

// Filled by ParamText and read when text is drawn or reported, not when a dialog is made, so an
// open dialog shows new values at its next drawing.
std::string gParams[4];
// Whether someone can send events: RunModal then waits for input instead of ending once no event
// is left.
bool gFrontEnd = false;
bool (*gModalUpdate)(WindowRef) = nullptr;
// With no front end and no script, true makes RunModal answer at once; false lets it first read
// the events already queued.
bool gHeadless = true;
// Looked at on each turn of the modal loop, so that setting it ends a dialog already running.
bool gAnswererGone = false;
bool gEcho = true;
std::function<void(DialogRef)> gShownHook;

constexpr ResType kDialogTemplateType = FourCC("DLOG");

// A dialog whose window was disposed under it (DisposeWindow, a reset).
bool Stale(DialogRef d) { return GetWindowFromEventMessage(d->windowNumber) != d->window; }

// Frees what the dialog holds besides its window.
void Destroy(DialogRef d) {
  // The map entries go before the dialog, since FindItem would otherwise follow them to freed
  // memory. Erasing yields the next iterator, which keeps the walk valid.
  auto& handles = Handles();
  for (auto it = handles.begin(); it != handles.end();) it = it->second.dialog == d ? handles.erase(it) : std::next(it);
  // Only the text handles belong to the dialog: controls go with their window, and a handle set
  // through SetDialogItem stays its owner's.
  for (DialogItemRecord& item : d->items)
    if (item.text) DisposeHandle(item.text);
  if (d->te) TEDispose(d->te);
  auto& all = All();
  // The dialog must still be in the list, because erasing at end() is undefined; callers get it
  // from Live or from the list itself.
  all.erase(std::find(all.begin(), all.end(), d));
  delete d;
}

// The pointer is only compared until the list confirms it, so one already disposed of is not
// dereferenced. A dialog whose window is gone is freed here, which means that even a plain query
// can delete it.
DialogRef Live(DialogRef d) {
  if (!d) return nullptr;
  const auto& all = All();
  if (std::find(all.begin(), all.end(), d) == all.end()) return nullptr;
  if (Stale(d)) {
    Destroy(d);
    return nullptr;
  }
  return d;
}

// Item numbers count from 1 and the vector from 0. Null covers a dead dialog as well as a number
// out of range, so callers need just one check.
DialogItemRecord* DialogItemAt(DialogRef d, DialogItemIndex itemNo) {
  if (!Live(d) || itemNo < 1 || size_t(itemNo) > d->items.size()) return nullptr;
  return &d->items[size_t(itemNo - 1)];
}

std::string StringFromPascal(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

void StringToPascal(const std::string& s, Str255 out) {
  // The length byte holds at most 255, so longer text is cut there.
  const size_t n = std::min<size_t>(s.size(), 255);
  out[0] = UInt8(n);
  if (n) std::memcpy(out + 1, s.data(), n);
}

std::string HandleText(Handle h) {
  if (!h || !*h) return std::string();
  // The length comes from the handle's size, as the text has no terminator.
  return std::string(*h, size_t(GetHandleSize(h)));
}

void SetHandleText(Handle h, const std::string& text) {
  if (!h) return;
  SetHandleSize(h, Size(text.size()));
  // Resizing can fail for want of memory; the size is compared first so that the copy can't run
  // past the block. The handle is dereferenced only after the resize, which may move the block.
  if (GetHandleSize(h) == Size(text.size()) && !text.empty()) std::memcpy(*h, text.data(), text.size());
}

bool IsText(UInt8 kind) { return kind == statText || kind == editText; }
// The control kinds are 4 to 7: ctrlItem (4) plus 0 to 3 for button, check box, radio button and
// resource control. The upper limit keeps out larger kinds, and userItem (0) fails the bit test.
bool IsControl(UInt8 kind) { return (kind & ctrlItem) != 0 && kind < statText; }
// A button made from a control resource has another kind and does not count here. The control is
// tested too, since making it may have failed.
bool IsPushButton(const DialogItemRecord& item) { return item.kind == ctrlItem + btnCtrl && item.control; }

// Through a string: the Control Manager's length-prefixed title path does
// not take 255 bytes.
void SetTitle(ControlRef c, const std::string& text) {
  // Passing through a Str255 also limits the title to 255 bytes.
  Str255 title;
  StringToPascal(text, title);
  CFStringRef s = CFStringCreateWithPascalString(nullptr, title, kCFStringEncodingMacRoman);
  if (!s) return;
  SetControlTitleWithCFString(c, s);
  CFRelease(s);
}

// The live item a handle belongs to (null when none).
const ItemPlace* FindItem(Handle h) {
  if (!h) return nullptr;
  auto it = Handles().find(h);
  if (it == Handles().end()) return nullptr;
  if (!Live(it->second.dialog)) return nullptr;  // a stale one is gone from the map now
  // Live may have erased entries, so the earlier iterator is not relied on after it.
  it = Handles().find(h);
  return it == Handles().end() ? nullptr : &it->second;
}

// The window's port current for the scope.
class DialogPortScope {
 public:
  explicit DialogPortScope(WindowRef w) {
    GetPort(&fSaved);
    SetPortWindowPort(w);
  }
  ~DialogPortScope() { SetPort(fSaved); }

 private:
  GrafPtr fSaved = nullptr;
};

// The text an edit item holds: the TextEdit record's when it has the focus.
std::string ItemText(DialogRef d, size_t index) {
  // While an item has the focus, its handle holds the text from before the editing; Focus writes
  // the record's text back only when it moves away. Code that wants the current text must come
  // through here.
  const DialogItemRecord& item = d->items[index];
  if (item.kind == editText && d->te && d->focus == int(index)) {
    const TEPtr te = *d->te;
    return std::string(te->hText && *te->hText ? *te->hText : "", size_t(std::max<SInt16>(te->teLength, 0)));
  }
  return HandleText(item.text);
}

void DrawAlertIcon(DialogRef d) {
  if (!d->alertIcon) return;
  IconRef icon = nullptr;
  if (GetIconRef(kOnSystemDisk, kSystemIconsCreator, d->alertIcon, &icon) != noErr) return;
  // On the cell grid: an icon across the edges of cells would show the
  // pieces of its outline there as lines beside its marker.
  const Rect r{16, 24, 48, 56};
  PlotIconRef(&r, kAlignNone, kTransformNone, kIconServicesNormalUsageFlag, icon);
  ReleaseIconRef(icon);
}

// Icon items 0, 1 and 2 without an icon of their own are the alert icons.
void DrawIconItem(const DialogItemRecord& item) {
  // Three sources are tried in turn: an icon family of that ID, a colour icon, and last the
  // system's alert icons.
  if (PlotIconID(&item.bounds, kAlignNone, kTransformNone, item.resourceID) == noErr) return;
  if (CIconHandle c = GetCIcon(item.resourceID)) {
    PlotCIcon(&item.bounds, c);
    DisposeCIcon(c);
    return;
  }
  static const OSType kAlertIcons[] = {FourCC("stop"), FourCC("note"), FourCC("caut")};
  // Keeps the ID within the three entries of the table; any other ID without an icon draws
  // nothing.
  if (item.resourceID < 0 || item.resourceID > 2) return;
  IconRef icon = nullptr;
  if (GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAlertIcons[item.resourceID], &icon) != noErr) return;
  PlotIconRef(&item.bounds, kAlignNone, kTransformNone, kIconServicesNormalUsageFlag, icon);
  ReleaseIconRef(icon);
}

// Draws one item; the window's port is current.
void DrawItem(DialogRef d, size_t index) {
  const DialogItemRecord& item = d->items[index];
  if (item.hidden) return;
  // Controls draw themselves whatever their kind. A control item whose control could not be made
  // falls through to the default case and draws nothing.
  if (item.control) {
    Draw1Control(item.control);
    return;
  }
  switch (item.kind) {
    case statText: {
      const std::string raw = HandleText(item.text);
      // A literal text skips substitution, so a "^0" inside it is shown as written.
      const std::string text = item.literal ? raw : SubstituteParamText(raw);
      TETextBox(text.data(), SInt32(text.size()), &item.bounds, teFlushDefault);
      break;
    }
    case editText: {
      Rect frame = item.bounds;
      // The frame lies 3 pixels outside the item's bounds; HideDialogItem widens its erasing by
      // the same amount, and the two must stay equal.
      InsetRect(&frame, -3, -3);
      FrameRect(&frame);
      // The focused item is drawn from the TextEdit record, because its handle may be out of date
      // and only the record has the selection and caret.
      if (d->te && d->focus == int(index)) {
        TEUpdate(&item.bounds, d->te);
      } else {
        const std::string text = HandleText(item.text);
        TETextBox(text.data(), SInt32(text.size()), &item.bounds, teFlushDefault);
      }
      break;
    }
    case iconItem:
      DrawIconItem(item);
      break;
    case picItem:
      if (PicHandle pic = GetPicture(item.resourceID)) DrawPicture(pic, &item.bounds);
      break;
    case userItem:
      // For a user item the stored handle is really a drawing procedure, called with the item's
      // number counted from 1. A null one draws nothing.
      if (item.handle) reinterpret_cast<UserItemUPP>(item.handle)(d, DialogItemIndex(index + 1));
      break;
    default:
      break;
  }
}

void RedrawItem(DialogRef d, size_t index) {
  // A hidden window needs no drawing now: RunModal and Make draw the dialog when they show it.
  if (!IsWindowVisible(d->window)) return;
  DialogPortScope port(d->window);
  DrawItem(d, index);
}

// Moves the TextEdit record to the edit item `index` (its text in, the
// previous item's text out).
void Focus(DialogRef d, int index) {
  // Without an edit item there is no record to move. Asking for the item already focused changes
  // nothing, its selection included.
  if (!d->te || index == d->focus) return;
  // Must come before d->focus changes: ItemText reads the record only for the focused item, and
  // the TESetText below replaces what was typed.
  if (d->focus >= 0) SetHandleText(d->items[size_t(d->focus)].text, ItemText(d, size_t(d->focus)));
  const int old = d->focus;
  d->focus = index;
  TEPtr te = *d->te;
  const DialogItemRecord& item = d->items[size_t(index)];
  te->destRect = te->viewRect = item.bounds;
  const std::string text = HandleText(item.text);
  TESetText(text.data(), SInt32(text.size()), d->te);
  // The end lies beyond any text and TextEdit limits it to the length, so the whole text is
  // selected.
  TESetSelect(0, kTEMaxLength, d->te);
  // Both items change their look: the old one is now drawn from its handle without a selection,
  // the new one from the record.
  if (old >= 0) RedrawItem(d, size_t(old));
  RedrawItem(d, size_t(index));
}

// The keyboard focus goes back to the edit item from a control.
void TextTakesFocus(DialogRef d) {
  ControlRef focused = nullptr;
  GetKeyboardFocus(d->window, &focused);
  // No focused control means the text already has the keyboard. d->focus stays set while a control
  // has it, so that field alone does not tell which of them receives keys.
  if (focused == nullptr) return;
  ClearKeyboardFocus(d->window);
  if (d->te && d->focus >= 0) {
    DialogPortScope port(d->window);
    TEActivate(d->te);
  }
}

// The item after `from` (or before it) that Tab stops at: an edit item, or
// a control that takes the keyboard focus (a radio group once); -1 for none.
int NextTabStop(DialogRef d, int from, bool backwards) {
  const int n = int(d->items.size());
  auto stops = [&](int i) {
    const DialogItemRecord& item = d->items[size_t(i)];
    if (item.hidden) return false;
    // A disabled edit item is still a stop: for text, disabled only means that hits on it are not
    // reported. A disabled control is passed over.
    if (item.kind == editText) return d->te != nullptr;
    return item.control && !item.disabled && ControlTakesKeyboardFocus(item.control);
  };
  auto radio = [&](int i) {
    return d->items[size_t(i)].kind == ctrlItem + radCtrl && d->items[size_t(i)].control;
  };
  for (int step = 1; step <= n; ++step) {
    // Wraps round in both directions; the added n keeps the remainder from being negative. With 5
    // items, going backwards from 0 gives (-1 % 5 + 5) % 5 = 4. With no starting item the search
    // begins at the first item, or at the last when going backwards.
    const int i = from < 0 ? (backwards ? n - step : step - 1) : ((from + (backwards ? -step : step)) % n + n) % n;
    if (!stops(i)) continue;
    // A radio group next to the one left is the same stop.
    if (from >= 0 && radio(from) && radio(i)) {
      // Radio buttons in an unbroken run of items form one group. With radio buttons at 2, 3 and
      // 4, Tab from 3 passes over 4; a run that begins after some other kind of item is a new
      // stop. When such a group is the only stop, the answer is -1.
      bool between = true;
      for (int k = std::min(from, i); k <= std::max(from, i); ++k) between = between && radio(k);
      if (between) continue;
    }
    return i;
  }
  return -1;
}

// Tab and Shift-Tab: the focus to the next edit item (its text selected)
// or control. False when nothing takes it.
bool TabToNext(DialogRef d, bool backwards) {
  // A focused control is where Tab starts from; otherwise it is the edit item that holds the
  // record.
  ControlRef focused = nullptr;
  GetKeyboardFocus(d->window, &focused);
  int from = -1;
  for (size_t i = 0; i < d->items.size(); ++i)
    if (focused ? d->items[i].control == focused : int(i) == d->focus) from = int(i);
  const int next = NextTabStop(d, from, backwards);
  if (next < 0) return false;
  DialogItemRecord& item = d->items[size_t(next)];
  if (item.kind == editText) {
    TextTakesFocus(d);
    // Happens on coming back from a control, or when this is the only stop. Focus would return
    // early for the same item, so the text is selected here.
    if (next == d->focus) {
      DialogPortScope port(d->window);
      TESetSelect(0, kTEMaxLength, d->te);
    } else {
      Focus(d, next);
    }
    return true;
  }
  // If a control already had the keyboard, the text was deactivated when that control took it.
  if (d->te && d->focus >= 0 && !focused) {
    DialogPortScope port(d->window);
    TEDeactivate(d->te);
  }
  // A radio group is entered at its chosen button.
  ControlRef target = item.control;
  if (item.kind == ctrlItem + radCtrl) {
    // Finds both ends of the run of radio buttons round the stop, then takes the one that is on.
    // With buttons 3 to 5 and 5 on, Tab arriving at 3 gives the keyboard to 5. If none is on, the
    // stop itself takes it.
    int first = next, last = next;
    auto radio = [&](int i) { return d->items[size_t(i)].kind == ctrlItem + radCtrl && d->items[size_t(i)].control; };
    while (first > 0 && radio(first - 1)) --first;
    while (last + 1 < int(d->items.size()) && radio(last + 1)) ++last;
    for (int i = first; i <= last; ++i)
      if (GetControlValue(d->items[size_t(i)].control)) target = d->items[size_t(i)].control;
  }
  DialogPortScope port(d->window);
  SetKeyboardFocus(d->window, target, kControlFocusNextPart);
  return true;
}

int NextEditItem(DialogRef d, int from, bool backwards) {
  const int n = int(d->items.size());
  for (int step = 1; step <= n; ++step) {
    // Same wrapping as in NextTabStop. The last step comes back to `from`, so a sole visible edit
    // item is its own successor.
    const int i = ((from + (backwards ? -step : step)) % n + n) % n;
    if (d->items[size_t(i)].kind == editText && !d->items[size_t(i)].hidden) return i;
  }
  return -1;
}

// The dialog of the window in front (the active one, else the frontmost).
DialogRef FrontDialog() {
  // A window in front that is not a dialog's gives null, and the second lookup is then tried.
  if (DialogRef d = GetDialogFromWindow(ActiveNonFloatingWindow())) return d;
  return GetDialogFromWindow(FrontNonFloatingWindow());
}

// Return / Enter and Escape / Command-period: -1 not such a key; 0 a key
// whose item cannot answer (swallowed); else the item, its button flashed.
int StandardKey(DialogRef d, const EventRecord& e) {
  if (e.what != keyDown && e.what != autoKey) return -1;
  DialogItemIndex target = 0;
  if (IsDefaultKeyEvent(e, KeyRepeats::kTaken)) {
    // Return on a focused pop-up is the pop-up's: it opens its menu.
    ControlRef focused = nullptr;
    if (GetKeyboardFocus(d->window, &focused) == noErr && focused != nullptr &&
        GetControlPopupMenuHandle(focused) != nullptr)
      return -1;
    // With no default item set, item 1 stands in, but only if it is a push button; otherwise
    // Return goes on to the text or control like any other key.
    target = d->defaultItem ? d->defaultItem : DialogItemIndex(1);
    const DialogItemRecord* item = DialogItemAt(d, target);
    if (!d->defaultItem && (!item || !IsPushButton(*item))) return -1;  // no default: a key like any other
  } else if (IsCancelKeyEvent(e, KeyRepeats::kTaken)) {
    target = d->cancelItem;
    if (target == 0) {
      // With no cancel item, a dialog of one button answers by it.
      int buttons = 0;
      // Counts only visible push buttons. An alert with an OK button and hidden place holders
      // answers Escape by OK; with two buttons showing, the key is not taken at all.
      for (size_t i = 0; i < d->items.size(); ++i)
        if (IsPushButton(d->items[i]) && !d->items[i].hidden) {
          ++buttons;
          target = DialogItemIndex(i + 1);
        }
      if (buttons != 1) target = 0;
    }
  } else {
    return -1;
  }
  if (target == 0) return -1;
  DialogItemRecord* item = DialogItemAt(d, target);
  // Answers 0, not -1, so that the key stops here and is not typed into an edit item.
  if (!item || item->hidden || item->disabled) return 0;
  if (item->control) {
    if (!IsControlActive(item->control)) return 0;
    DialogPortScope port(d->window);
    // Highlighting on and straight off shows the key as a press of the button. A target that is
    // not a control is answered without it.
    HiliteControl(item->control, kControlButtonPart);
    HiliteControl(item->control, 0);
  }
  return target;
}

Boolean StdFilter(DialogRef d, EventRecord* e, DialogItemIndex* itemHit) {
  if (!Live(d) || !e || !itemHit) return false;
  const int answer = StandardKey(d, *e);
  // Both -1 and 0 become false here. RunModal then asks StandardKey itself and still swallows the
  // 0 case.
  if (answer <= 0) return false;
  *itemHit = DialogItemIndex(answer);
  return true;
}

void Echo(DialogRef d) {
  if (!gEcho) return;
  // Its parameter texts may be names read from a disk: each line shown
  // safely, so that none drives the terminal.
  const std::string text = ShownLines(DialogText(d));
  std::fprintf(stderr, "[%s] ", d->label.c_str());
  // Written by length and not as a format string, so percent signs and zero bytes in the text do
  // no harm.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void ClickItem(DialogRef d, Point local, const EventRecord& e, DialogItemIndex* itemHit) {
  // The first item in list order that contains the point takes the click, so an earlier item wins
  // over a later one that overlaps it.
  for (size_t i = 0; i < d->items.size(); ++i) {
    DialogItemRecord& item = d->items[i];
    if (item.hidden || !PtInRect(local, &item.bounds)) continue;
    if (item.control) {
      // An inactive control still takes the click: nothing under it is tried and no item is hit.
      if (!IsControlActive(item.control)) return;
      DialogPortScope port(d->window);
      // Tracking lasts until the button is released, and a release outside the control gives no
      // part and so no hit. A disabled item's control still tracks, but the hit isn't reported.
      if (TrackControl(item.control, local, nullptr) != kControlNoPart && !item.disabled)
        *itemHit = DialogItemIndex(i + 1);
      return;
    }
    if (item.kind == editText && d->te) {
      TextTakesFocus(d);
      // The record must move to this item before TEClick, or the caret would be placed in the text
      // of the item focused before.
      Focus(d, int(i));
      DialogPortScope port(d->window);
      TEClick(local, (e.modifiers & shiftKey) != 0, d->te);
    }
    if (!item.disabled) *itemHit = DialogItemIndex(i + 1);
    return;
  }
}

// The 'DLOG' layout: bounds, definition ID, visible and close-box flags
// (high bytes of two words), reference constant, item list ID, title.
struct DialogTemplate {
  Rect bounds;
  SInt16 procID;
  bool visible;
  bool goAway;
  SInt32 refCon;
  SInt16 itemsID;
  Str255 title;
};

bool ReadDialogTemplate(Handle h, DialogTemplate* out) {
  if (!h || !*h) return false;
  const Size size = GetHandleSize(h);
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  // The fixed part takes 21 bytes: 8 for the bounds, 2 for the definition ID, two flag words of 2,
  // 4 for the constant, 2 for the item list ID and 1 for the title's length.
  if (size < 21) return false;
  out->bounds = Rect{SInt16(GetBE16(p)), SInt16(GetBE16(p + 2)), SInt16(GetBE16(p + 4)), SInt16(GetBE16(p + 6))};
  out->procID = SInt16(GetBE16(p + 8));
  out->visible = p[10] != 0;
  out->goAway = p[12] != 0;
  out->refCon = SInt32(GetBE32(p + 14));
  out->itemsID = SInt16(GetBE16(p + 18));
  const size_t titleLength = p[20];
  // The title's length is checked against the resource before copying. A title of 5 bytes needs 26
  // in all; bytes after it are ignored.
  if (21 + titleLength > size_t(size)) return false;
  out->title[0] = UInt8(titleLength);
  std::memcpy(out->title + 1, p + 21, titleLength);
  return true;
}

}  // namespace

namespace dialogs_internal {

bool IsLive(DialogRef d) { return Live(d) != nullptr; }

DialogRef Make(const Rect& bounds, ConstStr255Param title, bool visible, SInt16 procID, WindowRef behind, bool goAway,
               SInt32 refCon, const DialogItemList& items) {
  // Made hidden whatever `visible` says, so that no half-built dialog appears; it is shown at the
  // end, when its items exist.
  WindowRef w = NewCWindow(nullptr, &bounds, title, false, procID, behind, goAway, refCon);
  if (!w) return nullptr;
  SetWindowKind(w, dialogKind);
  auto* d = new OpaqueDialogPtr;
  d->window = w;
  // The number, kept beside the pointer, lets Stale notice that the window has gone.
  d->windowNumber = GetWindowEventMessage(w);
  d->label = "dialog";
  // Must be listed before DrawDialog below, which draws nothing for a dialog that Live does not
  // find.
  All().push_back(d);
  // TENew ties its record to the current port, so the dialog's own port has to be current while
  // the items are made.
  DialogPortScope port(w);
  for (const DialogItemTemplate& t : items.items) {
    DialogItemRecord item;
    item.kind = t.kind;
    item.disabled = t.disabled;
    item.bounds = t.bounds;
    item.resourceID = t.resourceID;
    // Controls start with an empty title and get the real one from SetTitle, which takes the full
    // 255 bytes.
    const UInt8 noTitle[1] = {0};
    switch (t.kind) {
      case ctrlItem + btnCtrl:
        item.control = NewControl(w, &t.bounds, noTitle, true, 0, 0, 1, pushButProc, 0);
        break;
      case ctrlItem + chkCtrl:
        item.control = NewControl(w, &t.bounds, noTitle, true, 0, 0, 1, checkBoxProc, 0);
        break;
      case ctrlItem + radCtrl:
        item.control = NewControl(w, &t.bounds, noTitle, true, 0, 0, 1, radioButProc, 0);
        break;
      case ctrlItem + resCtrl:
        // A resource control keeps its own title and values; only its place is taken from the item
        // list. If it is missing, the item stays in the list without a control, so the numbers
        // after it do not shift.
        item.control = GetNewControl(t.resourceID, w);
        if (item.control) SetControlBounds(item.control, &t.bounds);
        break;
      case statText:
      case editText:
        item.text = NewHandle(0);
        SetHandleText(item.text, t.text);
        break;
      default:
        break;
    }
    if (item.control && t.kind != ctrlItem + resCtrl) SetTitle(item.control, t.text);
    d->items.push_back(item);
    // The map stores an index and not a pointer, because the vector may move its items as it
    // grows.
    const size_t index = d->items.size() - 1;
    if (item.control) Handles()[reinterpret_cast<Handle>(item.control)] = ItemPlace{d, index};
    if (item.text) Handles()[item.text] = ItemPlace{d, index};
    // The first edit item gets the record and the focus, with its text selected. If the record
    // can't be made, the next edit item tries again.
    if (item.kind == editText && !d->te) {
      d->te = TENew(&item.bounds, &item.bounds);
      if (d->te) {
        d->focus = int(index);
        TESetText(t.text.data(), SInt32(t.text.size()), d->te);
        TESetSelect(0, kTEMaxLength, d->te);
      }
    }
  }
  if (visible) {
    ShowWindow(w);
    SelectWindow(w);
    DrawDialog(d);
  }
  return d;
}

Rect AlertPlace(SInt16 width, SInt16 height) {
  // The clamps to 0 keep an alert larger than the screen at the left edge and just under the menu
  // bar.
  const Rect screen = (**GetMainDevice()).gdRect;
  const SInt16 h = SInt16(screen.left + std::max(0, (screen.right - screen.left - width) / 2));
  const SInt16 top = SInt16(screen.top + kMenuBarHeight);
  const SInt16 v = SInt16(top + std::max(0, (screen.bottom - top - height) / 3));
  Rect r{0, 0, height, width};
  // Left is rounded down to a multiple of 8 and top up to one of 16. On a screen 640 wide an alert
  // 300 wide starts at 170, which becomes 168; a top of 101 becomes 112. Rounding up keeps the
  // alert from moving back over the menu bar.
  OffsetRect(&r, SInt16(h / 8 * 8), SInt16((v + 15) / 16 * 16));
  return r;
}

DialogItemIndex RunModal(DialogRef d, ModalFilterUPP filter) {
  // Also covers ModalDialog called with no dialog in front: the answer is 0.
  if (!Live(d)) return 0;
  if (!IsWindowVisible(d->window)) ShowWindow(d->window);
  SelectWindow(d->window);
  if (IsWindowUpdatePending(d->window)) {  // drawn now, with the parameter texts of now
    BeginUpdate(d->window);
    DrawDialog(d);
    EndUpdate(d->window);
  }
  if (gShownHook) gShownHook(d);
  // The hook is outside code and may have disposed of the dialog.
  if (!Live(d)) return 0;
  // Once nobody answers (a quit signal), neither does the script.
  if (scriptedanswers::Active() && !gAnswererGone) {
    DialogItemIndex item = 0;
    // The script is looked up by resource ID, so a dialog made without one is not offered to it.
    // When no answer is taken, the dialog is reported and answered as if nobody were there.
    if (d->resourceID != 0 && scriptedanswers::TakeItem(d->resourceID, d->label, &item)) return item;
    Echo(d);
    return HeadlessAnswer(d);
  }
  if (!gFrontEnd && gHeadless) {
    Echo(d);
    return HeadlessAnswer(d);
  }
  for (;;) {
    if (gAnswererGone) return HeadlessAnswer(d);
    EventRecord e{};
    // A caret the front end shows needs no blinking: the dialog sleeps
    // until input.
    const bool untilInput = LPeriodical::WaitsUntilDue() && TextCaretShownByFrontEnd();
    // With no front end the wait is 0, since only events already queued can come. Otherwise it is
    // 6 ticks, a tenth of a second, so that the caret keeps blinking, or no limit when nothing
    // needs to run before the next input.
    const UInt32 sleep = !gFrontEnd ? 0 : untilInput ? LPeriodical::kNeverDue : 6;
    const bool got = WaitNextEvent(everyEvent, &e, sleep, nullptr);
    DialogItemIndex item = 0;
    // The filter is called even when no event came, so it can do its own idle work. Its item
    // counts only if it lies between 1 and the number of items.
    if (filter && filter(d, &e, &item)) {
      // If the filter disposed of the dialog, its item is returned unchecked, since there is no
      // longer a list to check it against.
      if (!Live(d) || (item >= 1 && item <= CountDITL(d))) return item;
      continue;  // handled with no item (an update it drew, a disabled button): the dialog stays
    }
    if (!Live(d)) return 0;  // the filter disposed of it
    if (!got) {
      if (!gFrontEnd) {  // the script is spent: nobody will answer
        Echo(d);
        return HeadlessAnswer(d);
      }
      if (d->te && d->focus >= 0) {
        DialogPortScope port(d->window);
        TEIdle(d->te);
      }
      continue;
    }
    const int key = StandardKey(d, e);
    if (key > 0) return DialogItemIndex(key);
    // The key belonged to a button that can't answer now; passing it on could type it into the
    // text.
    if (key == 0) continue;
    if (e.what == mouseDown) {
      WindowRef w = nullptr;
      FindWindow(e.where, &w);
      // Also true when the click is on no window at all. A click in any other window beeps and
      // goes no further, which is what makes the dialog modal.
      if (w != d->window) {
        SysBeep(1);
        continue;
      }
    } else if (e.what == updateEvt) {
      WindowRef w = GetWindowFromEventMessage(e.message);
      if (w != d->window && !GetDialogFromWindow(w)) {
        // Drawn by its owner, so that nothing behind the dialog shows what
        // it no longer holds; else cleared, or it comes straight back.
        if (!gModalUpdate || !gModalUpdate(w)) {
          // An empty update still clears the window's update region, which is what stops the event
          // from returning.
          BeginUpdate(w);
          EndUpdate(w);
        }
        continue;
      }
    } else if ((e.what == keyDown || e.what == autoKey) && (e.modifiers & cmdKey)) {
      // Command keys that are neither the standard keys nor taken by the filter end here and do
      // not reach the text.
      continue;
    }
    DialogRef hitDialog = nullptr;
    // Updates of other dialogs are drawn by DialogSelect too, but only a hit in this dialog ends
    // the loop.
    if (IsDialogEvent(&e) && DialogSelect(&e, &hitDialog, &item) && hitDialog == d) return item;
    if (!Live(d)) return 0;
  }
}

}  // namespace dialogs_internal

DialogRef GetNewDialog(SInt16 dialogID, void*, WindowRef behind) {
  DialogTemplate t;
  // A missing template fails inside the reader, which takes a null handle as no template.
  if (!ReadDialogTemplate(GetResource(kDialogTemplateType, dialogID), &t)) return nullptr;
  DialogItemList items;
  if (ReadDialogItemList(GetResource(kDialogItemListType, t.itemsID), &items) != noErr) return nullptr;
  DialogRef d = dialogs_internal::Make(t.bounds, t.title, t.visible, t.procID, behind, t.goAway, t.refCon, items);
  if (d) {
    // The label names the dialog in the echoed text, and the ID is what a script's answers are
    // looked up by.
    d->label = "dialog " + std::to_string(dialogID);
    d->resourceID = dialogID;
  }
  return d;
}

DialogRef NewDialog(void*, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                    WindowRef behind, Boolean goAwayFlag, SInt32 refCon, Handle items) {
  if (!boundsRect) return nullptr;
  DialogItemList list;
  // A null handle is allowed and gives a dialog without items; a damaged list gives no dialog.
  if (items && ReadDialogItemList(items, &list) != noErr) return nullptr;
  return dialogs_internal::Make(*boundsRect, title, visible, procID, behind, goAwayFlag, refCon, list);
}

void DisposeDialog(DialogRef d) {
  if (!Live(d)) return;
  // Read first, because Destroy deletes the dialog. Destroying before the window goes also means
  // that a lookup by window during DisposeWindow finds no dialog.
  WindowRef w = d->window;
  Destroy(d);
  DisposeWindow(w);  // its controls go with it
}

WindowRef GetDialogWindow(DialogRef d) { return Live(d) ? d->window : nullptr; }
CGrafPtr GetDialogPort(DialogRef d) { return Live(d) ? GetWindowPort(d->window) : nullptr; }
TEHandle GetDialogTextEditHandle(DialogRef d) { return Live(d) ? d->te : nullptr; }

DialogRef GetDialogFromWindow(WindowRef window) {
  if (!window) return nullptr;
  // Stale dialogs are skipped and not freed here, since freeing one would change the list while it
  // is being walked.
  for (DialogRef d : All())
    if (d->window == window && !Stale(d)) return d;
  return nullptr;
}

// Names the edit item that holds the record, even while a control has the keyboard; 0 when there
// is none.
DialogItemIndex GetDialogKeyboardFocusItem(DialogRef d) {
  return Live(d) && d->te && d->focus >= 0 ? DialogItemIndex(d->focus + 1) : DialogItemIndex(0);
}

DialogItemIndex CountDITL(DialogRef d) { return Live(d) ? DialogItemIndex(d->items.size()) : DialogItemIndex(0); }

void GetDialogItem(DialogRef d, DialogItemIndex itemNo, DialogItemType* itemType, Handle* handle, Rect* box) {
  const DialogItemRecord* item = DialogItemAt(d, itemNo);
  // The disabled state is returned as a flag added to the kind: a disabled static text (8) reads
  // as 8 + 128 = 136. A bad item number gives type 0, a null handle and an empty box.
  if (itemType) *itemType = item ? DialogItemType(item->kind | (item->disabled ? itemDisable : 0)) : 0;
  if (handle) {
    *handle = nullptr;
    // Controls are returned cast to Handle. FindItem knows them in that form, so the result can go
    // straight to GetDialogItemText or SetDialogItemText.
    if (item) *handle = item->handle ? item->handle : item->control ? reinterpret_cast<Handle>(item->control) : item->text;
  }
  if (box) *box = item ? item->bounds : Rect{0, 0, 0, 0};
}

void SetDialogItem(DialogRef d, DialogItemIndex itemNo, DialogItemType itemType, Handle handle, const Rect* box) {
  DialogItemRecord* item = DialogItemAt(d, itemNo);
  if (!item) return;
  const UInt8 kind = UInt8(itemType & ~itemDisable);
  // A text item keeps its text and a control item its control: only their
  // enabling and place change; other kinds take the handle.
  if (IsText(item->kind) != IsText(kind) || IsControl(item->kind) != IsControl(kind)) return;
  item->kind = kind;
  item->disabled = (itemType & itemDisable) != 0;
  if (!IsText(kind) && !IsControl(kind)) item->handle = handle;
  if (box) {
    item->bounds = *box;
    if (item->control) SetControlBounds(item->control, box);
    // The record has its own rectangles, so for the focused item they must move along with the
    // bounds.
    if (d->te && d->focus == int(itemNo - 1)) (*d->te)->destRect = (*d->te)->viewRect = *box;
  }
}

OSErr GetDialogItemAsControl(DialogRef d, SInt16 itemNo, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  const DialogItemRecord* item = DialogItemAt(d, itemNo);
  // A bad item number and an item that is not a control give the same error.
  if (!item || !item->control) return errUnknownControl;
  *outControl = item->control;
  return noErr;
}

void ShowDialogItem(DialogRef d, DialogItemIndex itemNo) {
  DialogItemRecord* item = DialogItemAt(d, itemNo);
  if (!item || !item->hidden) return;
  item->hidden = false;
  if (item->control) ShowControl(item->control);
  RedrawItem(d, size_t(itemNo - 1));
}

void HideDialogItem(DialogRef d, DialogItemIndex itemNo) {
  DialogItemRecord* item = DialogItemAt(d, itemNo);
  if (!item || item->hidden) return;
  // Set before the search for another edit item below, which would otherwise accept this one
  // again.
  item->hidden = true;
  if (item->control) HideControl(item->control);
  if (IsWindowVisible(d->window)) {
    DialogPortScope port(d->window);
    Rect r = item->bounds;
    // Takes in the frame, which DrawItem draws 3 pixels outside the bounds.
    if (item->kind == editText) InsetRect(&r, -3, -3);
    EraseRect(&r);
  }
  if (d->focus == int(itemNo - 1)) {
    const int next = NextEditItem(d, d->focus, false);
    if (next >= 0 && next != d->focus) Focus(d, next);
  }
}

void GetDialogItemText(Handle h, Str255 text) {
  if (!text) return;
  // Cleared first, so an unknown handle gives an empty string and not the buffer's old contents.
  text[0] = 0;
  const ItemPlace* place = FindItem(h);
  if (place) {
    const DialogItemRecord& item = place->dialog->items[place->index];
    if (item.control) GetControlTitle(item.control, text);
    else StringToPascal(ItemText(place->dialog, place->index), text);
  } else if (IsValidControlHandle(reinterpret_cast<ControlRef>(h))) {
    GetControlTitle(reinterpret_cast<ControlRef>(h), text);
  }
}

void SetDialogItemText(Handle h, ConstStr255Param text) {
  const std::string value = StringFromPascal(text);
  const ItemPlace* place = FindItem(h);
  if (!place) {
    if (IsValidControlHandle(reinterpret_cast<ControlRef>(h))) SetTitle(reinterpret_cast<ControlRef>(h), value);
    return;
  }
  DialogRef d = place->dialog;
  const size_t index = place->index;
  DialogItemRecord& item = d->items[index];
  if (item.control) {
    SetTitle(item.control, value);
    return;
  }
  SetHandleText(item.text, value);
  // The record must be changed as well as the handle; otherwise the old text would still show, and
  // Focus would write it back over the new one. The caret goes to the end.
  if (d->te && d->focus == int(index)) {
    TESetText(value.data(), SInt32(value.size()), d->te);
    TESetSelect(kTEMaxLength, kTEMaxLength, d->te);
  }
  RedrawItem(d, index);
}

void SelectDialogItemText(DialogRef d, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel) {
  DialogItemRecord* item = DialogItemAt(d, itemNo);
  if (!item || item->kind != editText || !d->te || item->hidden) return;
  // Focus selects the whole text when it moves, so the wanted range is set after it.
  Focus(d, itemNo - 1);
  DialogPortScope port(d->window);
  TESetSelect(std::max<SInt16>(strtSel, 0), std::max<SInt16>(endSel, 0), d->te);
}

OSErr SetDialogDefaultItem(DialogRef d, DialogItemIndex newItem) {
  if (!Live(d)) return paramErr;
  // 0 is accepted and means no default item.
  if (newItem < 0 || size_t(newItem) > d->items.size()) return paramErr;
  // The old button loses its default look before the new one gains it. In this order, setting the
  // same item again leaves it on.
  if (const DialogItemRecord* old = DialogItemAt(d, d->defaultItem); old && IsPushButton(*old)) {
    const Boolean off = false;
    SetControlData(old->control, kControlEntireControl, kControlPushButtonDefaultTag, sizeof off, &off);
  }
  d->defaultItem = newItem;
  // Any item may be the default, but only a push button shows it.
  if (const DialogItemRecord* item = DialogItemAt(d, newItem); item && IsPushButton(*item)) {
    const Boolean on = true;
    SetControlData(item->control, kControlEntireControl, kControlPushButtonDefaultTag, sizeof on, &on);
  }
  return noErr;
}

OSErr SetDialogCancelItem(DialogRef d, DialogItemIndex newItem) {
  if (!Live(d)) return paramErr;
  if (newItem < 0 || size_t(newItem) > d->items.size()) return paramErr;
  d->cancelItem = newItem;
  return noErr;
}

DialogItemIndex GetDialogDefaultItemIndex(DialogRef d) { return Live(d) ? d->defaultItem : DialogItemIndex(0); }

DialogItemIndex GetDialogCancelItemIndex(DialogRef d) { return Live(d) ? d->cancelItem : DialogItemIndex(0); }

OSErr GetStdFilterProc(ModalFilterUPP* theProc) {
  if (!theProc) return paramErr;
  *theProc = StdFilter;
  return noErr;
}

Boolean IsDialogEvent(const EventRecord* e) {
  if (!e) return false;
  switch (e->what) {
    case mouseDown: {
      WindowRef w = nullptr;
      FindWindow(e->where, &w);
      return GetDialogFromWindow(w) != nullptr;
    }
    case updateEvt:
    case activateEvt:
      return GetDialogFromWindow(GetWindowFromEventMessage(e->message)) != nullptr;
    default:
      // Keys, null events and the rest have no window of their own, so they count as a dialog's
      // whenever a dialog is in front.
      return FrontDialog() != nullptr;
  }
}

Boolean DialogSelect(const EventRecord* e, DialogRef* theDialog, DialogItemIndex* itemHit) {
  if (!e) return false;
  DialogItemIndex hit = 0;
  DialogRef d = nullptr;
  switch (e->what) {
    case mouseDown: {
      WindowRef w = nullptr;
      const WindowPartCode part = FindWindow(e->where, &w);
      d = GetDialogFromWindow(w);
      if (!d) break;
      if (part == inDrag) {
        const Rect limits = (**GetMainDevice()).gdRect;
        DragWindow(w, e->where, &limits);
        break;
      }
      if (part != inContent) break;
      // The click that brings a dialog forward is used up by that and hits no item.
      if (!IsWindowActive(w)) {
        SelectWindow(w);
        break;
      }
      Point local = e->where;
      {
        // The conversion depends on the current port, so the dialog's port is set just for it.
        DialogPortScope port(w);
        GlobalToLocal(&local);
      }
      ClickItem(d, local, *e, &hit);
      break;
    }
    case keyDown:
    case autoKey: {
      d = FrontDialog();
      if (!d) break;
      const UInt8 ch = UInt8(e->message & charCodeMask);
      // Shift only reverses the direction; with Command, Option or Control held, Tab is handled
      // like any other key.
      if (ch == kTabCharCode && !(e->modifiers & (cmdKey | optionKey | controlKey))) {
        TabToNext(d, (e->modifiers & shiftKey) != 0);
        break;
      }
      // A control with the keyboard focus takes the key as a click: the
      // item hit is the control's that has the focus after it.
      ControlRef focused = nullptr;
      GetKeyboardFocus(d->window, &focused);
      if (focused) {
        DialogPortScope port(d->window);
        const ControlPartCode part =
            HandleControlKey(focused, SInt16((e->message & keyCodeMask) >> 8), ch, e->modifiers);
        // Asked again because the key may have moved the focus, and the hit goes to the control
        // that has it now.
        GetKeyboardFocus(d->window, &focused);
        for (size_t i = 0; part != kControlNoPart && i < d->items.size(); ++i)
          if (d->items[i].control == focused && focused && !d->items[i].disabled) hit = DialogItemIndex(i + 1);
        break;
      }
      if (!d->te || d->focus < 0) break;
      {
        DialogPortScope port(d->window);
        TEKey(CharParameter(ch), d->te);
      }
      // A disabled edit item still takes the typing; it just isn't reported as hit.
      if (!d->items[size_t(d->focus)].disabled) hit = DialogItemIndex(d->focus + 1);
      break;
    }
    case updateEvt: {
      WindowRef w = GetWindowFromEventMessage(e->message);
      d = GetDialogFromWindow(w);
      if (!d) break;
      // Limits the drawing to the part that needs it and clears the update region, so the event
      // does not repeat.
      BeginUpdate(w);
      DrawDialog(d);
      EndUpdate(w);
      break;
    }
    case activateEvt: {
      d = GetDialogFromWindow(GetWindowFromEventMessage(e->message));
      if (!d || !d->te || d->focus < 0) break;
      DialogPortScope port(d->window);
      ControlRef focused = nullptr;
      GetKeyboardFocus(d->window, &focused);
      // The text is activated only if no control has the keyboard, so that the two don't both look
      // focused.
      if ((e->modifiers & activeFlag) && !focused) TEActivate(d->te);
      else TEDeactivate(d->te);
      break;
    }
    case nullEvent:
      d = FrontDialog();
      if (d && d->te && d->focus >= 0) {
        DialogPortScope port(d->window);
        TEIdle(d->te);
      }
      break;
    default:
      break;
  }
  if (theDialog) *theDialog = d;
  if (itemHit) *itemHit = hit;
  // True only for a hit. The dialog is returned through theDialog even when no item was hit.
  return hit != 0;
}

void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit) {
  const DialogItemIndex item = dialogs_internal::RunModal(FrontDialog(), modalFilter);
  if (itemHit) *itemHit = item;
}

void DrawDialog(DialogRef d) {
  if (!Live(d) || !IsValidWindowPtr(d->window)) return;
  DialogPortScope port(d->window);
  Rect all;
  GetPortBounds(GetWindowPort(d->window), &all);
  EraseRect(&all);
  DrawAlertIcon(d);
  // Drawn in list order, so a later item covers an earlier one where they overlap.
  for (size_t i = 0; i < d->items.size(); ++i) DrawItem(d, i);
}

// The region is ignored and the whole dialog is drawn.
void UpdateDialog(DialogRef d, RgnHandle) { DrawDialog(d); }

void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2, ConstStr255Param param3) {
  // All four are replaced at each call; a null argument empties its text and does not keep the old
  // one.
  gParams[0] = StringFromPascal(param0);
  gParams[1] = StringFromPascal(param1);
  gParams[2] = StringFromPascal(param2);
  gParams[3] = StringFromPascal(param3);
}

std::string SubstituteParamText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // With "Map" as the first text, "Delete ^0?" becomes "Delete Map?". It is a single pass, so a
    // "^1" inside an inserted text stays as it is, as does "^4" or a caret at the end.
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out += gParams[text[i + 1] - '0'];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

const std::string& ParamTextValue(int index) {
  static const std::string empty;
  return index >= 0 && index < 4 ? gParams[index] : empty;
}

void SetModalUpdateHook(bool (*draw)(WindowRef window)) { gModalUpdate = draw; }

void SetDialogFrontEnd(bool present) {
  gFrontEnd = present;
  SetColorPickerFrontEnd(present);  // the picker's dialog follows the same rule
}
void SetDialogHeadlessAnswers(bool on) { gHeadless = on; }
void SetAnswererGone(bool gone) { gAnswererGone = gone; }
bool IsAnswererGone() { return gAnswererGone; }
// A script answers in the loops themselves.
bool DialogsAnswerAtOnce() { return !gFrontEnd && gHeadless && !scriptedanswers::Active(); }
void SetDialogsEchoToStandardError(bool echo) { gEcho = echo; }
bool DialogsEchoToStandardError() { return gEcho; }

std::string DialogText(DialogRef d) {
  std::string out;
  if (!Live(d)) return out;
  // Static texts come first and edit texts after them, one to a line, whatever their order in the
  // list. Hidden and empty items are left out, and control titles are not included.
  for (UInt8 kind : {statText, editText}) {
    for (size_t i = 0; i < d->items.size(); ++i) {
      if (d->items[i].kind != kind || d->items[i].hidden) continue;
      const DialogItemRecord& item = d->items[i];
      const std::string text =
          kind == editText ? ItemText(d, i) : item.literal ? HandleText(item.text) : SubstituteParamText(HandleText(item.text));
      if (text.empty()) continue;
      if (!out.empty()) out += '\n';
      out += text;
    }
  }
  return out;
}

DialogItemIndex HeadlessAnswer(DialogRef d) {
  if (!Live(d)) return 0;
  // The cancel item goes first, then the default item. A value of 0 finds no item and falls
  // through, so a dialog with neither answers kStdOkItemIndex.
  if (DialogItemAt(d, d->cancelItem)) return d->cancelItem;
  if (DialogItemAt(d, d->defaultItem)) return d->defaultItem;
  return kStdOkItemIndex;
}

void SetModalDialogShownHook(std::function<void(DialogRef)> hook) { gShownHook = std::move(hook); }

long LiveDialogs() {
  auto& all = All();
  // Counts down because Destroy removes the entry from this same vector: only entries already
  // visited move.
  for (size_t i = all.size(); i-- > 0;)
    if (Stale(all[i])) Destroy(all[i]);
  return long(all.size());
}
