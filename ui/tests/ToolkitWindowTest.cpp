// The window base: its 'WIND' ID from the head of the raw layout, its flags
// from the stream, contents following activation with the pending enable,
// the attachment messages, the recorded select and close events, storing
// the placement on close, and the background erase around clip panes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/tests/ToolkitWindowSupport.h"

namespace {

using namespace toolkitwin;

// The extra bytes of a 'Zwnd' are its two flags: first record-select, then
// contents-follow-activation. So 300 has the first on, 301 the second, and 302 is one byte short
// on purpose. Layout 301 is a 'wind' object built as 'Zwnd' through 'dopl', and 303 has a class of
// its own over the base 'Zdlg', so the 'WIND' ID has to be found behind different heads.
const char kWindowResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 129 { bounds { 60, 40, 260, 340 } procID 8 visible true goAway true refCon 0 title "Other" }
resource 'WIND' 131 { bounds { 60, 40, 260, 340 } procID 5 visible true goAway false refCon 0 title "" }
resource 'PPob' 300 {
  object 'Zwnd' { windID 128 layer 2 attributes 0x00020000 userCon 7 extra { hex "0100" } }
}
resource 'PPob' 301 {
  dopl 'Zwnd' object 'wind' { windID 129 extra { hex "0001" } }
}
resource 'PPob' 302 { object 'Zwnd' { windID 128 extra { hex "01" } } }
resource 'PPob' 303 { object 'Dlgx' base 'Zdlg' { windID 131 extra { hex "0000 0000 0001 0000 0002" } } }
)";

// Writes the low 16 bits of each value, high byte first: 0x1234 becomes 12 34. A four-letter tag
// is given as two words of two letters each.
std::vector<UInt8> WordBytes(std::initializer_list<UInt32> words16) {
  std::vector<UInt8> out;
  for (UInt32 w : words16) {
    out.push_back(UInt8(w >> 8));
    out.push_back(UInt8(w));
  }
  return out;
}

class ToolkitWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kWindowResources);
    RegisterToolkitClasses();
    // The store outlives a test, so a block left for 128 would move the next StoredWindow built
    // from it.
    Store().clear();
  }
  void TearDown() override { Store().clear(); }

  uitest::Session session;
  LCommander super;
};

TEST_F(ToolkitWindow, WindowResourceIDFromTheCompilersLayouts) {
  struct Case {
    ResIDT layout;
    ResIDT windID;
  } cases[] = {{300, 128}, {301, 129}, {302, 128}, {303, 131}};
  for (const Case& c : cases) {
    // Works on the compiled bytes alone; no window is built to learn the ID.
    const std::vector<UInt8> bytes = uitest::CompileResource(kWindowResources, FourCC("PPob"), c.layout);
    ASSERT_FALSE(bytes.empty()) << c.layout;
    EXPECT_EQ(ReadWindowResourceID(bytes.data(), bytes.size()), c.windID) << c.layout;
  }
}

TEST_F(ToolkitWindow, WindowResourceIDFromCraftedHeads) {
  // Words of 16 bits: version, then tags and fields.
  const UInt32 kObjd1 = 'ob', kObjd2 = 'jd', kDopl1 = 'do', kDopl2 = 'pl', kUser1 = 'us', kUser2 = 'er';
  const UInt32 kCls1 = 'Zw', kCls2 = 'nd';
  struct Case {
    const char* name;
    // A plain head is the version word, 'objd', a 32-bit length, the class and then the ID, which
    // puts the ID at bytes 14 and 15. A 'dopl' or 'user' pair in front moves it on by 8 bytes
    // each. The length must be at least 30, and 0x8000 in its upper word makes it negative.
    std::vector<UInt8> bytes;
    // Zero stands for no ID. Negative IDs are passed on as they are: 0xFF38 reads as -200.
    ResIDT expected;
  } cases[] = {
      {"empty", {}, 0},
      {"version only", WordBytes({2}), 0},
      {"version 1", WordBytes({1, kObjd1, kObjd2, 0, 30, kCls1, kCls2, 0x1234}), 0},
      {"length 30", WordBytes({2, kObjd1, kObjd2, 0, 30, kCls1, kCls2, 0x1234}), 0x1234},
      {"length 29", WordBytes({2, kObjd1, kObjd2, 0, 29, kCls1, kCls2, 0x1234}), 0},
      {"negative length", WordBytes({2, kObjd1, kObjd2, 0x8000, 30, kCls1, kCls2, 0x1234}), 0},
      {"negative ID kept", WordBytes({2, kObjd1, kObjd2, 0, 40, kCls1, kCls2, 0xFF38}), -200},
      {"after 'dopl'", WordBytes({2, kDopl1, kDopl2, kCls1, kCls2, kObjd1, kObjd2, 0, 30, 'wi', 'nd', 77}), 77},
      {"'dopl' twice", WordBytes({2, kDopl1, kDopl2, kCls1, kCls2, kDopl1, kDopl2, kCls1, kCls2, kObjd1, kObjd2, 0, 30,
                                  'wi', 'nd', 77}),
       0},
      {"after 'user'", WordBytes({2, kUser1, kUser2, 'Zd', 'lg', kObjd1, kObjd2, 0, 30, 'JM', 'pf', 77}), 77},
      {"after 'user' and 'dopl'", WordBytes({2, kUser1, kUser2, 'Zd', 'lg', kDopl1, kDopl2, kCls1, kCls2, kObjd1,
                                             kObjd2, 0, 30, 'JM', 'pf', 77}),
       77},
      {"'user' twice", WordBytes({2, kUser1, kUser2, 'wi', 'nd', kUser1, kUser2, 'wi', 'nd', kObjd1, kObjd2, 0, 30,
                                  kCls1, kCls2, 77}),
       0},
      {"'begs' first", WordBytes({2, 'be', 'gs', kObjd1, kObjd2, 0, 30, kCls1, kCls2, 77}), 0},
      {"cut in the length", WordBytes({2, kObjd1, kObjd2, 0}), 0},
      {"cut before the ID", WordBytes({2, kObjd1, kObjd2, 0, 30, kCls1, kCls2}), 0},
  };
  // In the heads that name an ID it is the last word, so dropping one byte splits it. The empty
  // head is left out of that second check because its size minus one would wrap round to a huge
  // number.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadWindowResourceID(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
    // Cut by one byte, a head that named an ID reads as none; nothing reads past it.
    if (!c.bytes.empty()) { EXPECT_EQ(ReadWindowResourceID(c.bytes.data(), c.bytes.size() - 1), 0) << c.name; }
  }
  // The stream form leaves the position where it was.
  std::vector<UInt8> head = WordBytes({2, kObjd1, kObjd2, 0, 30, kCls1, kCls2, 0x1234, 0});
  LDataStream stream(head.data(), SInt32(head.size()));
  // Position 5 lies in the middle of 'objd'. The ID can be found only if the head is read from the
  // start of the stream and not from the marker.
  stream.SetMarker(5, streamFrom_Start);
  EXPECT_EQ(ReadWindowResourceID(stream), 0x1234);
  EXPECT_EQ(stream.GetMarker(), 5);
}

TEST_F(ToolkitWindow, BuiltFromALayoutWithItsFlagsAndWindowResourceID) {
  // CreateWindow returns an LWindow, and the cast gives null if the layout built some other class.
  auto* w = dynamic_cast<ZWindow*>(LWindow::CreateWindow(300, &super));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetWindowResourceID(), 128);
  EXPECT_TRUE(w->GetRecordSelect());
  EXPECT_FALSE(w->GetContentsFollowActivation());
  EXPECT_EQ(w->GetUserCon(), 7);
  // Each window is deleted before the next part, because the window list is expected to be empty
  // at the end.
  delete w;

  w = dynamic_cast<ZWindow*>(LWindow::CreateWindow(301, &super));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetWindowResourceID(), 129);
  EXPECT_FALSE(w->GetRecordSelect());
  EXPECT_TRUE(w->GetContentsFollowActivation());
  delete w;

  // One flag byte short: the class library's stream error, nothing left.
  try {
    LWindow::CreateWindow(302, &super);
    // Reached only when no exception came.
    ADD_FAILURE() << "built a window from short data";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), badExtResource);
  }
  // The half-built window is off the list too, so a failed build leaves nothing for the caller to
  // delete.
  EXPECT_EQ(GetWindowList(), nullptr);
}

TEST_F(ToolkitWindow, ContentsFollowActivationWithThePendingEnable) {
  // The last argument makes the contents follow activation; the one before it is the record-select
  // flag, off here.
  ZWindow w(128, 0, &super, false, true);
  auto* spy = new MessageSpy;
  w.AddAttachment(spy);
  // Takes care of the update a new window starts with. Otherwise the first Activate below would
  // leave the enable pending instead of doing it at once.
  w.UpdatePort();

  // Not active: deactivating tells nobody.
  w.Deactivate();
  EXPECT_TRUE(spy->heard.empty());
  EXPECT_FALSE(w.IsEnabled());

  // No update pending: enabled at once.
  w.Activate();
  EXPECT_TRUE(w.IsEnabled());
  EXPECT_EQ(spy->heard, std::vector<MessageT>{msg_WindowActivationChanged});
  w.Deactivate();
  EXPECT_FALSE(w.IsEnabled());
  EXPECT_EQ(spy->heard.size(), 2u);

  // An update pending: enabled by the update.
  w.Refresh();
  w.Activate();
  EXPECT_FALSE(w.IsEnabled());
  EXPECT_TRUE(w.IsEnablePending());
  w.UpdatePort();
  EXPECT_TRUE(w.IsEnabled());
  EXPECT_FALSE(w.IsEnablePending());

  // Deactivated before the update: the pending enable is dropped.
  w.Deactivate();
  w.Refresh();
  w.Activate();
  ASSERT_TRUE(w.IsEnablePending());
  // If the pending enable outlived this call, the update below would enable the contents of an
  // inactive window.
  w.Deactivate();
  EXPECT_FALSE(w.IsEnablePending());
  w.UpdatePort();
  EXPECT_FALSE(w.IsEnabled());
  // Three activations and three real deactivations, one message each. Neither the very first
  // Deactivate nor the delayed enable by an update adds one.
  EXPECT_EQ(spy->heard.size(), 6u);
}

TEST_F(ToolkitWindow, TheTargetComesBackAfterDeactivation) {
  // Run with both settings, since the target has to come back whether or not the contents are
  // disabled in between.
  for (bool follow : {false, true}) {
    ZWindow w(128, 0, &super, false, follow);
    // A commander under the window, declared after it and so destroyed before it.
    LCommander field(&w);
    w.UpdatePort();
    w.Activate();
    LCommander::SwitchTarget(&field);
    ASSERT_EQ(LCommander::GetTarget(), &field);
    w.Deactivate();
    EXPECT_NE(LCommander::GetTarget(), &field) << follow;
    w.Activate();
    EXPECT_EQ(LCommander::GetTarget(), &field) << follow;
    // The target must be let go before `field` is destroyed at the end of the round.
    LCommander::SwitchTarget(nullptr);
  }
}

TEST_F(ToolkitWindow, ThemeRedrawWhereTheBackgroundsDifferOnAppearance11) {
  struct Case {
    ResIDT windID;
    long appearanceVersion;
    bool redraw;
  } cases[] = {{131, 0x0110, true}, {131, 0x0130, true}, {131, 0x0100, false}, {128, 0x0110, false}};
  for (const Case& c : cases) {
    // The version has to be set before the window is built, because the redraw flag is settled by
    // the time FinishCreate returns. In the hexadecimal form 0x0110 is 1.1 and 0x0100 is 1.0.
    // 'WIND' 131 redraws from 1.1 on, while 128 does not even there.
    SetGestaltValue(gestaltAppearanceVersion, c.appearanceVersion);
    ZWindow w(c.windID, 0, &super, false, true);
    w.FinishCreate();
    EXPECT_EQ(bool(w.GetThemeRedraw()), c.redraw) << c.windID << " " << c.appearanceVersion;
    if (!c.redraw) continue;
    // Activation redraws, and the contents wait for that update.
    w.UpdatePort();
    // The update before this line left nothing pending, so the update found next was caused by the
    // activation itself. That is why the enable waits here, although an ordinary window would be
    // enabled at once.
    w.Activate();
    EXPECT_TRUE(IsWindowUpdatePending(w.GetMacWindow()));
    EXPECT_TRUE(w.IsEnablePending());
    w.UpdatePort();
    EXPECT_TRUE(w.IsEnabled());
    w.Deactivate();
    EXPECT_TRUE(IsWindowUpdatePending(w.GetMacWindow()));
  }
  // The Gestalt values are shared by the whole program, so the changed version must not reach
  // later tests.
  ResetGestaltTable();
}

TEST_F(ToolkitWindow, TitleChangesAreToldOnce) {
  ZWindow w(128, 0, &super, false, false);
  auto* spy = new MessageSpy;
  w.AddAttachment(spy);
  // The length byte is a string of its own because a hex escape takes in every hex digit that
  // follows: in "\x03Doc" the D would become part of the number.
  const UInt8 doc[] = "\x03" "Doc";
  const UInt8 report[] = "\x06" "Report";
  w.SetDescriptor(doc);  // the 'WIND' title already
  EXPECT_TRUE(spy->heard.empty());
  w.SetDescriptor(report);
  w.SetDescriptor(report);
  // The second call with the same title is silent, so one message stands for the two calls.
  EXPECT_EQ(spy->heard, std::vector<MessageT>{msg_WindowTitleChanged});

  CFStringRef same = CFStringCreateWithCString(nullptr, "Report", kCFStringEncodingUTF8);
  CFStringRef other = CFStringCreateWithCString(nullptr, "Log", kCFStringEncodingUTF8);
  // The new string object spells the title set above as a Pascal string. Titles are compared by
  // their text across both forms, so nothing is sent.
  w.SetCFDescriptor(same);
  EXPECT_EQ(spy->heard.size(), 1u);
  w.SetCFDescriptor(other);
  w.SetCFDescriptor(other);
  EXPECT_EQ(spy->heard.size(), 2u);
  Str255 title;
  w.GetDescriptor(title);
  // A title set as a CFString is also what GetDescriptor returns.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Log");
  // The strings came from a Create call, so the test owns them and releases them itself.
  CFRelease(same);
  CFRelease(other);
}

TEST_F(ToolkitWindow, SelectIsRecordedOnlyWhenItBringsTheWindowForward) {
  auto* back = new ZWindow(128, 0, &super, true, false);
  // Built later, so it stands in front of `back`. Both have the record-select flag on.
  auto* front = new ZWindow(129, 0, &super, true, false);
  ASSERT_EQ(FrontWindow(), front->GetMacWindow());
  // Drops whatever building the two windows may have sent, so the lists below hold the selects
  // alone.
  session.ClearSentAppleEvents();
  front->Select();
  EXPECT_TRUE(session.SentAppleEvents().empty());
  back->Select();
  EXPECT_EQ(session.SentAppleEvents(), std::vector<std::string>{"misc/slct"});
  EXPECT_EQ(FrontWindow(), back->GetMacWindow());
  {
    // Turns the flag off for this scope and puts the old value back at its end. The select inside
    // still brings the window forward, but the number of events stays at 1.
    StWindowRecordSelect quiet(front, false);
    front->Select();
    EXPECT_FALSE(front->GetRecordSelect());
  }
  EXPECT_TRUE(front->GetRecordSelect());
  EXPECT_EQ(FrontWindow(), front->GetMacWindow());
  EXPECT_EQ(session.SentAppleEvents().size(), 1u);
  StWindowRecordSelect none(nullptr, true);  // nothing to do without a window
  delete back;
  delete front;
}

// A super commander that can refuse to let its windows go.
class Keeper : public LCommander {
 public:
  // What AllowSubRemoval answers. Closing a window goes through when this is true and is refused
  // when it is false.
  bool allow = true;
  Boolean AllowSubRemoval(LCommander*) override { return allow; }
};

TEST_F(ToolkitWindow, ClosingStoresThePlacementOnlyWhenAllowed) {
  Keeper keeper;
  struct Case {
    const char* name;
    bool attempt;  // AttemptClose, else DoClose
    // Copied to the keeper before the window is closed. When it is false, neither way of closing
    // may store a place or send an event.
    bool allow;
    bool stored;
    std::vector<std::string> events;
  } cases[] = {
      {"attempt", true, true, true, {"core/clos"}},
      {"do close", false, true, true, {}},
      {"attempt refused", true, false, false, {}},
      {"do close refused", false, false, false, {}},
  };
  for (const Case& c : cases) {
    Store().clear();
    session.ClearSentAppleEvents();
    keeper.allow = c.allow;
    SWindowInfo info;
    info.windID = 128;
    info.superCommander = &keeper;
    auto* w = new StoredWindow(info, false, false);
    // Moves the window away from its 'WIND' bounds, so the stored block can only be the place it
    // was closed at.
    w->DoSetBounds(Rect{100, 200, 300, 500});
    // A close that goes through deletes the window, so `w` may not be used to ask. The watch tells
    // whether it is gone.
    StDeletionWatch watch(w);
    c.attempt ? w->AttemptClose() : w->DoClose();
    EXPECT_EQ(watch.Gone(), c.allow) << c.name;
    EXPECT_EQ(Store().count(128) == 1, c.stored) << c.name;
    // Looked up only when a block is expected, as indexing the map with a missing ID would add an
    // empty entry.
    if (c.stored) { EXPECT_EQ(Store()[128], StateBlock(100, 200, 300, 500)) << c.name; }
    EXPECT_EQ(session.SentAppleEvents(), c.events) << c.name;
    // A refused close leaves the window to the test. Deleting it after a close that went through
    // would delete it twice.
    if (!watch.Gone()) delete w;
  }
  // A window without a 'WIND' ID keeps nothing.
  Store().clear();
  auto* w = new StoredWindow(128, 0, &keeper, false, false);
  // Sets the ID to 0, so there is no key to store under, although the keeper still allows the
  // close.
  w->ForgetWindowResourceID();
  w->DoClose();
  EXPECT_TRUE(Store().empty());
}

TEST_F(ToolkitWindow, BackgroundEraseLeavesClipPanesAlone) {
  ZWindow w(128, windAttr_EraseOnUpdate, &super, false, false);
  SPaneInfo info;
  info.paneID = 1;
  info.width = 40;
  info.height = 20;
  info.left = 10;
  info.top = 10;
  info.superView = &w;
  // Covers 10 to 50 across and 10 to 30 down. The next pane reuses the same info with left 100, so
  // it covers 100 to 140 in the same rows.
  auto* clip = new LPane(info);
  info.paneID = 2;
  info.left = 100;
  auto* plain = new LPane(info);
  // Has the window erased once, so the pixel at 5,5, outside both panes, gives the background
  // colour to compare with.
  w.UpdatePort();
  GrafPtr port = w.GetMacPort();
  const UInt32 background = GetPortPixel(port, 5, 5);
  const RGBColor red{0xFFFF, 0, 0};

  // Paints the whole 300 x 200 content red, panes included. After an update, a pixel still red was
  // left alone and one in the background colour was erased. FocusDraw comes first so that the
  // painting goes into this window's port.
  auto paintBoth = [&] {
    w.FocusDraw();
    RGBForeColor(&red);
    const Rect all{0, 0, 200, 300};
    PaintRect(&all);
  };
  struct Probe {
    SInt16 h, v;
  };
  const Probe inClip{20, 20}, inPlain{110, 20}, outside{200, 150};

  w.AddClipPane(clip);
  EXPECT_EQ(w.CountClipPanes(), 1u);
  paintBoth();
  // Marks the whole window for update; UpdatePort then has something to erase.
  w.Refresh();
  w.UpdatePort();
  EXPECT_EQ(GetPortPixel(port, inClip.h, inClip.v), PixelOf(red));
  EXPECT_EQ(GetPortPixel(port, inPlain.h, inPlain.v), background);
  EXPECT_EQ(GetPortPixel(port, outside.h, outside.v), background);
  // The attribute is still set after an update that had to spare a pane, so the next update erases
  // as well.
  EXPECT_TRUE(w.HasAttribute(windAttr_EraseOnUpdate));

  // A hidden clip pane is erased with the rest.
  clip->Hide();
  paintBoth();
  w.Refresh();
  w.UpdatePort();
  EXPECT_EQ(GetPortPixel(port, inClip.h, inClip.v), background);
  clip->Show();

  // Taken off the list (the list goes with its last pane), erased again.
  w.RemoveClipPane(plain);  // not on the list: nothing happens
  EXPECT_EQ(w.CountClipPanes(), 1u);
  w.RemoveClipPane(clip);
  EXPECT_EQ(w.CountClipPanes(), 0u);
  paintBoth();
  w.Refresh();
  w.UpdatePort();
  EXPECT_EQ(GetPortPixel(port, inClip.h, inClip.v), background);

  // Without the erase-on-update attribute nothing is erased.
  w.ClearAttribute(windAttr_EraseOnUpdate);
  // The same steps as before, but now even the point outside both panes stays red.
  paintBoth();
  w.Refresh();
  w.UpdatePort();
  EXPECT_EQ(GetPortPixel(port, outside.h, outside.v), PixelOf(red));
}

TEST_F(ToolkitWindow, CurrentResFileIsPutBack) {
  const SInt16 before = CurResFile();
  {
    // If the system file were current already, the checks below would pass without any switch
    // having happened.
    ASSERT_NE(before, kSystemResFile);
    StCurrentResFile system(kSystemResFile);
    EXPECT_EQ(CurResFile(), kSystemResFile);
    {
      // With -1 there is no file to switch to: the current one stays, and the end of this scope
      // changes nothing either.
      StCurrentResFile keep(-1);
      EXPECT_EQ(CurResFile(), kSystemResFile);
    }
    EXPECT_EQ(CurResFile(), kSystemResFile);
  }
  // The outer object puts back the file that was current when it was made, whatever happened in
  // the scope within.
  EXPECT_EQ(CurResFile(), before);
}

}  // namespace
