// The Menu Manager: menus from resources, items, choosing by a scripted
// drag and by key, contextual menus, and the drawn bar and menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Mouse.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/core/ContextualMenus.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/MenusDrawing.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// File: items with commands, a separator, a disabled item, a submenu and a
// shifted key; Edit: a disabled menu; 200: the submenu; 300: a damaged menu.
const char* kMenusSource = R"(
resource 'MBAR' 128 { 128, 129 }
resource 'MBAR' 129 { 128, 300 }
resource 'MENU' 128 {
  title "File"
  item "New" { key "N" command 2 }
  item "Open" { key "O" command 3 }
  item "-" { enabled false }
  item "Close" { key "W" command 4 enabled false }
  item "Recent" { key 27 mark 200 }
  item "Save As" { key "S" command 5 }
}
resource 'MENU' 129 { title "Edit" enabled false item "Undo" { key "Z" command 6 } }
resource 'MENU' 200 { title "Recent" item "One" { key "1" } item "Two" { mark 18 } }
data 'MENU' 300 { hex "012C 0000" }
)";

// Str255 is an array: hand one out through a small holder.
struct PascalString {
  explicit PascalString(const std::string& s) {
    buf[0] = static_cast<unsigned char>(s.size());
    std::copy(s.begin(), s.end(), buf + 1);
  }
  operator ConstStr255Param() const { return buf; }
  Str255 buf;
};
std::string FromP(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

Point Center(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

SInt32 Choice(MenuID menu, MenuItemIndex item) { return SInt32((UInt32(menu) << 16) | item); }

// The port as text: each cell's glyph, or its box-drawing character.
std::vector<std::string> Cells(GrafPtr port) {
  std::vector<std::string> rows;
  for (SInt32 row = 0; row < port->canvas.cellsDown; ++row) {
    std::u32string line;
    for (SInt32 col = 0; col < port->canvas.cellsAcross; ++col) {
      SampledCell c = cellsampler::Sample(port, col, row);
      line += !c.glyph.empty() ? c.glyph : std::u32string(1, cellsampler::BoxCharacter(c.edges));
    }
    std::string utf8;
    for (char32_t ch : line) {
      if (ch < 0x80) {
        utf8 += char(ch);
      } else if (ch < 0x800) {
        utf8 += char(0xC0 | (ch >> 6));
        utf8 += char(0x80 | (ch & 0x3F));
      } else {
        utf8 += char(0xE0 | (ch >> 12));
        utf8 += char(0x80 | ((ch >> 6) & 0x3F));
        utf8 += char(0x80 | (ch & 0x3F));
      }
    }
    rows.push_back(utf8);
  }
  return rows;
}

class MenusFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetMenuManager();
    RezCompiler rez;
    rez.AddSource("menus.r", kMenusSource);
    std::vector<uint8_t> fork;
    ASSERT_EQ(rez.BuildFork(&fork), noErr);
    testsupport::WriteFile(fDir / "menus.rsrc", fork);
    fRef = OpenResFileAtPath((fDir / "menus.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(fRef, 0);
  }
  void TearDown() override {
    ResetMenuManager();
    if (fRef > 0) CloseResFile(fRef);
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }

  // The bar of 'MBAR' 128 with the submenu in the list and Save As shifted.
  void InstallBar() {
    MenuBarHandle bar = GetNewMBar(128);
    ASSERT_NE(bar, nullptr);
    SetMenuBar(bar);
    DisposeMenuBar(bar);
    InsertMenu(GetMenu(200), hierMenu);
    SetMenuItemModifiers(GetMenuHandle(128), 6, kMenuShiftModifier);
    DrawMenuBar();
  }

  // A press at the path's first point, through the others, released at the
  // last, handed to MenuSelect as the loop would.
  SInt32 Drag(const std::vector<Point>& path) {
    PostMouseDrag(path);
    EventRecord e;
    EXPECT_TRUE(GetNextEvent(mDownMask, &e));
    return MenuSelect(e.where);
  }

  testsupport::TempDir fDir;
  SInt16 fRef = -1;
};

using MenusResources = MenusFixture;
using MenusItems = MenusFixture;
using MenusSelect = MenusFixture;
using MenusKeys = MenusFixture;
using MenusContextual = MenusFixture;
using MenusDrawing = MenusFixture;

TEST_F(MenusResources, BarMenusCommandsAndStatesComeFromTheResources) {
  InstallBar();
  std::vector<MenuRef> bar = MenuBarMenus();
  ASSERT_EQ(bar.size(), 2u);
  MenuRef file = bar[0];
  EXPECT_EQ(GetMenuID(file), 128);
  EXPECT_EQ(GetMenuID(bar[1]), 129);
  EXPECT_EQ(GetMenu(128), file);  // asked again: the same menu
  Str255 title;
  GetMenuTitle(bar[1], title);
  EXPECT_EQ(FromP(title), "Edit");
  EXPECT_EQ(CountMenuItems(file), 6);
  MenuCommand cmd = 0;
  EXPECT_EQ(GetMenuItemCommandID(file, 1, &cmd), noErr);
  EXPECT_EQ(cmd, 2u);
  EXPECT_EQ(GetMenuItemCommandID(file, 5, &cmd), noErr);
  EXPECT_EQ(cmd, 0u);  // no command: the class library gives it a synthetic one
  MenuID sub = 0;
  EXPECT_EQ(GetMenuItemHierarchicalID(file, 5, &sub), noErr);
  EXPECT_EQ(sub, 200);
  EXPECT_FALSE(IsMenuItemEnabled(file, 4));
  EXPECT_FALSE(IsMenuItemEnabled(bar[1], 0));
  EXPECT_FALSE(IsMenuItemEnabled(bar[1], 1));  // its menu is disabled
  MenuRef found = nullptr;
  MenuItemIndex index = 0;
  EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 3, 1, &found, &index), noErr);
  EXPECT_EQ(found, file);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, 3, 2, &found, &index), menuItemNotFoundErr);

  // Inserting before an ID, deleting, and the list.
  MenuRef extra = NewMenu(140, PascalString("View"));
  InsertMenu(extra, 129);
  InsertMenu(extra, 0);  // there already: not again
  bar = MenuBarMenus();
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(GetMenuID(bar[1]), 140);
  EXPECT_EQ(GetMenuHandle(200), GetMenu(200));  // from the list
  DeleteMenu(140);
  EXPECT_EQ(GetMenuHandle(140), nullptr);
  EXPECT_TRUE(IsValidMenu(extra));
  // A menu list keeps no disposed menu.
  MenuBarHandle saved = GetMenuBar();
  DisposeMenu(GetMenu(129));
  EXPECT_EQ(MenuBarMenus().size(), 1u);
  SetMenuBar(saved);
  DisposeMenuBar(saved);
  EXPECT_EQ(MenuBarMenus().size(), 1u);
}

TEST_F(MenusResources, MissingOrDamagedResourcesGiveNoMenu) {
  struct Case {
    const char* what;
    bool bar;
    SInt16 id;
  } cases[] = {{"no such bar", true, 500}, {"no such menu", false, 501}, {"damaged menu", false, 300},
               {"bar naming a damaged menu", true, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bar) {
      MenuBarHandle h = GetNewMBar(c.id);
      EXPECT_EQ(h, nullptr);
    } else {
      EXPECT_EQ(GetMenu(c.id), nullptr);
    }
    EXPECT_NE(MenuResourceError(), noErr);
  }
}

TEST_F(MenusItems, AppendMenuReadsMetacharactersAndTextCallsDoNot) {
  MenuRef m = NewMenu(150, PascalString("Test"));
  AppendMenu(m, PascalString("Alpha/A;Beta!\x12;(Gamma;Delta<B\rEps^3;(-;;Zeta"));
  InsertMenuItem(m, PascalString("First"), 0);
  InsertMenuItemText(m, PascalString("a;b/c(d"), 2);  // after Alpha, as it is
  struct Row {
    const char* text;
    UInt8 key;
    UInt8 mark;
    bool enabled;
    Style style;
    SInt16 icon;
  } rows[] = {
      {"First", 0, 0, true, normal, 0}, {"Alpha", 'A', 0, true, normal, 0}, {"a;b/c(d", 0, 0, true, normal, 0},
      {"Beta", 0, checkMark, true, normal, 0}, {"Gamma", 0, 0, false, normal, 0}, {"Delta", 0, 0, true, bold, 0},
      {"Eps", 0, 0, true, normal, 3}, {"-", 0, 0, false, normal, 0}, {"Zeta", 0, 0, true, normal, 0},
  };
  ASSERT_EQ(CountMenuItems(m), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    MenuItemIndex item = MenuItemIndex(i + 1);
    SCOPED_TRACE(r.text);
    Str255 text;
    GetMenuItemText(m, item, text);
    EXPECT_EQ(FromP(text), r.text);
    CharParameter c = 0;
    GetItemCmd(m, item, &c);
    EXPECT_EQ(c, r.key);
    GetItemMark(m, item, &c);
    EXPECT_EQ(c, r.mark);
    EXPECT_EQ(IsMenuItemEnabled(m, item), r.enabled);
    Style s = 0;
    GetItemStyle(m, item, &s);
    EXPECT_EQ(s, r.style);
    SInt16 icon = 0;
    GetItemIcon(m, item, &icon);
    EXPECT_EQ(icon, r.icon);
  }
  DeleteMenuItem(m, 1);
  DeleteMenuItem(m, 99);  // out of range: nothing
  EXPECT_EQ(CountMenuItems(m), std::size(rows) - 1);
  DisposeMenu(m);
}

TEST_F(MenusItems, MarksIndentsEnablingAndTexts) {
  MenuRef m = NewMenu(151, PascalString("Test"));
  AppendMenu(m, PascalString("One;Two;Three"));
  CheckMenuItem(m, 1, true);
  SetItemMark(m, 2, diamondMark);
  CharParameter mark = 0;
  GetItemMark(m, 1, &mark);
  EXPECT_EQ(mark, checkMark);
  CheckMenuItem(m, 1, false);
  GetItemMark(m, 1, &mark);
  EXPECT_EQ(mark, noMark);

  // Indents: levels 0 to 5.
  UInt32 indent = 9;
  EXPECT_EQ(SetMenuItemIndent(m, 2, 3), noErr);
  EXPECT_EQ(GetMenuItemIndent(m, 2, &indent), noErr);
  EXPECT_EQ(indent, 3u);
  EXPECT_EQ(SetMenuItemIndent(m, 2, 6), paramErr);
  EXPECT_EQ(SetMenuItemIndent(m, 4, 1), menuItemNotFoundErr);

  // Item 0 is the menu: disabling it makes every item unavailable, and
  // enabling it brings back each item's own state.
  DisableMenuItem(m, 3);
  DisableMenuItem(m, 0);
  EXPECT_FALSE(IsMenuItemEnabled(m, 1));
  EnableMenuItem(m, 0);
  EXPECT_TRUE(IsMenuItemEnabled(m, 1));
  EXPECT_FALSE(IsMenuItemEnabled(m, 3));

  // Texts through CFString; a character outside Mac OS Roman reads as '?'.
  CFStringRef s = CFStringCreateWithUTF8("Disk \u0416 \u00E9");
  EXPECT_EQ(SetMenuItemTextWithCFString(m, 1, s), noErr);
  CFRelease(s);
  Str255 text;
  GetMenuItemText(m, 1, text);
  EXPECT_EQ(FromP(text), "Disk ? \x8E");
  CFStringRef back = nullptr;
  ASSERT_EQ(CopyMenuItemTextAsCFString(m, 1, &back), noErr);
  std::string utf8;
  CFStringCopyUTF8(back, &utf8);
  CFRelease(back);
  EXPECT_EQ(utf8, "Disk \u0416 \u00E9");

  // A disposed menu: every call is refused or does nothing.
  DisposeMenu(m);
  EXPECT_FALSE(IsValidMenu(m));
  EXPECT_EQ(CountMenuItems(m), 0);
  EXPECT_EQ(SetMenuItemIndent(m, 1, 1), menuInvalidErr);
  AppendMenu(m, PascalString("x"));
  DisposeMenu(m);
}

TEST_F(MenusSelect, ScriptedDragsChooseOnlyAvailableItems) {
  InstallBar();
  std::vector<MenuRef> seen;
  SetMenuUpdateCallback([&](MenuRef menu) { seen.push_back(menu); });
  const Point file = Center(GetMenuTitleRect(128));
  const Point edit = Center(GetMenuTitleRect(129));
  auto item = [](MenuItemIndex i) { return Center(GetMenuItemRect(128, i)); };
  // Into the submenu: right from Recent, then down to its second item.
  const Rect recent = GetMenuItemRect(128, 5);
  const Point sub1{SInt16(recent.top + 8), SInt16(recent.right + 8 + 24)};
  const Point sub2{SInt16(recent.top + 24), SInt16(recent.right + 8 + 24)};
  struct Case {
    const char* what;
    std::vector<Point> path;
    SInt32 choice;
  } cases[] = {
      {"enabled item", {file, item(1)}, Choice(128, 1)},
      {"second item after crossing the bar", {file, edit, file, item(2)}, Choice(128, 2)},
      {"disabled item", {file, item(4)}, 0},
      {"separator", {file, item(3)}, 0},
      {"item of a disabled menu", {edit, Point{SInt16(edit.v + 24), edit.h}}, 0},
      {"released outside", {file, item(1), Point{400, 600}}, 0},
      {"released on the title", {file}, 0},
      {"submenu item", {file, item(5), sub1, sub2}, Choice(200, 2)},
      {"the item opening a submenu", {file, item(5)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    EXPECT_EQ(Drag(c.path), c.choice);
    EXPECT_EQ(GetHilitedMenu(), c.choice ? 128 : 0);
    EXPECT_TRUE(GetOpenMenus().empty());
    EXPECT_FALSE(Button());
    ASSERT_FALSE(seen.empty());  // asked before the menu opened
    HiliteMenu(0);
  }

  // A button still held when input runs out has chosen nothing.
  PostMouseDown(file);
  PostMouseMove(item(1));
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(MenuSelect(e.where), 0);
  PostMouseUp(item(1));
  ASSERT_TRUE(GetNextEvent(mUpMask, &e));

  // The callback's answer counts: an item it disables is not chosen.
  SetMenuUpdateCallback([](MenuRef menu) {
    if (GetMenuID(menu) == 128) DisableMenuItem(menu, 1);
  });
  EXPECT_EQ(Drag({file, item(1)}), 0);

  // Menus the callback disposes of as they open are never shown or chosen.
  SetMenuUpdateCallback([](MenuRef menu) {
    if (GetMenuID(menu) == 200) DisposeMenu(menu);
  });
  EXPECT_EQ(Drag({file, item(5), sub1, sub2}), 0);
  SetMenuUpdateCallback([](MenuRef menu) {
    if (GetMenuID(menu) == 128) DisposeMenu(menu);
  });
  EXPECT_EQ(Drag({file, item(2)}), 0);
  EXPECT_EQ(GetMenuHandle(128), nullptr);
  EXPECT_TRUE(GetOpenMenus().empty());
}

// Steps that arrive through the mouse pump while the menu tracks (as a
// terminal's keys in menu mode do) move the tracking as queued ones do.
TEST_F(MenusSelect, StepsFromTheMousePumpAreTracked) {
  InstallBar();
  const Point file = Center(GetMenuTitleRect(128));
  const Point edit = Center(GetMenuTitleRect(129));
  const Point open = Center(GetMenuItemRect(128, 1));
  // To Edit and back to File, then to Open, and released there: one step a
  // pump call, none queued before.
  int calls = 0;
  SetMousePump([&] {
    switch (calls++) {
      case 0: PostMouseMove(edit); break;
      case 1: PostMouseMove(file); break;
      case 2: PostMouseMove(open); break;
      case 3: PostMouseUp(open); break;
      default: break;
    }
  });
  PostMouseDown(file);
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(MenuSelect(e.where), Choice(128, 1));
  SetMousePump(nullptr);
  HiliteMenu(0);
}

TEST_F(MenusSelect, PopUpMenuShowsTheItemAtThePoint) {
  MenuRef m = NewMenu(160, PascalString("Pop"));
  AppendMenu(m, PascalString("A;B;(C;D"));
  InsertMenu(m, hierMenu);
  // Item 2 opens at (200, 300): its row is at the press; item 4 two rows down.
  PostMouseDrag({Point{200, 300}, Point{208, 300}, Point{240, 300}});
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(PopUpMenuSelect(m, 200, 300, 2), Choice(160, 4));
  PostMouseDrag({Point{200, 300}, Point{224, 300}});
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(PopUpMenuSelect(m, 200, 300, 2), 0);  // C is disabled
}

// A menu with more items than the screen has rows shows what fits, with
// an arrow in the border that has more beyond; revealing an item scrolls
// to it, the mouse on a border scrolls one item a step, and a pop-up opens
// scrolled to its chosen item.
TEST_F(MenusSelect, AMenuTallerThanTheScreenScrolls) {
  ScreenConfig screen;
  screen.bounds = Rect{0, 0, 24 * 16, 80 * 8};  // 21 item rows below the bar
  screen.main = true;
  SetScreenConfiguration({screen});
  MenuRef m = NewMenu(170, PascalString("Long"));
  for (int i = 1; i <= 30; ++i) AppendMenu(m, PascalString("Item " + std::to_string(i)));
  InsertMenu(m, 0);
  DrawMenuBar();
  const Point title = Center(GetMenuTitleRect(170));
  const Rect lastRow = GetMenuItemRect(170, 21);
  ASSERT_GT(lastRow.bottom, lastRow.top);
  EXPECT_EQ(GetMenuItemRect(170, 22).bottom, 0);  // not shown when the menu opens
  auto rows = [] { return Cells(GetOpenMenus().at(0).port); };

  // The keyboard's way: item 30 revealed, the mouse moved to it, released.
  std::vector<std::string> shown;
  int calls = 0;
  SetMousePump([&] {
    if (GetOpenMenus().empty()) return;
    switch (calls++) {
      case 0: {
        shown = rows();
        const Rect r = RevealMenuItem(170, 30);
        PostMouseMove(Center(r));
        break;
      }
      case 1: {
        const std::vector<std::string> now = rows();
        EXPECT_NE(shown.front().find("\u2500"), std::string::npos);  // no arrow at the top yet
        EXPECT_NE(shown.back().find("\u25BC"), std::string::npos);
        EXPECT_NE(now.front().find("\u25B2"), std::string::npos);
        EXPECT_EQ(now.back().find("\u25BC"), std::string::npos);
        EXPECT_NE(now[1].find("Item 10"), std::string::npos);
        EXPECT_NE(now[21].find("Item 30"), std::string::npos);
        Point at;
        GetGlobalMouse(&at);
        PostMouseUp(at);
        break;
      }
      default: break;
    }
  });
  PostMouseDown(title);
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(MenuSelect(e.where), Choice(170, 30));
  SetMousePump(nullptr);
  HiliteMenu(0);
  EXPECT_TRUE(GetOpenMenus().empty());

  // The mouse's way: two steps on the bottom border scroll two items; the
  // last row then holds item 23.
  const Point border{SInt16(lastRow.bottom + 8), Center(lastRow).h};
  EXPECT_EQ(Drag({title, border, Point{border.v, SInt16(border.h + 8)}, Center(lastRow)}), Choice(170, 23));
  HiliteMenu(0);

  // Revealed before the menu opens (keys that come before the tracking
  // opens it): it opens scrolled, the item where the answer said.
  const Rect later = RevealMenuItem(170, 27);
  ASSERT_GT(later.bottom, later.top);
  EXPECT_EQ(Drag({title, Center(later)}), Choice(170, 27));
  HiliteMenu(0);
  EXPECT_EQ(Drag({title, Center(lastRow)}), Choice(170, 21));  // and only that once
  HiliteMenu(0);

  // A pop-up whose chosen item lies past the rows opens scrolled to show
  // it; the box fills the screen, so the item shows as near the point as
  // that lets it.
  for (MenuItemIndex chosen : {MenuItemIndex(22), MenuItemIndex(28)}) {
    SCOPED_TRACE(chosen);
    calls = 0;
    SetMousePump([&] {
      if (GetOpenMenus().empty() || calls++ > 0) return;
      const OpenMenuView open = GetOpenMenus().at(0);  // a copy: the list is handed out by value
      EXPECT_GT(open.first, 1);
      const SInt16 row = SInt16(open.bounds.top + (chosen - open.first + 1) * 16 + 8);
      PostMouseUp(Point{row, 320});
    });
    PostMouseDown(Point{200, 320});
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    EXPECT_EQ(PopUpMenuSelect(m, 200, 300, chosen), Choice(170, chosen));
    SetMousePump(nullptr);
  }
  DeleteMenu(170);
  DisposeMenu(m);
}

TEST_F(MenusKeys, KeyEquivalentsMatchWithTheirModifiers) {
  InstallBar();
  int updates = 0;
  SetMenuUpdateCallback([&](MenuRef menu) {
    EXPECT_EQ(menu, nullptr);
    ++updates;
  });
  struct Case {
    UInt8 ch;
    UInt8 keyCode;
    UInt16 modifiers;
    SInt32 choice;
  } cases[] = {
      {'n', 45, cmdKey, Choice(128, 1)},
      {'N', 45, cmdKey, Choice(128, 1)},            // letters in either case
      {'N', 45, cmdKey | shiftKey, 0},              // New has no Shift
      {'n', 45, 0, 0},                              // no Command key
      {'n', 45, cmdKey | optionKey, 0},             // Option is not part of it
      {'n', 45, cmdKey | controlKey, 0},
      {'s', 1, cmdKey, 0},                          // Save As needs Shift
      {'S', 1, cmdKey | shiftKey, Choice(128, 6)},
      {'w', 13, cmdKey, 0},                         // disabled item
      {'z', 6, cmdKey, 0},                          // disabled menu
      {'1', 18, cmdKey, Choice(200, 1)},            // through the submenu
      {'q', 12, cmdKey, 0},                         // nobody's key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ch << " modifiers " << c.modifiers);
    HiliteMenu(0);
    EventRecord e{keyDown, UInt32(c.ch) | (UInt32(c.keyCode) << 8), 0, Point{0, 0}, c.modifiers};
    EXPECT_EQ(MenuEvent(&e), UInt32(c.choice));
    EXPECT_EQ(GetHilitedMenu(), c.choice ? 128 : 0);
  }
  EXPECT_EQ(updates, int(std::size(cases)));
  EXPECT_EQ(MenuKey('o'), Choice(128, 2));
  EventRecord up{keyUp, 'n' | (45 << 8), 0, Point{0, 0}, cmdKey};
  EXPECT_EQ(MenuEvent(&up), 0u);
}

TEST_F(MenusContextual, ControlClickOpensAMenuAtTheClick) {
  long response = 0;
  EXPECT_EQ(Gestalt('cmnu', &response), noErr);
  EXPECT_EQ(InitContextualMenus(), noErr);
  MenuRef m = NewMenu(170, PascalString("Context"));
  AppendMenu(m, PascalString("Get Info;(Eject;Open"));
  const Point at{300, 400};
  // Rows start one border row below and one border column right of the click.
  auto row = [&](int i) { return Point{SInt16(at.v + 16 * i + 8), SInt16(at.h + 24)}; };
  struct Case {
    const char* what;
    std::vector<Point> path;
    OSStatus result;
    MenuItemIndex item;
  } cases[] = {
      {"chosen", {at, row(1), row(3)}, noErr, 3},
      {"disabled", {at, row(2)}, userCanceledErr, 0},
      {"released where it opened", {at}, userCanceledErr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostMouseDrag(c.path, controlKey);
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    EXPECT_TRUE(IsShowContextualMenuClick(&e));
    UInt32 type = 99;
    MenuID id = -1;
    MenuItemIndex item = 99;
    EXPECT_EQ(ContextualMenuSelect(m, e.where, false, kCMHelpItemRemoveHelp, nullptr, nullptr, &type, &id, &item),
              c.result);
    EXPECT_EQ(type, c.item ? kCMMenuItemSelected : kCMNothingSelected);
    EXPECT_EQ(id, c.item ? 170 : 0);
    EXPECT_EQ(item, c.item);
  }
  EventRecord plain{mouseDown, 0, 0, at, 0};
  EXPECT_FALSE(IsShowContextualMenuClick(&plain));
}

TEST_F(MenusDrawing, BarAndOpenMenuAreDrawnOnTheCellGrid) {
  InstallBar();
  GrafPtr bar = GetMenuBarPort();
  ASSERT_NE(bar, nullptr);
  // Title boxes from x 8, each text one cell into its box.
  EXPECT_EQ(Cells(bar)[0].substr(0, 12), "  File  Edit");
  // Edit is disabled: drawn grey, in the inactive state.
  StartDrawLog();
  DrawMenuBar();
  std::vector<DrawLogEntry> texts = DrawLogEntriesOf(DrawLogKind::kText);
  StopDrawLog();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "Edit");
  EXPECT_EQ(texts[1].value, SInt32(kThemeStateInactive));
  EXPECT_NE(PixelOf(texts[1].color), PixelOf(texts[0].color));
  HiliteMenu(128);
  EXPECT_TRUE(cellsampler::Sample(bar, 2, 0).inverted);
  EXPECT_FALSE(cellsampler::Sample(bar, 8, 0).inverted);
  HiliteMenu(0);

  // The open menu, seen from the tracking hook with the mouse on New.
  SetMenuItemIndent(GetMenuHandle(128), 2, 1);
  CheckMenuItem(GetMenuHandle(128), 1, true);
  std::vector<std::string> shown;
  bool newInverted = false;
  Rect bounds{0, 0, 0, 0};
  SetMenuTrackingHook([&] {
    std::vector<OpenMenuView> open = GetOpenMenus();
    if (open.size() != 1 || open[0].hilitedItem != 1) return;
    shown = Cells(open[0].port);
    newInverted = cellsampler::Sample(open[0].port, 2, 1).inverted;
    bounds = open[0].bounds;
  });
  Drag({Center(GetMenuTitleRect(128)), Center(GetMenuItemRect(128, 1)), Point{500, 500}});
  std::vector<std::string> expected = {
      "┌──────────────┐",
      "│✓New       ⌘N │",
      "│  Open     ⌘O │",
      "│ ──────────── │",
      "│ Close     ⌘W │",
      "│ Recent     ▸ │",
      "│ Save As  ⇧⌘S │",
      "└──────────────┘",
  };
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(newInverted);
  // Hung below the title, on the grid.
  EXPECT_EQ(bounds.top, 16);
  EXPECT_EQ(bounds.left, GetMenuTitleRect(128).left);
  EXPECT_EQ(bounds.left % 8, 0);
}

}  // namespace
