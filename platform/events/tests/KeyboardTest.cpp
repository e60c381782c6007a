// KeyTranslate over the system's U.S. and French layouts (dead keys, the
// period that needs Shift), the setting and the Script Manager's cache, the
// reverse lookup, layouts the layer does not know or cannot use, and the
// cancel and default keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Keyboard.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/ScriptManager.h"
#include "platform/text/TextTables.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A key stroke: key code and modifiers (as in an event).
struct Stroke {
  // Virtual key code in the low seven bits; setting bit 7 turns the stroke into a key-up, as in
  // UInt8(0x80 | 2) for key 2.
  UInt8 key;
  UInt16 modifiers;
};

// One row of the translation table. The strokes run in order over one shared dead-key state, so a
// result can depend on the stroke before it.
struct TranslateCase {
  const char* label;
  // 0 picks the U.S. layout; the table uses 1 for the French one.
  SInt16 layout;
  std::vector<Stroke> strokes;
  std::vector<UInt32> results;  // one per stroke
};

// Gives each test its own platform root and drops the cached layout before and after it. Without
// the resets a layout loaded by one test would still be in the cache when the next one looks up a
// key.
class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { ResetKeyboardLayoutCache(); }
  void TearDown() override { ResetKeyboardLayoutCache(); }
  // Writes the setting file as a user's choice would be stored, then drops the cache, because a
  // layout that is already cached would hide the new setting.
  void UseLayout(const char* setting) {
    root.MakeDir("/etc/halvik");
    testsupport::WriteFile(root.path() + kKeyboardLayoutSettingPath, std::string(setting) + "\n");
    ResetKeyboardLayoutCache();
  }
  testsupport::ScopedPlatformRoot root;
};

// Packs a stroke the way KeyTranslate takes it: modifiers in the high byte, key code in the low
// one. Shift (0x0200) with key 47 (0x2F) gives 0x022F. The mask drops the low byte of the event's
// modifiers, which would otherwise run into the key code.
UInt16 Code(const Stroke& s) { return UInt16((s.modifiers & 0xFF00) | s.key); }

TEST_F(Keyboard, TranslatesBothLayouts) {
  const UInt32 dead = 0;  // a dead key answers nothing
  // A result holds up to two characters, the second in the low word and the first in the high
  // word. A dead key followed by a letter it cannot combine with gives both: acute then x is 0xAB
  // << 16 | 0x78, or 0x00AB0078. Followed by a space, the accent comes alone. In the key-up row,
  // releasing key 2 between the accent and the letter must not use up the accent, so key 0 still
  // gives 0x87.
  const std::vector<TranslateCase> cases = {
      {"US letters", 0, {{0, 0}, {0, shiftKey}, {0, alphaLock}, {0, controlKey}, {0, cmdKey}}, {'a', 'A', 'A', 1, 'a'}},
      {"US period", 0, {{47, 0}, {47, shiftKey}, {47, cmdKey}}, {'.', '>', '.'}},
      {"US acute", 0, {{14, optionKey}, {14, 0}}, {dead, 0x8E}},
      {"US acute capital", 0, {{14, optionKey}, {14, shiftKey}}, {dead, 0x83}},
      {"US acute unmatched", 0, {{14, optionKey}, {7, 0}}, {dead, 0xAB << 16 | 'x'}},
      {"US acute space", 0, {{14, optionKey}, {49, 0}}, {dead, 0xAB}},
      {"US umlaut y", 0, {{32, optionKey}, {16, 0}}, {dead, 0xD8}},
      {"US tilde n", 0, {{45, optionKey}, {45, 0}}, {dead, 0x96}},
      {"US grave twice", 0, {{50, optionKey}, {50, optionKey}}, {dead, 0x60 << 16 | 0x60}},
      {"US key up keeps the dead key", 0, {{14, optionKey}, {UInt8(0x80 | 2), 0}, {0, 0}}, {dead, 'd', 0x87}},
      {"US right-hand shift", 0, {{0, 0x2000}}, {'A'}},
      {"French letters", 1, {{12, 0}, {0, 0}, {13, shiftKey}, {41, 0}}, {'a', 'q', 'Z', 'm'}},
      {"French period needs Shift", 1, {{43, 0}, {43, shiftKey}, {43, cmdKey | shiftKey}, {47, cmdKey}},
       {';', '.', '.', ':'}},
      {"French number row", 1, {{18, 0}, {18, shiftKey}, {19, 0}}, {'&', '1', 0x8E}},
      {"French circumflex", 1, {{33, 0}, {14, 0}}, {dead, 0x90}},
      {"French umlaut", 1, {{33, shiftKey}, {32, 0}}, {dead, 0x9F}},
      {"French grave", 1, {{42, 0}, {12, 0}}, {dead, 0x88}},
      {"French circumflex space", 1, {{33, 0}, {49, 0}}, {dead, '^'}},
      {"French circumflex unmatched", 1, {{33, 0}, {11, 0}}, {dead, UInt32('^') << 16 | 'b'}},
  };
  for (const TranslateCase& c : cases) {
    UseLayout(c.layout == 0 ? "U.S." : "French");
    ASSERT_TRUE(LoadKeyboardLayoutCache()) << c.label;
    // The Script Manager hands out the cached layout's address as a plain number. It is read again
    // for each case because UseLayout has dropped the previous cache.
    const void* data = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
    ASSERT_NE(data, nullptr);
    // KeyTranslate keeps a pending dead key here between calls, so it starts at 0 for each case
    // and must not be reset between the strokes.
    UInt32 state = 0;
    std::vector<UInt32> got;
    for (const Stroke& s : c.strokes) got.push_back(KeyTranslate(data, Code(s), &state));
    EXPECT_EQ(got, c.results) << c.label;
    // Each row ends on a stroke that uses up its dead key, so nothing may be left pending.
    EXPECT_EQ(state, 0u) << c.label;
  }
  // é of the U.S. acute is é in Unicode.
  EXPECT_EQ(text_tables::kMacRomanToUnicode[0x8E], 0x00E9);
}

TEST_F(Keyboard, CommandPeriodOnAFrenchKeyboard) {
  // A cancel-key check translates with the event's Shift, Option and
  // Control only: Command-Shift-; is Command-period on the French layout.
  UseLayout("French");
  ASSERT_TRUE(LoadKeyboardLayoutCache());
  const void* data = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  const UInt16 event = cmdKey | shiftKey;
  UInt32 state = 0;
  // Masking takes Command out and leaves Shift: 0x0300 becomes 0x0200, and with key 43 (0x2B) the
  // code is 0x022B. The table above shows the French layout answering that with a period.
  const UInt32 both = KeyTranslate(data, UInt16((event & (shiftKey | optionKey | controlKey)) | 43), &state);
  // Either half of the result may carry the character, so a cancel check has to look at both.
  EXPECT_TRUE((both & 0xFF) == '.' || ((both >> 16) & 0xFF) == '.');
  // And the terminal front end finds the key for a typed period there.
  UInt8 key = 0;
  UInt16 modifiers = 0;
  ASSERT_TRUE(FindKeyForCharacter('.', &key, &modifiers));
  EXPECT_EQ(key, 43);
  EXPECT_EQ(modifiers, shiftKey);
}

TEST_F(Keyboard, SettingPicksTheLayoutAndTheScriptKeepsItsID) {
  EXPECT_EQ(GetScriptVariable(smRoman, smScriptKeys), 0);  // no setting: U.S.
  // A setting may be a layout name or its resource ID. A word that is neither falls back to U.S.,
  // while a number is taken as it stands, as the test of layout 77 shows.
  for (auto [setting, id] : std::vector<std::pair<const char*, long>>{
           {"French", 1}, {"US", 0}, {"1", 1}, {"nonsense", 0}, {"U.S.", 0}}) {
    UseLayout(setting);
    EXPECT_EQ(GetScriptVariable(smRoman, smScriptKeys), id) << setting;
    EXPECT_EQ(GetScriptVariable(smCurrentScript, smScriptKeys), id) << setting;
  }
  EXPECT_EQ(GetScriptVariable(smJapanese, smScriptKeys), 0);

  // The keyboard script's resource, as a caller gets it, translates too;
  // an address the layer does not know gives nothing.
  UseLayout("French");
  Handle h = GetResource('KCHR', 1);
  ASSERT_NE(h, nullptr);
  HLock(h);
  UInt32 state = 0;
  EXPECT_EQ(KeyTranslate(*h, 12, &state), UInt32('a'));
  HUnlock(h);
  // The same bytes at another address. The layer recognises a layout by where it lies, not by its
  // contents, so this copy must be refused.
  std::vector<char> copy(*h, *h + GetHandleSize(h));
  // Any value other than 0 would do: the refused call has to clear the state as well as return 0.
  state = 7;
  EXPECT_EQ(KeyTranslate(copy.data(), 12, &state), 0u);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(KeyTranslate(nullptr, 12, &state), 0u);
}

TEST_F(Keyboard, AMissingLayoutIsNotUsed) {
  // A number without a layout behind it does not fall back to U.S. The cache stays empty, and the
  // reverse lookup then has nothing to search.
  UseLayout("77");
  EXPECT_FALSE(LoadKeyboardLayoutCache());
  EXPECT_EQ(GetScriptManagerVariable(smKCHRCache), 0);
  UInt8 key = 0;
  EXPECT_FALSE(FindKeyForCharacter('a', &key, nullptr));
}

// No setting is written and no layout is loaded beforehand, so the lookup has to load the default
// U.S. layout itself.
TEST_F(Keyboard, ReverseLookupPrefersFewerModifiers) {
  struct Case {
    UInt8 character;
    bool found;
    UInt8 key;
    UInt16 modifiers;
  };
  for (const Case& c : std::vector<Case>{{'a', true, 0, 0},
                                         {'A', true, 0, shiftKey},
                                         {'1', true, 18, 0},
                                         {'>', true, 47, shiftKey},
                                         {0xA7, true, 1, optionKey},  // ß
                                         {0x81, true, 0, shiftKey | optionKey},  // Å
                                         {0x0D, true, 36, 0},
                                         {0x8E, false, 0, 0}}) {  // é takes a dead key
    // Starts away from 0, because key 0 with no modifiers is the right answer for 'a' and an
    // output left unwritten would otherwise pass.
    UInt8 key = 0xFF;
    UInt16 modifiers = 0xFFFF;
    EXPECT_EQ(FindKeyForCharacter(c.character, &key, &modifiers), c.found) << int(c.character);
    if (!c.found) continue;
    EXPECT_EQ(key, c.key) << int(c.character);
    EXPECT_EQ(modifiers, c.modifiers) << int(c.character);
  }
}

}  // namespace

namespace {

// Builds a key event with the character in the message's low byte and the key code in the byte
// above: '.' (0x2E) on key 47 (0x2F) gives 0x2F2E. The fields not set here stay zero.
EventRecord KeyEvent(UInt8 character, UInt8 keyCode, UInt16 modifiers = 0, EventKind what = keyDown) {
  EventRecord e{};
  e.what = what;
  e.message = UInt32(keyCode) << 8 | character;
  e.modifiers = modifiers;
  return e;
}

// The one cancel and default rule the dialogs share: the keypad's Clear is
// no Escape, the layout decides which key is the period, and repeats count
// only where the caller takes them.
TEST_F(Keyboard, CancelAndDefaultKeysFollowOneRule) {
  // The cancel answer is given per layout because the period moves: key 47 with Command is a
  // period on the U.S. layout but a colon on the French one. The default keys answer alike on
  // both.
  struct Case {
    const char* label;
    EventRecord event;
    bool usCancel, frenchCancel, isDefault;
  };
  const Case cases[] = {
      {"Escape", KeyEvent(kEscapeCharCode, kEscapeKeyCode), true, true, false},
      {"Escape from a key with no code", KeyEvent(kEscapeCharCode, 0), true, true, false},
      {"the keypad's Clear", KeyEvent(kClearCharCode, kClearKeyCode), false, false, false},
      {"Shift-Escape", KeyEvent(kEscapeCharCode, kEscapeKeyCode, shiftKey), false, false, false},
      {"Command-period, U.S. key", KeyEvent('.', kPeriodKeyCode, cmdKey), true, false, false},
      {"Command-Shift-; (French period)", KeyEvent('.', 43, cmdKey | shiftKey), false, true, false},
      {"Control-period", KeyEvent('.', kPeriodKeyCode, controlKey), false, false, false},
      {"Return", KeyEvent(kReturnCharCode, kReturnKeyCode), false, false, true},
      {"Enter", KeyEvent(kEnterCharCode, kEnterKeyCode), false, false, true},
      {"Command-Return", KeyEvent(kReturnCharCode, kReturnKeyCode, cmdKey), false, false, false},
      {"Return going up", KeyEvent(kReturnCharCode, kReturnKeyCode, 0, keyUp), false, false, false},
  };
  for (const char* layout : {"U.S.", "French"}) {
    UseLayout(layout);
    const bool us = std::string(layout) == "U.S.";
    for (const Case& c : cases) {
      // None of these events is a repeat, so the caller's choice about repeats must not change the
      // answer.
      for (KeyRepeats repeats : {KeyRepeats::kIgnored, KeyRepeats::kTaken}) {
        EXPECT_EQ(IsCancelKeyEvent(c.event, repeats), us ? c.usCancel : c.frenchCancel) << layout << ": " << c.label;
        EXPECT_EQ(IsDefaultKeyEvent(c.event, repeats), c.isDefault) << layout << ": " << c.label;
      }
      EventRecord repeat = c.event;
      // Turns a press into its repeat. The key-up row keeps its kind, so it must go on being
      // refused in both modes.
      if (repeat.what == keyDown) repeat.what = autoKey;
      EXPECT_FALSE(IsCancelKeyEvent(repeat, KeyRepeats::kIgnored)) << c.label;
      EXPECT_FALSE(IsDefaultKeyEvent(repeat, KeyRepeats::kIgnored)) << c.label;
      // Where repeats are taken, a held key must be judged exactly as its first press was.
      EXPECT_EQ(IsCancelKeyEvent(repeat, KeyRepeats::kTaken), IsCancelKeyEvent(c.event, KeyRepeats::kTaken)) << c.label;
      EXPECT_EQ(IsDefaultKeyEvent(repeat, KeyRepeats::kTaken), IsDefaultKeyEvent(c.event, KeyRepeats::kTaken))
          << c.label;
    }
  }
}

}  // namespace
