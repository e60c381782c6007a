// Choosing items: tracking the mouse over the bar and the open menus, and
// key equivalents.
#include <algorithm>
#include <set>

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventLoop.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Keyboard.h"
#include "platform/events/Mouse.h"
#include "platform/text/ScriptManager.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/MenusModel.h"

using namespace menus;

namespace {

void RunHook() {
  if (S().trackingHook) S().trackingHook();
}

bool IsOpen(MenuRef menu) {
  for (size_t i = 0; i < OpenMenuCount(); ++i)
    if (OpenMenuAtLevel(i).menu == menu) return true;
  return false;
}

// Opens the submenu of the highlighted item of `level`, closing what is
// above it otherwise.
void SyncSubmenu(size_t level) {
  if (level >= OpenMenuCount()) return;
  OpenMenuView& open = OpenMenuAtLevel(level);
  MenuRef sub = nullptr;
  MenuItemIndex item = open.hilitedItem;
  if (item && ItemSelectable(open.menu, item) && Item(open.menu, item)->HasSubmenu())
    sub = GetMenuHandle(Item(open.menu, item)->submenu);
  if (level + 1 < OpenMenuCount() && OpenMenuAtLevel(level + 1).menu == sub) return;
  CloseMenusAbove(level + 1);
  if (!sub || IsOpen(sub)) return;  // a menu that is its own submenu opens once
  Rect row = ItemRect(OpenMenuAtLevel(level), item);
  Rect parent = OpenMenuAtLevel(level).bounds;
  RunUpdate(sub);
  // The callback may have disposed of menus, this one or its parent too.
  if (!Alive(sub) || level >= OpenMenuCount() || !Alive(OpenMenuAtLevel(level).menu)) return;
  Point topLeft{SInt16(row.top - kRowHeight), parent.right};
  Rect box = MenuBox(sub, topLeft);
  if (box.left < parent.right) topLeft.h = SInt16(parent.left - (box.right - box.left));
  OpenMenu(sub, topLeft);
}

// Follows the mouse at a global point.
void TrackPoint(Point pt, bool overBar) {
  if (overBar) {
    MenuRef title = TitleAt(pt);
    if (title && (OpenMenuCount() == 0 || OpenMenuAtLevel(0).menu != title)) {
      CloseOpenMenus();
      HiliteMenu(title->id);
      RunUpdate(title);
      if (Alive(title) && GetMenuHandle(title->id) == title) OpenMenu(title, BarMenuTopLeft(title));
    }
  }
  for (size_t level = OpenMenuCount(); level-- > 0;) {
    OpenMenuView& open = OpenMenuAtLevel(level);
    SInt32 item = ItemAt(open, pt);
    if (item < 0) continue;
    ScrollAtBorder(level, pt);  // a menu taller than the screen scrolls
    HiliteOpenItem(level, item > 0 && ItemSelectable(open.menu, MenuItemIndex(item)) ? MenuItemIndex(item) : 0);
    SyncSubmenu(level);
    return;
  }
  // Outside every menu: the innermost shows no choice.
  if (OpenMenuCount() > 0) HiliteOpenItem(OpenMenuCount() - 1, 0);
}

SInt32 ChoiceAt(Point pt) {
  for (size_t level = OpenMenuCount(); level-- > 0;) {
    const OpenMenuView& open = OpenMenuAtLevel(level);
    SInt32 item = ItemAt(open, pt);
    if (item < 0) continue;
    MenuItemIndex i = MenuItemIndex(item);
    if (item == 0 || !ItemSelectable(open.menu, i) || Item(open.menu, i)->HasSubmenu()) return 0;
    return SInt32((UInt32(UInt16(open.menu->id)) << 16) | i);
  }
  return 0;
}

// Waits for more input while the button is held and nothing is queued.
// False when nothing more can come (no source; or only timers that keep
// firing without the mouse moving), so the mouse counts as released.
bool WaitForInput(int* idleRounds) {
  EventLoop& loop = EventLoop::Main();
  if (!loop.HasSources() || ++*idleRounds > 10000) return false;
  // A pass that ran nothing only waited (a timer not yet due to the tick
  // after its millisecond wait, an interrupted poll): the mouse is still
  // held, so wait again rather than take it for released.
  loop.RunOnce(EventLoop::kWaitForever);
  return true;
}

}  // namespace

namespace menus {

// Follows the mouse while its button is held, the item under it
// highlighted; answers false when it is still held and no more input
// comes (nothing is chosen then). `moved` tells whether it left `start`.
bool FollowPress(Point start, bool overBar, bool* moved) {
  int idleRounds = 0;
  for (;;) {
    UInt32 before = GetNumEventsInQueue(GetMainEventQueue());
    Point was;
    GetGlobalMouse(&was);
    if (!StillDown()) return true;
    // A step the mouse pump posted and StillDown took leaves the count as
    // it was: the mouse's place tells that it moved.
    Point now;
    GetGlobalMouse(&now);
    if (GetNumEventsInQueue(GetMainEventQueue()) == before && now.h == was.h && now.v == was.v) {
      if (!WaitForInput(&idleRounds)) return false;  // still held: nothing was chosen
      continue;
    }
    idleRounds = 0;
    if (now.h != start.h || now.v != start.v) *moved = true;
    TrackPoint(now, overBar);
    RunHook();
  }
}

SInt32 Track(Point start, bool overBar) {
  DrawMenuBarIfInvalid();
  TrackPoint(start, overBar);
  RunHook();
  bool moved = false;
  const bool released = FollowPress(start, overBar, &moved);
  WaitMouseUp();  // takes the mouse-up: the mouse is where it was released
  Point pt;
  GetGlobalMouse(&pt);
  TrackPoint(pt, overBar);
  SInt32 choice = released ? ChoiceAt(pt) : 0;
  CloseOpenMenus();
  ForgetRevealedItems();
  RunHook();
  return choice;
}

// A pop-up menu: pressed and dragged, it chooses where the button goes up.
// Clicked (let go where it was pressed) or opened with no button held (from
// the keyboard), it stays open: the arrows move, Return, Enter or Space
// chooses, typed letters go to the first item they begin, Escape or
// Command-period closes, and the next click chooses (outside: nothing).
SInt32 TrackPopUp(Point start) {
  DrawMenuBarIfInvalid();
  RunHook();
  // The mouse over the menu highlights its item; elsewhere (opened from
  // the keyboard) the current item stays highlighted.
  if (OpenMenuCount() > 0 && ItemAt(OpenMenuAtLevel(0), start) >= 0) TrackPoint(start, false);
  {
    // The press that opened it, if any, as Track follows one.
    bool moved = false;
    const bool released = FollowPress(start, false, &moved);
    WaitMouseUp();
    Point pt;
    GetGlobalMouse(&pt);
    if (pt.h != start.h || pt.v != start.v) moved = true;
    if (!released || moved) {
      TrackPoint(pt, false);
      const SInt32 choice = released ? ChoiceAt(pt) : 0;
      CloseOpenMenus();
      ForgetRevealedItems();
      RunHook();
      return choice;
    }
  }
  SInt32 choice = 0;
  int idleRounds = 0;
  for (bool open = OpenMenuCount() > 0; open;) {
    RunHook();
    EventRecord e;
    if (!GetNextEvent(mDownMask | keyDownMask | autoKeyMask, &e)) {
      // Hovering moves the highlight.
      Point pt;
      GetGlobalMouse(&pt);
      if (pt.h != start.h || pt.v != start.v) {
        start = pt;
        TrackPoint(pt, false);
      }
      if (!WaitForInput(&idleRounds)) break;
      continue;
    }
    idleRounds = 0;
    if (OpenMenuCount() == 0) break;
    OpenMenuView& view = OpenMenuAtLevel(0);
    MenuRef menu = view.menu;
    if (e.what == mouseDown) {
      if (ItemAt(view, e.where) < 0) break;  // outside: nothing chosen
      while (WaitMouseUp()) {
        Point pt;
        GetGlobalMouse(&pt);
        TrackPoint(pt, false);
        RunHook();
      }
      Point pt;
      GetGlobalMouse(&pt);
      TrackPoint(pt, false);
      choice = ChoiceAt(pt);
      break;
    }
    if (IsCancelKeyEvent(e, KeyRepeats::kTaken)) break;
    const UInt8 ch = UInt8(e.message & charCodeMask);
    const UInt16 count = CountMenuItems(menu);
    const MenuItemIndex at = view.hilitedItem;
    if (IsDefaultKeyEvent(e, KeyRepeats::kTaken) || ch == kSpaceCharCode) {
      if (at != 0 && ItemSelectable(menu, at)) choice = SInt32((UInt32(UInt16(menu->id)) << 16) | at);
      break;
    }
    MenuItemIndex next = 0;
    if (ch == kDownArrowCharCode || ch == kUpArrowCharCode) {
      const bool down = ch == kDownArrowCharCode;
      for (UInt16 step = 1; step <= count && next == 0; ++step) {
        const SInt32 base = at == 0 && !down ? count + 1 : at;
        const SInt32 i = ((base - 1 + (down ? step : -SInt32(step))) % count + count) % count + 1;
        if (ItemSelectable(menu, MenuItemIndex(i))) next = MenuItemIndex(i);
      }
    } else if (ch > kSpaceCharCode && !(e.modifiers & cmdKey)) {
      // Type-ahead: the first item beginning with the letter, after this one.
      auto lower = [](UInt8 c) { return c >= 'A' && c <= 'Z' ? UInt8(c + 32) : c; };
      for (UInt16 step = 1; step <= count && next == 0; ++step) {
        const MenuItemIndex i = MenuItemIndex((at + step - 1) % count + 1);
        const MenuItemRecord* item = Item(menu, i);
        if (item && !item->text.empty() && lower(UInt8(item->text[0])) == lower(ch) && ItemSelectable(menu, i))
          next = i;
      }
    }
    if (next == 0) continue;
    RevealMenuItem(menu->id, next);
    HiliteOpenItem(0, next);
  }
  CloseOpenMenus();
  ForgetRevealedItems();
  RunHook();
  return choice;
}

}  // namespace menus

SInt32 MenuSelect(Point startPt) {
  SInt32 choice = Track(startPt, true);
  if (choice == 0) HiliteMenu(0);
  return choice;
}

SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, MenuItemIndex popUpItem) {
  if (!Alive(menu)) return 0;
  RunUpdate(menu);
  if (!Alive(menu)) return 0;
  // The chosen item's row at `top`; when the item lies past the rows the
  // screen has, the menu opens scrolled to show it, as near `top` as the
  // screen lets the box be.
  const UInt16 shown = ShownItems(menu);
  const MenuItemIndex item = popUpItem >= 1 && popUpItem <= CountMenuItems(menu) ? popUpItem : 1;
  MenuItemIndex first = 1;
  if (item > shown) {
    const SInt32 rowsAbove = std::clamp<SInt32>((SInt32(top) - BarRect().bottom) / kRowHeight, 1, shown);
    first = MenuItemIndex(std::min<SInt32>(SInt32(item) - rowsAbove + 1, SInt32(CountMenuItems(menu)) - shown + 1));
  }
  const SInt32 row = SInt32(item) - first + 1;
  OpenMenu(menu, Point{SInt16(top - row * kRowHeight), SInt16(left - 2 * kCellWidth)}, first);
  Point pt;
  GetGlobalMouse(&pt);
  if (OpenMenuCount() > 0) HiliteOpenItem(0, ItemSelectable(menu, item) ? item : 0);
  return TrackPopUp(pt);
}

// Key equivalents ------------------------------------------------------------------

namespace {

bool IsKeyLetter(UInt8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
UInt8 Upper(UInt8 c) { return c >= 'a' && c <= 'z' ? UInt8(c - 'a' + 'A') : c; }

bool KeyMatches(const MenuItemRecord& it, UInt8 ch, UInt16 modifiers) {
  if (it.key == 0 || it.key == hMenuCmd) return false;
  bool needCommand = !(it.modifiers & kMenuNoCommandModifier);
  if (needCommand != bool(modifiers & cmdKey)) return false;
  if (bool(it.modifiers & kMenuOptionModifier) != bool(modifiers & optionKey)) return false;
  if (bool(it.modifiers & kMenuControlModifier) != bool(modifiers & controlKey)) return false;
  if (IsKeyLetter(it.key)) {
    // Shift tells "N" from "Shift-N"; the letter's case does not.
    if (bool(it.modifiers & kMenuShiftModifier) != bool(modifiers & shiftKey)) return false;
    return Upper(ch) == Upper(it.key);
  }
  // Other keys: Shift may be what typed the character.
  if ((it.modifiers & kMenuShiftModifier) && !(modifiers & shiftKey)) return false;
  return ch == it.key;
}

// The first item with the key, depth first through submenus; 0 when it is
// not available (its menu, its item or an item leading to it disabled).
bool FindKey(MenuRef menu, UInt8 ch, UInt16 modifiers, bool reachable, std::set<MenuRef>* seen, SInt32* choice) {
  if (!Alive(menu) || !seen->insert(menu).second) return false;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItemRecord& it = menu->items[i];
    MenuItemIndex index = MenuItemIndex(i + 1);
    if (KeyMatches(it, ch, modifiers)) {
      *choice = reachable && ItemSelectable(menu, index) ? SInt32((UInt32(UInt16(menu->id)) << 16) | index) : 0;
      return true;
    }
    if (it.HasSubmenu() &&
        FindKey(GetMenuHandle(it.submenu), ch, modifiers, reachable && ItemSelectable(menu, index), seen, choice))
      return true;
  }
  return false;
}

// The character a key gives without Option (which changes the character
// typed), when the keyboard layout is known.
UInt8 BaseCharacter(const EventRecord& e) {
  UInt8 ch = UInt8(e.message & charCodeMask);
  if (!(e.modifiers & optionKey)) return ch;
  const void* layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  if (!layout && LoadKeyboardLayoutCache())
    layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  if (!layout) return ch;
  UInt16 mods = e.modifiers & ~(optionKey | cmdKey);
  UInt32 state = 0;
  UInt16 keycode = UInt16(((e.message & keyCodeMask) >> 8) & 0x7F) | (mods & 0xFF00);
  UInt8 base = UInt8(KeyTranslate(layout, keycode, &state) & 0xFF);
  return base ? base : ch;
}

}  // namespace

SInt32 menus::KeyChoice(UInt8 ch, UInt16 modifiers) {
  DrawMenuBarIfInvalid();
  RunUpdate(nullptr);
  std::set<MenuRef> seen;
  SInt32 choice = 0;
  MenuID barMenu = 0;
  std::vector<MenuRef> bar = S().bar;
  for (MenuRef m : bar)
    if (FindKey(m, ch, modifiers, true, &seen, &choice)) {
      barMenu = m->id;
      break;
    }
  // The bar menu the item is reached through shows highlighted.
  if (choice) HiliteMenu(barMenu);
  return choice;
}

SInt32 MenuKey(CharParameter ch) { return KeyChoice(UInt8(ch), cmdKey); }

UInt32 MenuEvent(const EventRecord* inEvent) {
  if (!inEvent || (inEvent->what != keyDown && inEvent->what != autoKey)) return 0;
  return UInt32(KeyChoice(BaseCharacter(*inEvent), inEvent->modifiers));
}
