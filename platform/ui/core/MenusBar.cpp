// The menu bar, the hierarchical and pop-up list, and menus from resources.
#include <algorithm>
#include <cstring>

#include "platform/resources/LayoutResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/MenusModel.h"

using namespace menus;

namespace {

// Reads every menu up to the match, so the vector must hold live menus. Where two share an ID the
// first one wins.
MenuRef FindMenuIn(const std::vector<MenuRef>& menus, MenuID id) {
  for (MenuRef m : menus)
    if (m->id == id) return m;
  return nullptr;
}

// A menu list handle: per menu its address and serial, 16 bytes, so that a
// menu disposed of in the meantime (and another made at its address) is
// told apart when the list is used.
constexpr size_t kListEntry = 16;

// Three menus give a handle of 48 bytes, with menu i's address at i * 16 and its serial at i * 16
// + 8. The menus are dereferenced for their serials, so they must be alive. The caller owns the
// handle.
MenuBarHandle MakeList(const std::vector<MenuRef>& menus) {
  Handle h = NewHandle(Size(menus.size() * kListEntry));
  if (!h) return nullptr;
  for (size_t i = 0; i < menus.size(); ++i) {
    UInt64 address = reinterpret_cast<uintptr_t>(menus[i]);
    std::memcpy(*h + i * kListEntry, &address, 8);
    std::memcpy(*h + i * kListEntry + 8, &menus[i]->serial, 8);
  }
  return h;
}

// Keeps the order of the entries and leaves out those whose menu is gone. Bytes at the end that do
// not fill an entry are ignored, and an entry listed twice comes out twice; SetMenuBar drops the
// repeat.
std::vector<MenuRef> ReadList(MenuBarHandle list) {
  std::vector<MenuRef> out;
  if (!list || !*list) return out;
  size_t n = size_t(GetHandleSize(list)) / kListEntry;
  for (size_t i = 0; i < n; ++i) {
    UInt64 address = 0, serial = 0;
    std::memcpy(&address, *list + i * kListEntry, 8);
    std::memcpy(&serial, *list + i * kListEntry + 8, 8);
    // Compared by address among the live menus; never dereferenced before.
    for (MenuRef m : S().alive)
      if (reinterpret_cast<uintptr_t>(m) == address && m->serial == serial) out.push_back(m);
  }
  return out;
}

// Each failure sets resourceError and returns before the menu is allocated, so no half-built menu
// can end up among the live ones.
MenuRef BuildFromResource(SInt16 resourceID) {
  State& s = S();
  Handle h = GetResource(kMenuType, resourceID);
  if (!h) {
    // ResError can be noErr for a resource that is simply absent; resNotFound then stands in, so
    // that a null answer comes with an error.
    s.resourceError = ResError() ? ResError() : OSErr(resNotFound);
    return nullptr;
  }
  MenuTemplate tmpl;
  OSErr err = ReadMenu(h, &tmpl);
  if (err != noErr) {
    s.resourceError = err;
    return nullptr;
  }
  MenuCommands commands;
  // The command IDs are optional: without the resource the list stays empty and the items keep
  // their default command. A resource that is there but unreadable fails the whole menu.
  if (Handle c = GetResource(kMenuCommandsType, resourceID)) {
    err = ReadMenuCommands(c, &commands);
    if (err != noErr) {
      s.resourceError = err;
      return nullptr;
    }
  }
  // Built in full before it becomes a live menu.
  MenuRef m = new OpaqueMenuRef;
  m->id = tmpl.menuID;
  m->title = FromRoman(tmpl.title);
  m->enabled = tmpl.ItemEnabled(0);
  m->resourceID = resourceID;
  m->fromResource = true;
  m->items.reserve(tmpl.items.size());
  // The template's items count from 0 and menu items from 1, hence i + 1 for the enabled state.
  // The bound keeps the last item number at 65535, the largest a MenuItemIndex holds.
  for (size_t i = 0; i < tmpl.items.size() && i < 0xFFFF; ++i) {
    const MenuItemTemplate& t = tmpl.items[i];
    MenuItemRecord item;
    item.text = FromRoman(t.text);
    item.icon = t.icon;
    item.key = t.key;
    item.style = t.style;
    // The mark byte has two meanings. With hMenuCmd as key, a mark of 5 means that the item opens
    // menu 5, and it must not be drawn as a mark.
    if (t.key == hMenuCmd)
      item.submenu = MenuID(t.mark);
    else
      item.mark = t.mark;
    item.enabled = tmpl.ItemEnabled(i + 1);
    if (i < commands.commands.size()) item.command = MenuCommand(commands.commands[i]);
    m->items.push_back(std::move(item));
  }
  // A fresh serial lets ReadList tell this menu from an earlier one at the same address.
  m->serial = s.nextSerial++;
  s.alive.insert(m);
  s.resourceError = noErr;
  return m;
}

}  // namespace

// Matches the resource ID, not the menu's own ID, which the template may set differently. A live
// menu is answered as it is now, with any changes made since it was read.
MenuRef GetMenu(SInt16 resourceID) {
  for (MenuRef m : S().alive)
    if (m->fromResource && m->resourceID == resourceID) {
      S().resourceError = noErr;
      return m;
    }
  return BuildFromResource(resourceID);
}

OSErr MenuResourceError() { return S().resourceError; }

void InsertMenu(MenuRef theMenu, MenuID beforeID) {
  if (!Alive(theMenu)) return;
  State& s = S();
  // The list takes the menu at its end and the bar is not invalidated, since DrawBar does not show
  // the list.
  if (beforeID == hierMenu) {
    if (!FindMenuIn(s.list, theMenu->id)) s.list.push_back(theMenu);
    return;
  }
  if (FindMenuIn(s.bar, theMenu->id)) return;
  // With beforeID 0 or an unknown ID the search ends at end(), so the insert appends. In a bar
  // with IDs 1 and 2, beforeID 2 puts the menu between them.
  auto at = std::find_if(s.bar.begin(), s.bar.end(), [&](MenuRef m) { return beforeID != 0 && m->id == beforeID; });
  s.bar.insert(at, theMenu);
  InvalMenuBar();
}

// The bar comes first: when the bar and the list both hold the ID, one call takes out just the
// bar's menu.
void DeleteMenu(MenuID menuID) {
  State& s = S();
  if (MenuRef m = FindMenuIn(s.bar, menuID)) {
    s.bar.erase(std::find(s.bar.begin(), s.bar.end(), m));
    if (s.hilited == menuID) s.hilited = 0;
    InvalMenuBar();
    return;
  }
  if (MenuRef m = FindMenuIn(s.list, menuID)) s.list.erase(std::find(s.list.begin(), s.list.end(), m));
}

MenuRef GetMenuHandle(MenuID menuID) {
  if (MenuRef m = FindMenuIn(S().bar, menuID)) return m;
  return FindMenuIn(S().list, menuID);
}

void ClearMenuBar() {
  S().bar.clear();
  S().hilited = 0;
  InvalMenuBar();
}

// When a later menu fails, those already read stay alive, and GetMenu answers them again next
// time.
MenuBarHandle GetNewMBar(SInt16 menuBarID) {
  State& s = S();
  Handle h = GetResource(kMenuBarType, menuBarID);
  if (!h) {
    s.resourceError = ResError() ? ResError() : OSErr(resNotFound);
    return nullptr;
  }
  MenuBarTemplate tmpl;
  OSErr err = ReadMenuBar(h, &tmpl);
  if (err != noErr) {
    s.resourceError = err;
    return nullptr;
  }
  std::vector<MenuRef> menus;
  for (SInt16 id : tmpl.menuIDs) {
    MenuRef m = GetMenu(id);
    if (!m) return nullptr;  // resourceError says why
    menus.push_back(m);
  }
  s.resourceError = noErr;
  return MakeList(menus);
}

MenuBarHandle GetMenuBar() { return MakeList(S().bar); }

// A null list leaves the bar alone, while an empty one empties it. Menus keep the list's order,
// and a second menu with an ID already placed is skipped.
void SetMenuBar(MenuBarHandle list) {
  if (!list) return;
  State& s = S();
  s.bar.clear();
  for (MenuRef m : ReadList(list))
    if (!FindMenuIn(s.bar, m->id)) s.bar.push_back(m);
  if (!FindMenuIn(s.bar, s.hilited)) s.hilited = 0;
  InvalMenuBar();
}

void DisposeMenuBar(MenuBarHandle list) {
  if (list) DisposeHandle(list);
}

std::vector<MenuRef> MenuBarMenus() { return S().bar; }

void InvalMenuBar() { S().barInvalid = true; }
bool IsMenuBarInvalid() { return S().barInvalid; }

void DrawMenuBar() {
  S().barInvalid = false;
  menus::DrawBar();
}

void DrawMenuBarIfInvalid() {
  if (S().barInvalid) DrawMenuBar();
}

// An ID that is not in the bar counts as 0. The bar is redrawn at once, but barInvalid is not
// cleared, so a pending redraw still happens.
void HiliteMenu(MenuID menuID) {
  State& s = S();
  MenuID id = FindMenuIn(s.bar, menuID) ? menuID : 0;
  if (id == s.hilited) return;
  s.hilited = id;
  menus::DrawBar();
}

MenuID GetHilitedMenu() { return S().hilited; }
