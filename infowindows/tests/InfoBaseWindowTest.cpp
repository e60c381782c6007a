// The information window base, headless: staggering, change tracking, the
// Save command, the save question on close and quit, the setters and the
// broadcasts after a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "infowindows/tests/InfoBaseSupport.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDeletionWatched.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"

namespace {

using infotest::InfoBaseFixture;
using infotest::TestInfoWindow;

// Point declares v before h, so the brace list runs top, then left.
Point Origin(const LWindow* w) {
  Rect r;
  w->GetGlobalBounds(r);
  return Point{r.top, r.left};
}

// A Str255 keeps its length in byte 0 and its characters from byte 1. The bytes are returned as
// the pane holds them, in Mac Roman, so an accented letter must be compared as its Mac Roman byte.
std::string Descriptor(LPane* pane) {
  Str255 text;
  pane->GetDescriptor(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The name goes in as a Pascal string, a length byte and then the characters. It must fit the 63
// characters an FSSpec has room for. The directory number 17 comes back in the broadcast test.
FSSpec Spec(const char* name) {
  FSSpec spec{};
  spec.vRefNum = -3;
  spec.parID = 17;
  spec.name[0] = UInt8(std::strlen(name));
  std::memcpy(spec.name + 1, name, spec.name[0]);
  return spec;
}

class InfoBaseWindow : public InfoBaseFixture {};

// Layout at (64, 40) on a 1024-wide screen: pairs step 24 right and 32
// down, odd windows sit half the screen (512) further right, and the
// pattern starts over after 32 windows.
TEST_F(InfoBaseWindow, StaggersInPairsAndStartsOverWhenAllAreClosed) {
  struct Case {
    int index;
    SInt16 top, left;
  };
  // Window 5 is the odd one of pair 2: top 64 + 2 * 32 = 128, left 40 + 2 * 24 + 512 = 600. Window
  // 31 belongs to pair 15 and lands at 64 + 480 = 544 and 40 + 360 + 512 = 912. Window 32 is back
  // at the start.
  const Case cases[] = {{0, 64, 40},   {1, 64, 552},   {2, 96, 64},    {3, 96, 576},   {4, 128, 88},
                        {5, 128, 600}, {30, 544, 400}, {31, 544, 912}, {32, 64, 40},   {33, 64, 552},
                        {34, 96, 64}};
  std::vector<TestInfoWindow*> windows;
  // They stay open together: closing the last one would start the pattern again.
  for (int i = 0; i <= 34; ++i) windows.push_back(Open());
  EXPECT_EQ(35, ZGenericGetInfo::GetOpenWindowCount());
  for (const Case& c : cases) {
    const Point at = Origin(windows[c.index]);
    EXPECT_EQ(c.top, at.v) << "window " << c.index;
    EXPECT_EQ(c.left, at.h) << "window " << c.index;
  }
  // Closing only some keeps the count going.
  delete windows[0];
  // 34 windows are open now, but the new one has index 35, and 35 - 32 = 3 puts it at (96, 576).
  // Had the place come from the number of open windows, it would sit at (96, 64), on top of window
  // 34.
  TestInfoWindow* next = Open();
  EXPECT_EQ(96, Origin(next).v);
  EXPECT_EQ(576, Origin(next).h) << "the 36th window is the 4th of its round";
  delete next;
  // Starts at 1 because window 0 is already deleted.
  for (size_t i = 1; i < windows.size(); ++i) delete windows[i];
  EXPECT_EQ(0, ZGenericGetInfo::GetOpenWindowCount());
  EXPECT_EQ(0, ZGenericGetInfo::GetStaggerCount());
  // Two windows, because the second shows that the half-screen offset starts over along with the
  // corner.
  std::unique_ptr<TestInfoWindow> first(Open());
  std::unique_ptr<TestInfoWindow> second(Open());
  EXPECT_EQ(40, Origin(first.get()).h);
  EXPECT_EQ(64, Origin(first.get()).v);
  EXPECT_EQ(552, Origin(second.get()).h);
}

TEST_F(InfoBaseWindow, EditsMarkItChangedAndLoadingDoesNot) {
  std::unique_ptr<TestInfoWindow> w(Open());
  w->Activate();
  {
    // The guard covers the load alone. Its scope has to end before the checks below, which expect
    // a window that listens again.
    ZGenericGetInfo::StLoadingInfo loading(w.get());
    w->LoadItem(Spec("Report"));
  }
  EXPECT_FALSE(w->IsChanged()) << "filling the panes is no edit";
  EXPECT_TRUE(w->IsListening()) << "listening again after the load";
  // The box is on after the load, so setting it to 0 at the end of the test is a real change of
  // value.
  EXPECT_TRUE(w->GetCustomIcon());

  // Starts as true, so that the false below must have come from the window.
  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  Str255 name;
  w->FindCommandStatus(cmd_InfoSave, enabled, usesMark, mark, name);
  EXPECT_FALSE(enabled) << "Save while unchanged";

  // The name-locked box sends no 'InfC' in this layout: no change.
  dynamic_cast<LControl*>(w->FindPaneByID(kInfoNameLockedBoxID))->SetValue(1);
  EXPECT_FALSE(w->IsChanged());
  // Typing in the name field does.
  ASSERT_TRUE(w->GetNamePane()->IsTarget()) << "the name field is the target";
  // The letter lands behind the loaded "Report". The session then runs until idle, so the key has
  // been handled when the state is checked.
  session.Key('s', 0);
  session.RunUntilIdle();
  EXPECT_TRUE(w->IsChanged());
  HFSUniStr255 typed;
  w->GetNameField(typed);
  // An HFSUniStr255 has no terminator, so the string is built from its length.
  EXPECT_EQ(u"Reports", std::u16string(reinterpret_cast<const char16_t*>(typed.unicode), typed.length));
  EXPECT_EQ(6, w->GetItemName().length) << "the kept name stays until saved";

  w->FindCommandStatus(cmd_InfoSave, enabled, usesMark, mark, name);
  EXPECT_TRUE(enabled);
  // The test window's save answers with this value. The command still returns true after a failed
  // save, as it was handled; the failure shows in the changed state.
  w->saveResult = false;
  EXPECT_TRUE(w->ObeyCommand(cmd_InfoSave, nullptr));
  EXPECT_TRUE(w->IsChanged()) << "a failed save leaves it changed";
  w->saveResult = true;
  w->ObeyCommand(cmd_InfoSave, nullptr);
  EXPECT_FALSE(w->IsChanged());
  // The failed attempt counts as well as the good one.
  EXPECT_EQ(2, w->saves);

  dynamic_cast<LControl*>(w->FindPaneByID(kInfoCustomIconBoxID))->SetValue(0);
  EXPECT_TRUE(w->IsChanged()) << "a check box sending 'InfC'";
}

TEST_F(InfoBaseWindow, CloseAsksOnlyWhenChanged) {
  // The answer is the number of the alert button: 1 saves, 2 cancels, 3 closes without saving. The
  // expected saves are compared just for windows that stay open, as the counter goes away with the
  // window.
  struct Case {
    const char* label;
    bool changed;
    int answer;
    bool saveResult;
    bool closes;
    int saves;
    size_t asked;
  };
  const Case cases[] = {
      {"unchanged", false, 2, true, true, 0, 0},
      {"cancel", true, 2, true, false, 0, 1},
      {"don't save", true, 3, true, true, 0, 1},
      {"save", true, 1, true, true, 1, 1},
      {"save fails", true, 1, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    alertTexts.clear();
    answer = c.answer;
    // A plain pointer, because a close that succeeds deletes the window. From AttemptClose on, the
    // watch tells whether w may still be used.
    TestInfoWindow* w = Open();
    w->Activate();
    w->LoadItem(Spec("Notes"));
    // Set after the load and without any edit, so that each case starts from exactly the state in
    // its row.
    w->SetChanged(c.changed);
    w->saveResult = c.saveResult;
    StDeletionWatch watch(w);
    if (c.closes) {
      EXPECT_NO_THROW(w->AttemptClose());
    } else {
      // A refusal leaves AttemptClose as an exception. Returning normally would reach the failure
      // line, and an exception of another type would fail the test by escaping.
      try {
        w->AttemptClose();
        ADD_FAILURE() << "no refusal";
      } catch (const ZRefusedClose& e) {
        EXPECT_STREQ("Get Info refused close", e.what());
      }
    }
    EXPECT_EQ(c.closes, watch.Gone());
    // Has to stop the test on a mismatch, since the next check reads the first alert.
    ASSERT_EQ(c.asked, alertTexts.size());
    if (c.asked) {
      // 0xD2 and 0xD3 are the curly double quotes in Mac Roman.
      EXPECT_NE(std::string::npos, alertTexts[0].find("\xD2Notes\xD3")) << alertTexts[0];
    }
    if (!watch.Gone()) {
      EXPECT_EQ(c.saves, w->saves);
      EXPECT_TRUE(w->IsChanged());
      // The close command ends a refusal itself.
      EXPECT_TRUE(w->ObeyCommand(cmd_Close, nullptr));
      EXPECT_FALSE(watch.Gone());
      // Cleared first, so that the window is deleted with no change pending.
      w->SetChanged(false);
      delete w;
    }
  }
}

// The user's ways to close: the close box and the close command. A refusal
// ends inside the window; nothing reaches the event loop.
TEST_F(InfoBaseWindow, UserClosesEndARefusalInTheWindow) {
  struct Case {
    const char* label;
    bool closeBox;
    int answer;
    bool closes;
  };
  const Case cases[] = {
      {"close box, cancel", true, 2, false},
      {"close box, don't save", true, 3, true},
      {"close command, cancel", false, 2, false},
      {"close command, save", false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    answer = c.answer;
    TestInfoWindow* w = Open();
    w->Select();
    w->SetChanged(true);
    StDeletionWatch watch(w);
    if (c.closeBox) {
      Rect r;
      w->GetGlobalBounds(r);
      Point box{};
      WindowRef hit = nullptr;
      // The title bar lies above the content bounds, so the 24 rows over the top are searched in
      // steps of 4 pixels across. With the window at top 64 these are rows 40 to 63, so a v of 0
      // can mean "not found" and also ends both loops on the first hit.
      for (SInt16 v = SInt16(r.top - 24); v < r.top && box.v == 0; ++v)
        for (SInt16 h = r.left; h < r.right && box.v == 0; h += 4)
          if (FindWindow(Point{v, h}, &hit) == inGoAway) box = Point{v, h};
      ASSERT_NE(0, box.v) << "no close box found";
      session.Click(box);
      EXPECT_NO_THROW(session.RunUntilIdle());
    } else {
      // Unlike AttemptClose, which throws on a refusal, the command has to return normally for
      // cancel too.
      EXPECT_NO_THROW(w->ProcessCommand(cmd_Close, nullptr));
    }
    EXPECT_EQ(c.closes, watch.Gone());
    if (!watch.Gone()) {
      EXPECT_TRUE(w->IsChanged());
      w->SetChanged(false);
      delete w;
    }
  }
}

TEST_F(InfoBaseWindow, QuitOptions) {
  struct Case {
    const char* option;
    bool changed;
    int answer;
    bool saveResult;
    bool allowed;
    int saves;
    size_t asked;
  };
  // Only "ask " puts the question. "yes " and "save" save unasked, and their answer is 2, cancel,
  // which would forbid the quit if it were consulted. "no  " and the unknown "what" quit without
  // saving, though their answer 1 would save.
  const Case cases[] = {
      {"ask ", false, 2, true, true, 0, 0},  {"ask ", true, 2, true, false, 0, 1},
      {"ask ", true, 3, true, true, 0, 1},   {"ask ", true, 1, true, true, 1, 1},
      {"yes ", true, 2, true, true, 1, 0},   {"save", true, 2, true, true, 1, 0},
      {"save", true, 2, false, false, 1, 0}, {"no  ", true, 1, true, true, 0, 0},
      {"what", true, 1, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.changed ? " changed" : ""));
    alertTexts.clear();
    answer = c.answer;
    // Allowing the quit does not delete the window, unlike a successful close, so the test keeps
    // ownership.
    std::unique_ptr<TestInfoWindow> w(Open());
    w->Activate();
    w->SetChanged(c.changed);
    w->saveResult = c.saveResult;
    OSType option = 0;
    // The first character ends up in the highest byte: "ask " becomes 0x61736B20.
    for (int i = 0; i < 4; ++i) option = (option << 8) | UInt8(c.option[i]);
    EXPECT_EQ(c.allowed, bool(w->AttemptQuitSelf(SInt32(option))));
    EXPECT_EQ(c.saves, w->saves);
    EXPECT_EQ(c.asked, alertTexts.size());
    // An allowed quit leaves the window unchanged even when nothing was saved; a refused one keeps
    // the edits pending.
    EXPECT_EQ(c.changed && !c.allowed, bool(w->IsChanged()));
  }
}

TEST_F(InfoBaseWindow, SettersFillTheirPanesAndSkipMissingOnes) {
  std::unique_ptr<TestInfoWindow> w(Open());
  w->SetName(Spec("Caf\x8E"));  // Mac Roman e acute
  EXPECT_EQ(u"Caf\u00E9", w->GetNamePane()->GetText());
  ASSERT_EQ(4, w->GetItemName().length);
  EXPECT_EQ(0x00E9, w->GetItemName().unicode[3]);

  // Two calls in a row, since a second one could append the layout's text again to what the first
  // had put there.
  w->SetSize(0);
  w->SetSize(2048);
  const std::string size = Descriptor(w->FindPaneByID(kInfoSizePaneID));
  EXPECT_EQ(" on disk", size.substr(size.size() - 8)) << size;
  EXPECT_EQ(std::string::npos, size.find(" on disk on disk")) << "the layout text follows once";
  w->SetSecondSize(1);
  const std::string second = Descriptor(w->FindPaneByID(kInfoSecondSizePaneID));
  EXPECT_EQ(" used", second.substr(second.size() - 5)) << second;
  // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the d
  // of "document" would become part of the length.
  w->SetKind(reinterpret_cast<ConstStringPtr>("\x08" "document"));
  EXPECT_EQ("document", Descriptor(w->FindPaneByID(kInfoKindPaneID)));
  // 2026-12-14 13:05:09 in seconds since 1904.
  w->SetCreationDate(3880098309u);
  EXPECT_EQ("Mon, Dec 14, 2026 1:05:09 PM", Descriptor(w->FindPaneByID(kInfoCreatedPaneID)));
  w->SetNameLocked(true);
  EXPECT_TRUE(w->GetNameLocked());

  // A layout without the panes: every setter is a no-op.
  std::unique_ptr<TestInfoWindow> bare(Open(701));
  bare->SetName(Spec("x"));
  bare->SetSize(1);
  bare->SetSecondSize(1);
  bare->SetSizeText(reinterpret_cast<ConstStringPtr>("\x01x"));
  bare->SetKind(reinterpret_cast<ConstStringPtr>("\x01x"));
  bare->SetCreationDate(1);
  bare->SetModificationDate(1);
  bare->SetCustomIcon(true);
  bare->SetNameLocked(true);
  bare->SetIcon(nullptr);
  // True was set just above, yet both getters answer false: without its box the value is kept
  // nowhere.
  EXPECT_FALSE(bare->GetCustomIcon());
  EXPECT_FALSE(bare->GetNameLocked());
  // Not initialised, so the length 0 must be written by the call.
  HFSUniStr255 name;
  bare->GetNameField(name);
  EXPECT_EQ(0, name.length);
  EXPECT_EQ(1, bare->GetItemName().length) << "the kept name, even without a field";
}

TEST_F(InfoBaseWindow, PlainNameFieldKeepsTheNameInItsScript) {
  std::unique_ptr<TestInfoWindow> w(Open(702));
  w->Activate();
  ASSERT_NE(nullptr, w->GetNameEditField());
  HFSUniStr255 name{};
  const std::u16string cafe = u"Caf\u00E9";
  name.length = UInt16(cafe.size());
  std::copy(cafe.begin(), cafe.end(), name.unicode);
  {
    // Without the guard, filling the field could count as an edit and the later check for a change
    // would prove nothing.
    ZGenericGetInfo::StLoadingInfo loading(w.get());
    w->SetName(name);
  }
  // The field holds one Mac Roman byte for the accented letter, while the name was given in
  // Unicode.
  EXPECT_EQ("Caf\x8E", Descriptor(w->GetNameEditField()));
  ASSERT_TRUE(w->GetNameEditField()->IsTarget());
  // The colon is typed but must not arrive: the name read back ends in "s" directly after the
  // accented letter.
  for (char c : std::string(":s")) session.Key(UInt8(c), c == ':' ? 0x29 : 0);
  session.RunUntilIdle();
  EXPECT_TRUE(w->IsChanged());
  HFSUniStr255 typed;
  w->GetNameField(typed);
  EXPECT_EQ(u"Caf\u00E9s", std::u16string(reinterpret_cast<const char16_t*>(typed.unicode), typed.length));
}

// Copies what it hears while the parameter still lives.
class SavedSpy : public LListener {
 public:
  void ListenToMessage(MessageT message, void* ioParam) override {
    heard.push_back(message);
    // The type behind ioParam depends on the message, so it is cast for these two messages alone;
    // others are just recorded.
    if (message == msg_InfoChanged) spec = *static_cast<FSSpec*>(ioParam);
    if (message == msg_InfoVolumeSaved) volume = *static_cast<FSVolumeRefNum*>(ioParam);
  }
  std::vector<MessageT> heard;
  FSSpec spec{};
  FSVolumeRefNum volume = 0;
};

TEST_F(InfoBaseWindow, BroadcastsWhatWasSaved) {
  std::unique_ptr<TestInfoWindow> w(Open());
  SavedSpy spy;
  w->AddListener(&spy);
  w->BroadcastItemSaved(Spec("Letter"));
  w->BroadcastVolumeSaved(-7);
  EXPECT_EQ((std::vector<MessageT>{msg_InfoChanged, msg_InfoVolumeSaved}), spy.heard);
  EXPECT_EQ(17, spy.spec.parID);
  // Seven bytes: the length byte and six letters.
  EXPECT_EQ(0, std::memcmp(spy.spec.name, "\x06Letter", 7));
  EXPECT_EQ(-7, spy.volume);
}

}  // namespace
