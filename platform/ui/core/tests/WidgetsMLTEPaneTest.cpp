// MLTE panes in a window of a scripted session: typing reaches the target
// pane as text-input events, through its key filter and maximum length, and
// edits at the selection.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/core/LMLTEPane.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

// Each pane singles out one setting. Pane 1 joins a key filter to a maximum of four characters,
// pane 2 has a different filter and no maximum, pane 3 has neither, and pane 4 shares pane 3's
// starting text but is read-only.
const char kMLTEPaneResources[] = R"(
resource 'TEXT' 128 { "Hello" }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 0 visible true goAway true refCon 0 title "MLTE" }
resource 'PPob' 200 {
  object 'wind' { windID 128 }
  begin
    object 'mlte' { paneID 1 width 200 height 20 left 10 top 10 maxChars 4 keyFilter 1 }
    object 'mlte' { paneID 2 width 200 height 40 left 10 top 40 keyFilter 5 }
    object 'mlte' { paneID 3 width 200 height 20 left 10 top 90 textID 128 }
    object 'mlte' { paneID 4 width 200 height 20 left 10 top 120 textID 128 readOnly true }
  end
}
)";

class WidgetsMLTEPane : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kMLTEPaneResources);
    app = session.MakeApplication();
    window = LWindow::CreateWindow(200, app);
    session.RunUntilIdle();
  }
  LMLTEPane* Pane(PaneIDT id) { return dynamic_cast<LMLTEPane*>(window->FindPaneByID(id)); }
  // A click in the pane (window at 20, 40), then the keys as typed.
  void ClickAndType(PaneIDT id, const std::string& keys) {
    // The click lands two pixels inside the pane's right edge, which puts the insertion point
    // after any text already there, so typing appends. For pane 1 the port frame is top 10, right
    // 210, so the global click is v 55, h 228.
    Rect frame;
    Pane(id)->CalcPortFrameRect(frame);
    session.Click(Point{SInt16(frame.top + 40 + 5), SInt16(frame.right + 20 - 2)});
    session.RunUntilIdle();
    Type(keys);
  }
  void Type(const std::string& keys) {
    for (char c : keys) session.Key(UInt8(c), 0);
    session.RunUntilIdle();
  }

  uitest::Session session;
  LApplication* app = nullptr;
  LWindow* window = nullptr;
};

TEST_F(WidgetsMLTEPane, TypingPassesFilterAndMaximum) {
  struct Case {
    PaneIDT pane;
    std::string keys;
    std::u16string text;
    UInt32 beeps;
  };
  // In case 3 two Backspaces cut "Hello world" to "Hello wor" before "LD" is added.
  const Case cases[] = {
      {1, "1a2-345", u"1234", 3},  // digits only, four at most: a, - and 5 beep
      {2, "ab\rc\td", u"ab\rcd", 1},    // Return kept, tab refused
      {3, " world\b\bLD", u"Hello worLD", 0},  // no filter; Backspace deletes
      {4, "xyz\b", u"Hello", 0},        // read-only: typing changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane);
    ASSERT_NE(Pane(c.pane), nullptr);
    // The session's beep count runs on across the cases, so each case compares the difference.
    const UInt32 before = session.Beeps();
    ClickAndType(c.pane, c.keys);
    EXPECT_TRUE(Pane(c.pane)->IsTarget());
    EXPECT_EQ(c.text, Pane(c.pane)->GetText());
    EXPECT_EQ(c.beeps, session.Beeps() - before);
  }
  EXPECT_EQ(1234, Pane(1)->GetValue());

  // Closing the window must come first, because its panes hold the text engine. The test's own
  // start of the engine is then paired with a stop.
  window->DoClose();
  EXPECT_EQ(noErr, TXNInitTextension(nullptr, 0, 0)) << "the last pane stopped the engine it started";
  TXNTerminateTextension();
}

TEST_F(WidgetsMLTEPane, TypingReplacesTheSelectionAndOnlyTheTargetTypes) {
  LMLTEPane* hello = Pane(3);
  ClickAndType(3, "");
  // The selection is set after the click, which would otherwise move it. Offsets 1 to 4 cover
  // "ell": the "i" replaces them and the rest follows, leaving the caret at 1 + 3 = 4.
  TXNSetSelection(hello->GetTextObject(), 1, 4);
  Type("ipp");
  EXPECT_EQ(u"Hippo", hello->GetText());
  TXNOffset start = 0, end = 0;
  TXNGetSelection(hello->GetTextObject(), &start, &end);
  EXPECT_EQ(4u, start);
  EXPECT_EQ(4u, end);

  hello->ObeyCommand(cmd_SelectAll, nullptr);
  // The cut text has to survive typing in another pane, since the paste below brings it back.
  hello->ObeyCommand(cmd_Cut, nullptr);
  EXPECT_EQ(u"", hello->GetText());
  ClickAndType(1, "7");
  EXPECT_EQ(u"", hello->GetText()) << "typing went to the new target only";
  EXPECT_EQ(u"7", Pane(1)->GetText());
  ClickAndType(3, "");
  hello->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(u"Hippo", hello->GetText());
}

}  // namespace
