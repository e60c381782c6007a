// The quiet pop-up menu whose items come and go, and the rotate control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "ui/ZStdPopupMenu.h"
#include "ui/ZStdRotateControl.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::Bytes;

constexpr MessageT kPopupMessage = 'Pick';

// Hears value messages as "value" strings.
class PopupSpy : public LListener {
 public:
  std::vector<SInt32> heard;
  void ListenToMessage(MessageT message, void* ioParam) override {
    // The message is compared first, because ioParam points to an SInt32 only for this one.
    if (message == kPopupMessage) heard.push_back(*static_cast<SInt32*>(ioParam));
  }
};

class ToolkitPopupTest : public fieldtest::FieldFixture {
 protected:
  // A pop-up with no 'MENU' of its own (an empty menu), inside the top view.
  ZStdPopupMenu* MakePopup(bool quiet) {
    // The stream constructor reads these fields strictly in order, with the quiet flag as the last
    // byte. A field added or resized here shifts everything after it.
    Bytes b;
    b.Pane(30, 120, 20, 10, 10).U32(kPopupMessage).U32(0).U32(29999).U32(0);
    b.U16(popupMenuProc).U16(0).PString("").U32(0).U8(quiet);
    LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
    auto* popup = new ZStdPopupMenu(&stream);
    popup->PutInside(fTop);
    popup->AddListener(&fSpy);
    return popup;
  }
  static std::string Items(ZStdPopupMenu* popup) {
    std::string out;
    MenuRef menu = popup->GetMacMenuH();
    // Menu items are numbered from 1, so the loop runs up to and including the count.
    for (UInt16 i = 1; i <= CountMenuItems(menu); ++i) {
      Str255 text;
      GetMenuItemText(menu, i, text);
      if (i > 1) out += ",";
      out.append(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    return out;
  }
  // Puts the length in front, in a single byte, so s may have at most 255 characters. A temporary
  // passed as P(...).data() lives until the call it is passed to has returned.
  static std::vector<UInt8> P(const std::string& s) {
    std::vector<UInt8> p{UInt8(s.size())};
    p.insert(p.end(), s.begin(), s.end());
    return p;
  }
  PopupSpy fSpy;
};

// Every case starts from One, Two, Three with the value 2. Without select, an insertion at or
// above the current item puts the value on the new item, one below leaves it alone, and nothing is
// heard. Positions outside the menu are pulled to its ends for an insertion and ignored for a
// removal. Selecting is heard even when the number stays 2, since another item now stands there.
TEST_F(ToolkitPopupTest, ItemsComeAndGoWhileTheValueStaysOnASensibleItem) {
  enum Op { Append, Insert, Remove };
  struct Case {
    const char* what;
    Op op;
    SInt16 position;
    bool select, quiet;
    const char* items;
    SInt32 value;
    std::vector<SInt32> heard;
  } cases[] = {
      {"append", Append, 0, false, false, "One,Two,Three,New", 2, {}},
      {"append and select", Append, 0, true, false, "One,Two,Three,New", 4, {4}},
      {"append and select, quiet", Append, 0, true, true, "One,Two,Three,New", 4, {}},
      {"insert at the current item", Insert, 2, false, false, "One,New,Two,Three", 2, {}},
      {"insert below the current item", Insert, 3, false, false, "One,Two,New,Three", 2, {}},
      {"insert above the current item", Insert, 1, false, false, "New,One,Two,Three", 1, {}},
      {"insert before the first", Insert, -5, false, false, "New,One,Two,Three", 1, {}},
      {"insert past the end", Insert, 99, false, false, "One,Two,Three,New", 2, {}},
      {"insert and select", Insert, 3, true, false, "One,Two,New,Three", 3, {3}},
      {"insert and select the current place", Insert, 2, true, false, "One,New,Two,Three", 2, {2}},
      {"remove the current item", Remove, 2, false, false, "One,Three", 1, {}},
      {"remove below", Remove, 3, false, false, "One,Two", 2, {}},
      {"remove above", Remove, 1, false, false, "Two,Three", 1, {}},
      {"remove no item", Remove, 4, false, false, "One,Two,Three", 2, {}},
      {"remove item 0", Remove, 0, false, false, "One,Two,Three", 2, {}},
  };
  for (const Case& c : cases) {
    ZStdPopupMenu* popup = MakePopup(c.quiet);
    for (const char* item : {"One", "Two", "Three"}) popup->AppendItem(P(item).data(), false);
    popup->SetQuiet(false);
    popup->SetValue(2);
    popup->SetQuiet(c.quiet);
    // Filling the menu and setting the value may have been heard, with quiet off. Only the
    // operation under test is to be compared.
    fSpy.heard.clear();
    switch (c.op) {
      case Append: popup->AppendItem(P("New").data(), c.select); break;
      case Insert: popup->InsertItem(P("New").data(), c.position, c.select); break;
      case Remove: popup->RemoveItem(c.position); break;
    }
    EXPECT_EQ(Items(popup), c.items) << c.what;
    EXPECT_EQ(popup->GetValue(), c.value) << c.what;
    EXPECT_EQ(popup->GetMinValue(), 1) << c.what;
    // The maximum has to follow the item count, or the value could name an item that is gone.
    EXPECT_EQ(popup->GetMaxValue(), SInt32(CountMenuItems(popup->GetMacMenuH()))) << c.what;
    EXPECT_EQ(fSpy.heard, c.heard) << c.what;
    delete popup;
  }
}

TEST_F(ToolkitPopupTest, TextsAreLiteralAndAnEmptyMenuStaysInRange) {
  ZStdPopupMenu* popup = MakePopup(false);
  EXPECT_EQ(popup->GetValue(), 0);
  // The first item becomes the value even without select.
  popup->AppendItem(P("(-;^!").data(), false);
  EXPECT_EQ(popup->GetValue(), 1);
  popup->InsertItem(P("<B/x").data(), 1, false);
  popup->AppendItem(P("-").data(), false);
  EXPECT_EQ(Items(popup), "<B/x,(-;^!,-");
  EXPECT_EQ(popup->GetMaxValue(), 3);
  // Removes the first item three times, as the rest move up. Value and maximum then both reach 0,
  // the state of an empty menu, and removing once more changes nothing.
  for (SInt16 i = 3; i >= 1; --i) popup->RemoveItem(1);
  EXPECT_EQ(Items(popup), "");
  EXPECT_EQ(popup->GetValue(), 0);
  EXPECT_EQ(popup->GetMaxValue(), 0);
  popup->RemoveItem(1);
  EXPECT_TRUE(fSpy.heard.empty());
  delete popup;
}

// The user's choice goes through the loop in a window of its own.
TEST(ToolkitPopupClickTest, AQuietPopupTellsOnlyTheUsersChoice) {
  uitest::Session session;
  RegisterWindowClasses();
  session.UseResources(R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Pick" }
resource 'PPob' 200 { object 'wind' { windID 128 attributes 0x07000000 userCon 1 } }
)");
  session.MakeApplication();
  LWindow* window = LWindow::CreateWindow(200, session.GetApplication());
  session.RunUntilIdle();
  Bytes b;
  b.Pane(30, 120, 20, 10, 10).U32(kPopupMessage).U32(0).U32(29999).U32(0);
  b.U16(popupMenuProc).U16(0).PString("").U32(0).U8(1);
  LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
  auto* popup = new ZStdPopupMenu(&stream);
  popup->PutInside(window);
  PopupSpy spy;
  popup->AddListener(&spy);
  // Octal length bytes: an octal escape takes octal digits only, so the letters after it are left
  // as text.
  for (const char* item : {"\003One", "\003Two", "\005Three"})
    popup->AppendItem(reinterpret_cast<const UInt8*>(item), false);
  // Set by code while quiet, so not heard. It also starts the control on the last item, with other
  // items above it to drag to.
  popup->SetValue(3);
  EXPECT_TRUE(spy.heard.empty());
  // Pressed on the control and released a row higher: another item.
  Rect frame, bounds;
  popup->CalcPortFrameRect(frame);
  window->GetGlobalBounds(bounds);
  // The frame is in the window's coordinates, so the window's global corner is added; the 8 puts
  // the point inside the control.
  const SInt16 v = SInt16(bounds.top + frame.top + 8), h = SInt16(bounds.left + frame.left + 8);
  session.Drag({Point{v, h}, Point{v, SInt16(h + 2)}, Point{SInt16(v - 16), SInt16(h + 12)}});
  session.AdvanceTicks(120);
  session.RunUntilIdle();
  // Which item the release hits is left open. It must not be the third, and it must be heard
  // exactly once with the value the control now has.
  EXPECT_NE(popup->GetValue(), 3);
  EXPECT_EQ(spy.heard, std::vector<SInt32>{popup->GetValue()});
  spy.heard.clear();
  popup->SetValue(1);
  EXPECT_TRUE(spy.heard.empty()) << "quiet again after the click";
}

// The three numbers after the zero-free message are value 1, minimum 1 and maximum 3. Four clicks
// therefore give 2, 3, then back to the minimum 1, and 2, each of them heard.
TEST_F(ToolkitPopupTest, TheRotateControlCyclesThroughItsValues) {
  Bytes b;
  b.Pane(40, 60, 20, 10, 40).U32(kPopupMessage).U32(1).U32(1).U32(3);
  b.U16(kControlPushButtonProc).U16(0).PString("Turn").U32(0);
  LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
  ZStdRotateControl* rotate = ZStdRotateControl::CreateFromStream(&stream);
  rotate->PutInside(fTop);
  rotate->AddListener(&fSpy);
  for (int i = 0; i < 4; ++i) rotate->SimulateHotSpotClick(kControlButtonPart);
  EXPECT_EQ(fSpy.heard, (std::vector<SInt32>{2, 3, 1, 2}));
  delete rotate;
}

}  // namespace
