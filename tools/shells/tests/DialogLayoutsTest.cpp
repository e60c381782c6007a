// Every alert and dialog layout of the three programs (their resource files
// as built, the shared layouts included): the button Escape presses never
// writes or throws work away, and every window and dialog fits the smallest
// terminal the suite runs in (80 x 24), with each of its panes inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/resources/LayoutResources.h"
#include "platform/resources/PPobStream.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/terminal/TerminalCompositor.h"

namespace {

const std::vector<std::string> kResourceFiles = {HALVIK_BLOCKEDITOR_RSRC, HALVIK_MORROWBY_RSRC, HALVIK_WIPE_RSRC};

// Titles of buttons that change nothing: what Escape may press ("Continue"
// goes on reading, "Give Up" keeps a preview mounted, "Keep Setting" keeps
// the system's). Any other title (Write, Don't Write, Restore, Erase, Paste
// All, ...) acts.
const std::vector<std::string> kChangesNothing = {"Cancel",   "Stay",    "Not Now",     "Stop", "Done", "Close",
                                                  "Continue", "Give Up", "Keep Setting", "OK"};

std::string Name(ResType type, ResID id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((type >> shift) & 0xFF);
  return s + " " + std::to_string(id);
}

// Calls `each` with every resource of the type in the current file.
void ForEach(ResType type, const std::function<void(ResID, Handle)>& each) {
  const SInt16 count = Count1Resources(type);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle h = Get1IndResource(type, i);
    if (h == nullptr) continue;
    ResID id = 0;
    ResType got = 0;
    Str255 name;
    GetResInfo(h, &id, &got, name);
    each(id, h);
  }
}

const StreamValue* Field(const PPobObject& object, const char* name) {
  for (const StreamValue& v : object.fields)
    if (v.field != nullptr && std::string(v.field->name) == name) return &v;
  return nullptr;
}
int64_t Number(const PPobObject& object, const char* name, int64_t otherwise = 0) {
  const StreamValue* v = Field(object, name);
  return v ? v->number : otherwise;
}

const PPobObject* FindPane(const std::vector<PPobObject>& objects, int64_t paneID) {
  for (const PPobObject& o : objects) {
    if (Field(o, "paneID") != nullptr && Number(o, "paneID") == paneID) return &o;
    if (const PPobObject* inside = FindPane(o.subObjects, paneID)) return inside;
  }
  return nullptr;
}

int CountButtons(const std::vector<PPobObject>& objects) {
  int n = 0;
  for (const PPobObject& o : objects) {
    if (o.classID == FourCC("push") || o.layout == FourCC("push")) ++n;
    n += CountButtons(o.subObjects);
  }
  return n;
}

// The suite's dialog box class and its descendants: their data is the
// window's, two bytes of the suite's window, then the default and the
// cancel button's pane IDs.
bool IsSuiteDialog(const PPobObject& window) {
  for (ClassIDT id : {window.classID, window.userBase})
    if (id == FourCC("Zdlg") || id == FourCC("PgDl") || id == FourCC("QEBx")) return true;
  return false;
}

// The pane Escape presses in a dialog layout; 0 for none, -1 for a layout
// that is no dialog.
int64_t CancelPane(const PPobObject& window) {
  if (window.layout == FourCC("dlog")) return Number(window, "cancelButton");
  if (IsSuiteDialog(window)) return window.extra.size() >= 10 ? SInt32(GetBE32(&window.extra[6])) : 0;
  return -1;
}

bool ChangesNothing(const std::string& title) {
  return std::find(kChangesNothing.begin(), kChangesNothing.end(), title) != kChangesNothing.end();
}

// The rows and columns the terminal gives windows at 80 x 24: the menu bar
// above them, the hint line below.
constexpr Rect kSmallestScreen{16, 0, 23 * 16, 80 * 8};

// Whether a window of this definition and content fits that screen: its
// size, and with `placed` its place too.
bool Fits(SInt16 procID, bool goAway, const Rect& content, bool placed, std::string* why) {
  const WindowKind kind = windowdef::KindOfDefinitionID(procID, goAway);
  const Rect shown = terminal::TerminalWindowBounds(windowdef::FrameOf(kind.windowClass), content);
  const int across = shown.right - shown.left, down = shown.bottom - shown.top;
  *why = std::to_string(across / 8) + " x " + std::to_string(down / 16) + " cells at column " +
         std::to_string(shown.left / 8) + ", row " + std::to_string(shown.top / 16);
  if (placed)
    return shown.left >= kSmallestScreen.left && shown.top >= kSmallestScreen.top &&
           shown.right <= kSmallestScreen.right && shown.bottom <= kSmallestScreen.bottom;
  return across <= kSmallestScreen.right - kSmallestScreen.left && down <= kSmallestScreen.bottom - kSmallestScreen.top;
}

// Panes whose frame leaves the window's content, in port coordinates; a
// view that scrolls an image larger than its frame holds what it holds.
void PanesOutside(const std::vector<PPobObject>& objects, SInt32 imageLeft, SInt32 imageTop, SInt32 width,
                  SInt32 height, std::vector<std::string>* outside) {
  for (const PPobObject& o : objects) {
    if (Field(o, "width") == nullptr) continue;  // attachments
    const SInt32 left = imageLeft + SInt32(Number(o, "left")), top = imageTop + SInt32(Number(o, "top"));
    const SInt32 right = left + SInt32(Number(o, "width")), bottom = top + SInt32(Number(o, "height"));
    if (left < 0 || top < 0 || right > width || bottom > height) {
      std::string what = "pane " + std::to_string(Number(o, "paneID"));
      if (const StreamValue* title = Field(o, "title")) what += " \"" + title->text + "\"";
      outside->push_back(what + " at (" + std::to_string(left) + "," + std::to_string(top) + ")-(" +
                         std::to_string(right) + "," + std::to_string(bottom) + ")");
      continue;
    }
    const bool scrolls = Number(o, "imageWidth") > Number(o, "width") || Number(o, "imageHeight") > Number(o, "height");
    if (!scrolls)
      PanesOutside(o.subObjects, left - SInt32(Number(o, "scrollPosH")), top - SInt32(Number(o, "scrollPosV")), width,
                   height, outside);
  }
}

class DialogLayouts : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    fFile = OpenResFileAtPath(GetParam().c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(fFile, 0) << GetParam();
    UseResFile(fFile);
  }
  void TearDown() override {
    if (fFile > 0) CloseResFile(fFile);
  }
  SInt16 fFile = 0;
};

// Classic alerts by the Dialog Manager's rule, dialog layouts by their
// cancel button: Escape (and Ctrl-C) never presses a button that writes or
// leaves work unwritten. A dialog whose only button is its OK may dismiss
// with it.
TEST_P(DialogLayouts, EscapePressesAButtonThatChangesNothing) {
  int seen = 0;
  ForEach(kAlertTemplateType, [&](ResID id, Handle h) {
    AlertTemplate alert;
    DialogItemList items;
    ASSERT_EQ(noErr, ReadAlertTemplate(h, &alert)) << id;
    ASSERT_EQ(noErr, ReadDialogItemList(Get1Resource(kDialogItemListType, alert.itemsID), &items)) << id;
    const ClassicAlertKeys keys = ClassicAlertKeyItems(alert.stages, items);
    ++seen;
    if (keys.cancelItem == 0) return;  // Escape does nothing
    const std::string title = items.items[size_t(keys.cancelItem - 1)].text;
    EXPECT_TRUE(ChangesNothing(title)) << Name(kAlertTemplateType, id) << ": Escape presses \"" << title << "\"";
  });
  ForEach(kPPobType, [&](ResID id, Handle h) {
    PPobStream stream;
    std::string why;
    ASSERT_EQ(noErr, ReadPPobStream(h, &stream, &why)) << id << ": " << why;
    if (stream.objects.empty()) return;
    const PPobObject& window = stream.objects.front();
    const int64_t cancel = CancelPane(window);
    if (cancel < 0) return;
    ++seen;
    if (cancel == 0) return;
    const PPobObject* button = FindPane(window.subObjects, cancel);
    ASSERT_NE(nullptr, button) << Name(kPPobType, id) << ": no pane " << cancel;
    const StreamValue* title = Field(*button, "title");
    ASSERT_NE(nullptr, title) << Name(kPPobType, id) << ": pane " << cancel << " has no title";
    EXPECT_TRUE(ChangesNothing(title->text) && (title->text != "OK" || CountButtons(window.subObjects) == 1))
        << Name(kPPobType, id) << ": Escape presses \"" << title->text << "\"";
  });
  EXPECT_GT(seen, 3);
}

// Every window, dialog and alert fits 80 x 24 where its template puts it
// (anywhere, for one placed by the system), and every pane of its layout
// lies inside its content.
TEST_P(DialogLayouts, EveryWindowFitsTheSmallestTerminal) {
  ForEach(kAlertTemplateType, [&](ResID id, Handle h) {
    AlertTemplate alert;
    DialogItemList items;
    ASSERT_EQ(noErr, ReadAlertTemplate(h, &alert)) << id;
    ASSERT_EQ(noErr, ReadDialogItemList(Get1Resource(kDialogItemListType, alert.itemsID), &items)) << id;
    const SInt32 width = alert.bounds.right - alert.bounds.left, height = alert.bounds.bottom - alert.bounds.top;
    std::string why;
    EXPECT_TRUE(Fits(kWindowAlertProc, false, alert.bounds, !alert.hasPosition || alert.position == 0, &why))
        << Name(kAlertTemplateType, id) << ": " << why;
    for (const DialogItemTemplate& item : items.items) {
      const Rect& r = item.bounds;
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height)
          << Name(kAlertTemplateType, id) << ": item \"" << item.text << "\" leaves the alert";
    }
  });
  int windows = 0;
  ForEach(kPPobType, [&](ResID id, Handle h) {
    PPobStream stream;
    ASSERT_EQ(noErr, ReadPPobStream(h, &stream)) << id;
    if (stream.objects.empty() || Field(stream.objects.front(), "windID") == nullptr) return;
    const PPobObject& window = stream.objects.front();
    WindowTemplate wind;
    const ResID windID = ResID(Number(window, "windID"));
    ASSERT_EQ(noErr, ReadWindowTemplate(Get1Resource(kWindowTemplateType, windID), &wind)) << Name(kPPobType, id);
    ++windows;
    const SInt32 width = wind.bounds.right - wind.bounds.left, height = wind.bounds.bottom - wind.bounds.top;
    std::string why;
    EXPECT_TRUE(Fits(wind.procID, wind.goAway, wind.bounds, !wind.hasPosition || wind.position == 0, &why))
        << Name(kPPobType, id) << " \"" << wind.title << "\": " << why;
    std::vector<std::string> outside;
    PanesOutside(window.subObjects, 0, 0, width, height, &outside);
    for (const std::string& pane : outside) ADD_FAILURE() << Name(kPPobType, id) << ": " << pane;
  });
  EXPECT_GT(windows, 3);
}

// Characters a title takes on the screen, one cell each.
size_t Cells(const std::string& text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (UInt8(c) & 0xC0) != 0x80; }));
}

// The terminal draws a button one cell of edge each side of its title: a
// title wider than that is cut, or runs into the edge.
void ButtonsCut(const std::vector<PPobObject>& objects, const std::string& where, std::vector<std::string>* cut) {
  for (const PPobObject& o : objects) {
    const StreamValue* title = Field(o, "title");
    if ((o.classID == FourCC("push") || o.layout == FourCC("push")) && title != nullptr &&
        Cells(title->text) + 2 > size_t(Number(o, "width") / 8))
      cut->push_back(where + ": \"" + title->text + "\" in " + std::to_string(Number(o, "width") / 8) + " cells");
    ButtonsCut(o.subObjects, where, cut);
  }
}

// Every button's title shows whole, in alerts and in window layouts.
TEST_P(DialogLayouts, EveryButtonShowsItsWholeTitle) {
  std::vector<std::string> cut;
  ForEach(kAlertTemplateType, [&](ResID id, Handle h) {
    AlertTemplate alert;
    DialogItemList items;
    ASSERT_EQ(noErr, ReadAlertTemplate(h, &alert)) << id;
    ASSERT_EQ(noErr, ReadDialogItemList(Get1Resource(kDialogItemListType, alert.itemsID), &items)) << id;
    for (const DialogItemTemplate& item : items.items)
      if (item.kind == ctrlItem + btnCtrl && Cells(item.text) + 2 > size_t((item.bounds.right - item.bounds.left) / 8))
        cut.push_back(Name(kAlertTemplateType, id) + ": \"" + item.text + "\"");
  });
  ForEach(kPPobType, [&](ResID id, Handle h) {
    PPobStream stream;
    ASSERT_EQ(noErr, ReadPPobStream(h, &stream)) << id;
    ButtonsCut(stream.objects, Name(kPPobType, id), &cut);
  });
  for (const std::string& button : cut) ADD_FAILURE() << button;
}

INSTANTIATE_TEST_SUITE_P(Programs, DialogLayouts, ::testing::ValuesIn(kResourceFiles),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           const std::string& path = info.param;
                           std::string name = path.substr(path.find_last_of('/') + 1);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
