// A window's placement kept in a preferences file as item 'Wrct': moved and
// closed, it opens at the new place next time; damaged items leave it where
// its resource puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZWindowState.h"
#include "ui/tests/ToolkitWindowSupport.h"

namespace {

using toolkitwin::Bounds;
using toolkitwin::StateBlock;

// The preferences file behind the tests. Two objects of this class name the same file and folder,
// so what one has written and closed can be read by the next. The destructor calls Close itself,
// so leaving the scope is enough to finish with the file.
class Prefs : public ZPreferences {
 public:
  Prefs() : ZPreferences(FourCC("Tstr"), FourCC("pref")) {}
  ~Prefs() override { Close(); }
  void GetFileName(Str63 fileName, Str63 folderName) override {
    Set(fileName, "Window Test Prefs");
    Set(folderName, "Window Test Folder");
  }

 private:
  // Writes the length byte and then the characters, with no ending zero. The text must fit a
  // Str63, so at most 63 bytes.
  static void Set(Str63 out, const char* text) {
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
  }
};

class PrefsWindow : public ZWindow {
 public:
  // The ZWindow part is built before fPrefs is bound, so the file is out of reach until
  // FinishCreate, which Open calls afterwards.
  PrefsWindow(Prefs& prefs, LCommander* super) : ZWindow(128, windAttr_Resizable, super, false, false), fPrefs(prefs) {}
  void SaveWindowState(ResIDT id, const UInt8* block, UInt32 size) override {
    SaveWindowStateItem(fPrefs, id, block, size);
  }
  Boolean LoadWindowState(ResIDT id, UInt8* block, UInt32& ioSize) override {
    return LoadWindowStateItem(fPrefs, id, block, ioSize);
  }

 private:
  // Not owned: the preferences object must outlive the window.
  Prefs& fPrefs;
};

class ToolkitWindowPrefs : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(
        R"(resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "" })");
  }
  PrefsWindow* Open(Prefs& prefs) {
    auto* w = new PrefsWindow(prefs, &super);
    w->FinishCreate();
    return w;
  }
  // Declared first, so it is set up before the session and torn down after it.
  testsupport::ScopedPlatformRoot root;
  uitest::Session session;
  LCommander super;
};

TEST_F(ToolkitWindowPrefs, AMovedWindowReopensWhereItWasClosed) {
  {
    // The inner scope ends this object, and with it closes the file, before `again` opens it. What
    // is read below therefore comes from the file and not from memory.
    Prefs prefs;
    ASSERT_EQ(prefs.Open(), noErr);
    PrefsWindow* w = Open(prefs);
    EXPECT_EQ(Bounds(w), "40,20,240,320");
    w->DoSetBounds(Rect{100, 200, 350, 560});
    w->AttemptClose();
  }
  Prefs again;
  ASSERT_EQ(again.Open(), noErr);
  // Larger than a state block, so that the reported size of 8 (four 16-bit coordinates) is the
  // item's own length and not a cut at the buffer's end.
  std::vector<UInt8> item(20);
  Size size = 0;
  ASSERT_TRUE(again.ReadData(kWindowStatePrefType, 128, item.data(), Size(item.size()), &size));
  EXPECT_EQ(size, 8);
  item.resize(8);
  EXPECT_EQ(item, StateBlock(100, 200, 350, 560));
  PrefsWindow* w = Open(again);
  EXPECT_EQ(Bounds(w), "100,200,350,560");
  delete w;
}

TEST_F(ToolkitWindowPrefs, DamagedOrForeignItemsLeaveTheWindowInPlace) {
  Prefs prefs;
  ASSERT_EQ(prefs.Open(), noErr);
  struct Case {
    const char* name;
    // The short item holds top 100, left 200 and a single byte of the bottom. The inverted one
    // keeps its top left, 300,500, and takes the window's 300 x 200.
    std::vector<UInt8> item;
    const char* expected;
  } cases[] = {
      {"short", {0, 100, 0, 200, 1}, "40,20,240,320"},
      {"inverted", StateBlock(300, 500, 100, 200), "300,500,500,800"},
      {"off every screen", StateBlock(5000, 5000, 5200, 5300), "40,20,240,320"},
      {"longer, from a newer window kind", [] {
         auto b = StateBlock(100, 200, 300, 500);
         b.resize(300, 0x7F);
         return b;
       }(),
       "100,200,300,500"},
  };
  for (const Case& c : cases) {
    // Each round writes over item 128 before the window is built, so a case sees its own bytes
    // alone.
    ASSERT_EQ(prefs.WriteData(kWindowStatePrefType, 128, c.item.data(), Size(c.item.size())), noErr) << c.name;
    PrefsWindow* w = Open(prefs);
    EXPECT_EQ(Bounds(w), c.expected) << c.name;
    delete w;
  }
  // Windows without a usable ID keep nothing.
  const std::vector<UInt8> block = StateBlock(1, 2, 3, 4);
  // Zero and negative IDs are refused with paramErr even though the block itself is good.
  EXPECT_EQ(SaveWindowStateItem(prefs, 0, block.data(), 8), paramErr);
  EXPECT_EQ(SaveWindowStateItem(prefs, -5, block.data(), 8), paramErr);
  UInt8 out[8];
  UInt32 size = 8;
  // Nothing was saved under 129, so loading reports false.
  EXPECT_FALSE(LoadWindowStateItem(prefs, 129, out, size));
}

}  // namespace
