// The alerts and error texts, headless: the keys that answer each layout,
// texts for one alert only, suppressed and unreportable alerts, the resume
// event of a program in the background, the error-text chain and fitting
// classic templates to their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"

namespace {

using namespace dialogs_test;

// Reads the texts from the source tree when the test runs, so HALVIK_SOURCE_DIR must name it. A
// file that cannot be opened gives an empty string here and shows up only later, as empty list
// items.
std::string SharedErrorTexts() {
  std::ifstream in(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/ErrorTexts.r");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fitting test relies on these numbers: the text item is 48 high, which is three lines of 16,
// with 24 between it and the buttons and 12 below them.
const char* const kTemplates =
    // Text 240 wide (30 characters a line), buttons under it, a check box
    // beside them at the left, and a note item to the right of the text.
    "resource 'ALRT' 300 { bounds { 0, 0, 120, 360 } items 300 stages 0 }\n"
    "resource 'DITL' 300 {\n"
    "  button { bounds { 88, 264, 108, 328 } text \"OK\" }\n"
    "  button { bounds { 88, 184, 108, 248 } text \"Cancel\" }\n"
    "  staticText disabled { bounds { 16, 72, 64, 312 } text \"^0\" }\n"
    "  staticText { bounds { 88, 8, 104, 64 } text \"left\" }\n"
    "  staticText { bounds { 16, 320, 32, 352 } text \"side\" }\n"
    "}\n"
    "resource 'STR#' 301 { \"Failed: %0\" \"%0 failed: %1\" }\n";

// Hands out eight static buffers in turn, so a ninth call overwrites the first result. The
// Placeholders test needs five at once, four values and the template. Text must be at most 255
// bytes, since the length goes into one byte.
Str255* PascalCopy(const char* text) {
  static Str255 buffers[8];
  static int next = 0;
  Str255& b = buffers[next++ % 8];
  b[0] = UInt8(std::strlen(text));
  std::memcpy(b + 1, text, b[0]);
  return &b;
}
ConstStr255Param PS(const char* text) { return *PascalCopy(text); }

// Events the callback saw, and whether an alert was up for each.
std::vector<std::pair<EventRecord, bool>> gSeen;
// Copies the event and notes at once whether a dialog is in front. This later tells events seen
// during the alert from those sent after it closed.
Boolean Record(EventRecord* event) {
  gSeen.push_back({*event, GetDialogFromWindow(FrontWindow()) != nullptr});
  return false;
}
// Answers for SetAlertFrontProcessProbe: false means that the program is not in front.
bool Background() { return false; }
bool Front() { return true; }

class FrameworkAlerts : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    ResetAlertState();
    gSeen.clear();
    UseResources(SharedErrorTexts() + kTemplates);
    // Reads the titles while the dialog still exists, as the tests look at them after it has
    // closed. For template 300 the third entry is the message text, not a button.
    SetModalDialogShownHook([this](DialogRef d) {
      ++shown_;
      buttons_.clear();
      for (DialogItemIndex i = 1; i <= 3 && i <= CountDITL(d); ++i) buttons_.push_back(ItemText(d, i));
    });
  }
  void TearDown() override {
    ResetAlertState();
    // The callback is global, so one left set would be called by the next test's alerts.
    SetUpdateEventCallback(nullptr);
    DialogsFixture::TearDown();
  }
  int shown_ = 0;
  std::vector<std::string> buttons_;
};

TEST_F(FrameworkAlerts, KeysAnswerEachLayout) {
  struct Case {
    AlertLayout layout;
    std::string keys;
    DialogItemIndex answer;
  };
  const std::vector<Case> cases = {
      {15, "\r", 1}, {15, "\x1b", 2}, {15, ".", 2}, {15, "E\r", 1},  // Shift-Escape is no cancel key
      {16, "\r", 1}, {16, "\x1b", 1}, {16, ".", 1},                   // cancel is the default, answers exchanged
      {17, "\r", 1}, {17, "\x1b", 2},
      {14, "\r", 1}, {14, "\x1b", 1}, {0, "\r", 1},
  };
  for (const Case& c : cases) {
    // Keys are queued before the alert opens, so its event loop finds them waiting. In the row
    // "E\r" the first key must not answer, and Return then gives 1.
    PostKeys(c.keys);
    EXPECT_EQ(c.answer, ShowTextAlert(PS("Erase the disk?"), c.layout, kAlertIconCaution))
        << int(c.layout) << " " << c.keys;
    // Drops keys the alert left unread, which would otherwise answer the next row.
    ResetEventQueue();
  }
  // An alert that is not shown also answers 1, so the count proves that each row really put one
  // up.
  EXPECT_EQ(int(cases.size()), shown_);
}

// Nobody at a terminal: the alert answers at once with its cancel button
// where it has one (exchanged for a standard layout 16), else its only
// button.
TEST_F(FrameworkAlerts, NobodyAnswersWithTheCancelButton) {
  SetDialogHeadlessAnswers(true);
  const std::vector<std::pair<AlertLayout, DialogItemIndex>> cases = {{14, 1}, {15, 2}, {16, 1}, {17, 2}, {0, 1}};
  for (auto [layout, answer] : cases) {
    EXPECT_EQ(answer, ShowTextAlert(PS("Erase the disk?"), layout, kAlertIconStop)) << int(layout);
    // The ID serves the next alert only, so it is set in each round and the standard alert of the
    // following round is not affected.
    SetNextAlertID(300);
    EXPECT_EQ(2, ShowTextAlert(PS("Erase?"), layout, kAlertIconStop))
        << "classic " << int(layout) << ": the template's own Cancel button, answered as it is";
  }
  // Each row shows two alerts, one standard and one from template 300, so five rows make ten.
  EXPECT_EQ(int(cases.size()) * 2, shown_);
}

TEST_F(FrameworkAlerts, ButtonTextsServeOneAlert) {
  // The order of the setters does not matter: the default text always lands on item 1 and the
  // cancel text on item 2.
  SetAlertCancelButtonText(PS("Stop"));
  SetAlertDefaultButtonText(PS("Go"));
  PostKeys("\r");
  ShowTextAlert(PS("m"), 15, kAlertIconNote);
  EXPECT_EQ((std::vector<std::string>{"Go", "Stop", ""}), buttons_);
  PostKeys("\r");
  ShowTextAlert(PS("m"), 15, kAlertIconNote);
  EXPECT_EQ((std::vector<std::string>{"OK", "Cancel", ""}), buttons_) << "the next alert has the defaults";

  // One button: the cancel text, else the shared single-button title.
  SetAlertCancelButtonText(PS("Done"));
  PostKeys("\r");
  ShowTextAlert(PS("m"), 14, 0);
  EXPECT_EQ("Done", buttons_.at(0));
  SetAlertDefaultButtonTextFromList(kErrorTextListID, 3);
  PostKeys("\r");
  ShowTextAlert(PS("m"), 14, 0);
  EXPECT_EQ("OK", buttons_.at(0)) << "list 22902 item 1; a default text does not count";

  // Three buttons.
  SetAlertOtherButtonText(PS("Later"));
  PostKeys("\r");
  ShowTextAlert(PS("m"), 17, 0);
  EXPECT_EQ("Later", buttons_.at(2));
}

TEST_F(FrameworkAlerts, NothingShownAnswersOne) {
  // Unreportable errors and suppressed alerts show nothing, answer 1 and
  // drop the texts set for them.
  for (OSStatus error : {OSStatus(0), OSStatus(-128)}) {
    // No alert shows in this loop, so only a call that drops the text unseen can keep "Stop" from
    // reaching the alert after it.
    SetAlertCancelButtonText(PS("Stop"));
    EXPECT_EQ(1, ShowErrorAlert(kErrorTextListID, 3, error, 15, kAlertIconStop));
    EXPECT_EQ(1, ShowTextErrorAlert(kErrorTextListID, 3, PS("x"), error, 15, kAlertIconStop));
    EXPECT_EQ(1, ShowUnicodeErrorAlert(kErrorTextListID, 3, nullptr, error, 15, kAlertIconStop));
    EXPECT_FALSE(IsReportableError(error));
  }
  EXPECT_EQ(0, shown_);
  PostKeys("\x1b");
  // Error -43 is reportable, so this alert shows, and its "Cancel" title proves that "Stop" was
  // dropped.
  EXPECT_EQ(2, ShowErrorAlert(kErrorTextListID, 3, -43, 15, kAlertIconStop));
  EXPECT_EQ("Cancel", buttons_.at(1));

  SetAlertsSuppressed(true);
  SetAlertCancelButtonText(PS("Stop"));
  SetNextAlertID(300);
  // The suppressed alert reads no events, so this key stays queued until alerts are allowed again.
  PostKeys("\x1b");
  EXPECT_EQ(1, ShowTextAlert(PS("m"), 15, 0));
  // Still the one alert shown for -43.
  EXPECT_EQ(1, shown_);
  SetAlertsSuppressed(false);
  EXPECT_EQ(2, ShowTextAlert(PS("m"), 15, 0)) << "the queued Escape, on a standard alert";
  EXPECT_EQ("Cancel", buttons_.at(1));
  EXPECT_TRUE(IsReportableError(-1));
}

TEST_F(FrameworkAlerts, OneResumeEventAfterABackgroundAlert) {
  struct Case {
    const char* label;
    bool (*probe)();
    UInt16 mask;
    bool systemResume;  // the system sends one while the alert is up
    int resumes;
  };
  // osEvt is event 15, so its mask bit is 1 << 15 = 0x8000. The mask 0x0080 lacks that bit, and a
  // background alert must then send no resume event.
  const std::vector<Case> cases = {
      {"background", Background, 0x8000, false, 1},
      {"background, system resumed", Background, 0x8000, true, 1},
      {"front", Front, 0x8000, false, 0},
      {"front, system resumed", Front, 0x8000, true, 1},
      {"background without OS events", Background, 0x0080, false, 0},
  };
  SetUpdateEventCallback(Record);
  for (const Case& c : cases) {
    gSeen.clear();
    SetAlertFrontProcessProbe(c.probe);
    SetAlertEventMask(c.mask);
    // The high byte 1 marks a suspend or resume event and the low bit means resume. It is posted
    // ahead of Return so that the alert meets it before it closes.
    if (c.systemResume) PostEvent(osEvt, 0x01000001);
    PostKeys("\r");
    EXPECT_EQ(1, ShowTextAlert(PS("m"), 15, 0)) << c.label;
    int ours = 0, systems = 0;
    // A resume event seen with a dialog in front is the system's; one seen without is the alert
    // code's own. In "background, system resumed" the system's event must be the only one: systems
    // 1, ours 0.
    for (const auto& [e, during] : gSeen)
      if (e.what == osEvt && e.message == 0x01000001) ++(during ? systems : ours);
    EXPECT_EQ(c.resumes, ours + systems) << c.label;
    EXPECT_EQ(c.systemResume ? 1 : 0, systems) << c.label;
    ResetEventQueue();
  }
  // The setter returns the mask it replaces, here the last row's. 0xFFFF then comes back as
  // 0x8480, so only bits 15, 10 and 7 were kept.
  EXPECT_EQ(0x0080, SetAlertEventMask(0xFFFF));
  EXPECT_EQ(0x8480, SetAlertEventMask(0));
}

WindowRef gOtherWindow = nullptr;
int gOtherUpdates = 0;
bool gPortWasTheWindows = false;
// Handles update events only and leaves the others to the caller. The port is compared before
// drawing starts. BeginUpdate and EndUpdate clear the window's update region; without them the
// same update would be reported again and again.
Boolean DrawOtherWindow(EventRecord* event) {
  if (event->what != updateEvt) return false;
  WindowRef w = GetWindowFromEventMessage(event->message);
  GrafPtr port = nullptr;
  GetPort(&port);
  gPortWasTheWindows = w == gOtherWindow && port == GetWindowPort(w);
  ++gOtherUpdates;
  BeginUpdate(w);
  EndUpdate(w);
  return true;
}

// Another window's update reaches the callback with its port current, and
// the alert stays up.
TEST_F(FrameworkAlerts, FilterLetsOtherWindowsDraw) {
  const Rect bounds{80, 80, 200, 300};
  gOtherWindow = NewCWindow(nullptr, &bounds, PS("Other"), true, 0, kFirstWindowOfClass, false, 0);
  ASSERT_NE(nullptr, gOtherWindow);
  gOtherUpdates = 0;
  SetUpdateEventCallback(DrawOtherWindow);
  Rect all{};
  GetWindowPortBounds(gOtherWindow, &all);
  // Marks the whole window as needing to be drawn, so an update event is due while the alert is
  // up.
  InvalWindowRect(gOtherWindow, &all);
  // Updates come once no key waits; then nobody is left to answer: Cancel.
  EXPECT_EQ(2, ShowTextAlert(PS("m"), 15, 0));
  // One update is enough, as the callback emptied the update region.
  EXPECT_EQ(1, gOtherUpdates);
  EXPECT_TRUE(gPortWasTheWindows);
  DisposeWindow(gOtherWindow);
  gOtherWindow = nullptr;
}

// Classic alerts with one button or the cancel button as default: Return
// and Escape both answer item 1, the template's own button.
TEST_F(FrameworkAlerts, ClassicLayoutsKeys) {
  struct Case {
    AlertLayout layout;
    const char* keys;
    DialogItemIndex answer;
  };
  // Only layout 15 lets Escape reach the template's Cancel button, item 2. Layout 16 answers 1 for
  // both keys.
  for (const Case& c : std::vector<Case>{{14, "\x1b", 1}, {16, "\x1b", 1}, {16, "\r", 1}, {15, "\x1b", 2}, {15, "\r", 1}}) {
    SetNextAlertID(300);
    PostKeys(c.keys);
    EXPECT_EQ(c.answer, ShowTextAlert(PS("m"), c.layout, kAlertIconStop)) << int(c.layout) << " " << c.keys;
    ResetEventQueue();
  }
}

// The parameter alerts show their substituted text, whichever kind of
// string fills it.
TEST_F(FrameworkAlerts, ParamAlertsShowTheirText) {
  std::string text;
  // Replaces the fixture's hook, so shown_ and buttons_ do not change in this test. The hook
  // refers to a local string, so no alert may open after this body ends.
  SetModalDialogShownHook([&](DialogRef d) { text = DialogText(d); });
  HFSUniStr255 name{};
  const char16_t* disk = u"Disk \u00E9";
  // The length doubles as the index and ends at 6, the number of characters without the
  // terminating zero.
  for (name.length = 0; disk[name.length]; ++name.length) name.unicode[name.length] = disk[name.length];
  CFStringRef cf = CFStringCreateWithCString(nullptr, "Disk", kCFStringEncodingMacRoman);
  struct Case {
    const char* label;
    std::function<DialogItemIndex()> show;
    const char* wanted;
  };
  // The alerts show Mac Roman text, in which \x8E is the é of U+00E9. In the last row %0 becomes
  // "%1", which is then filled with "y" itself, giving "y failed: y". The CF row has no value for
  // %1, so that placeholder stays.
  const std::vector<Case> cases = {
      {"length-prefixed", [] { return ShowTemplateParamAlert(PS("Open %0?"), PS("Disk"), nullptr, nullptr, nullptr, 15, 0); },
       "Open Disk?"},
      {"Unicode", [&] { return ShowTemplateUnicodeParamAlert(PS("Open %0?"), &name, nullptr, nullptr, nullptr, 15, 0); },
       "Open Disk \x8E?"},
      {"CF", [&] { return ShowTemplateCFParamAlert(PS("%1 %0"), cf, nullptr, nullptr, nullptr, 15, 0); }, "%1 Disk"},
      {"error", [] { return ShowErrorAlert(301, 1, -43, 15, 0); }, "Failed: the item could not be found"},
      {"text and error", [] { return ShowTextErrorAlert(301, 2, PS("x"), -50, 15, 0); }, "x failed: -50"},
      {"Unicode and error", [&] { return ShowUnicodeErrorAlert(301, 2, &name, -50, 15, 0); }, "Disk \x8E failed: -50"},
      {"list parameters", [] { return ShowParamTextAlert(301, 2, PS("%1"), PS("y"), nullptr, nullptr, 15, 0); },
       "y failed: y"},
  };
  for (const Case& c : cases) {
    text.clear();
    PostKeys("\r");
    EXPECT_EQ(1, c.show()) << c.label;
    EXPECT_NE(std::string::npos, text.find(c.wanted)) << c.label << ": " << text;
    ResetEventQueue();
  }
  // The string came from a Create function, so the test owns it. The rows' lambdas use it, so it
  // is released after the loop.
  CFRelease(cf);
}

// A provider claims an error by writing its text; leaving the string alone passes the error to the
// next provider or the table. The 8 bytes are the length and seven letters.
void KnowsNotFound(OSStatus error, Str255 text) {
  if (error == -43) std::memcpy(text, "\x07" "missing", 8);
}
void KnowsNothing(OSStatus, Str255) {}
// The literal is in two parts because \x03a would be read as a single hex escape.
void KnowsAll(OSStatus, Str255 text) { std::memcpy(text, "\x03" "all", 4); }

std::string ErrorText(OSStatus error) {
  Str255 text;
  GetErrorText(error, text);
  return Text(text);
}

// Expected texts come from the list itself, so the test checks which item is chosen and not its
// wording.
std::string ListItem(SInt16 index) {
  Str255 text;
  GetIndString(text, kErrorTextListID, index);
  return Text(text);
}

TEST_F(FrameworkAlerts, ErrorTextChain) {
  const std::vector<std::pair<OSStatus, SInt16>> table = {
      {-33, 9},   {-120, 10}, {-34, 17},  {-35, 5},   {-36, 4},   {-37, 1},    {-38, 13},   {-39, 20},  {-42, 7},
      {-43, 3},   {-44, 12},  {-45, 15},  {-46, 11},  {-47, 21},  {-48, 8},    {-49, 6},    {-51, 14},  {-54, 19},
      {-58, 2},   {-61, 16},  {-108, 22}, {-109, 23}, {-192, 24}, {-5000, 25}, {-5023, 26}, {-1302, 27},
  };
  for (auto [error, item] : table) {
    // Checked first, because two empty strings would also compare equal.
    EXPECT_FALSE(ListItem(item).empty()) << item;
    EXPECT_EQ(ListItem(item), ErrorText(error)) << error;
  }
  // An error with neither a provider nor a table entry appears as its decimal number.
  EXPECT_EQ("-50", ErrorText(-50));
  EXPECT_EQ("0", ErrorText(0));
  EXPECT_EQ("65493", ErrorText(65493)) << "compared as a whole 32-bit number (-43 in 16 bits)";

  AddErrorTextProvider(KnowsNothing);
  AddErrorTextProvider(KnowsNotFound);
  EXPECT_EQ("missing", ErrorText(-43)) << "a provider wins over the table";
  EXPECT_EQ(ListItem(4), ErrorText(-36));
  RemoveErrorTextProvider(KnowsNotFound);
  EXPECT_EQ(ListItem(3), ErrorText(-43));

  // Ten slots: the eleventh provider is ignored.
  for (int i = 0; i < 9; ++i) AddErrorTextProvider(KnowsNothing);
  // One KnowsNothing is still registered from above and the loop added nine, so all ten slots are
  // taken and this provider must have no effect.
  AddErrorTextProvider(KnowsAll);
  EXPECT_EQ("-50", ErrorText(-50));
  // This frees at least one slot, so KnowsAll can now be added.
  RemoveErrorTextProvider(KnowsNothing);
  AddErrorTextProvider(KnowsAll);
  EXPECT_EQ("all", ErrorText(-50));
}

TEST_F(FrameworkAlerts, Placeholders) {
  struct Case {
    const char* text;
    std::vector<const char*> values;  // null: absent
    std::string result;
  };
  // Values are scanned again for higher placeholders: "%0" with "%1!" and "x" becomes "%1!" and
  // then "x!". A placeholder whose value is absent stays as written, and so does a lone percent
  // sign.
  const std::vector<Case> cases = {
      {"Cannot open %0: %1.", {"Disk", "locked", nullptr, nullptr}, "Cannot open Disk: locked."},
      {"%0 and %0", {"a", nullptr, nullptr, nullptr}, "a and a"},
      {"%0", {"%1!", "x", nullptr, nullptr}, "x!"},
      {"%1 %3", {nullptr, nullptr, nullptr, nullptr}, "%1 %3"},
      {"100%", {"a", "b", "c", "d"}, "100%"},
      {"%3%2%1%0", {"0", "1", "2", "3"}, "3210"},
  };
  for (const Case& c : cases) {
    ConstStr255Param values[4] = {};
    std::vector<const UniChar*> dummy;
    std::vector<UniChar> held[4];
    const std::vector<UniChar>* uvalues[4] = {};
    for (int i = 0; i < 4; ++i)
      if (c.values[i]) {
        values[i] = *PascalCopy(c.values[i]);
        // Widening each byte is enough because the table holds ASCII only; the same holds for
        // narrowing the result back below.
        for (const char* p = c.values[i]; *p; ++p) held[i].push_back(UniChar(*p));
        uvalues[i] = &held[i];
      }
    Str255 out;
    SubstitutePlaceholders(*PascalCopy(c.text), values, out);
    EXPECT_EQ(c.result, Text(out)) << c.text;
    std::vector<UniChar> text;
    for (const char* p = c.text; *p; ++p) text.push_back(UniChar(*p));
    const std::vector<UniChar> got = SubstitutePlaceholders(text, uvalues);
    EXPECT_EQ(c.result, std::string(got.begin(), got.end())) << c.text;
  }
  // Results are cut at 255; a template full of placeholders stays bounded.
  Str255 full;
  // Makes 127 placeholders whose digits run 0, 1, 2, 3 and round again: i = 1 gives 0, i = 3 gives
  // 1.
  full[0] = 254;
  for (int i = 1; i <= 254; i += 2) full[i] = '%', full[i + 1] = UInt8('0' + (i / 2) % 4);
  Str255 value;
  value[0] = 255;
  // The value is itself full of "%1", so substitution can feed on its own output. The result must
  // still stop at 255, the most a length byte can hold.
  for (int i = 1; i <= 255; ++i) value[i] = (i % 2) ? '%' : '1';
  ConstStr255Param values[4] = {value, value, value, value};
  Str255 out;
  SubstitutePlaceholders(full, values, out);
  EXPECT_EQ(255, out[0]);
}

TEST_F(FrameworkAlerts, ClassicTemplateFitsItsMessage) {
  // 30 characters a line in the text item.
  struct Case {
    const char* label;
    std::string message;
    const char* okTitle;  // null: none set
    SInt16 textBottom, buttonTop, boundsBottom;
    Rect ok, cancel;
  };
  const std::string line(29, 'x');
  // Three lines, 89 characters, fit the 48 pixels the item has. Five need 80, so the text's
  // bottom, the buttons and the window's bottom move down by 32: 64 to 96, 88 to 120, 120 to 152.
  // The long title keeps its button's right edge at 328 and moves the left from 264 to 224; Cancel
  // shifts 40 left and keeps its width.
  const std::vector<Case> cases = {
      {"1 line", "Short.", nullptr, 64, 88, 120, {88, 264, 108, 328}, {88, 184, 108, 248}},
      {"3 lines", line + " " + line + " " + line, nullptr, 64, 88, 120, {88, 264, 108, 328}, {88, 184, 108, 248}},
      {"5 lines", line + " " + line + " " + line + " " + line + " " + line, nullptr, 96, 120, 152,
       {120, 264, 140, 328}, {120, 184, 140, 248}},
      // 10 characters need 80 + 24 pixels: 40 more than the button has.
      {"long title", "Short.", "Erase Disk", 64, 88, 120, {88, 224, 108, 328}, {88, 144, 108, 208}},
      {"1 line again", "Short.", nullptr, 64, 88, 120, {88, 264, 108, 328}, {88, 184, 108, 248}},
      {"5 lines again", line + " " + line + " " + line + " " + line + " " + line, nullptr, 96, 120, 152,
       {120, 264, 140, 328}, {120, 184, 140, 248}},
  };
  for (const Case& c : cases) {
    SetNextAlertID(300);
    if (c.okTitle) SetAlertDefaultButtonText(PS(c.okTitle));
    Rect text{}, ok{}, cancel{}, left{}, side{}, bounds{};
    std::string okText;
    SetModalDialogShownHook([&](DialogRef d) {
      text = ItemRect(d, 3);
      ok = ItemRect(d, 1);
      cancel = ItemRect(d, 2);
      left = ItemRect(d, 4);
      side = ItemRect(d, 5);
      okText = ItemText(d, 1);
      GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &bounds);
    });
    PostKeys("\r");
    Str255 message;
    // The longest message is 5 * 29 + 4 = 149 bytes, which fits the length byte.
    message[0] = UInt8(c.message.size());
    std::memcpy(message + 1, c.message.data(), c.message.size());
    EXPECT_EQ(1, ShowTextAlert(message, 15, kAlertIconNote)) << c.label;
    EXPECT_EQ(c.textBottom, text.bottom) << c.label;
    EXPECT_EQ(c.ok, ok) << c.label;
    EXPECT_EQ(c.cancel, cancel) << c.label;
    EXPECT_EQ(88, left.top) << c.label << ": beside the text, not below it";
    EXPECT_EQ(16, side.top) << c.label << ": above the text's top";
    EXPECT_EQ(c.okTitle ? c.okTitle : "OK", okText) << c.label;
    // Compares the height, since the window's place on the screen need not be the template's.
    EXPECT_EQ(c.boundsBottom, bounds.bottom - bounds.top) << c.label;
    ResetEventQueue();
  }
  // Each case began from the template as written: a title or size given to
  // one alert does not stay for the next alert of that ID.
}

// Fixed measures, one line for a text and no width for a title, so the outcome depends on the
// template bytes alone.
SInt16 OneLine(const std::string&, SInt16) { return 1; }
SInt16 Narrow(ConstStr255Param) { return 0; }

TEST_F(FrameworkAlerts, DamagedTemplatesStayAsTheyAre) {
  const std::vector<UInt8> alrt = {0, 0, 0, 0, 0, 100, 1, 0, 1, 44, 0, 0};
  struct Case {
    const char* label;
    std::vector<UInt8> ditl;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"count past the data", {0, 3, 0, 0, 0, 0, 0, 16, 0, 16, 0, 48, 0, 100, 8, 0}},
      {"text past the data", {0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 48, 0, 100, 8, 9, 'a'}},
      {"no static text", {0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 48, 0, 100, 4, 2, 'O', 'K'}},
      {"growing past 16 bits", {0, 0, 0, 0, 0, 0, 0x7F, 0xF0, 0, 16, 0x7F, 0xF8, 0, 100, 8, 0}},
  };
  AlertFitMetrics metrics;
  metrics.lineCount = OneLine;
  metrics.textWidth = Narrow;
  for (const Case& c : cases) {
    // Fitting edits its arguments in place, so it gets copies. Comparing them with the originals
    // shows that a refusal left no half-made change behind.
    std::vector<UInt8> a = alrt, d = c.ditl;
    EXPECT_FALSE(FitAlertTemplate(&a, &d, PS("m"), PS("x"), PS("y"), metrics)) << c.label;
    EXPECT_EQ(alrt, a) << c.label;
    EXPECT_EQ(c.ditl, d) << c.label;
  }
  // The last item's pad byte may be missing.
  std::vector<UInt8> a = alrt, d = {0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 48, 0, 100, 8, 1, 'a'};
  EXPECT_TRUE(FitAlertTemplate(&a, &d, PS("m"), nullptr, nullptr, metrics));
  // The bytes are joined high byte first, the order in which resource data is stored.
  EXPECT_EQ(116, SInt16(a[4] << 8 | a[5])) << "three lines of 16 from 16: bottom 64, 16 more";
}

}  // namespace
