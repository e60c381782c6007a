// Keystroke attachments: one key with its modifiers matched by the typed
// character or by the key's plain character on the current layout (option-p
// on the French layout too), and the hidden key's broadcast to the
// commanders above its host.
#include "platform/events/EventModifiers.h"
#include "platform/events/Keyboard.h"
#include "platform/text/ScriptManager.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZEditField.h"
#include "ui/ZHiddenKeyAttachment.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::FieldFixture;
using fieldtest::Key;
using fieldtest::Text;

constexpr UInt8 kPKey = 35;  // the P key on both layouts
constexpr MessageT kHidden = 'hide';

// A commander that listens, as windows and dialogs do.
class ListeningCommander : public LCommander, public uitest::SpyListener {
 public:
  explicit ListeningCommander(LCommander* super) : LCommander(super) {}
};

class ToolkitFieldKeystroke : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    ResetKeyboardLayoutCache();
  }
  void TearDown() override {
    ResetKeyboardLayoutCache();
    FieldFixture::TearDown();
  }
  void UseLayout(const char* setting) {
    fRoot.MakeDir("/etc/halvik");
    testsupport::WriteFile(fRoot.path() + kKeyboardLayoutSettingPath, std::string(setting) + "\n");
    ResetKeyboardLayoutCache();
  }
  // The character the P key types with `modifiers` on the current layout.
  static UInt8 PChar(UInt16 modifiers) {
    EXPECT_TRUE(LoadKeyboardLayoutCache());
    UInt32 state = 0;
    const void* layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
    return UInt8(KeyTranslate(layout, UInt16((modifiers & 0xFF00) | kPKey), &state));
  }
  testsupport::ScopedPlatformRoot fRoot;
};

TEST_F(ToolkitFieldKeystroke, OptionPMatchesOnEitherLayout) {
  ListeningCommander window(fCommander);
  auto* field = new ZEditField(Info(2), nullptr, 0, 40, false, false, &UKeyFilters::PrintingCharField, &window, 0);
  auto* hidden = new ZHiddenKeyAttachment(field, kHidden, 'p', optionKey | 0x00FF, false);
  EXPECT_EQ(hidden->GetModifiers(), optionKey);
  EXPECT_TRUE(field->HasAttachment(hidden));
  LCommander::SwitchTarget(field);

  for (const char* layout : {"U.S.", "French"}) {
    UseLayout(layout);
    const UInt8 optionP = PChar(optionKey);
    ASSERT_NE(optionP, 'p') << layout;
    EXPECT_EQ(PChar(0), 'p') << layout;
    struct Case {
      const char* label;
      EventRecord event;
      bool matches;
    } cases[] = {
        {"option-p", Key(optionP, optionKey, kPKey), true},
        {"typed p with option", Key('p', optionKey, 0), true},
        {"caps lock is a modifier", Key(optionP, optionKey | alphaLock, kPKey), false},
        {"plain p", Key('p', 0, kPKey), false},
        {"command-option-p", Key(optionP, optionKey | cmdKey, kPKey), false},
        {"option-o", Key(PChar(optionKey) + 1, optionKey, 31), false},
        {"auto-key not asked for", Key(optionP, optionKey, kPKey, autoKey), false},
        {"key up", Key(optionP, optionKey, kPKey, keyUp), false},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(hidden->KeyMatches(c.event), c.matches) << layout << ": " << c.label;
      window.Clear();
      fieldtest::SetText(field, "");
      field->ProcessKeyPress(c.event);
      if (c.matches) {
        // The field never sees the key; the commanders above hear it.
        EXPECT_EQ(Text(field), "") << layout << ": " << c.label;
        const std::vector<uitest::SpyListener::Heard> want{{kHidden, static_cast<LCommander*>(field)}};
        EXPECT_EQ(window.GetHeard(), want) << layout << ": " << c.label;
      } else {
        EXPECT_TRUE(window.GetHeard().empty()) << layout << ": " << c.label;
      }
    }
  }
  LCommander::SwitchTarget(nullptr);
  delete field;  // and its attachment
}

TEST_F(ToolkitFieldKeystroke, AutoKeyWhenAskedAndNoLayoutNoTranslation) {
  ListeningCommander window(fCommander);
  ListeningCommander pane(&window);
  auto* hidden = new ZHiddenKeyAttachment(&pane, kHidden, 'x', cmdKey, true);
  EXPECT_TRUE(hidden->KeyMatches(Key('x', cmdKey, 7, autoKey)));
  pane.ProcessKeyPress(Key('x', cmdKey, 7));
  // Every listening commander from the host up hears it.
  EXPECT_EQ(pane.Messages(), std::vector<MessageT>{kHidden});
  EXPECT_EQ(window.Messages(), std::vector<MessageT>{kHidden});

  // Without a usable layout only the typed character counts, and a key that
  // translates to nothing never matches a key character of 0.
  UseLayout("77");
  EXPECT_FALSE(hidden->KeyMatches(Key(0x01, cmdKey, 7)));
  auto* zero = new ZHiddenKeyAttachment(&pane, kHidden, 0, 0, false);
  UseLayout("U.S.");
  EXPECT_FALSE(zero->KeyMatches(Key('a', 0, 0)));
  EXPECT_TRUE(zero->KeyMatches(Key(0, 0, 0)));
}

}  // namespace
