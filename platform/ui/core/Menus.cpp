// Menus and their items.
#include <algorithm>
#include <cstring>

#include "platform/text/TextTables.h"
#include "platform/text/UTFConversion.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/MenusModel.h"

namespace menus {

// The Menu Manager's state lives as long as the program: menus a program
// never disposed of stay in its table to the end, as the toolbox keeps them.
State& S() {
  // The state is made on the first call and never deleted, so no destructor runs at exit while
  // other code may still use a menu.
  static State* const state = new State;
  return *state;
}

// The reference is looked up by address and not dereferenced, so a disposed one can be tested. The
// functions here rely on this check before they read a menu.
bool Alive(MenuRef menu) { return menu && S().alive.count(menu); }

MenuItemRecord* Item(MenuRef menu, MenuItemIndex item) {
  if (!Alive(menu) || item == 0 || item > menu->items.size()) return nullptr;
  // Item numbers start at 1, so 0 gives null here; callers that take 0 as the menu itself handle
  // it first. The pointer leads into the item vector and does not outlast an insertion or
  // deletion.
  return &menu->items[item - 1];
}

bool ItemSelectable(MenuRef menu, MenuItemIndex item) {
  const MenuItemRecord* it = Item(menu, item);
  // Stricter than IsMenuItemEnabled, which does not look at whether the item is a separator.
  return it && menu->enabled && it->enabled && !it->IsSeparator();
}

std::string FromRoman(const std::string& roman) {
  std::u16string units;
  // The unsigned loop variable matters: with a signed char, bytes from 0x80 up would index before
  // the table.
  for (unsigned char c : roman) units.push_back(char16_t(text_tables::kMacRomanToUnicode[c]));
  std::string utf8;
  EncodeUTF16ToUTF8(units, &utf8);
  return utf8;
}

std::string FromPascal(ConstStr255Param text) {
  if (!text) return std::string();
  // Byte 0 holds the length and the characters follow, with no terminator needed.
  return FromRoman(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// Writes up to 256 bytes, the length first, and cuts longer text at 255 characters. A unit with no
// Mac Roman byte becomes '?', so text that went through here may not convert back to the same
// string.
void ToPascal(const std::string& utf8, Str255 out) {
  std::u16string units;
  DecodeUTF8ToUTF16(utf8, &units);
  size_t n = 0;
  for (char16_t u : units) {
    if (n == 255) break;
    if (u >= 0xDC00 && u <= 0xDFFF) continue;  // the second half of a pair: its '?' is out already
    unsigned char byte = '?';
    for (int b = 0; b < 256; ++b)
      if (text_tables::kMacRomanToUnicode[b] == u) {
        byte = static_cast<unsigned char>(b);
        break;
      }
    out[++n] = byte;
  }
  out[0] = static_cast<unsigned char>(n);
}

void RunUpdate(MenuRef menu) {
  // Does nothing while no callback is set, as after ResetMenuManager.
  if (S().update) S().update(menu);
}

}  // namespace menus

using namespace menus;

namespace {

std::string CFToUTF8(CFStringRef s) {
  std::string utf8;
  if (s) CFStringCopyUTF8(s, &utf8);
  return utf8;
}

// The table of live menus owns the new object until DisposeMenu or ResetMenuManager deletes it.
// The menu is not placed in the bar here.
MenuRef MakeMenu(MenuID id) {
  MenuRef m = new OpaqueMenuRef;
  m->id = id;
  m->serial = S().nextSerial++;
  S().alive.insert(m);
  return m;
}

void Unlist(MenuRef menu) {
  State& s = S();
  // The highlight is kept as an ID, so the test must come before the menu leaves the bar. A menu
  // outside the bar that shares the ID does not clear it.
  if (std::find(s.bar.begin(), s.bar.end(), menu) != s.bar.end() && s.hilited == menu->id) s.hilited = 0;
  s.bar.erase(std::remove(s.bar.begin(), s.bar.end(), menu), s.bar.end());
  s.list.erase(std::remove(s.list.begin(), s.list.end(), menu), s.list.end());
}

void InsertItem(MenuRef menu, MenuItemIndex afterItem, MenuItemRecord item) {
  // The position is the count of items before the new one: 0 puts it first, and a number past the
  // end appends.
  size_t at = std::min<size_t>(afterItem, menu->items.size());
  // Items are counted in 16 bits.
  if (menu->items.size() >= 0xFFFF) return;
  menu->items.insert(menu->items.begin() + at, std::move(item));
}

// One item of AppendMenu's data, its metacharacters taken out.
MenuItemRecord ParseItem(const std::string& roman) {
  MenuItemRecord item;
  std::string text;
  // A metacharacter takes the character after it, and one at the very end is dropped. "Save/S"
  // gives the text "Save" with key 'S', and "(-" gives a disabled "-".
  for (size_t i = 0; i < roman.size(); ++i) {
    unsigned char c = roman[i];
    bool hasNext = i + 1 < roman.size();
    switch (c) {
      case '^':
        // The icon is the distance from '0', so "^3" gives 3.
        if (hasNext) item.icon = UInt8(roman[++i] - '0');
        continue;
      case '!':
        if (hasNext) item.mark = UInt8(roman[++i]);
        continue;
      case '/':
        if (hasNext) item.key = UInt8(roman[++i]);
        continue;
      case '<':
        if (hasNext) {
          // Each '<' adds one style bit, so "<B<I" gives bold and italic. An unknown letter is
          // swallowed and does not reach the text.
          switch (roman[++i]) {
            case 'B': item.style |= bold; break;
            case 'I': item.style |= italic; break;
            case 'U': item.style |= underline; break;
            case 'O': item.style |= outline; break;
            case 'S': item.style |= shadow; break;
            default: break;
          }
        }
        continue;
      case '(':
        item.enabled = false;
        continue;
      default:
        text.push_back(char(c));
    }
  }
  item.text = FromRoman(text);
  // Settled after the loop because the mark and the key may come in either order. With hMenuCmd as
  // the key, the mark character is really the submenu's ID.
  if (item.key == hMenuCmd) {
    item.submenu = MenuID(item.mark);
    item.mark = noMark;
  }
  return item;
}

void InsertParsed(MenuRef menu, ConstStr255Param data, MenuItemIndex afterItem) {
  if (!Alive(menu) || !data) return;
  std::string all(reinterpret_cast<const char*>(data + 1), data[0]);
  size_t at = std::min<size_t>(afterItem, menu->items.size());
  size_t start = 0;
  // The test allows start to equal the size, and the last part moves it one past, which ends the
  // loop. Empty parts are skipped, so "Cut;;Copy" makes two items.
  while (start <= all.size()) {
    size_t end = all.find_first_of(";\r", start);
    if (end == std::string::npos) end = all.size();
    std::string part = all.substr(start, end - start);
    if (!part.empty()) {
      // The position advances with each item, so they keep their written order: "Cut;Copy" after
      // item 2 become items 3 and 4.
      InsertItem(menu, MenuItemIndex(at), ParseItem(part));
      ++at;
    }
    start = end + 1;
  }
  InvalMenuBar();
}

}  // namespace

// Menus ------------------------------------------------------------------------

MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle) {
  MenuRef m = MakeMenu(menuID);
  // A null title becomes an empty one.
  m->title = FromPascal(menuTitle);
  return m;
}

OSStatus CreateNewMenu(MenuID inMenuID, MenuAttributes, MenuRef* outMenuRef) {
  if (!outMenuRef) return paramErr;
  *outMenuRef = MakeMenu(inMenuID);
  return noErr;
}

void DisposeMenu(MenuRef theMenu) {
  if (!Alive(theMenu)) return;
  // Unlist reads the menu's ID, so it must run before the delete, and open-menu tracking has to
  // let go of the menu first too. Items that name it as a submenu hold an ID, not a pointer, so
  // none is left dangling.
  Unlist(theMenu);
  menus::ForgetOpenMenu(theMenu);
  S().alive.erase(theMenu);
  delete theMenu;
  InvalMenuBar();
}

bool IsValidMenu(MenuRef menu) { return Alive(menu); }

MenuID GetMenuID(MenuRef menu) { return Alive(menu) ? menu->id : 0; }
void SetMenuID(MenuRef menu, MenuID menuID) {
  if (Alive(menu)) menu->id = menuID;
}

void SetMenuTitle(MenuRef menu, ConstStr255Param title) {
  if (!Alive(menu)) return;
  menu->title = FromPascal(title);
  InvalMenuBar();
}
void GetMenuTitle(MenuRef menu, Str255 title) {
  if (!title) return;
  // Emptied first, so a dead menu yields an empty string and not whatever the buffer held.
  title[0] = 0;
  if (Alive(menu)) ToPascal(menu->title, title);
}
OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title) {
  if (!Alive(menu)) return menuInvalidErr;
  if (!title) return paramErr;
  menu->title = CFToUTF8(title);
  InvalMenuBar();
  return noErr;
}
OSStatus CopyMenuTitleAsCFString(MenuRef menu, CFStringRef* outString) {
  if (!Alive(menu)) return menuInvalidErr;
  if (!outString) return paramErr;
  *outString = CFStringCreateWithUTF8(menu->title);
  // By the Core Foundation naming rule for Copy, the caller owns the string and releases it.
  return *outString ? noErr : memFullErr;
}

// Items --------------------------------------------------------------------------

void AppendMenu(MenuRef menu, ConstStr255Param data) {
  // Passing the item count as the position appends. The clamp keeps the 16-bit cast from turning a
  // large count into a small position.
  if (Alive(menu)) InsertParsed(menu, data, MenuItemIndex(std::min<size_t>(menu->items.size(), 0xFFFF)));
}

void InsertMenuItem(MenuRef theMenu, ConstStr255Param itemString, MenuItemIndex afterItem) {
  InsertParsed(theMenu, itemString, afterItem);
}

OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param inString, MenuItemIndex afterItem) {
  if (!Alive(menu)) return menuInvalidErr;
  if (!inString) return paramErr;
  MenuItemRecord item;
  // The text is taken as it stands, with no metacharacters: "Save/S" stays six characters long and
  // sets no key, unlike in AppendMenu.
  item.text = FromPascal(inString);
  InsertItem(menu, afterItem, std::move(item));
  InvalMenuBar();
  return noErr;
}

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param inString) {
  if (!Alive(menu)) return menuInvalidErr;
  return InsertMenuItemText(menu, inString, MenuItemIndex(std::min<size_t>(menu->items.size(), 0xFFFF)));
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef inString, MenuItemIndex afterItem,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID) {
  if (!Alive(menu)) return menuInvalidErr;
  if (!inString) return paramErr;
  MenuItemRecord item;
  // The separator attribute replaces the text with "-", but a null string has been refused by then
  // even for a separator.
  item.text = (inAttributes & kMenuItemAttrSeparator) ? "-" : CFToUTF8(inString);
  item.enabled = !(inAttributes & kMenuItemAttrDisabled);
  item.command = inCommandID;
  InsertItem(menu, afterItem, std::move(item));
  InvalMenuBar();
  return noErr;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef inString, MenuItemAttributes inAttributes,
                                        MenuCommand inCommandID, MenuItemIndex* outNewItem) {
  if (!Alive(menu)) return menuInvalidErr;
  size_t before = menu->items.size();
  OSStatus err = InsertMenuItemTextWithCFString(menu, inString, MenuItemIndex(std::min<size_t>(before, 0xFFFF)),
                                                inAttributes, inCommandID);
  // The insertion reports success even when the menu is full, so an unchanged count is what
  // reveals the failure. On success the new item is the last one and its number equals the count.
  if (err == noErr && menu->items.size() == before) err = memFullErr;
  if (outNewItem) *outNewItem = err == noErr ? MenuItemIndex(menu->items.size()) : 0;
  return err;
}

void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item) {
  if (!Item(theMenu, item)) return;
  theMenu->items.erase(theMenu->items.begin() + (item - 1));
  InvalMenuBar();
}

OSStatus DeleteMenuItems(MenuRef theMenu, MenuItemIndex firstItem, UInt32 numItems) {
  if (!Alive(theMenu)) return menuInvalidErr;
  if (!Item(theMenu, firstItem)) return menuItemNotFoundErr;
  size_t first = firstItem - 1;
  // The count is cut to what remains: in a menu of five, deleting 10 items from item 4 removes
  // items 4 and 5. A count of 0 removes nothing.
  size_t n = std::min<size_t>(numItems, theMenu->items.size() - first);
  theMenu->items.erase(theMenu->items.begin() + first, theMenu->items.begin() + first + n);
  InvalMenuBar();
  return noErr;
}

UInt16 CountMenuItems(MenuRef theMenu) { return Alive(theMenu) ? UInt16(theMenu->items.size()) : 0; }

void SetMenuItemText(MenuRef theMenu, MenuItemIndex item, ConstStr255Param itemString) {
  if (MenuItemRecord* it = Item(theMenu, item)) it->text = FromPascal(itemString);
}
void GetMenuItemText(MenuRef theMenu, MenuItemIndex item, Str255 itemString) {
  if (!itemString) return;
  itemString[0] = 0;
  if (MenuItemRecord* it = Item(theMenu, item)) ToPascal(it->text, itemString);
}
OSStatus SetMenuItemTextWithCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef inString) {
  MenuItemRecord* it = Item(inMenu, inItem);
  // Item gives null both for a dead menu and for a bad number; asking Alive again picks the right
  // error. The other item calls that return an error do the same.
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!inString) return paramErr;
  it->text = CFToUTF8(inString);
  return noErr;
}
OSStatus CopyMenuItemTextAsCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef* outString) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!outString) return paramErr;
  *outString = CFStringCreateWithUTF8(it->text);
  return *outString ? noErr : memFullErr;
}

void SetItemMark(MenuRef theMenu, MenuItemIndex item, CharParameter markChar) {
  MenuItemRecord* it = Item(theMenu, item);
  if (!it) return;
  if (it->HasSubmenu()) return;  // the mark holds the submenu's ID
  it->mark = UInt8(markChar);
}
void GetItemMark(MenuRef theMenu, MenuItemIndex item, CharParameter* markChar) {
  if (!markChar) return;
  MenuItemRecord* it = Item(theMenu, item);
  *markChar = !it ? 0 : it->HasSubmenu() ? CharParameter(UInt8(it->submenu)) : CharParameter(it->mark);
}
void CheckMenuItem(MenuRef theMenu, MenuItemIndex item, Boolean checked) {
  // Goes through SetItemMark, so an item with a submenu is left as it is.
  SetItemMark(theMenu, item, checked ? checkMark : noMark);
}

void SetItemStyle(MenuRef theMenu, MenuItemIndex item, StyleParameter chStyle) {
  if (MenuItemRecord* it = Item(theMenu, item)) it->style = Style(chStyle);
}
void GetItemStyle(MenuRef theMenu, MenuItemIndex item, Style* chStyle) {
  if (!chStyle) return;
  MenuItemRecord* it = Item(theMenu, item);
  *chStyle = it ? it->style : Style(normal);
}
void SetItemIcon(MenuRef theMenu, MenuItemIndex item, SInt16 iconIndex) {
  // The low eight bits are kept, so an index of 258 is stored as 2.
  if (MenuItemRecord* it = Item(theMenu, item)) it->icon = UInt8(iconIndex);
}
void GetItemIcon(MenuRef theMenu, MenuItemIndex item, SInt16* iconIndex) {
  if (!iconIndex) return;
  MenuItemRecord* it = Item(theMenu, item);
  *iconIndex = it ? it->icon : 0;
}

OSStatus SetMenuItemIndent(MenuRef inMenu, MenuItemIndex inItem, UInt32 inIndent) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  // Deeper than 5 levels would push the text off any screen we draw on.
  if (inIndent > 5) return paramErr;
  it->indent = inIndent;
  return noErr;
}
OSStatus GetMenuItemIndent(MenuRef inMenu, MenuItemIndex inItem, UInt32* outIndent) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!outIndent) return paramErr;
  *outIndent = it->indent;
  return noErr;
}

void EnableMenuItem(MenuRef theMenu, MenuItemIndex item) {
  if (!Alive(theMenu)) return;
  // Item 0 means the menu itself. The items keep their own flags, so they return to their earlier
  // states when the menu is enabled again.
  if (item == 0) {
    theMenu->enabled = true;
    InvalMenuBar();
  } else if (MenuItemRecord* it = Item(theMenu, item)) {
    it->enabled = true;
  }
}
void DisableMenuItem(MenuRef theMenu, MenuItemIndex item) {
  if (!Alive(theMenu)) return;
  if (item == 0) {
    theMenu->enabled = false;
    InvalMenuBar();
  } else if (MenuItemRecord* it = Item(theMenu, item)) {
    it->enabled = false;
  }
}
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
  if (!Alive(menu)) return false;
  if (item == 0) return menu->enabled;
  MenuItemRecord* it = Item(menu, item);
  // An item counts as enabled just when its menu is too, whatever its own flag says.
  return it && menu->enabled && it->enabled;
}

void SetItemCmd(MenuRef theMenu, MenuItemIndex item, CharParameter cmdChar) {
  MenuItemRecord* it = Item(theMenu, item);
  if (!it) return;
  // The conversion runs once, when the item has no submenu yet: mark 12 becomes submenu 12 and the
  // mark is cleared. Repeating it on such an item would overwrite the ID with the cleared mark.
  if (UInt8(cmdChar) == hMenuCmd && !it->HasSubmenu()) {
    // The mark becomes the submenu's ID, as in a resource.
    it->submenu = MenuID(it->mark);
    it->mark = noMark;
  } else if (UInt8(cmdChar) != hMenuCmd && it->HasSubmenu()) {
    // Another key ends the submenu link, but the old ID is not put back as a mark.
    it->submenu = 0;
  }
  // The key is stored last so that the HasSubmenu tests above see the item as it was.
  it->key = UInt8(cmdChar);
}
void GetItemCmd(MenuRef theMenu, MenuItemIndex item, CharParameter* cmdChar) {
  if (!cmdChar) return;
  MenuItemRecord* it = Item(theMenu, item);
  *cmdChar = it ? CharParameter(it->key) : 0;
}
OSStatus SetMenuItemModifiers(MenuRef inMenu, MenuItemIndex inItem, UInt8 inModifiers) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  // The low four bits are kept, so 0x1F is stored as 0x0F.
  it->modifiers = inModifiers & 0x0F;
  return noErr;
}
OSStatus GetMenuItemModifiers(MenuRef inMenu, MenuItemIndex inItem, UInt8* outModifiers) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!outModifiers) return paramErr;
  *outModifiers = it->modifiers;
  return noErr;
}

OSStatus SetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID inHierID) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (inHierID == 0) {
    // Removing the submenu also removes the key that announced it; an ordinary command key stays.
    if (it->key == hMenuCmd) it->key = 0;
    it->submenu = 0;
  } else {
    // Key, submenu and mark change together, the same state that ParseItem and SetItemCmd leave
    // for a submenu item.
    it->key = hMenuCmd;
    it->submenu = inHierID;
    it->mark = noMark;
  }
  return noErr;
}
OSStatus GetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID* outHierID) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!outHierID) return paramErr;
  *outHierID = it->HasSubmenu() ? it->submenu : 0;
  return noErr;
}

OSErr SetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand inCommandID) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  it->command = inCommandID;
  return noErr;
}
OSErr GetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand* outCommandID) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!outCommandID) return paramErr;
  *outCommandID = it->command;
  return noErr;
}

namespace {

// Depth-first over the menu and its submenus; a submenu seen before (a loop
// of submenus) is not entered again.
bool FindCommand(MenuRef menu, MenuCommand command, UInt32* remaining, std::set<MenuRef>* seen, MenuRef* outMenu,
                 MenuItemIndex* outIndex) {
  if (!Alive(menu) || !seen->insert(menu).second) return false;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItemRecord& it = menu->items[i];
    // The count drops on a match alone, and the recursion shares it, so matches are numbered
    // across submenus. It must start at 1 or more, since 0 would wrap.
    if (it.command == command && --*remaining == 0) {
      *outMenu = menu;
      *outIndex = MenuItemIndex(i + 1);
      return true;
    }
    // An item is tested before its submenu is entered. An ID with no live menu behind it ends at
    // the Alive test in the nested call.
    if (it.HasSubmenu() && FindCommand(GetMenuHandle(it.submenu), command, remaining, seen, outMenu, outIndex))
      return true;
  }
  return false;
}

}  // namespace

OSStatus GetIndMenuItemWithCommandID(MenuRef inMenu, MenuCommand inCommandID, UInt32 inItemIndex,
                                     MenuRef* outMenu, MenuItemIndex* outIndex) {
  if (inItemIndex == 0) return paramErr;
  if (inMenu && !Alive(inMenu)) return menuInvalidErr;
  UInt32 remaining = inItemIndex;
  // One set serves the whole search, so a submenu reached from two menus of the bar has its
  // matches counted once.
  std::set<MenuRef> seen;
  MenuRef foundMenu = nullptr;
  MenuItemIndex foundIndex = 0;
  bool found = false;
  if (inMenu) {
    found = FindCommand(inMenu, inCommandID, &remaining, &seen, &foundMenu, &foundIndex);
  } else {
    // With no menu given, the search covers the bar and the submenus reached from it, left to
    // right in bar order. It walks a copy, so the loop does not depend on the bar staying
    // unchanged.
    std::vector<MenuRef> bar = S().bar;
    for (MenuRef m : bar)
      if ((found = FindCommand(m, inCommandID, &remaining, &seen, &foundMenu, &foundIndex))) break;
  }
  // On failure the outputs are left untouched.
  if (!found) return menuItemNotFoundErr;
  if (outMenu) *outMenu = foundMenu;
  if (outIndex) *outIndex = foundIndex;
  return noErr;
}

OSErr SetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, UInt32 inRefCon) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  it->refCon = inRefCon;
  return noErr;
}
OSErr GetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, UInt32* outRefCon) {
  MenuItemRecord* it = Item(inMenu, inItem);
  if (!it) return Alive(inMenu) ? menuItemNotFoundErr : menuInvalidErr;
  if (!outRefCon) return paramErr;
  *outRefCon = it->refCon;
  return noErr;
}

void SetMenuUpdateCallback(MenuUpdateCallback callback) { S().update = std::move(callback); }
void SetMenuTrackingHook(MenuTrackingHook hook) { S().trackingHook = std::move(hook); }

void ResetMenuManager() {
  State& s = S();
  // Open menus and revealed items are let go while the menus still exist; the deletes follow, and
  // then the containers are emptied of the dead pointers.
  menus::CloseOpenMenus();
  menus::ForgetRevealedItems();
  for (MenuRef m : s.alive) delete m;
  // After this Alive refuses references that callers still hold from before the reset. The serial
  // counter is not set back, so new menus do not repeat the serials of the deleted ones.
  s.alive.clear();
  s.bar.clear();
  s.list.clear();
  s.hilited = 0;
  s.barInvalid = false;
  s.resourceError = noErr;
  s.update = nullptr;
  s.trackingHook = nullptr;
  menus::DropMenuBarPort();
}
