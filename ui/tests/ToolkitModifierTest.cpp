// Pane modifiers: combination numbers, titles and value messages following
// the keys the events carry (scripted, and from the terminal's held-key
// toggles), liveness of the pane, suspend and resume, the tester's life,
// the live-control test, the default outline, and layouts cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "platform/ui/terminal/TerminalInput.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZControlModifier.h"
#include "ui/ZDefaultOutline.h"
#include "ui/ZDescriptorModifier.h"
#include "ui/ZModifierTester.h"

namespace {

// Button 10 ("Save", 900) watches Option: "Save All", 901. Button 11
// ("Open") watches Command and Option, with texts for Command and Option
// but none for both. Button 12 ("Erase", 902) sends nothing with Option.
const char kModifierResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 0 visible true goAway true refCon 0 title "Keys" }
resource 'PPob' 1 {
  object 'wind' { windID 128 }
  begin
    object 'push' { paneID 10 width 96 height 20 left 16 top 16 valueMessage 900 title "Save" }
    begin
      object 'ZCtM' base 'atch' { message 0 extra {
        int8 0 int8 0 int8 1
        pstring "Cmd" pstring "" pstring "" pstring "Save All" pstring "" pstring "" pstring ""
        int32 1 int32 2 int32 3 int32 901 int32 5 int32 6 int32 7 } }
    end
    object 'push' { paneID 11 width 96 height 20 left 16 top 48 valueMessage 910 title "Open" }
    begin
      object 'ZDsM' base 'atch' { message 0 extra {
        int8 1 int8 0 int8 1
        pstring "Open Cmd" pstring "Shifted" pstring "" pstring "Open Opt" pstring "" pstring "" pstring "" } }
    end
    object 'push' { paneID 12 width 96 height 20 left 16 top 80 valueMessage 902 title "Erase" }
    begin
      object 'ZCtM' base 'atch' { message 0 extra {
        int8 0 int8 0 int8 1
        pstring "" pstring "" pstring "" pstring "Erase Now" pstring "" pstring "" pstring ""
        int32 0 int32 0 int32 0 int32 0 int32 0 int32 0 int32 0 } }
    end
    object 'pane' { paneID 20 width 40 height 20 left 200 top 16 }
  end
}
)";

// Reads a pane's title as a Pascal string, with its length in byte 0 and the characters from byte
// 1. Zeroing the length first gives an empty result if GetDescriptor writes nothing.
std::string Title(LPane* pane) {
  Str255 text;
  text[0] = 0;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Each test starts with a fresh window built from PPob 1, with its three buttons found and no
// modifier keys reported yet. The tests change keys, activity and messages freely, because nothing
// is carried over in the window to the next test.
class ToolkitModifier : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kModifierResources);
    // The layout names the modifier classes by their four-character codes, so they are registered
    // before CreateWindow reads it.
    RegisterToolkitClasses();
    app = session.MakeApplication();
    window = LWindow::CreateWindow(1, app);
    session.RunUntilIdle();
    save = dynamic_cast<LControl*>(window->FindPaneByID(10));
    open = dynamic_cast<LControl*>(window->FindPaneByID(11));
    erase = dynamic_cast<LControl*>(window->FindPaneByID(12));
    // A fatal failure here makes gtest skip the test body, so the tests use the three pointers
    // without checking them again.
    ASSERT_TRUE(save && open && erase);
  }
  // Runs before the session member is destroyed, so the panes and their modifiers go while the
  // session still exists. A test that deletes the window itself must set the pointer to null.
  void TearDown() override { delete window; }

  // No key press is posted: the modifiers travel in the event record of a null event. Running
  // until idle lets the titles and messages settle before the caller looks at them.
  void Keys(UInt16 modifiers) {
    PostNullEvent(modifiers);
    session.RunUntilIdle();
  }
  std::string Titles() { return Title(save) + "|" + Title(open) + "|" + Title(erase); }
  // Gives a screen point 5 pixels inside the pane's top left corner, adding the pane's place in
  // the port to the window's place on the screen. With the window at top 40, left 20, Save at 16,
  // 16 gives v 61, h 41. Point takes the vertical value first.
  Point Global(LPane* pane) {
    Rect frame, bounds;
    pane->CalcPortFrameRect(frame);
    window->GetGlobalBounds(bounds);
    return Point{SInt16(bounds.top + frame.top + 5), SInt16(bounds.left + frame.left + 5)};
  }

  uitest::Session session;
  LApplication* app = nullptr;
  LWindow* window = nullptr;
  LControl* save = nullptr;
  LControl* open = nullptr;
  LControl* erase = nullptr;
};

// The number is a sum of Command 1, Shift 2 and Option 4, so Command with Option is 1 + 4 = 5.
// Numbers 1 to 7 pick the first to seventh text or message in a modifier's layout, and 0 means the
// pane's own title and message.
TEST(ToolkitModifierNumbers, CombinationOfTheWatchedKeys) {
  struct Case {
    UInt16 mask;
    UInt16 number;
  } cases[] = {
      {0, 0},
      {cmdKey, 1},
      {shiftKey, 2},
      {cmdKey | shiftKey, 3},
      {optionKey, 4},
      {cmdKey | optionKey, 5},
      {shiftKey | optionKey, 6},
      {cmdKey | shiftKey | optionKey, 7},
      {UInt16(controlKey | alphaLock | btnState), 0},  // not watched
  };
  // The mask is applied here, before the call, so the Control, Caps Lock and button bits of the
  // last case are gone and the number is 0.
  for (const Case& c : cases)
    EXPECT_EQ(ModifierCombinationNumber(UInt16(c.mask & kWatchedModifierMask)), c.number) << c.mask;
}

TEST_F(ToolkitModifier, TitlesAndMessagesFollowTheKeys) {
  struct Case {
    UInt16 modifiers;
    const char* titles;
    MessageT saveMessage;
  } cases[] = {
      {optionKey, "Save All|Open Opt|Erase Now", 901},
      {0, "Save|Open|Erase", 900},
      {cmdKey, "Save|Open Cmd|Erase", 900},        // Command not watched by Save
      {cmdKey | optionKey, "Save All|Open|Erase Now", 901},  // no text for both: the first title
      {shiftKey, "Save|Open|Erase", 900},          // "Shifted" was dropped: Shift not watched
      {UInt16(optionKey | controlKey), "Save All|Open Opt|Erase Now", 901},
      {0, "Save|Open|Erase", 900},
  };
  // The rows run in order on the same window, so each one also shows that nothing of the row
  // before remains. With Command and Option down, Save ignores Command and uses number 4, while
  // Open watches both, gets number 5 and finds an empty text there.
  for (const Case& c : cases) {
    Keys(c.modifiers);
    EXPECT_EQ(Titles(), c.titles) << c.modifiers;
    EXPECT_EQ(save->GetValueMessage(), c.saveMessage) << c.modifiers;
  }
  auto* modifier = dynamic_cast<ZDescriptorModifier*>(open->GetAttachments().front());
  ASSERT_NE(modifier, nullptr);
  Str255 text;
  // The argument is the combination number: 2 is Shift alone, whose text the layout supplies but
  // Open does not watch, and 1 is Command alone.
  EXPECT_FALSE(modifier->GetText(2, text));
  EXPECT_TRUE(modifier->GetText(1, text));
}

TEST_F(ToolkitModifier, ClickWithOptionSendsTheOptionMessage) {
  uitest::SpyListener spy;
  save->AddListener(&spy);
  erase->AddListener(&spy);
  // Time is moved on before each click, so that the clicks stand well apart and count as separate
  // ones.
  session.AdvanceTicks(120);
  session.Click(Global(save), optionKey);
  session.RunUntilIdle();
  session.AdvanceTicks(120);
  session.Click(Global(erase), optionKey);  // its Option message is 0: silent
  session.RunUntilIdle();
  session.AdvanceTicks(120);
  session.Click(Global(erase));
  session.RunUntilIdle();
  // Three clicks give two messages. The last one also shows that Erase has its own 902 back once a
  // click comes without Option.
  EXPECT_EQ(spy.Messages(), (std::vector<MessageT>{901, 902}));
}

TEST_F(ToolkitModifier, LivenessDecidesAndEnablingCatchesUp) {
  save->Disable();
  session.RunUntilIdle();
  // The event carries Option, but Save is disabled, so both its title and its message must stay as
  // they were.
  Keys(optionKey);
  EXPECT_EQ(Title(save), "Save");
  EXPECT_EQ(save->GetValueMessage(), MessageT(900));
  save->Enable();  // Option still down: the next message the pane gets switches it
  session.RunUntilIdle();
  EXPECT_EQ(Title(save), "Save All");
  // Option has not been released, so the plain title comes from the loss of activity alone.
  // Activating again brings the Option title back without a new key event.
  window->Deactivate();  // activity required
  session.RunUntilIdle();
  EXPECT_EQ(Title(save), "Save");
  window->Activate();
  session.RunUntilIdle();
  EXPECT_EQ(Title(save), "Save All");
}

TEST_F(ToolkitModifier, SuspendRestoresAndResumeWaitsForTheKeys) {
  Keys(optionKey);
  ASSERT_EQ(Titles(), "Save All|Open Opt|Erase Now");
  session.Suspend();
  session.RunUntilIdle();
  EXPECT_EQ(Titles(), "Save|Open|Erase");
  EXPECT_EQ(save->GetValueMessage(), MessageT(900));
  Keys(optionKey);  // still in the background
  EXPECT_EQ(Titles(), "Save|Open|Erase");
  // Clears the keys before the program resumes, so the plain titles are expected right after
  // Resume, and only the next event with Option changes them.
  Keys(0);
  session.Resume();
  session.RunUntilIdle();
  EXPECT_EQ(Titles(), "Save|Open|Erase");
  Keys(optionKey);
  EXPECT_EQ(Titles(), "Save All|Open Opt|Erase Now");
}

// A terminal reports no release of a modifier key, so function keys act as toggles: one press
// holds the modifier and the next lets it go. The steps therefore depend on their order and share
// one decoder.
TEST_F(ToolkitModifier, TerminalTogglesChangeTitlesAtOnce) {
  terminal::TerminalInputDecoder decoder;
  UInt32 now = 5000;
  // Decodes one byte sequence, posts every input it yields and lets the program handle them. The
  // time grows by one with each call, so later input never carries an earlier time.
  auto feed = [&](const std::string& bytes) {
    for (const auto& input : decoder.Feed(bytes.data(), bytes.size(), now++)) terminal::PostTerminalInput(input);
    session.RunUntilIdle();
  };
  struct Step {
    const char* bytes;
    const char* titles;
  } steps[] = {
      {"\x1b[15~", "Save All|Open Opt|Erase Now"},  // F5: Option held
      {"\x1b[18~", "Save All|Open|Erase Now"},      // F7: Command too
      {"\x1b[18~", "Save All|Open Opt|Erase Now"},  // F7 again: Command released
      {"\x1b[15~", "Save|Open|Erase"},              // F5 again: Option released
      {"\x1b[15~", "Save All|Open Opt|Erase Now"},
      {"\x1b[O", "Save|Open|Erase"},                // focus out: the program goes back
  };
  for (const Step& s : steps) {
    feed(s.bytes);
    // The failure text skips the first byte, the escape character, so that printing it does not
    // send a control sequence to the terminal running the tests.
    EXPECT_EQ(Titles(), s.titles) << s.bytes + 1;
  }
}

TEST_F(ToolkitModifier, TesterLivesWhileModifiersDo) {
  ZModifierTester* tester = ZModifierTester::GetTester();
  ASSERT_NE(tester, nullptr);
  // One modifier for each of the three buttons in the layout; they all share the one tester, which
  // is attached to the application.
  EXPECT_EQ(tester->GetModifierList().size(), 3u);
  EXPECT_EQ(tester->GetOwnerHost(), static_cast<LAttachable*>(app));
  // Index 3 holds the text for combination 4, Option alone, since the index is the number less
  // one. The entries after it are null, and the leading byte 4 is the length of "More".
  const ConstStringPtr texts[7] = {nullptr, nullptr, nullptr, reinterpret_cast<ConstStringPtr>("\x04" "More")};
  auto* extra = new ZDescriptorModifier(window->FindPaneByID(20), optionKey, texts);
  EXPECT_EQ(ZModifierTester::GetTester(), tester);
  EXPECT_EQ(tester->GetModifierList().size(), 4u);
  delete extra;
  EXPECT_EQ(tester->GetModifierList().size(), 3u);
  // Deleting the window takes the last three modifiers with it, and the tester must go with the
  // last of them.
  delete window;
  // Keeps TearDown from deleting the window a second time.
  window = nullptr;
  EXPECT_EQ(ZModifierTester::GetTester(), nullptr);
  EXPECT_FALSE(app->HasAttachment(tester));
}

TEST_F(ToolkitModifier, LiveControlUnderThePoint) {
  Point onSave = Global(save);
  Point onPlain = Global(window->FindPaneByID(20));
  EXPECT_TRUE(IsLiveControlAt(window->GetMacWindow(), onSave));
  EXPECT_FALSE(IsLiveControlAt(window->GetMacWindow(), onPlain));
  // Each condition is broken alone and put right before the next: message 0, then a disabled
  // control, then an inactive window. Otherwise an earlier cause could hide a later one.
  save->SetValueMessage(0);
  EXPECT_FALSE(IsLiveControlAt(window->GetMacWindow(), onSave));
  save->SetValueMessage(900);
  save->Disable();
  EXPECT_FALSE(IsLiveControlAt(window->GetMacWindow(), onSave));
  save->Enable();
  window->Deactivate();
  EXPECT_FALSE(IsLiveControlAt(window->GetMacWindow(), onSave));
  // A window made directly through the Toolbox, with no LWindow behind it. The point 150, 150 lies
  // inside its bounds, so the answer is not false merely because the point misses the window.
  const Rect bounds{100, 100, 200, 300};
  WindowRef plain = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\x01" "x"), true, 0,
                               nullptr, false, 0);
  EXPECT_FALSE(IsLiveControlAt(plain, Point{150, 150}));
  EXPECT_FALSE(IsLiveControlAt(nullptr, onSave));
  DisposeWindow(plain);
}

TEST_F(ToolkitModifier, DefaultOutlineGoesBehindItsSiblings) {
  LView* content = save->GetSuperView();
  // A copy, because creating the outline changes the view's own list; the reference taken
  // afterwards shows that list as it then is.
  const std::vector<LPane*> before = content->GetSubPanes();
  auto* outline = new ZDefaultOutline(save, true);
  const std::vector<LPane*>& after = content->GetSubPanes();
  ASSERT_EQ(after.size(), before.size() + 1);
  // First in the list means drawn first, so the siblings paint over the outline. The others must
  // keep their order, each moved up by one place.
  EXPECT_EQ(after.front(), outline);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin() + 1));
  EXPECT_TRUE(outline->IsEnabled());
}

TEST_F(ToolkitModifier, DefaultOutlineRingGreyWhenNotLive) {
  auto* outline = new ZDefaultOutline(save, true);
  Rect frame;
  ASSERT_TRUE(outline->CalcPortFrameRect(frame));
  const GrafPtr port = window->GetMacPort();
  // Halfway down the left side the ring is a straight vertical band, away from the round corners.
  const SInt16 midV = SInt16((frame.top + frame.bottom) / 2);
  // Erases the frame before each drawing, so the pixels read afterwards come from this call and
  // not from an earlier ring.
  auto draw = [&] {
    outline->FocusDraw();
    const Rect all{frame.top, frame.left, frame.bottom, frame.right};
    EraseRect(&all);
    outline->DrawSelf();
  };
  draw();
  // The pen covers the columns left to left + 2, so left + 1 is the middle of the line and left +
  // 3 is the first white pixel inside it.
  EXPECT_EQ(GetPortPixel(port, frame.left + 1, midV), 0x000000u);
  EXPECT_EQ(GetPortPixel(port, frame.left + 3, midV), 0xFFFFFFu);  // the pen is 3 wide
  EXPECT_EQ(GetPortPixel(port, frame.left, frame.top), 0xFFFFFFu);  // round corner
  window->Deactivate();
  draw();
  EXPECT_EQ(GetPortPixel(port, frame.left + 1, midV), 0x888888u);
  // The window is made active again first, so that the grey ring below can only come from the
  // outline being disabled.
  window->Activate();
  outline->Disable();
  draw();
  EXPECT_EQ(GetPortPixel(port, frame.left + 1, midV), 0x888888u);
}

// Every class of this family from its layout: whole, and with its own data
// cut short (the layout itself intact), which gives the class library's
// stream error and leaves nothing registered.
TEST_F(ToolkitModifier, LayoutsCutShortThrowTheStreamError) {
  // Layouts 50 to 53 are whole and 60 to 64 end early: 60 lacks the third flag and the texts, 61
  // has a text whose length byte says 9 with one character after it, 62 ends in a 2-byte number
  // where 4 are read, 63 lacks its last int16, and 64 has three bytes of a four-byte type.
  const char kLayouts[] = R"(
resource 'PPob' 50 { object 'pane' { paneID 1 width 40 height 40 } begin
  object 'ZDsM' base 'atch' { message 0 extra { int8 1 int8 1 int8 1
    pstring "a" pstring "b" pstring "c" pstring "d" pstring "e" pstring "f" pstring "g" } } end }
resource 'PPob' 51 { object 'push' { paneID 1 width 40 height 20 title "T" } begin
  object 'ZCtM' base 'atch' { message 0 extra { int8 1 int8 1 int8 1
    pstring "a" pstring "b" pstring "c" pstring "d" pstring "e" pstring "f" pstring "g"
    int32 1 int32 2 int32 3 int32 4 int32 5 int32 6 int32 7 } } end }
resource 'PPob' 52 { object 'IcRP' { paneID 1 width 32 height 32
  extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } } }
resource 'PPob' 53 { object 'IrBB' { paneID 1 width 40 height 40 extra { ostype 'hdsk' ostype 'macs' } } }
resource 'PPob' 60 { object 'pane' { paneID 1 width 40 height 40 } begin
  object 'ZDsM' base 'atch' { message 0 extra { int8 1 int8 1 } } end }
resource 'PPob' 61 { object 'pane' { paneID 1 width 40 height 40 } begin
  object 'ZDsM' base 'atch' { message 0 extra { int8 1 int8 1 int8 1 pstring "a" hex "0941" } } end }
resource 'PPob' 62 { object 'push' { paneID 1 width 40 height 20 title "T" } begin
  object 'ZCtM' base 'atch' { message 0 extra { int8 1 int8 1 int8 1
    pstring "a" pstring "b" pstring "c" pstring "d" pstring "e" pstring "f" pstring "g"
    int32 1 int32 2 int32 3 int32 4 int32 5 int32 6 int16 7 } } end }
resource 'PPob' 63 { object 'IcRP' { paneID 1 width 32 height 32
  extra { ostype 'hdsk' ostype 'macs' int16 5 } } }
resource 'PPob' 64 { object 'IrBB' { paneID 1 width 40 height 40 extra { ostype 'hdsk' hex "6D6163" } } }
)";
  struct Case {
    ResID id;
    bool whole;
  } cases[] = {{50, true}, {51, true}, {52, true}, {53, true},
               {60, false}, {61, false}, {62, false}, {63, false}, {64, false}};
  for (const Case& c : cases) {
    const std::vector<UInt8> bytes = uitest::CompileResource(kLayouts, FourCC("PPob"), c.id);
    // An empty result would mean the layout did not compile, which must not pass for a stream
    // error from the reader.
    ASSERT_FALSE(bytes.empty()) << c.id;
    // Stays noErr when nothing is thrown, so the same check below serves the whole layouts and the
    // short ones.
    OSErr err = noErr;
    try {
      const SReanimated built = UReanimator::ReadObjects(bytes.data(), bytes.size(), nullptr, nullptr);
      ASSERT_NE(built.pane, nullptr) << c.id;
      // Destroys what was built, so that its modifier leaves the tester's list before the count
      // below.
      built.destroy(built.object);
    } catch (const ToolboxException& e) {
      err = OSErr(e.GetErrorCode());
    }
    EXPECT_EQ(err, c.whole ? OSErr(noErr) : OSErr(badExtResource)) << c.id;  // the reader's word for a stream cut short
    // The three are those of the fixture's own window, which also keep the tester alive here. A
    // modifier left over from a failed read would make the count 4.
    EXPECT_EQ(ZModifierTester::GetTester()->GetModifierList().size(), 3u) << c.id;
  }
}

}  // namespace
