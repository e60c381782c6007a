// The file dialogs' window: its layout (from the resources), drawing, keys
// and clicks, and the action button's answer.
#include <algorithm>
#include <cstring>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Mouse.h"
#include "platform/files/Files.h"
#include "platform/resources/LayoutResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/text/UTFConversion.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/NavigationInternal.h"
#include "platform/ui/core/TextCaret.h"

namespace nav {

namespace {

// Pixels in one list row. FirstRowTop, VisibleRows, RowAt and Redraw all step by it, so a click
// lands on the row that was drawn there.
constexpr SInt16 kRowHeight = 16;

// The list's frame has a row of its own above and below the item rows, so
// that on a terminal's cell grid no item shares a row with it.
SInt16 FirstRowTop(const OpaqueNavDialog* d) { return SInt16(d->layout.list.top + kRowHeight); }
// Two rows go to the frame: a list 96 pixels tall holds 96 / 16 - 2 = 4 items. The floor of 1
// keeps Reveal and the drawing loop working on a very short list.
int VisibleRows(const OpaqueNavDialog* d) {
  return std::max(1, (d->layout.list.bottom - d->layout.list.top) / kRowHeight - 2);
}

// UTF-8 to the 8-bit text the canvas draws: ASCII as it is, the rest '?'.
std::string Shown(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Unsigned, because a plain char may be signed, and bytes from 0x80 up would then count as
    // below 0x80 and pass as ASCII.
    const UInt8 c = UInt8(utf8[i]);
    // A two-byte character such as C3 A9 gives one '?': C3 starts a character, and A9, a
    // continuation byte (10xxxxxx), is skipped.
    if (c < 0x80) out += char(c);
    else if ((c & 0xC0) != 0x80) out += '?';  // one mark a character
  }
  return out;
}

// A null string and a failed conversion both give empty text.
std::string FromCF(CFStringRef s) {
  std::string out;
  if (!s || !CFStringCopyUTF8(s, &out)) return "";
  return out;
}

// The dialogs' texts from the system's string list.
enum Text : SInt16 {
  // These are the one-based positions of the texts in the string list, so a new entry in the
  // middle would shift the meaning of all that follow.
  kTitleGet = 1,
  kTitlePut,
  kTitleFolder,
  kTitleVolume,
  kTitleObject,
  kActionOpen,
  kActionSave,
  kActionChoose,
  kCancelText,
  kReplaceText,
  kSaveAsText,
  kWhereText,
  kVolumesText,
  kExistsText,
  kQuestionText,
  kSaveInVolumeText,
};
// One ID for three resources: the string list here, and the 'DLOG' and 'DITL' in LoadLayout.
constexpr SInt16 kTextsID = -5800;

std::string T(Text item) {
  Str255 s;
  GetIndString(s, kTextsID, item);
  // A Pascal string: s[0] is the length and the characters start at s + 1, with no terminating NUL
  // to rely on.
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

std::string WindowTitle(const OpaqueNavDialog* d) {
  // The caller's title wins once it is set, even if it converts to empty text.
  if (d->options.windowTitle) return FromCF(d->options.windowTitle);
  switch (d->kind) {
    case Kind::kGetFile: return T(kTitleGet);
    case Kind::kPutFile: return T(kTitlePut);
    case Kind::kChooseFolder: return T(kTitleFolder);
    case Kind::kChooseVolume: return T(kTitleVolume);
    case Kind::kChooseObject: return T(kTitleObject);
  }
  return "";
}

std::string ActionLabel(const OpaqueNavDialog* d) {
  // Tested before the caller's own label, because during the question the button replaces a file
  // and has to say so.
  if (d->confirming) return T(kReplaceText);
  if (d->options.actionButtonLabel) return FromCF(d->options.actionButtonLabel);
  switch (d->kind) {
    case Kind::kGetFile: return T(kActionOpen);
    case Kind::kPutFile: return T(kActionSave);
    default: return T(kActionChoose);
  }
}

std::string CancelLabel(const OpaqueNavDialog* d) {
  // During the question this button goes back to the dialog instead of ending it, so the caller's
  // label is not used then.
  if (d->options.cancelButtonLabel && !d->confirming) return FromCF(d->options.cancelButtonLabel);
  return T(kCancelText);
}

void DrawAt(const std::string& text, SInt16 h, SInt16 baseline, SInt16 width) {
  // Converted before it is cut, so that one byte is one drawn character and the cut cannot split a
  // UTF-8 sequence. The ellipsis added below would also turn into '?' if Shown ran after it.
  std::string s = Shown(text);
  const size_t fits = size_t(std::max<SInt16>(width, 0) / 8);
  // At 8 pixels a character, a width of 80 fits 10: a text of 12 becomes its first 9 and an
  // ellipsis. The test for zero keeps fits - 1 from wrapping round.
  if (s.size() > fits) s = fits ? s.substr(0, fits - 1) + char(kMacRomanEllipsis) : "";
  MoveTo(h, baseline);
  DrawText(s.data(), 0, SInt16(std::min<size_t>(s.size(), 255)));
}

// The theme's push button, as every other dialog draws it: its frame once,
// the default one ringed.
void DrawButton(const Rect& r, const std::string& title, bool isDefault) {
  const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff,
                                 isDefault ? kThemeAdornmentDefault : kThemeAdornmentNone};
  DrawThemeButton(&r, kThemePushButton, &info, nullptr, nullptr, nullptr, 0);
  // Centres the title by its drawn length: "Save" is 32 pixels wide, so in a button from 0 to 80
  // it starts at 24. The cap of 9 characters matches the 72 pixels that such a button leaves for
  // text.
  const SInt16 w = SInt16(std::min<size_t>(Shown(title).size(), 9) * 8);
  DrawAt(title, SInt16((r.left + r.right - w) / 2), SInt16(r.top + 12), SInt16(r.right - r.left - 8));
}

int SelectedCount(const OpaqueNavDialog* d) { return int(std::count(d->selected.begin(), d->selected.end(), true)); }

void Reveal(OpaqueNavDialog* d) {
  // Scrolls no further than needed. With 4 rows visible from row 0, an anchor at 5 makes the top 5
  // - 4 + 1 = 2, so rows 2 to 5 show.
  if (d->anchor < 0) return;
  if (d->anchor < d->top) d->top = d->anchor;
  if (d->anchor >= d->top + VisibleRows(d)) d->top = d->anchor - VisibleRows(d) + 1;
}

void SelectOnly(OpaqueNavDialog* d, int row) {
  std::fill(d->selected.begin(), d->selected.end(), false);
  // A row outside the list, such as the -1 from Click, only clears the selection: the anchor stays
  // and no notification goes out.
  if (row >= 0 && row < int(d->items.size())) {
    d->selected[size_t(row)] = true;
    d->anchor = row;
    Reveal(d);
    Notify(d, kNavCBSelectEntry);
  }
}

void Move(OpaqueNavDialog* d, int delta, bool extend) {
  if (d->items.empty()) return;
  // With no anchor, moving down starts at the first row and moving up at the last. The clamp then
  // stops movement at either end instead of wrapping.
  int row = d->anchor < 0 ? (delta > 0 ? 0 : int(d->items.size()) - 1) : d->anchor + delta;
  row = std::clamp(row, 0, int(d->items.size()) - 1);
  // Extending only adds the new row. Rows selected on the way stay selected when the movement
  // turns back.
  if (extend && d->AllowsMultiple()) {
    d->selected[size_t(row)] = true;
    d->anchor = row;
    Reveal(d);
    Notify(d, kNavCBSelectEntry);
  } else {
    SelectOnly(d, row);
  }
}

// Opens the one selected folder or volume; false when the selection is not one.
bool OpenSelected(OpaqueNavDialog* d) {
  // The single selected row must also be the anchor. The two can differ, since a command-click
  // that turns a row off still moves the anchor there.
  if (SelectedCount(d) != 1 || d->anchor < 0 || !d->selected[size_t(d->anchor)]) return false;
  // A copy, because StillThere looks at it after Enter and must not depend on d->items still
  // holding this row.
  const Item item = d->items[size_t(d->anchor)];
  if (!item.folder) return false;
  if (d->kind == Kind::kChooseVolume) return false;  // volumes are chosen, not opened
  if (!Enter(d, item.ref)) {
    SysBeep(1);
    if (!StillThere(item)) ListCurrent(d);  // gone: show the folder as it is now
  }
  // Also true when Enter failed: the selection was a folder and the beep has reported it, so Click
  // must not go on to Accept.
  return true;
}

std::vector<size_t> Selection(const OpaqueNavDialog* d) {
  std::vector<size_t> rows;
  // Rows come out in list order, whatever order they were clicked in, and Accept passes that order
  // on to d->chosen.
  for (size_t i = 0; i < d->selected.size(); ++i)
    if (d->selected[i]) rows.push_back(i);
  return rows;
}

// Keeps the dialog open after an answer it cannot take. The redraw shows whatever the caller
// changed first, such as the notice or a fresh listing.
Outcome Refuse(OpaqueNavDialog* d) {
  SysBeep(1);
  Redraw(d);
  return Outcome::kNone;
}

Outcome AcceptPut(OpaqueNavDialog* d) {
  if (d->atVolumes) {
    // Nothing is saved beside the volumes: the one selected is opened,
    // else the dialog says where a file can go.
    if (OpenSelected(d)) {
      Redraw(d);
      return Outcome::kNone;
    }
    d->notice = T(kSaveInVolumeText);
    return Refuse(d);
  }
  if (CheckName(d->folder, d->saveName) != noErr) return Refuse(d);
  FSRef existing;
  const OSErr err = FSMakeFSRefUnicode(&d->folder, d->saveName.size(),
                                       reinterpret_cast<const UniChar*>(d->saveName.data()), 0, &existing);
  // Reset on each attempt, so that a replacement agreed to for one name does not carry over to
  // another.
  d->replacing = false;
  if (err == noErr) {
    FSCatalogInfo c;
    // If the catalog cannot say what the existing item is, it is refused just as a folder is.
    if (FSGetCatalogInfo(&existing, kFSCatInfoNodeFlags, &c, nullptr, nullptr, nullptr) != noErr ||
        (c.nodeFlags & kFSNodeIsDirectoryMask) != 0)
      return Refuse(d);  // a folder is never replaced by a file
    // Without the caller's flag the question goes up and the dialog stays open; Activate later
    // finishes the answer. With the flag the file counts as one to replace at once.
    if ((d->options.optionFlags & kNavDontConfirmReplacement) == 0) {
      d->confirming = true;
      Redraw(d);
      return Outcome::kNone;
    }
    d->replacing = true;
  } else if (err != fnfErr) {
    // Only fnfErr says that the name is free. Any other error leaves that unknown, so nothing is
    // accepted.
    return Refuse(d);
  }
  // The answer is the folder, not the file, which may not exist yet and so can have no FSRef. The
  // name stays in d->saveName.
  d->chosen.assign(1, d->folder);
  return Outcome::kAccept;
}

Outcome Activate(OpaqueNavDialog* d) {
  // Answers here and does not go through Accept, which would find the same existing file and put
  // the question again.
  if (d->confirming) {  // the question's Replace
    d->confirming = false;
    d->replacing = true;
    d->chosen.assign(1, d->folder);
    return Outcome::kAccept;
  }
  return Accept(d);
}

Outcome CancelOrBack(OpaqueNavDialog* d) {
  // The first cancel only takes back the question, with the name and folder kept; the next one
  // ends the dialog.
  if (d->confirming) {
    d->confirming = false;
    Redraw(d);
    return Outcome::kNone;
  }
  return Outcome::kCancel;
}

int RowAt(const OpaqueNavDialog* d, Point local) {
  // The frame's top row is ruled out before the division, because -5 / 16 truncates to 0 and would
  // count as the first item.
  if (!PtInRect(local, &d->layout.list) || local.v < FirstRowTop(d)) return -1;
  // With the list scrolled to row 2, a click 20 pixels below the first row's top is shown row 20 /
  // 16 = 1, which is item 3.
  const int shownRow = (local.v - FirstRowTop(d)) / kRowHeight;
  if (shownRow >= VisibleRows(d)) return -1;
  const int row = d->top + shownRow;
  // Empty space below the last item is no row.
  return row < int(d->items.size()) ? row : -1;
}

Point ToLocal(const OpaqueNavDialog* d, Point global) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // GlobalToLocal converts for the current port, so the window's port is set for the call and the
  // earlier one is put back.
  SetPortWindowPort(d->window);
  GlobalToLocal(&global);
  SetPort(saved);
  return global;
}

// The time and row of the last click in the window's content outside the buttons, shared by all
// dialogs. Click compares the next one with them to find a double click.
UInt32 gLastClickWhen = 0;
int gLastClickRow = -1;

Outcome Click(OpaqueNavDialog* d, const EventRecord& e) {
  WindowRef w = nullptr;
  const WindowPartCode part = FindWindow(e.where, &w);
  if (w != d->window) {
    SysBeep(1);  // modal: nothing else takes clicks
    return Outcome::kNone;
  }
  if (part == inDrag) {
    const Rect limits = (**GetMainDevice()).gdRect;
    DragWindow(d->window, e.where, &limits);
    return Outcome::kNone;
  }
  if (part != inContent) return Outcome::kNone;
  const Point local = ToLocal(d, e.where);
  const Rect* const action = &d->layout.action;
  const Rect* const cancel = &d->layout.cancel;
  // The buttons come before the test for the question below, since both have to work while it is
  // up.
  for (const Rect* button : {cancel, action}) {
    if (!PtInRect(local, button)) continue;
    // Waits for the release. The button acts only if the mouse is still inside it then, so sliding
    // off takes the click back.
    while (WaitMouseUp()) {
    }
    Point up = e.where;
    GetGlobalMouse(&up);
    if (!PtInRect(ToLocal(d, up), button)) return Outcome::kNone;
    return button == action ? Activate(d) : CancelOrBack(d);
  }
  // While the question is up the list takes no clicks, so the selection cannot change behind it.
  if (d->confirming) return Outcome::kNone;
  const int row = RowAt(d, local);
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFA to 4 is 10
  // ticks.
  const bool twice = row >= 0 && row == gLastClickRow && e.when - gLastClickWhen <= GetDblTime();
  gLastClickRow = row;
  gLastClickWhen = e.when;
  if (row < 0) {
    SelectOnly(d, -1);
    // SelectOnly leaves the anchor alone for -1, so it is dropped here; the next arrow key then
    // starts from an end of the list.
    d->anchor = -1;
  } else if ((e.modifiers & (shiftKey | cmdKey)) && d->AllowsMultiple()) {
    // Command toggles the clicked row, while shift alone always turns it on. Neither touches the
    // other rows.
    d->selected[size_t(row)] = !(e.modifiers & cmdKey) || !d->selected[size_t(row)];
    d->anchor = row;
  } else {
    SelectOnly(d, row);
  }
  if (twice) {
    // Forgets the pair, so that a third quick click starts a new one and does not open or accept
    // again.
    gLastClickRow = -1;
    // A folder is opened; anything else is answered as the action button would answer it.
    if (!OpenSelected(d)) {
      const Outcome o = Accept(d);
      if (o != Outcome::kNone) return o;
    }
  }
  Redraw(d);
  return Outcome::kNone;
}

Outcome Key(OpaqueNavDialog* d, const EventRecord& e) {
  const UInt8 ch = UInt8(e.message & charCodeMask);
  const bool cmd = (e.modifiers & cmdKey) != 0;
  // Cleared before the key acts, so that a notice set by this very key, through Accept, is still
  // drawn.
  d->notice.clear();  // said until the next key
  if (d->confirming) {
    if (cmd && (ch == 'r' || ch == 'R')) return Activate(d);
    // Return goes back just as the cancel key does, so a habitual Return cannot replace a file.
    // Only command-R or the button says yes.
    if (IsCancelKeyEvent(e, KeyRepeats::kTaken) || IsDefaultKeyEvent(e, KeyRepeats::kTaken)) return CancelOrBack(d);
    SysBeep(1);
    return Outcome::kNone;
  }
  if (IsCancelKeyEvent(e, KeyRepeats::kTaken)) return Outcome::kCancel;
  if (IsDefaultKeyEvent(e, KeyRepeats::kTaken)) return Accept(d);
  switch (ch) {
    case kUpArrowCharCode:
      if (cmd) Up(d);
      else Move(d, -1, (e.modifiers & shiftKey) != 0);
      break;
    case kDownArrowCharCode:
      if (cmd) {
        if (!OpenSelected(d)) SysBeep(1);
      } else {
        Move(d, 1, (e.modifiers & shiftKey) != 0);
      }
      break;
    case kLeftArrowCharCode:
      // Left and right belong to the list and not to the name, so the saved name is edited only at
      // its end.
      Up(d);
      break;
    case kRightArrowCharCode:
      if (!OpenSelected(d)) SysBeep(1);
      break;
    default:
      if (cmd && (ch == 'a' || ch == 'A') && d->AllowsMultiple()) {
        std::fill(d->selected.begin(), d->selected.end(), true);
      } else if (d->kind == Kind::kPutFile && (ch == kBackspaceCharCode || ch == kDeleteCharCode) && !cmd) {
        if (!d->saveName.empty()) {
          // The name is UTF-16. U+1F600 is stored as D83D DE00: this removes DE00, and the test
          // below finds D83D and removes it too.
          d->saveName.pop_back();
          if (!d->saveName.empty() && d->saveName.back() >= 0xD800 && d->saveName.back() < 0xDC00)
            d->saveName.pop_back();  // a character, not half of one
        }
      } else if (d->kind == Kind::kPutFile && !cmd && ch >= 0x20) {
        // The key's character is Mac OS Roman.
        const UInt8 roman[2] = {1, ch};
        CFStringRef s = ch == kDeleteCharCode ? nullptr : CFStringCreateWithPascalString(nullptr, roman, kCFStringEncodingMacRoman);
        UniChar u = 0;
        if (s && CFStringGetLength(s) == 1) CFStringGetCharacters(s, CFRange{0, 1}, &u);
        if (s) CFRelease(s);
        // u is still 0 when the conversion failed or did not give exactly one UTF-16 unit, so the
        // first test catches those cases as well. The name stops at 255 units.
        if (u < 0x20 || d->saveName.size() >= 255) SysBeep(1);
        else d->saveName.push_back(char16_t(u));
      } else {
        SysBeep(1);
      }
  }
  // Done after a refused key too, because the notice cleared above has to leave the screen.
  Redraw(d);
  return Outcome::kNone;
}

}  // namespace

// The layout of 'DLOG' / 'DITL' -5800: the window's size, then the action
// and cancel buttons, the list (a user item at least a row tall) and three
// static text lines, each inside the window. Anything else there, or a
// damaged pair, leaves the built-in layout.
Layout LoadLayout() {
  // Returned whole on any failure. The resource's values gather in l, which is returned only after
  // every check, so the two layouts never mix.
  const Layout builtIn;
  Handle dlog = GetResource(FourCC("DLOG"), kTextsID);
  Handle ditl = GetResource(kDialogItemListType, kTextsID);
  if (!dlog || !ditl || GetHandleSize(dlog) < 8) return builtIn;
  // The first 8 bytes are the window's rectangle as big-endian 16-bit top, left, bottom and right.
  // They are all read before the item list is, so the pointer into the handle is not used after
  // that call.
  const auto* p = reinterpret_cast<const UInt8*>(*dlog);
  auto be16 = [&](int at) { return SInt16(UInt16((p[at] << 8) | p[at + 1])); };
  Layout l;
  // 32-bit, as the difference of two 16-bit values can reach 65535. The range test below then
  // makes the narrowing to SInt16 lossless.
  const SInt32 width = SInt32(be16(6)) - be16(2), height = SInt32(be16(4)) - be16(0);
  if (width < 160 || height < 96 || width > 4096 || height > 4096) return builtIn;
  l.width = SInt16(width);
  l.height = SInt16(height);
  DialogItemList items;
  // Items past the sixth are not looked at.
  if (ReadDialogItemList(ditl, &items) != noErr || items.items.size() < 6) return builtIn;
  // kinds and places run in step with the first six dialog items, so a change of order has to be
  // made in both tables and in the resource.
  const UInt8 kinds[6] = {ctrlItem + btnCtrl, ctrlItem + btnCtrl, userItem, statText, statText, statText};
  Rect* const places[6] = {&l.action, &l.cancel, &l.list, &l.lines[0], &l.lines[1], &l.lines[2]};
  for (size_t i = 0; i < 6; i++) {
    const Rect& r = items.items[i].bounds;
    if (items.items[i].kind != kinds[i] || r.left < 0 || r.top < 0 || r.right > l.width || r.bottom > l.height ||
        r.left >= r.right || r.top >= r.bottom)
      return builtIn;
    *places[i] = r;
  }
  if (l.list.bottom - l.list.top < 3 * kRowHeight) return builtIn;  // its frame's rows and one item's
  return l;
}

// The dialogs with a window, for the insertion point of the name typed.
std::vector<OpaqueNavDialog*>& OpenDialogs() {
  // The pointers are not owned. OpenWindow adds a dialog and CloseWindow removes it, so a dialog
  // has to be closed before it is destroyed.
  static std::vector<OpaqueNavDialog*> open;
  return open;
}

bool OpenWindow(OpaqueNavDialog* d) {
  gLastClickRow = -1;  // a click in an earlier dialog is no first half of a double click
  d->layout = LoadLayout();
  const SInt16 width = d->layout.width, height = d->layout.height;
  Rect bounds{0, 0, height, width};
  const Point at = d->options.location;
  Rect remembered;
  // The caller's position comes first, then the remembered one, then the screen's middle. A
  // negative value in either coordinate counts as no position.
  if (at.h >= 0 && at.v >= 0) {
    OffsetRect(&bounds, at.h, at.v);
  } else if (NavRememberedBounds(d->options.preferenceKey, &remembered)) {
    // Only the corner is reused; the size comes from the layout.
    OffsetRect(&bounds, remembered.left, remembered.top);
  } else {
    const Rect screen = (**GetMainDevice()).gdRect;
    // Centred across, and a third of the spare height down: on a 640 by 480 screen a 400 by 240
    // window gets 120 across and 80 below the menu bar. A window too large for the screen starts
    // at its edge.
    const SInt16 h = SInt16(screen.left + std::max(0, (screen.right - screen.left - width) / 2));
    const SInt16 v = SInt16(screen.top + kMenuBarHeight + std::max(0, (screen.bottom - screen.top - height) / 3));
    // Rounds down to the 8 by 16 steps that text and rows use: 123 across becomes 120.
    OffsetRect(&bounds, SInt16(h / 8 * 8), SInt16(v / 16 * 16));
  }
  Str255 title = {0};
  const std::string t = Shown(WindowTitle(d));
  title[0] = UInt8(std::min<size_t>(t.size(), 255));
  std::memcpy(title + 1, t.data(), title[0]);
  // The window reference of -1 asks for a place in front of all other windows.
  d->window = NewCWindow(nullptr, &bounds, title, true, movableDBoxProc, reinterpret_cast<WindowRef>(-1), false, 0);
  if (!d->window) return false;
  SelectWindow(d->window);
  // Added only once the window exists, so a failed open leaves nothing in the list.
  OpenDialogs().push_back(d);
  return true;
}

void CloseWindow(OpaqueNavDialog* d) {
  auto& open = OpenDialogs();
  // Does nothing for a dialog that was never added, so closing after a failed open works.
  open.erase(std::remove(open.begin(), open.end(), d), open.end());
  if (d->window && IsValidWindowPtr(d->window)) {
    Rect bounds;
    // Read before the window is disposed of. The content region is what OpenWindow positions, so
    // the next dialog with the same key opens in the same place.
    if (GetWindowBounds(d->window, kWindowContentRgn, &bounds) == noErr)
      NavRememberBounds(d->options.preferenceKey, bounds);
    DisposeWindow(d->window);
  }
  d->window = nullptr;
}

void Redraw(OpaqueNavDialog* d) {
  if (!d->window || !IsValidWindowPtr(d->window)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(d->window);
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  RGBBackColor(&white);
  PenNormal();
  const Layout& l = d->layout;
  Rect all{0, 0, l.height, l.width};
  // Each call paints the whole window afresh, so callers need not track what changed.
  EraseRect(&all);
  auto line = [&](int i, const std::string& text) {
    DrawAt(text, l.lines[i].left, SInt16(l.lines[i].top + 12), SInt16(l.lines[i].right - l.lines[i].left));
  };
  // The first line shows one thing only: the question, else the notice, else the caller's message.
  if (d->confirming) {
    std::string name;
    EncodeUTF16ToUTF8(d->saveName, &name);
    std::string exists = T(kExistsText);
    const size_t at = exists.find("^0");
    // Replaced once and not searched again, so a file name that itself contains "^0" stays as it
    // is.
    if (at != std::string::npos) exists.replace(at, 2, name);
    line(0, exists);
    line(1, T(kQuestionText));
  } else if (!d->notice.empty()) {
    line(0, d->notice);
  } else if (d->options.message) {
    line(0, FromCF(d->options.message));
  }
  // The question has taken this line, so the name is left out while it is up. AddNavigationCarets
  // skips the dialog then for the same reason.
  if (d->kind == Kind::kPutFile && !d->confirming) {
    std::string name;
    EncodeUTF16ToUTF8(d->saveName, &name);
    line(1, T(kSaveAsText) + name);
  }
  line(2, d->atVolumes ? T(kVolumesText) : T(kWhereText) + FolderPath(d));
  const Rect& list = l.list;
  FrameRect(&list);
  for (int row = 0; row < VisibleRows(d) && d->top + row < int(d->items.size()); ++row) {
    const size_t i = size_t(d->top + row);
    const Item& item = d->items[i];
    const SInt16 y = SInt16(FirstRowTop(d) + row * kRowHeight);
    DrawAt(item.name + (item.folder && !item.volume ? ":" : ""), SInt16(list.left + 8), SInt16(y + 12),
           SInt16(list.right - list.left - 16));
    // Inverted after the text is drawn, which turns both text and ground. The rectangle stays one
    // pixel inside the list's sides to leave the frame whole.
    if (d->selected[i]) {
      Rect r{y, SInt16(list.left + 1), SInt16(y + kRowHeight), SInt16(list.right - 1)};
      InvertRect(&r);
    }
  }
  DrawButton(l.cancel, CancelLabel(d), false);
  // The action button loses its default ring during the question, in line with Key, where Return
  // then means going back.
  DrawButton(l.action, ActionLabel(d), !d->confirming);
  SetPort(saved);
}

Outcome HandleEvent(OpaqueNavDialog* d, EventRecord& e) {
  switch (e.what) {
    case keyDown:
    case autoKey:
      return Key(d, e);
    case mouseDown:
      return Click(d, e);
    case updateEvt: {
      WindowRef w = GetWindowFromEventMessage(e.message);
      if (w == d->window) {
        // The empty pair only marks the update as handled. Redraw comes after it because drawing
        // inside the pair would be clipped to the update region.
        BeginUpdate(d->window);
        EndUpdate(d->window);
        Redraw(d);
      }
      Notify(d, kNavCBEvent, &e);
      // An update the caller left would come back at once.
      if (w != d->window && IsValidWindowPtr(w)) {
        BeginUpdate(w);
        EndUpdate(w);
      }
      return Outcome::kNone;
    }
    default:
      Notify(d, kNavCBEvent, &e);
      return Outcome::kNone;
  }
}

Outcome Accept(OpaqueNavDialog* d) {
  if (d->kind == Kind::kPutFile) return AcceptPut(d);
  const std::vector<size_t> rows = Selection(d);
  if (rows.empty()) {
    // Choosing a folder with none selected takes the folder shown.
    if (d->kind == Kind::kChooseFolder && !d->atVolumes) {
      d->chosen.assign(1, d->folder);
      return Outcome::kAccept;
    }
    return Refuse(d);
  }
  // A single folder is opened and not returned. Among several selected rows a folder makes the
  // whole answer fail, in the loop below.
  if (d->kind == Kind::kGetFile && rows.size() == 1 && d->items[rows[0]].folder) {
    if (!Enter(d, d->items[rows[0]].ref)) SysBeep(1);
    Redraw(d);
    return Outcome::kNone;
  }
  if (rows.size() > 1 && !d->AllowsMultiple()) return Refuse(d);
  // Collected apart and moved over at the end, so a refusal halfway leaves d->chosen untouched.
  std::vector<FSRef> chosen;
  for (size_t row : rows) {
    const Item& item = d->items[row];
    if (d->kind == Kind::kGetFile && item.folder) return Refuse(d);
    if (!StillThere(item)) {  // gone since it was listed
      // If the current folder cannot be listed either, the dialog falls back to the volumes.
      if (d->atVolumes || !ListCurrent(d)) {
        d->atVolumes = true;
        ListCurrent(d);
      }
      // Leaves the loop at once, since item and the row numbers belong to the listing made before
      // the refresh.
      return Refuse(d);
    }
    chosen.push_back(item.ref);
  }
  d->chosen = std::move(chosen);
  return Outcome::kAccept;
}

}  // namespace nav

// The save dialog's name takes the keys: its insertion point is at the
// end of the name as the line shows it.
void text_caret::AddNavigationCarets(std::vector<TextCaretSpot>* spots) {
  for (const OpaqueNavDialog* d : nav::OpenDialogs()) {
    if (d->kind != nav::Kind::kPutFile || d->confirming || !d->window || !IsValidWindowPtr(d->window)) continue;
    std::string name;
    EncodeUTF16ToUTF8(d->saveName, &name);
    // The same line, label and 8-pixel step as in Redraw; a change to one needs the other changed
    // too.
    const Rect& line = d->layout.lines[1];
    const size_t fits = size_t(std::max<SInt32>(line.right - line.left, 0) / 8);
    // A name too long for the line leaves the caret at its end: 200 pixels fit 25 characters, so a
    // text of 30 puts it at left + 200, just after the ellipsis.
    const size_t shown = std::min(nav::Shown(nav::T(nav::kSaveAsText) + name).size(), fits);
    TextCaretSpot spot;
    spot.port = reinterpret_cast<GrafPtr>(GetWindowPort(d->window));
    spot.insertion = Point{line.top, SInt16(line.left + SInt16(shown * 8))};
    spot.height = 16;
    spots->push_back(spot);
  }
}
