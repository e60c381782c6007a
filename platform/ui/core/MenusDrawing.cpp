// Drawing the bar and the open menus into their canvases.
#include "platform/ui/core/MenusDrawing.h"

#include <algorithm>
#include <map>

#include "platform/text/TextTables.h"
#include "platform/text/UTFConversion.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/MenusModel.h"

using namespace menus;

namespace {

constexpr RGBColor kMenuBlack{0, 0, 0};
constexpr RGBColor kMenuWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kGrey{0x8080, 0x8080, 0x8080};

// Made by the first DrawBar and kept for later ones until DropMenuBarPort.
GrafPtr gBarPort = nullptr;
// A stack: level 0 is the first menu opened and each further level lies above it. An entry owns
// its port, which CloseMenusAbove disposes of with the entry.
std::vector<OpenMenuView> gOpen;
// Bar menus to open scrolled: the first row's item, by menu ID.
std::map<MenuID, MenuItemIndex> gOpening;

Rect MainScreen() {
  GDHandle main = GetMainDevice();
  if (main && *main) return (*main)->gdRect;
  // Without a main device the geometry falls back to a screen 1024 wide and 768 high (the order is
  // top, left, bottom, right).
  return Rect{0, 0, 768, 1024};
}

// Characters drawn, counted as the font model counts them: 8 pixels each.
SInt32 TextColumns(const std::string& utf8) {
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter such as "é" counts as
  // one column.
  SInt32 n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string MarkText(UInt8 mark) {
  switch (mark) {
    case noMark: return "";
    case checkMark: return "\u2713";
    case diamondMark: return "\u25C6";
    case commandMark: return "\u2318";
    case appleMark: return "\u25CF";
    // Other marks are Mac OS Roman characters and need converting, as the text drawn here is
    // UTF-8.
    default: return FromRoman(std::string(1, char(mark)));
  }
}

// The key equivalent as shown: modifier signs, then the key (letters upper case).
std::string KeyText(const MenuItemRecord& it) {
  // An item without a key, or with a submenu, shows no key text; the empty string tells callers to
  // reserve no room for it.
  if (it.key == 0 || it.key == hMenuCmd) return "";
  std::string s;
  if (it.modifiers & kMenuControlModifier) s += "\u2303";
  if (it.modifiers & kMenuOptionModifier) s += "\u2325";
  if (it.modifiers & kMenuShiftModifier) s += "\u21E7";
  // This flag is a negative one: Command is shown unless the bit is set. Key 's' with
  // kMenuShiftModifier gives three columns: Shift, Command, S.
  if (!(it.modifiers & kMenuNoCommandModifier)) s += "\u2318";
  char key = char(it.key);
  if (key >= 'a' && key <= 'z') key = char(key - 'a' + 'A');
  return s + FromRoman(std::string(1, key));
}

const char* kSubmenuArrow = "\u25B8";

// Columns inside the border: mark, then the widest of indent + text + key.
SInt32 ContentColumns(MenuRef menu) {
  // The title's width is the minimum, so a menu with short items is no narrower than its title.
  // For "Save" with Command-S the item needs 4 + 2 + 2 = 8 columns and the result is 10; MenuBox
  // adds the two border cells, giving 96 pixels.
  SInt32 widest = TextColumns(menu->title);
  for (const MenuItemRecord& it : menu->items) {
    SInt32 w = SInt32(it.indent) + TextColumns(it.text);
    std::string key = KeyText(it);
    if (!key.empty()) w += 2 + TextColumns(key);
    if (it.HasSubmenu()) w += 2 + 1;
    widest = std::max(widest, w);
  }
  // Mark column, content, one column of space.
  return 1 + widest + 1;
}

// Makes a port current for one scope and puts the former one back on every way out. The pen,
// colours and face are set in the new port after SetPort, and are not restored there.
class PortSaver {
 public:
  explicit PortSaver(GrafPtr port) {
    GetPort(&saved_);
    SetPort(port);
    PenNormal();
    RGBForeColor(&kMenuBlack);
    RGBBackColor(&kMenuWhite);
    TextFace(normal);
  }
  ~PortSaver() { SetPort(saved_); }

 private:
  GrafPtr saved_ = nullptr;
};

void DrawUTF8(const std::string& utf8, SInt16 left, SInt16 top, SInt16 right, bool dim, Style face = normal) {
  if (utf8.empty()) return;
  CFStringRef s = CFStringCreateWithUTF8(utf8);
  if (!s) return;
  // Colour and face are set for this one text and put back below, so that lines and later texts
  // start from plain black.
  RGBForeColor(dim ? &kGrey : &kMenuBlack);
  TextFace(face);
  Rect box{top, left, SInt16(top + kRowHeight), right};
  DrawThemeTextBox(s, kThemeCurrentPortFont, dim ? kThemeStateInactive : kThemeStateActive, false, &box, teFlushLeft,
                   nullptr);
  CFRelease(s);
  RGBForeColor(&kMenuBlack);
  TextFace(normal);
}

// The first row's item kept so that the rows show items to the end at most.
MenuItemIndex FirstWithin(MenuRef menu, SInt32 first) {
  // With 30 items and 20 rows the last allowed first item is 11, so a request for 25 gives 11 and
  // one for 0 gives 1. An empty menu gives 1.
  const SInt32 last = std::max<SInt32>(1, SInt32(menu->items.size()) - SInt32(menus::ShownItems(menu)) + 1);
  return MenuItemIndex(std::clamp<SInt32>(first, 1, last));
}

// Redraws the whole box from its view: erase, frame, arrows, rows, then the highlight. A view
// without a port, or whose menu was disposed of, is skipped, because the items are read from the
// menu itself.
void DrawMenuBox(const OpenMenuView& open) {
  if (!open.port || !Alive(open.menu)) return;
  PortSaver saver(open.port);
  MenuRef menu = open.menu;
  SInt16 w = SInt16(open.bounds.right - open.bounds.left);
  SInt16 h = SInt16(open.bounds.bottom - open.bounds.top);
  Rect all{0, 0, h, w};
  EraseRect(&all);
  // The frame through the middle of the border cells.
  MoveTo(kCellWidth / 2, kRowHeight / 2);
  // The extra 1 makes the right side mirror the left: in a box 96 wide the frame runs from x = 4
  // to x = 91.
  LineTo(SInt16(w - kCellWidth / 2 - 1), kRowHeight / 2);
  LineTo(SInt16(w - kCellWidth / 2 - 1), SInt16(h - kRowHeight / 2 - 1));
  LineTo(kCellWidth / 2, SInt16(h - kRowHeight / 2 - 1));
  LineTo(kCellWidth / 2, kRowHeight / 2);
  UInt16 shown = ShownItems(menu);
  const size_t count = menu->items.size();
  const SInt16 innerRight = SInt16(w - kCellWidth);
  // More items above or below: an arrow in that border.
  if (open.first > 1) DrawUTF8("\u25B2", 2 * kCellWidth, 0, 3 * kCellWidth, false);
  // True when at least one item lies past the last row. With 30 items and 20 rows, first = 10
  // shows 10 to 29 and needs the arrow; first = 11 reaches item 30 and does not.
  if (size_t(open.first) + shown <= count)
    DrawUTF8("\u25BC", 2 * kCellWidth, SInt16(h - kRowHeight), 3 * kCellWidth, false);
  for (UInt16 row = 1; row <= shown; ++row) {
    const MenuItemIndex i = MenuItemIndex(open.first + row - 1);
    // Items may have been deleted since the menu was scrolled, leaving fewer than the rows from
    // open.first on expect.
    if (i > count) break;
    const MenuItemRecord& it = menu->items[i - 1];
    SInt16 top = SInt16(row * kRowHeight);
    if (it.IsSeparator()) {
      // A cell short of the frame on each side: a separator that met the
      // frame would run on into a window edge lying on the same row.
      MoveTo(SInt16(2 * kCellWidth), SInt16(top + kRowHeight / 2));
      LineTo(SInt16(w - 2 * kCellWidth - 1), SInt16(top + kRowHeight / 2));
      continue;
    }
    bool dim = !ItemSelectable(menu, i);
    DrawUTF8(MarkText(it.mark), kCellWidth, top, 2 * kCellWidth, dim);
    // Column 0 is the border and column 1 the mark, so text starts at x = 16, and at x = 24 with
    // an indent of 1.
    SInt16 textLeft = SInt16(2 * kCellWidth + it.indent * kCellWidth);
    DrawUTF8(it.text, textLeft, top, innerRight, dim, it.style);
    // The submenu arrow takes the place of a key equivalent; an item never shows both.
    std::string right = it.HasSubmenu() ? std::string(kSubmenuArrow) : KeyText(it);
    if (!right.empty()) {
      // Right-aligned with one blank column before the border. In a box 96 wide, a two-column key
      // starts at 88 - 8 - 16 = 64.
      SInt16 left = SInt16(innerRight - kCellWidth - TextColumns(right) * kCellWidth);
      DrawUTF8(right, left, top, innerRight, dim);
    }
  }
  // Inverted last, so that it covers the finished row. The erase at the start of each redraw
  // removes the previous highlight, so nothing has to be inverted back. A highlighted item
  // scrolled out of view is not shown.
  if (open.hilitedItem >= open.first && open.hilitedItem < open.first + shown) {
    const SInt16 top = SInt16((open.hilitedItem - open.first + 1) * kRowHeight);
    Rect row{top, kCellWidth, SInt16(top + kRowHeight), innerRight};
    InvertRect(&row);
  }
}

}  // namespace

namespace menus {

Rect BarRect() {
  Rect screen = MainScreen();
  return Rect{screen.top, screen.left, SInt16(screen.top + kMenuBarHeight), screen.right};
}

UInt16 ShownItems(MenuRef menu) {
  Rect screen = MainScreen();
  // Two rows go to the box's top and bottom borders. On a screen 768 high this gives (768 - 16) /
  // 16 - 2 = 45 rows.
  SInt32 rows = (SInt32(screen.bottom) - screen.top - kMenuBarHeight) / kRowHeight - 2;
  // Even a tiny screen allows one row; an empty menu still answers 0.
  rows = std::max<SInt32>(rows, 1);
  return UInt16(std::min<SInt32>(SInt32(menu->items.size()), rows));
}

Rect MenuBox(MenuRef menu, Point topLeft) {
  Rect screen = MainScreen();
  SInt32 width = (ContentColumns(menu) + 2) * kCellWidth;
  width = std::min<SInt32>(width, SInt32(screen.right) - screen.left);
  SInt32 height = (SInt32(ShownItems(menu)) + 2) * kRowHeight;
  SInt32 left = topLeft.h, top = topLeft.v;
  // The order of the clamps matters: the right edge is applied first and the left edge last, so
  // the left edge wins if both cannot hold. A box 96 wide asked for at 1000 on a 1024 screen moves
  // to 928.
  left = std::min<SInt32>(left, SInt32(screen.right) - width);
  left = std::max<SInt32>(left, screen.left);
  SInt32 minTop = SInt32(screen.top) + kMenuBarHeight;
  top = std::min<SInt32>(top, SInt32(screen.bottom) - height);
  // Applied last, so a box too tall for the screen starts below the bar and runs off the bottom
  // instead of covering the titles.
  top = std::max<SInt32>(top, minTop);
  return Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
}

namespace {
// The bar's titles, global: each title's box, left to right.
template <typename F>
void ForEachTitle(F f) {
  // Calls f for each title until it answers true. Drawing, hit testing and the rectangles given
  // out all go through here, so they agree on where a title lies.
  Rect bar = BarRect();
  SInt32 left = SInt32(bar.left) + kCellWidth;
  for (MenuRef m : S().bar) {
    // One cell of space on each side of the text: a first title "File" takes 6 cells and, in a bar
    // at 0, spans x = 8 to 56.
    SInt32 width = (TextColumns(m->title) + 2) * kCellWidth;
    // Rect holds 16-bit coordinates, so titles past 32767 are cut to empty boxes instead of
    // wrapping to negative positions.
    SInt32 right = std::min<SInt32>(left + width, 32767);
    Rect box{bar.top, SInt16(std::min<SInt32>(left, 32767)), bar.bottom, SInt16(right)};
    if (f(m, box)) return;
    left = right;
  }
}
}  // namespace

Point BarMenuTopLeft(MenuRef menu) {
  // The answer for a menu that is not in the bar: the bar's bottom left corner.
  Point p{BarRect().bottom, BarRect().left};
  ForEachTitle([&](MenuRef m, const Rect& box) {
    if (m != menu) return false;
    p = Point{box.bottom, box.left};
    return true;
  });
  return p;
}

MenuRef TitleAt(Point global) {
  MenuRef found = nullptr;
  ForEachTitle([&](MenuRef m, const Rect& box) {
    // The right edge is excluded, so a point on the line between two neighbouring titles belongs
    // to the right one alone.
    if (global.v >= box.top && global.v < box.bottom && global.h >= box.left && global.h < box.right) found = m;
    return found != nullptr;
  });
  return found;
}

// Three kinds of answer: -1 outside the box, 0 on the border or a row without an item, otherwise
// the item number. Separators and disabled items are answered too, so the caller must check
// whether the item can be chosen.
SInt32 ItemAt(const OpenMenuView& open, Point global) {
  const Rect& b = open.bounds;
  if (global.v < b.top || global.v >= b.bottom || global.h < b.left || global.h >= b.right) return -1;
  SInt32 row = (SInt32(global.v) - b.top) / kRowHeight;
  SInt32 col = (SInt32(global.h) - b.left) / kCellWidth;
  SInt32 cols = (SInt32(b.right) - b.left) / kCellWidth;
  if (row < 1 || row > ShownItems(open.menu) || col < 1 || col >= cols - 1) return 0;
  // Rows count from 1 below the top border: with first = 5, row 3 is item 7.
  const SInt32 item = SInt32(open.first) + row - 1;
  return item <= SInt32(open.menu->items.size()) ? item : 0;
}

// The inverse of ItemAt. It does not check that the item is on a visible row; for one that is
// scrolled away the result lies outside the rows.
Rect ItemRect(const OpenMenuView& open, MenuItemIndex item) {
  SInt16 top = SInt16(open.bounds.top + (SInt32(item) - open.first + 1) * kRowHeight);
  return Rect{top, SInt16(open.bounds.left + kCellWidth), SInt16(top + kRowHeight),
              SInt16(open.bounds.right - kCellWidth)};
}

// Pushes a new top level and draws it. The reference points into gOpen, so it must not be kept
// past the next menu opened or past this one's closing.
const OpenMenuView& OpenMenu(MenuRef menu, Point topLeft, MenuItemIndex first) {
  OpenMenuView view;
  view.menu = menu;
  // A position remembered by RevealMenuItem applies only when the caller asks for item 1; any
  // other first item takes precedence.
  if (auto it = gOpening.find(menu->id); it != gOpening.end() && first == 1) first = it->second;
  view.first = FirstWithin(menu, first);
  view.bounds = MenuBox(menu, topLeft);
  view.port = CreateNewPort();
  // If the port cannot be made or sized, the view is still pushed with a null port: it has bounds
  // and can be tracked, but DrawMenuBox skips it.
  if (view.port) {
    if (!SetPortCanvasSize(view.port, SInt16(view.bounds.right - view.bounds.left),
                           SInt16(view.bounds.bottom - view.bounds.top))) {
      DisposePort(view.port);
      view.port = nullptr;
    } else {
      view.port->globalTopLeft = Point{view.bounds.top, view.bounds.left};
    }
  }
  gOpen.push_back(view);
  DrawMenuBox(gOpen.back());
  return gOpen.back();
}

// Closes from the top of the stack down, so keep = 1 leaves level 0 alone. With no more than keep
// menus open it does nothing.
void CloseMenusAbove(size_t keep) {
  while (gOpen.size() > keep) {
    if (gOpen.back().port) DisposePort(gOpen.back().port);
    gOpen.pop_back();
  }
}

void CloseOpenMenus() { CloseMenusAbove(0); }
void ForgetRevealedItems() { gOpening.clear(); }
size_t OpenMenuCount() { return gOpen.size(); }
// The level must be below OpenMenuCount(); at() throws otherwise.
OpenMenuView& OpenMenuAtLevel(size_t level) { return gOpen.at(level); }

void HiliteOpenItem(size_t level, MenuItemIndex item) {
  // An unchanged item returns early, which spares a full redraw for each mouse step within one
  // row.
  if (level >= gOpen.size() || gOpen[level].hilitedItem == item) return;
  gOpen[level].hilitedItem = item;
  DrawMenuBox(gOpen[level]);
}

void ScrollOpenMenu(size_t level, SInt32 first) {
  if (level >= gOpen.size() || !Alive(gOpen[level].menu)) return;
  OpenMenuView& open = gOpen[level];
  const MenuItemIndex kept = FirstWithin(open.menu, first);
  if (kept == open.first) return;
  open.first = kept;
  DrawMenuBox(open);
}

// Moves by one item per call, up on the top border row and down on the bottom one. The result is
// true only if the rows moved, so it turns false once either end is reached.
bool ScrollAtBorder(size_t level, Point global) {
  if (level >= gOpen.size() || !Alive(gOpen[level].menu)) return false;
  const OpenMenuView& open = gOpen[level];
  const Rect& b = open.bounds;
  if (global.h < b.left || global.h >= b.right || global.v < b.top || global.v >= b.bottom) return false;
  const MenuItemIndex was = open.first;
  if (global.v < b.top + kRowHeight) ScrollOpenMenu(level, SInt32(was) - 1);
  else if (global.v >= b.bottom - kRowHeight) ScrollOpenMenu(level, SInt32(was) + 1);
  // open refers to the very element ScrollOpenMenu changes, so open.first is already the new value
  // here.
  return open.first != was;
}

// Closes the menu's level and every level above it, since submenus cannot stay open without the
// menu they hang from. Pointers are compared without reading the menu.
void ForgetOpenMenu(MenuRef menu) {
  for (size_t i = 0; i < gOpen.size(); ++i)
    if (gOpen[i].menu == menu) {
      CloseMenusAbove(i);
      return;
    }
}

void DrawBar() {
  Rect bar = BarRect();
  SInt16 width = SInt16(bar.right - bar.left);
  if (!gBarPort) gBarPort = CreateNewPort();
  if (!gBarPort) return;
  Rect current;
  GetPortBounds(gBarPort, &current);
  // The canvas is resized only when its size differs from the bar's, as on the first draw or after
  // the screen's width changed.
  if (current.right - current.left != width || current.bottom - current.top != kMenuBarHeight)
    SetPortCanvasSize(gBarPort, width, kMenuBarHeight);
  gBarPort->globalTopLeft = Point{bar.top, bar.left};
  PortSaver saver(gBarPort);
  Rect all{0, 0, kMenuBarHeight, width};
  EraseRect(&all);
  ForEachTitle([&](MenuRef m, const Rect& box) {
    // Title boxes are global while the port draws from its own 0, 0, so the bar's left edge is
    // taken off.
    Rect local{0, SInt16(box.left - bar.left), kMenuBarHeight, SInt16(box.right - bar.left)};
    DrawUTF8(m->title, SInt16(local.left + kCellWidth), 0, local.right, !m->enabled);
    if (m->id == S().hilited) InvertRect(&local);
    return false;
  });
}

void DropMenuBarPort() {
  if (gBarPort) DisposePort(gBarPort);
  gBarPort = nullptr;
}

}  // namespace menus

GrafPtr GetMenuBarPort() { return gBarPort; }
// The views are copies but their ports are not: a port stays usable only until its menu closes.
std::vector<OpenMenuView> GetOpenMenus() { return gOpen; }

Rect GetMenuTitleRect(MenuID menuID) {
  Rect found{0, 0, 0, 0};
  ForEachTitle([&](MenuRef m, const Rect& box) {
    if (m->id != menuID) return false;
    found = box;
    return true;
  });
  return found;
}

Rect GetMenuItemRect(MenuID menuID, MenuItemIndex item) {
  MenuRef menu = nullptr;
  for (MenuRef m : S().bar)
    if (m->id == menuID) menu = m;
  if (!menu) return Rect{0, 0, 0, 0};
  OpenMenuView view;
  view.menu = menu;
  view.bounds = MenuBox(menu, BarMenuTopLeft(menu));
  // For a menu still closed, the position it will open at is used, so the answer matches what
  // OpenMenu will show. An open view found below replaces this one with the real bounds and scroll
  // position.
  if (auto it = gOpening.find(menuID); it != gOpening.end()) view.first = it->second;
  for (const OpenMenuView& open : gOpen)
    if (open.menu == menu) view = open;
  if (item < view.first || item >= view.first + ShownItems(menu) || item > menu->items.size())
    return Rect{0, 0, 0, 0};
  return ItemRect(view, item);
}

// Scrolls an open menu as little as needed to show the item and answers its global rectangle. An
// item or menu that does not exist gives an empty rectangle.
Rect RevealMenuItem(MenuID menuID, MenuItemIndex item) {
  for (size_t level = 0; level < gOpen.size(); ++level) {
    const OpenMenuView& open = gOpen[level];
    if (!Alive(open.menu) || open.menu->id != menuID) continue;
    if (item == 0 || item > open.menu->items.size()) return Rect{0, 0, 0, 0};
    const UInt16 shown = ShownItems(open.menu);
    if (item < open.first) ScrollOpenMenu(level, item);
    else if (item >= open.first + shown) ScrollOpenMenu(level, SInt32(item) - shown + 1);
    return ItemRect(gOpen[level], item);
  }
  // A bar menu about to open (the keys that walk to it and into it come
  // before the tracking opens it): it opens scrolled to the item.
  for (MenuRef m : S().bar) {
    if (m->id != menuID) continue;
    if (item == 0 || item > m->items.size()) return Rect{0, 0, 0, 0};
    const UInt16 shown = ShownItems(m);
    // An item on the first page stores 1, which replaces an earlier scrolled position. The entry
    // must be set before GetMenuItemRect, which reads it, and lasts until ForgetRevealedItems.
    gOpening[menuID] = item > shown ? FirstWithin(m, SInt32(item) - shown + 1) : MenuItemIndex(1);
    return GetMenuItemRect(menuID, item);
  }
  return Rect{0, 0, 0, 0};
}
