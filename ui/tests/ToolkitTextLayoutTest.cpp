// The toolkit's texts and buttons in a window built from the layout fuzz
// target's seed: registered by RegisterToolkitClasses, built, drawn through
// activation and deactivation, and closed.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZIntegerStaticText.h"
#include "ui/ZSortDirectionButton.h"
#include "ui/ZStaticTextResizer.h"
#include "ui/ZWindow.h"

namespace {

// Builds a window from layout bytes and works it through its public calls. Each test gives the
// session its resources, registers the classes, and only then lets UReanimator read the bytes,
// with a local LCommander as the super commander. One test takes the bytes from a file, the other
// compiles them from text. Both close the window and clear the target before the commander and the
// session go out of scope.
TEST(ToolkitTextLayout, SeedWindowBuildsDrawsAndCloses) {
  uitest::Session session;
  session.UseResources(
      R"(resource 'WIND' 128 { bounds { 40, 20, 280, 340 } procID 0 visible true goAway true refCon 0 title "T" })");
  RegisterToolkitClasses();
  std::ifstream in(std::string(HALVIK_SOURCE_DIR) + "/ui/fuzz/layout-corpus/texts", std::ios::binary);
  const std::vector<UInt8> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that cannot be opened yields no bytes rather than an error, so a wrong path stops the
  // test here.
  ASSERT_FALSE(data.empty());
  LCommander commander;
  const SReanimated built = UReanimator::ReadObjects(data.data(), data.size(), nullptr, &commander);
  auto* window = dynamic_cast<ZWindow*>(built.pane);
  ASSERT_NE(window, nullptr);
  Str255 text;
  window->FindPaneByID(11)->GetDescriptor(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "12,345");
  EXPECT_EQ(window->FindPaneByID(18)->GetValue(), 1);
  window->Show();
  // The window is drawn once in each state: UpdatePort follows both the activation and the
  // deactivation.
  window->Activate();
  window->UpdatePort();
  window->Deactivate();
  window->UpdatePort();
  window->DoClose();
  LCommander::SwitchTarget(nullptr);
}

TEST(ToolkitTextLayout, ResizerGrowsItsWindow) {
  uitest::Session session;
  const std::string rez = R"(
    resource 'WIND' 128 { bounds { 40, 20, 140, 340 } procID 0 visible true goAway true refCon 0 title "T" }
    resource 'PPob' 1 {
      object 'Zwnd' base 'wind' { windID 128 extra { int8 0 int8 0 } }
      begin
        object 'Zstr' base 'stxt' { paneID 10 width 80 height 16 text "one" extra { int8 0 int32 -1 } }
      end
    })";
  // The same text serves twice: the session gets its 'WIND', and CompileResource turns its 'PPob'
  // into the bytes to read.
  session.UseResources(rez);
  RegisterToolkitClasses();
  RegisterAllTextClasses();
  const std::vector<UInt8> data = uitest::CompileResource(rez, FourCC("PPob"), 1);
  LCommander commander;
  auto* window = dynamic_cast<ZWindow*>(UReanimator::ReadObjects(data.data(), data.size(), nullptr, &commander).pane);
  ASSERT_NE(window, nullptr);
  auto* resizer = dynamic_cast<ZStaticTextResizer*>(window->FindPaneByID(10));
  ASSERT_NE(resizer, nullptr);
  // The -1 in the layout stands for no pane ID; it makes the window itself the target.
  EXPECT_EQ(resizer->GetResizeTarget(), window);
  Rect before, after;
  window->GetGlobalBounds(before);
  // The length byte 0x1B is 27, the number of characters that follow.
  const UInt8 text[] = "\x1Bone two three four five six";
  resizer->SetDescriptor(text);
  window->GetGlobalBounds(after);
  // The text wraps from one line to three in 80 pixels: two more lines of 16 pixels, added at the
  // bottom.
  EXPECT_EQ(after.bottom - before.bottom, 32);
  EXPECT_EQ(after.top, before.top);
  window->DoClose();
  LCommander::SwitchTarget(nullptr);
}

}  // namespace
