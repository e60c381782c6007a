// The Window menu: items for F = 2 and F = 0 fixed items as windows open,
// close and are renamed, check marks by the relay flag, choosing a window,
// and the menu title's status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZWindow.h"
#include "ui/ZWindowMenu.h"

namespace {

constexpr MenuID kMenuID = 136;

// Windows "Alpha" (relays activation) and "Beta" (does not), and "Plain"
// without the attachment.
const char kWindowMenuResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 0 visible true goAway true refCon 0 title "Alpha" }
resource 'WIND' 129 { bounds { 60, 40, 260, 340 } procID 0 visible true goAway true refCon 0 title "Beta" }
resource 'WIND' 130 { bounds { 80, 60, 280, 360 } procID 0 visible true goAway true refCon 0 title "Plain" }
resource 'PPob' 500 {
  object 'Zwnd' { windID 128 extra { hex "0000" } }
  begin
    object 'WMnu' { message -2 extra { hex "01" } }
  end
}
resource 'PPob' 501 {
  object 'Zwnd' { windID 129 extra { hex "0000" } }
  begin
    object 'WMnu' { message -2 extra { hex "00" } }
  end
}
resource 'PPob' 502 { object 'Zwnd' { windID 130 extra { hex "0000" } } }
)";

std::string P(const UInt8* s) { return std::string(reinterpret_cast<const char*>(s) + 1, s[0]); }

class ToolkitWindowMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kWindowMenuResources);
    RegisterToolkitClasses();
    app = session.MakeApplication();
  }
  void TearDown() override {
    if (menu) {
      DeleteMenu(kMenuID);
      DisposeMenu(menu);
    }
  }
  // A Window menu with these fixed items (';' between them), and its handler.
  void MakeMenu(const char* fixed) {
    const UInt8 title[] = {6, 'W', 'i', 'n', 'd', 'o', 'w'};
    menu = NewMenu(kMenuID, title);
    if (*fixed) {
      Str255 items;
      items[0] = UInt8(std::strlen(fixed));
      std::memcpy(items + 1, fixed, items[0]);
      AppendMenu(menu, items);
    }
    InsertMenu(menu, 0);
    handler = new ZWindowMenuHandler(kMenuID);
  }
  // The items as "text", a checked one as "text*", a disabled one as "(text".
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      Str255 text;
      GetMenuItemText(menu, i, text);
      CharParameter mark = 0;
      GetItemMark(menu, i, &mark);
      out.push_back((IsMenuItemEnabled(menu, i) ? "" : "(") + P(text) + (mark ? "*" : ""));
    }
    return out;
  }
  LWindow* Open(ResIDT layout) {
    LWindow* w = LWindow::CreateWindow(layout, app);
    session.RunUntilIdle();
    return w;
  }
  // The status the menu bar asks for an item (0: the menu's title).
  Boolean StatusEnabled(SInt16 item) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    app->ProcessCommandStatus(LCommander::SyntheticCommandForMenuItem(kMenuID, item), enabled, usesMark, mark, name);
    return enabled;
  }
  Boolean TitleEnabled() { return StatusEnabled(0); }

  uitest::Session session;
  LApplication* app = nullptr;
  MenuRef menu = nullptr;
  ZWindowMenuHandler* handler = nullptr;
};

using ItemTexts = std::vector<std::string>;

TEST_F(ToolkitWindowMenu, TwoFixedItemsThenSeparatorAndWindows) {
  MakeMenu("Zoom;Minimize");
  EXPECT_EQ(handler->GetFixedItemCount(), 2);
  EXPECT_FALSE(TitleEnabled());
  LWindow* alpha = Open(500);
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "Minimize", "(-", "Alpha*"}));
  LWindow* beta = Open(501);
  // Alpha relays its deactivation; Beta does not relay its activation, so
  // its item stays unchecked in front.
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "Minimize", "(-", "Alpha", "Beta"}));
  EXPECT_TRUE(TitleEnabled());
  EXPECT_EQ(handler->CountWindows(), 2u);
  // The menu bar's update keeps the windows' items enabled (else they
  // could not be chosen), and only theirs.
  EXPECT_TRUE(StatusEnabled(4));
  EXPECT_TRUE(StatusEnabled(5));
  EXPECT_FALSE(StatusEnabled(6));

  // Choosing Alpha's item selects it; the command goes no further.
  EXPECT_TRUE(app->ProcessCommand(LCommander::SyntheticCommandForMenuItem(kMenuID, 4)));
  session.RunUntilIdle();
  EXPECT_TRUE(alpha->IsActive());
  EXPECT_FALSE(beta->IsActive());

  // Renaming changes only that window's item.
  const UInt8 gamma[] = {5, 'G', 'a', 'm', 'm', 'a'};
  beta->SetDescriptor(gamma);
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "Minimize", "(-", "Alpha*", "Gamma"}));

  // Closing both takes their items and the separator away.
  alpha->DoClose();
  session.RunUntilIdle();
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "Minimize", "(-", "Gamma"}));
  EXPECT_FALSE(StatusEnabled(5));
  beta->DoClose();
  session.RunUntilIdle();
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "Minimize"}));
  EXPECT_FALSE(TitleEnabled());
}

TEST_F(ToolkitWindowMenu, NoFixedItemsListsWindowsFromItemOne) {
  MakeMenu("");
  EXPECT_EQ(handler->GetFixedItemCount(), 0);
  LWindow* alpha = Open(500);
  LWindow* beta = Open(501);
  Open(502);  // no attachment: never listed
  EXPECT_EQ(Items(), (ItemTexts{"Alpha", "Beta"}));
  EXPECT_EQ(handler->ItemForIndex(1), 2);
  EXPECT_TRUE(app->ProcessCommand(LCommander::SyntheticCommandForMenuItem(kMenuID, 1)));
  session.RunUntilIdle();
  EXPECT_TRUE(alpha->IsActive());
  EXPECT_EQ(Items(), (ItemTexts{"Alpha*", "Beta"}));
  beta->DoClose();
  session.RunUntilIdle();
  EXPECT_EQ(Items(), (ItemTexts{"Alpha*"}));
  alpha->DoClose();
  session.RunUntilIdle();
  EXPECT_EQ(Items(), ItemTexts{});
}

TEST_F(ToolkitWindowMenu, WithoutHandlerOrMenuNothingIsListed) {
  // A window built before any handler exists is never listed.
  LWindow* early = Open(500);
  MakeMenu("Zoom");
  Open(501);
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "(-", "Beta"}));
  early->DoClose();
  session.RunUntilIdle();
  EXPECT_EQ(Items(), (ItemTexts{"Zoom", "(-", "Beta"}));
  // A handler whose menu is missing stays inert and is not current.
  auto* inert = new ZWindowMenuHandler(999);
  EXPECT_EQ(ZWindowMenuHandler::GetCurrent(), handler);
  EXPECT_EQ(inert->GetMenu(), nullptr);
  EXPECT_FALSE(app->ProcessCommand(LCommander::SyntheticCommandForMenuItem(999, 1)));
}

}  // namespace
