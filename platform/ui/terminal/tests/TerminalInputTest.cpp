// The input decoder on byte strings: keys, sequences with modifiers, mouse
// reports, paste, the held-modifier toggles, the Escape wait, and bad bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/Keyboard.h"
#include "platform/ui/terminal/TerminalInput.h"

namespace {

using terminal::InputKind;
using terminal::TerminalInputDecoder;
using terminal::TerminalInputEvent;

// Unicode and position stay 0 here, so a match also checks that the decoder left them empty. A
// character with no Mac Roman code needs the full initializer instead, as the arrow case in the
// table does.
TerminalInputEvent K(UInt8 c, UInt8 key, UInt16 mods = 0) { return {InputKind::kKeyDown, c, key, mods, 0, {0, 0}}; }
// Takes the horizontal coordinate first, but the Point initializer wants the vertical one first,
// hence the swap. M(kind, 36, 40) is h 36, v 40.
TerminalInputEvent M(InputKind kind, SInt16 h, SInt16 v, UInt16 mods = 0) { return {kind, 0, 0, mods, 0, {v, h}}; }
// The mask is the whole set held after the change, not the one key toggled, so Held(0) means
// everything was let go.
TerminalInputEvent Held(UInt16 mods) { return {InputKind::kModifiers, 0, 0, mods, 0, {0, 0}}; }
TerminalInputEvent Kind(InputKind kind) { return {kind, 0, 0, 0, 0, {0, 0}}; }

// Text for failure messages. Codes print as numbers, so control characters stay readable, and the
// position prints as h,v in the argument order of M.
std::string Describe(const std::vector<TerminalInputEvent>& events) {
  std::string s;
  for (const auto& e : events)
    s += "{" + std::to_string(int(e.kind)) + " c" + std::to_string(e.charCode) + " k" + std::to_string(e.keyCode) +
         " m" + std::to_string(e.modifiers) + " u" + std::to_string(e.unicode) + " @" + std::to_string(e.where.h) +
         "," + std::to_string(e.where.v) + "} ";
  return s;
}

// Everything the bytes make, the Escape wait over at the end.
std::vector<TerminalInputEvent> DecodeAll(TerminalInputDecoder& decoder, const std::string& bytes) {
  auto events = decoder.Feed(bytes.data(), bytes.size(), 100);
  // The earliest tick at which a lone Escape fed at 100 is due. Without this call, cases that end
  // in an unfinished sequence would show nothing of what the wait decides.
  auto rest = decoder.Timeout(100 + TerminalInputDecoder::kEscapeTicks);
  events.insert(events.end(), rest.begin(), rest.end());
  return events;
}

struct DecodeCase {
  const char* label;
  // Filled from literals, which end at the first zero byte, so a case with a NUL needs an explicit
  // length. A hex digit straight after a \x escape would also join that escape.
  std::string bytes;
  std::vector<TerminalInputEvent> events;
};

class TerminalInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKeyboardLayoutCache();
    decoder.SetScreenCells(80, 24);
  }
  // A new fixture object is made for each test, so held modifiers and paste state don't pass from
  // one test to the next.
  TerminalInputDecoder decoder;
};

TEST_F(TerminalInput, DecodesKeysSequencesAndMouseReports) {
  // Mouse reports count cells from 1, and a cell is 8 by 16: column 5, row 3 gives h = 4 * 8 + 4 =
  // 36 and v = 2 * 16 + 8 = 40. A key's modifier parameter is 1 plus Shift 1, Alt 2, Control 4, so
  // 8 means all three. In a mouse report the same keys are 4, 8 and 16, which makes 28, and 32
  // marks motion. For a wheel event the character code holds the direction, 1 for up and 0 for
  // down.
  const std::vector<DecodeCase> cases = {
      {"letter", "a", {K('a', 0)}},
      {"shifted letter", "Q", {K('Q', 12, shiftKey)}},
      {"no Mac Roman form: code 0", "\xE2\x86\x92", {{InputKind::kKeyDown, 0, 0, 0, 0x2192, {0, 0}}}},
      {"Mac Roman", "\xC3\xBC", {K(0x9F, 0)}},
      {"control letter", "\x02", {K(2, 11, controlKey)}},
      {"Ctrl-A and Ctrl-E are Home and End", "\x01\x05", {K(1, 0x73, controlKey), K(4, 0x77, controlKey)}},
      {"Ctrl-Z suspends", "\x1a", {Kind(InputKind::kStop)}},
      {"Ctrl-C is Command-period", "\x03", {K('.', 47, cmdKey)}},
      {"return, tab, backspace", "\r\t\x7f\x08", {K(13, 0x24), K(9, 0x30), K(8, 0x33), K(8, 0x33)}},
      {"lone Escape after the wait", "\x1b", {K(27, 0x35)}},
      {"Alt is Command", "\x1bq", {K('q', 12, cmdKey)}},
      {"Alt-Ctrl-C", "\x1b\x03", {K('.', 47, cmdKey)}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {K(30, 0x7E), K(31, 0x7D), K(29, 0x7C), K(28, 0x7B)}},
      {"SS3 arrows and keypad Enter", "\x1bOA\x1bOM", {K(30, 0x7E), K(3, 0x4C)}},
      {"modifier parameters", "\x1b[1;2A\x1b[1;3B\x1b[1;5C\x1b[1;8D",
       {K(30, 0x7E, shiftKey), K(31, 0x7D, cmdKey), K(29, 0x7C, controlKey),
        K(28, 0x7B, shiftKey | cmdKey | controlKey)}},
      {"home end page forward delete", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[3;2~",
       {K(1, 0x73), K(4, 0x77), K(1, 0x73), K(4, 0x77), K(11, 0x74), K(12, 0x79), K(127, 0x75, shiftKey)}},
      {"SS3 Home and End, Shift-Home", "\x1bOH\x1bOF\x1b[1;2H", {K(1, 0x73), K(4, 0x77), K(1, 0x73, shiftKey)}},
      {"back tab", "\x1b[Z", {K(9, 0x30, shiftKey)}},
      {"function keys", "\x1bOP\x1b[1;2S\x1b[24~", {K(0x10, 0x7A), K(0x10, 0x76, shiftKey), K(0x10, 0x6F)}},
      {"F10 opens the menu bar", "\x1b[21~", {Kind(InputKind::kMenuBar)}},
      {"focus out and in", "\x1b[O\x1b[I", {Kind(InputKind::kSuspend), Kind(InputKind::kResume)}},
      {"click at the cell centre", "\x1b[<0;5;3M\x1b[<0;5;3m",
       {M(InputKind::kMouseDown, 36, 40), M(InputKind::kMouseUp, 36, 40)}},
      {"report bits", "\x1b[<28;1;1M\x1b[<0;1;1m",
       {M(InputKind::kMouseDown, 4, 8, shiftKey | cmdKey | controlKey), M(InputKind::kMouseUp, 4, 8)}},
      {"right button is a contextual click", "\x1b[<2;2;1M", {M(InputKind::kMouseDown, 12, 8, controlKey)}},
      {"drag and hover", "\x1b[<32;3;2M\x1b[<35;4;2M",
       {M(InputKind::kMouseMove, 20, 24), M(InputKind::kMouseMove, 28, 24)}},
      {"wheel up and down; the middle button and sideways ignored", "\x1b[<64;2;1M\x1b[<65;1;2M\x1b[<1;1;1M\x1b[<66;1;1M",
       {{InputKind::kWheel, 1, 0, 0, 0, {8, 12}}, {InputKind::kWheel, 0, 0, 0, 0, {24, 4}}}},
      {"release with no press", "\x1b[<0;1;1m", {}},
      {"report beyond the screen is clamped", "\x1b[<0;9999;99999999M\x1b[<0;0;0m",
       {M(InputKind::kMouseDown, 79 * 8 + 4, 23 * 16 + 8), M(InputKind::kMouseUp, 4, 8)}},
      {"F5 holds Option for one key", "\x1b[15~ab",
       {Held(optionKey), K('a', 0, optionKey), Held(0), K('b', 11)}},
      {"F6 holds Shift for one click", "\x1b[17~\x1b[<0;1;1M\x1b[<0;1;1m",
       {Held(shiftKey), M(InputKind::kMouseDown, 4, 8, shiftKey), M(InputKind::kMouseUp, 4, 8, shiftKey), Held(0)}},
      {"F7 pressed twice lets go", "\x1b[18~\x1b[18~", {Held(cmdKey), Held(0)}},
      {"toggles add up", "\x1b[18~\x1b[17~\x1b[A",
       {Held(cmdKey), Held(cmdKey | shiftKey), K(30, 0x7E, cmdKey | shiftKey), Held(0)}},
      // Bad input: dropped, never a Command key, never off the screen.
      {"cut CSI at the end", "\x1b[1;", {}},
      {"ESC [ alone is Alt-[", "\x1b[", {K('[', 33, cmdKey)}},
      {"huge parameters", "\x1b[99999999999999999999;99999999999~x", {K('x', 7)}},
      {"over-long sequence skipped to its end", "\x1b[" + std::string(200, '1') + "Ax", {K('x', 7)}},
      {"unknown and private sequences", "\x1b[?1;2c\x1b[>0q\x1b[5X\x1b[<1;2Mz", {K('z', 6)}},
      {"sequence broken by a control byte", "\x1b[1\r", {K(13, 0x24)}},
      {"invalid UTF-8", "\xFF\xC3(\xE2\x82\xC0\xED\xA0\x80y", {K('(', 25, shiftKey), K('y', 16)}},
  };
  for (const DecodeCase& c : cases) {
    // The decoder keeps state between calls. The right-button case ends with its press unreleased,
    // for example, which could turn the later release with no press into a real one.
    TerminalInputDecoder fresh;
    fresh.SetScreenCells(80, 24);
    const auto events = DecodeAll(fresh, c.bytes);
    EXPECT_EQ(events, c.events) << c.label << ": " << Describe(events);
  }
}

TEST_F(TerminalInput, BytesArrivingOneAtATimeDecodeTheSame) {
  // Sequences, a two-byte character, a paste and a toggle in one stream, so that a cut falls
  // inside each kind. It ends in a plain letter, which leaves nothing pending.
  const std::string stream =
      "ab\xC3\xBC\x1b[1;5C\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<0;6;3m\x1bq\x1bOP\x1b[200~p\x1b[A\x1b[201~\x1b[15~z";
  TerminalInputDecoder whole;
  const auto expected = DecodeAll(whole, stream);
  TerminalInputDecoder split;
  std::vector<TerminalInputEvent> events;
  for (char byte : stream) {
    auto some = split.Feed(&byte, 1, 100);  // no time passes: never the lone Escape
    events.insert(events.end(), some.begin(), some.end());
  }
  // The split decoder never gets a Timeout call, so this shows that the last byte finished
  // everything by itself.
  EXPECT_FALSE(split.Waiting());
  EXPECT_EQ(events, expected) << Describe(events);
  // Guards against both decoders losing the same events. Three characters, one arrow, three mouse
  // events, Alt-q and F1 make 9; the paste adds p, [ and A for 12; the toggle, z and the release
  // of the toggle make 15.
  EXPECT_EQ(expected.size(), 15u) << Describe(expected);
}

TEST_F(TerminalInput, EscapeWaitsForTheRestOfASequence) {
  EXPECT_TRUE(decoder.Feed("\x1b", 1, 10).empty());
  // One tick short of the limit, the Escape must still be held back, so that the bytes fed next
  // can complete it as a Down arrow.
  EXPECT_TRUE(decoder.Timeout(10 + TerminalInputDecoder::kEscapeTicks - 1).empty());
  EXPECT_EQ(decoder.Feed("[B", 2, 11), std::vector<TerminalInputEvent>{K(31, 0x7D)});
  EXPECT_TRUE(decoder.Feed("\x1b", 1, 20).empty());
  // The wait counts from the tick of the second Escape, 20, and not from the first one at 10.
  EXPECT_EQ(decoder.Timeout(20 + TerminalInputDecoder::kEscapeTicks), std::vector<TerminalInputEvent>{K(27, 0x35)});
  EXPECT_FALSE(decoder.Waiting());
}

TEST_F(TerminalInput, PasteIsTypedTextOnly) {
  // An Alt key, a mouse report and a cut end marker inside a paste are
  // text, their ESC bytes and other controls dropped (a line break and a
  // tab stay); only the full end marker ends it, and no held modifier
  // applies.
  const std::string inner = "a\x1bq\x1b[<0;1;1M\x01\x1b[201\r\t";
  // The expected text is the input less its ESC and \x01 bytes: 16 characters, so 17 events with
  // the toggle in front.
  std::string typed;
  for (char c : inner)
    if (c != '\x1b' && c != '\x01') typed += c;
  // F7 comes before the paste so that Command is held while the pasted text arrives.
  const auto events = DecodeAll(decoder, "\x1b[18~\x1b[200~" + inner + "\x1b[201~");
  // Stops the test on a wrong count, since the loop below indexes events by position in the typed
  // text.
  ASSERT_EQ(events.size(), 1 + typed.size()) << Describe(events);
  EXPECT_EQ(events[0], Held(cmdKey));
  for (size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(events[1 + i].kind, InputKind::kKeyDown);
    EXPECT_EQ(events[1 + i].charCode, UInt8(typed[i]));
    // Shift is left out of the mask because a pasted capital or symbol may carry it as part of the
    // character.
    EXPECT_EQ(events[1 + i].modifiers & (cmdKey | controlKey | optionKey), 0) << i;
  }
  EXPECT_FALSE(decoder.InPaste());
  EXPECT_EQ(decoder.HeldModifiers(), cmdKey);  // still held for the next real key
  // The same decoder goes on: the first real key takes the held Command, and only then is it let
  // go.
  EXPECT_EQ(DecodeAll(decoder, "w"), (std::vector<TerminalInputEvent>{K('w', 13, cmdKey), Held(0)}));
}

}  // namespace
