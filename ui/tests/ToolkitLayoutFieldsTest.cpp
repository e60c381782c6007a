// The suite's classes that layouts write by field name (the modifiers, the
// static text resizer, the named disclosure button, the MLTE pane): rez
// writes the bytes their stream constructors read, and what is built holds
// what each field says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ModifierClasses.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZControlModifier.h"
#include "ui/ZMLTEPane.h"
#include "ui/ZNamedDTButton.h"
#include "ui/ZStaticTextResizer.h"

namespace {

// Checks the layouts' named fields twice, first as compiled bytes and then as live objects. In the
// first test one object is compiled by its field names and again as its base class with raw extra
// data, and the two byte strings must match. The second test installs a layout, registers the
// classes, creates the window and reads the fields back through the getters. Registration has to
// come before the window is created, since the layout names its objects only by class tag.
std::vector<UInt8> Compile(const std::string& object) {
  return uitest::CompileResource("resource 'PPob' 1 { " + object + " }", FourCC("PPob"), 1);
}

// The raw spelling also pins down the order and the defaults. The seven texts, and after them the
// seven messages, stand at Command 1 + Shift 2 + Option 4, so shiftText is second, shiftOptionText
// sixth and commandShiftOptionMessage seventh. A field left out by name still takes its place: an
// empty string, a zero, or -1 for the resizer's target.
TEST(ToolkitLayoutFields, NamedFieldsWriteWhatTheStreamsRead) {
  // Each class by name, and the same data in its base's fields and bytes.
  const struct {
    const char* byName;
    const char* byBase;
  } cases[] = {
      {"object 'ZDsM' { message 5 watchShift true watchOption true shiftText \"S\" shiftOptionText \"SO\" }",
       "object 'ZDsM' base 'atch' { message 5 extra { int8 0 int8 1 int8 1 pstring \"\" pstring \"S\" pstring \"\" "
       "pstring \"\" pstring \"\" pstring \"SO\" pstring \"\" } }"},
      {"object 'ZCtM' { watchCommand true commandText \"C\" commandMessage 11 commandShiftOptionMessage -7 }",
       "object 'ZCtM' base 'atch' { message 0 extra { int8 1 int8 0 int8 0 pstring \"C\" pstring \"\" pstring \"\" "
       "pstring \"\" pstring \"\" pstring \"\" pstring \"\" int32 11 int32 0 int32 0 int32 0 int32 0 int32 0 "
       "int32 -7 } }"},
      {"object 'Zstr' { paneID 4 width 80 height 16 text \"one\" redrawMode 2 }",
       "object 'Zstr' base 'stxt' { paneID 4 width 80 height 16 text \"one\" extra { int8 2 int32 -1 } }"},
      {"object 'NDTr' { paneID 5 valueMessage 3 title \"More\" textTraits 130 }",
       "object 'NDTr' base 'dtri' { paneID 5 valueMessage 3 extra { pstring \"More\" int16 130 } }"},
      // The pane's own traits, limit and filter, not the MLTE pane's.
      {"object 'zmlt' { paneID 6 width 200 height 16 text \"Hi\" textTraits 130 maxChars 5 attributes 0x80 "
       "valueMessage 700 keyFilter 1 }",
       "object 'zmlt' base 'mlte' { paneID 6 width 200 height 16 extra { pstring \"Hi\" int16 130 int16 5 int8 -128 "
       "int32 700 int8 1 } }"},
  };
  for (const auto& c : cases) {
    const std::vector<UInt8> byName = Compile(c.byName);
    // Two empty results would compare equal, so a layout that yields no bytes has to stop the test
    // before the comparison.
    ASSERT_FALSE(byName.empty()) << c.byName;
    EXPECT_EQ(byName, Compile(c.byBase)) << c.byName;
  }
}

// Button 10 ("Save", 900) whose control modifier watches Option, button 11
// ("Open") whose descriptor modifier watches Command and Shift, view 30 that
// the resizer 40 grows, the named disclosure button 50 and the MLTE pane 60.
const char kLayoutFieldResources[] = R"(
resource 'Txtr' 130 { size 12 style 0 justification 1 mode 1 color { 0, 0, 0 } fontNumber 0 fontName "" }
resource 'WIND' 128 { bounds { 40, 20, 340, 420 } procID 0 visible true goAway true refCon 0 title "Fields" }
resource 'PPob' 1 {
  object 'wind' { windID 128 }
  begin
    object 'push' { paneID 10 width 96 height 20 left 16 top 16 valueMessage 900 title "Save" }
    begin
      object 'ZCtM' { watchOption true commandText "Cmd" optionText "Save All" commandMessage 1
                      optionMessage 901 }
    end
    object 'push' { paneID 11 width 96 height 20 left 16 top 48 title "Open" }
    begin
      object 'ZDsM' { watchCommand true watchShift true commandText "A" shiftText "B" commandShiftText "C"
                      optionText "D" }
    end
    object 'view' { paneID 30 width 200 height 40 left 16 top 80 }
    begin
      object 'Zstr' { paneID 40 width 80 height 16 text "one" redrawMode 3 target 30 }
    end
    object 'NDTr' { paneID 50 width 100 height 20 left 16 top 140 valueMessage 3 title "Options" textTraits 130 }
    object 'zmlt' { paneID 60 width 200 height 16 left 16 top 180 text "Hello" textTraits 130 maxChars 5
                    attributes 0x80 valueMessage 700 keyFilter 1 }
  end
}
)";

// A Pascal string keeps its length in byte 0 and its characters from byte 1, with no terminator,
// so the length must be passed on.
std::string PascalText(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(ToolkitLayoutFields, ObjectsBuiltFromNamedFieldsHoldThem) {
  uitest::Session session;
  session.UseResources(kLayoutFieldResources);
  RegisterToolkitClasses();
  RegisterAllTextClasses();
  RegisterModifierClasses();
  RegisterMLTEClasses();
  LApplication* app = session.MakeApplication();
  LWindow* window = LWindow::CreateWindow(1, app);
  session.RunUntilIdle();
  // Returns the pane's first descriptor modifier, or null when the pane or the modifier is absent.
  // Control modifiers are found the same way and cast down by the caller.
  auto attached = [&](PaneIDT id) -> ZDescriptorModifier* {
    LPane* pane = window->FindPaneByID(id);
    if (!pane) return nullptr;
    for (LAttachment* a : pane->GetAttachments())
      if (auto* m = dynamic_cast<ZDescriptorModifier*>(a)) return m;
    return nullptr;
  };
  Str255 text;

  auto* control = dynamic_cast<ZControlModifier*>(attached(10));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetWatchedMask(), optionKey);
  ASSERT_TRUE(control->GetText(4, text));
  EXPECT_EQ(PascalText(text), "Save All");
  EXPECT_FALSE(control->GetText(1, text)) << "Command is not watched";
  // Message 0 is the button's own valueMessage, not a field of the modifier.
  EXPECT_EQ(control->GetValueMessage(0), 900u);
  // Texts and messages differ here: the text for unwatched Command is refused above, yet its
  // message 1 is still answered.
  EXPECT_EQ(control->GetValueMessage(1), 1u);
  EXPECT_EQ(control->GetValueMessage(4), 901u);

  ZDescriptorModifier* descriptor = attached(11);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->GetWatchedMask(), cmdKey | shiftKey);
  // Entry 0 is the button's title. The others are indexed by modifier sum, so "C" at 3 is Command
  // 1 + Shift 2.
  const char* const texts[] = {"Open", "A", "B", "C"};
  for (UInt16 i = 0; i < 4; ++i) {
    ASSERT_TRUE(descriptor->GetText(i, text)) << i;
    EXPECT_EQ(PascalText(text), texts[i]);
  }
  EXPECT_FALSE(descriptor->GetText(4, text)) << "Option is not watched";

  auto* resizer = dynamic_cast<ZStaticTextResizer*>(window->FindPaneByID(40));
  ASSERT_NE(resizer, nullptr);
  EXPECT_EQ(resizer->GetResizeTarget(), window->FindPaneByID(30));
  EXPECT_EQ(resizer->GetRedrawMode(), kStaticTextRedrawNever);

  auto* disclosure = dynamic_cast<ZNamedDTButton*>(window->FindPaneByID(50));
  ASSERT_NE(disclosure, nullptr);
  disclosure->GetDescriptor(text);
  EXPECT_EQ(PascalText(text), "Options");
  EXPECT_EQ(disclosure->GetTextTraitsID(), 130);
  EXPECT_EQ(disclosure->GetValueMessage(), 3u);

  auto* mlte = dynamic_cast<ZMLTEPane*>(window->FindPaneByID(60));
  ASSERT_NE(mlte, nullptr);
  // "Hello" has exactly the five characters the limit allows.
  EXPECT_EQ(mlte->GetMaxChars(), 5);
  EXPECT_EQ(mlte->GetValueMessage(), 700u);
  EXPECT_TRUE(mlte->HasBox());
  EXPECT_FALSE(mlte->GetWordWrap());
  EXPECT_EQ(mlte->GetTextTraitsID(), 130);
  // The digits-only filter does not touch the layout's initial text, which is why the letters of
  // "Hello" survive below.
  EXPECT_EQ(mlte->GetKeyFilter(), &MLTEIntegerKeyFilter);
  EXPECT_EQ(mlte->GetText(), u"Hello");
  delete window;
}

}  // namespace
