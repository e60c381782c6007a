/*
 * Tests the text object through its public calls, with the window, event queue, scrap and glyph
 * records as its surroundings. The fixture keeps one focused, active object in one window; tests
 * load text and a selection with Set, act by typing, clicking or calling the API, then read back
 * text, selection, beeps, scrap or drawn runs. Offsets count UTF-16 units, so an emoji takes two,
 * and many cases check that no edit or selection splits such a pair. Each test must delete any
 * further object it creates, because TearDown expects none to be left.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/tests/EventsFixture.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/MLTE.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/Windows.h"

namespace {

// UTF-16 shown as UTF-8, with surrogates and control characters escaped, so
// that a lone surrogate in the text shows in a failure.
std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      // The escape is a backslash, the u and four digits, so with the closing zero it needs 7 of
      // the 12 bytes.
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    } else if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // Two-byte form: U+00E9 gives 0xC3 and 0xA9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      // Three-byte form: U+FFFD gives 0xEF, 0xBF and 0xBD. Surrogates were escaped above, so what
      // arrives here is a whole character.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A filter sees one UTF-16 unit at a time and answers whether it may enter; the second argument is
// not used here.
Boolean DigitsOnly(UniChar c, void*) { return c >= '0' && c <= '9'; }
Boolean NoSpaces(UniChar c, void*) { return c != ' '; }

std::string ScrapFlavor(ScrapFlavorType type) {
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  Size n = 0;
  // A missing flavour gives a marker, so it cannot be mistaken for one that is present but empty.
  if (GetScrapFlavorSize(s, type, &n) != noErr) return "<none>";
  std::string out(size_t(n), '\0');
  GetScrapFlavorData(s, type, &n, out.data());
  return out;
}

void PutScrap(const std::vector<std::pair<ScrapFlavorType, std::string>>& flavors) {
  // Clearing comes first because it makes earlier scrap references stale. An empty list therefore
  // leaves an empty scrap.
  ClearCurrentScrap();
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  for (const auto& [type, bytes] : flavors) PutScrapFlavor(s, type, 0, Size(bytes.size()), bytes.data());
}

std::string Utxt(const std::u16string& s) {
  // The explicit length keeps zero bytes, which half of every ASCII unit is, and the bytes stay in
  // the machine's own order.
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// A window whose content starts at (20, 50) global, holding an object framed
// 80 x 64 (10 characters, 4 lines) at its top left, focused and active.
class MLTETest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    ResetScreens();
    ResetWindows();
    ASSERT_EQ(noErr, TXNInitTextension(nullptr, 0, 0));
    Rect content{50, 20, 150, 220};
    window_ = NewCWindow(nullptr, &content, nullptr, true, documentProc, kFirstWindowOfClass, true, 0);
    ASSERT_NE(nullptr, window_);
    Rect frame{0, 0, 64, 80};
    ASSERT_EQ(noErr, TXNNewObject(nullptr, window_, &frame, 0, kTXNTextEditStyleFrameType, kTXNTextensionFile,
                                  kTXNSystemDefaultEncoding, &txn_, &frameID_, nullptr));
    // Focus and activation are separate states, and the selection is drawn only when both are on.
    TXNFocus(txn_, true);
    TXNActivate(txn_, frameID_, kScrollBarsAlwaysActive);
    ClearCurrentScrap();
  }
  void TearDown() override {
    // The object draws in the window, so it goes before the window does.
    TXNDeleteObject(txn_);
    EXPECT_EQ(0, MLTELiveObjects());
    TXNTerminateTextension();
    DisposeWindow(window_);
    ResetWindows();
    EventsTest::TearDown();
  }

  std::u16string Text() const {
    Handle h = nullptr;
    EXPECT_EQ(noErr, TXNGetData(txn_, kTXNStartOffset, kTXNEndOffset, &h));
    // Handle sizes are in bytes, two to a unit. The handle belongs to the caller and is disposed
    // after the copy.
    std::u16string out(size_t(GetHandleSize(h)) / 2, u'\0');
    if (!out.empty()) std::memcpy(out.data(), *h, out.size() * 2);
    DisposeHandle(h);
    return out;
  }
  std::pair<TXNOffset, TXNOffset> Sel() const {
    TXNOffset a = 0, b = 0;
    TXNGetSelection(txn_, &a, &b);
    return {a, b};
  }
  // Replaces the whole text and then sets the selection. It goes through TXNSetData, so a maximum
  // length already in force cuts the text given here.
  void Set(const std::u16string& text, TXNOffset a, TXNOffset b) {
    ASSERT_EQ(noErr, TXNSetData(txn_, kTXNUnicodeTextData, text.data(), text.size() * 2, kTXNStartOffset,
                                kTXNEndOffset));
    TXNSetSelection(txn_, a, b);
  }
  // Typing as the event layer delivers it: one text-input event a character
  // (a well-formed pair together), to the window's target.
  void Type(const std::u16string& text, UInt32 kind = kEventTextInputUnicodeForKeyEvent) {
    // A high surrogate followed by a low one goes out as one event of two units; a lone half goes
    // out by itself. An "a", an emoji and a "b" thus make three events from four units.
    for (size_t i = 0; i < text.size();) {
      size_t n = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                  text[i + 1] <= 0xDFFF)
                     ? 2
                     : 1;
      SendText(text.substr(i, n), kind);
      i += n;
    }
  }
  // The text size and fixLen are in bytes. A negative fixLen leaves that parameter out of the
  // event.
  OSStatus SendText(const std::u16string& text, UInt32 kind, SInt32 fixLen = -1) {
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassTextInput, kind, 0, 0, &e);
    SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, UInt32(text.size() * 2), text.data());
    if (fixLen >= 0) SetEventParameter(e, kEventParamTextInputSendFixLen, typeSInt32, sizeof fixLen, &fixLen);
    OSStatus err = SendEventToEventTarget(e, GetWindowEventTarget(window_));
    ReleaseEvent(e);
    return err;
  }
  // Takes window coordinates, h first, and adds the content origin of 20, 50 to make them global.
  // The time is the current tick, so two clicks at one place count as a double click unless
  // AdvanceTicks runs between them.
  void Click(SInt16 h, SInt16 v, UInt16 modifiers = 0) {
    EventRecord e{mouseDown, 0, TickCount(), Point{SInt16(v + 50), SInt16(h + 20)}, modifiers};
    TXNClick(txn_, &e);
  }
  // Baselines sit 12 below the top of each 16-high line. The text of all runs is joined; the
  // marks, '^' for an inverted run and '.' for others, are appended to what the string already
  // holds, so a caller that reuses it must clear it.
  std::string Line(int line, std::string* inverted = nullptr) {
    std::string text;
    for (const GlyphRun& run : GlyphRunsOnLine(GetWindowPort(window_), SInt16(12 + 16 * line))) {
      text += run.text;
      if (inverted) *inverted += std::string(run.text.size(), run.inverted ? '^' : '.');
    }
    return text;
  }

  WindowRef window_ = nullptr;
  TXNObject txn_ = nullptr;
  TXNFrameID frameID_ = 0;
};

}  // namespace

// Typed text of any units: kept well formed, edited at the selection, and
// the selection never inside a pair or past the end.
TEST_F(MLTETest, TypingKeepsTextWellFormed) {
  // The selection a to b is set before typing, and sel is where it must stand afterwards. Some
  // literals are split in two because a hex escape would otherwise swallow a following letter such
  // as b as one more digit.
  struct Case {
    const char* name;
    std::u16string text;
    TXNOffset a, b;
    std::u16string typed;
    std::u16string want;
    std::pair<TXNOffset, TXNOffset> sel;
  };
  // Editing keys arrive as control characters: 0x1C and 0x1D move left and right, 0x01 and 0x04 go
  // to the line's start and end. In the arrows case the caret goes from 1 to 3, X makes "abcX"
  // with the caret at 4, three steps left reach 1, and Y gives "aYbcX" with the caret at 2. The
  // case with a NUL passes its length, as the literal would otherwise end there.
  const Case cases[] = {
      {"insert", u"ac", 1, 1, u"b", u"abc", {2, 2}},
      {"replace selection", u"hello", 1, 4, u"EY", u"hEYo", {3, 3}},
      {"backspace", u"abc", 3, 3, u"\b\b", u"a", {1, 1}},
      {"backspace selection", u"abcd", 1, 3, u"\b", u"ad", {1, 1}},
      {"backspace at start", u"ab", 0, 0, u"\b", u"ab", {0, 0}},
      {"forward delete", u"abc", 0, 0, u"\x7F", u"bc", {0, 0}},
      {"arrows", u"abc", 1, 1, u"\x1D\x1DX\x1C\x1C\x1CY", u"aYbcX", {2, 2}},
      {"arrow collapses selection", u"abcd", 1, 3, u"\x1CZ", u"aZbcd", {2, 2}},
      // Each event is a key of its own: CR then LF are two line ends.
      {"CR and LF typed", u"", 0, 0, u"a\r\nb\nc\r", u"a\r\rb\rc\r", {7, 7}},
      {"NUL and controls dropped", u"", 0, 0, std::u16string(u"a\0b\x02\x1B\x10\tc", 8), u"ab\tc", {4, 4}},
      {"Home and End: the line's ends", u"ab\rcd", 4, 4, u"\x01X\x04Y", u"ab\rXcdY", {7, 7}},
      {"lone surrogates", u"", 0, 0, u"a\xD800" u"b\xDC00", u"a\xFFFD" u"b\xFFFD", {4, 4}},
      {"pair", u"ab", 1, 1, u"\xD83D\xDE00", u"a\xD83D\xDE00" u"b", {3, 3}},
      {"backspace removes a pair", u"a\xD83D\xDE00", 3, 3, u"\b", u"a", {1, 1}},
      {"left arrow steps over a pair", u"\xD83D\xDE00", 2, 2, u"\x1CX", u"X\xD83D\xDE00", {1, 1}},
      {"forward delete removes a pair", u"\xD83D\xDE00z", 0, 0, u"\x7F", u"z", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.text, c.a, c.b);
    Type(c.typed);
    EXPECT_EQ(Show(c.want), Show(Text()));
    EXPECT_EQ(c.sel, Sel());
  }
  // The classic key path: a Mac Roman character.
  Set(u"", 0, 0);
  // 0x8E is e acute in Mac Roman and must come out as U+00E9.
  EventRecord key{keyDown, 0x8E, TickCount(), {0, 0}, 0};
  TXNKeyDown(txn_, &key);
  EXPECT_EQ(Show(u"\xE9"), Show(Text()));
  // Within one event CR LF is one line end.
  Set(u"", 0, 0);
  SendText(u"a\r\nb\n", kEventTextInputUnicodeForKeyEvent);
  EXPECT_EQ("a\\u000Db\\u000D", Show(Text()));
  // An input-area update inserts only its fixed part.
  Set(u"", 0, 0);
  // The fixed length of 4 bytes is two units, so "cd" is still being composed and stays out of the
  // text.
  EXPECT_EQ(noErr, SendText(u"abcd", kEventTextInputUpdateActiveInputArea, 4));
  EXPECT_EQ("ab", Show(Text()));
  // A key typed with Command is left to the menus: not handled, not text.
  for (UInt32 modifiers : {UInt32(cmdKey), UInt32(shiftKey)}) {
    Set(u"", 0, 0);
    EventRef raw = nullptr, e = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &raw);
    SetEventParameter(raw, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, 0, 0, &e);
    // The modifiers are not on the text event itself; they are found through the raw key event it
    // carries.
    SetEventParameter(e, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof raw, &raw);
    const UniChar x = 'x';
    SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, sizeof x, &x);
    const OSStatus err = SendEventToEventTarget(e, GetWindowEventTarget(window_));
    ReleaseEvent(e);
    ReleaseEvent(raw);
    EXPECT_EQ(modifiers == cmdKey ? OSStatus(eventNotHandledErr) : OSStatus(noErr), err);
    EXPECT_EQ(modifiers == cmdKey ? "" : "x", Show(Text()));
  }
}

TEST_F(MLTETest, FiltersAndMaximumLength) {
  struct Case {
    const char* name;
    MLTECharFilterProc filter;
    UInt32 max;
    std::u16string text;
    TXNOffset a, b;
    std::u16string typed;
    std::u16string want;
    // How many typed events are refused, each with one beep.
    int beeps;
  };
  // In the case with filter and maximum, 9 enters, x fails the filter, 8 fills the length of 2 and
  // 7 is too long: "98" and two beeps. A selection counts as room, so with all of "abc" selected
  // x, y and z fit in 3. A pair needs two units, so at 2 of 3 it is refused whole, with one beep.
  const Case cases[] = {
      {"digits", DigitsOnly, 0, u"", 0, 0, u"1a2 3", u"123", 2},
      {"no spaces, returns pass", NoSpaces, 0, u"", 0, 0, u"a b\rc", u"ab\rc", 1},
      {"maximum", nullptr, 3, u"ab", 2, 2, u"cde", u"abc", 2},
      {"selection replaced at maximum", nullptr, 3, u"abc", 0, 3, u"xyz", u"xyz", 0},
      {"pair not split at maximum", nullptr, 3, u"ab", 2, 2, u"\xD83D\xDE00", u"ab", 1},
      {"pair fits", nullptr, 4, u"ab", 2, 2, u"\xD83D\xDE00", u"ab\xD83D\xDE00", 0},
      {"filter and maximum", DigitsOnly, 2, u"", 0, 0, u"9x87", u"98", 2},
      {"refused key keeps the selection", DigitsOnly, 0, u"12", 0, 2, u"x\x01", u"12", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filter and maximum are replaced before the text is loaded, since the limit of the previous
    // case would still cut it.
    MLTESetKeyFilter(txn_, c.filter, nullptr);
    MLTESetMaxLength(txn_, c.max);
    Set(c.text, c.a, c.b);
    // The beep count runs on through the whole session, so only the difference belongs to this
    // case.
    UInt32 before = SysBeepCount();
    Type(c.typed);
    EXPECT_EQ(Show(c.want), Show(Text()));
    EXPECT_EQ(c.beeps, int(SysBeepCount() - before));
    auto [a, b] = Sel();
    EXPECT_LE(a, b);
    EXPECT_LE(b, Text().size());
  }
  // The program's own text keeps the maximum and well-formed text too, but
  // passes no filter.
  MLTESetMaxLength(txn_, 3);
  MLTESetKeyFilter(txn_, DigitsOnly, nullptr);
  // Of the seven units given three are kept, and the third, a high surrogate without its partner,
  // becomes U+FFFD. The letters stay although the filter takes digits only.
  Set(u"ab\xDBFF" u"cdef", 0, 0);
  EXPECT_EQ(Show(u"ab\xFFFD"), Show(Text()));
}

TEST_F(MLTETest, Selection) {
  // Five units: the pair fills offsets 1 and 2, so 2 is the one offset that lies inside it.
  Set(u"a\xD83D\xDE00" u"bc", 0, 0);
  struct Case {
    TXNOffset a, b;
    std::pair<TXNOffset, TXNOffset> want;
  };
  // Ends given in reverse are put in order, and offsets past the end are held to 5. In the last
  // case the start moves from 2 back to 1 and the end down to 5.
  const Case cases[] = {
      {1, 3, {1, 3}},          {3, 1, {1, 3}},
      {2, 2, {1, 1}},  // inside the pair: to its start
      {0, 99, {0, 5}},         {kTXNEndOffset, kTXNEndOffset, {5, 5}},
      {2, 0xFFFFFFF0u, {1, 5}},
  };
  for (const Case& c : cases) {
    TXNSetSelection(txn_, c.a, c.b);
    EXPECT_EQ(c.want, Sel()) << c.a << ", " << c.b;
  }
  TXNSelectAll(txn_);
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{0, 5}), Sel());

  // Clicks: nearest boundary, Shift extends from the fixed end, a double
  // click selects a word.
  Set(u"one two\rthree", 0, 0);
  // 11 lies 3 from the boundary at 8 and 5 from the one at 16, so the caret goes to offset 1.
  Click(11, 4);
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{1, 1}), Sel());
  // Lets the double-click time run out, so the next click counts as a single one.
  AdvanceTicks(100);
  // Height 20 is in the second line, which starts at offset 8. Its five letters end at 40, so 44
  // is past them and gives 13.
  Click(44, 20, shiftKey);
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{1, 13}), Sel());
  Click(500, 8);  // past the end of line 1: before the return
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{7, 7}), Sel());
  AdvanceTicks(100);
  // 34 is nearest to the boundary at 32, offset 4, where "two" begins. The two clicks share a tick
  // and a place and select 4 to 7.
  Click(34, 4);
  Click(34, 4);
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{4, 7}), Sel());
  AdvanceTicks(100);
  // Below the text the last line is taken, and left of it the line's start, which is offset 8.
  Click(-50, 900);  // below the text
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{8, 8}), Sel());
}

TEST_F(MLTETest, CutCopyPaste) {
  // Copy puts both flavours; Mac Roman lacks the emoji.
  Set(u"x\xE9\xD83D\xDE00y", 1, 4);
  EXPECT_EQ(noErr, TXNCopy(txn_));
  EXPECT_EQ(Utxt(u"\xE9\xD83D\xDE00"), ScrapFlavor(kScrapFlavorTypeUnicode));
  // The accented letter is the one byte 0x8E, and the two units of the emoji become a single
  // question mark.
  EXPECT_EQ("\x8E?", ScrapFlavor(kScrapFlavorTypeText));
  EXPECT_EQ(noErr, TXNCut(txn_));
  EXPECT_EQ("xy", Show(Text()));
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{1, 1}), Sel());
  // The cases further down paste without this call right after changing the scrap, so a paste uses
  // the scrap as it is at that moment.
  EXPECT_EQ(noErr, TXNConvertFromPublicScrap());
  EXPECT_EQ(noErr, TXNPaste(txn_));
  EXPECT_EQ(Show(u"x\xE9\xD83D\xDE00y"), Show(Text()));
  // The caret lands behind the pasted text: 1 plus three units.
  EXPECT_EQ((std::pair<TXNOffset, TXNOffset>{4, 4}), Sel());
  // An empty selection leaves the scrap alone.
  TXNSetSelection(txn_, 2, 2);
  EXPECT_EQ(noErr, TXNCopy(txn_));
  // The earlier copy must still be there.
  EXPECT_EQ("\x8E?", ScrapFlavor(kScrapFlavorTypeText));

  struct Case {
    const char* name;
    std::vector<std::pair<ScrapFlavorType, std::string>> scrap;
    UInt32 max;
    std::u16string want;
    OSStatus err;
  };
  // In the TEXT case the NUL is dropped, CR LF becomes one return, the lone LF another, and 0xFF
  // and 0xC3 turn into their Mac Roman characters. The odd byte q after the two lone halves is
  // half a unit and is dropped. With a maximum of 5 the brackets use 2, so three digits fit.
  const Case cases[] = {
      {"utxt wins", {{kScrapFlavorTypeText, "T"}, {kScrapFlavorTypeUnicode, Utxt(u"U")}}, 0, u"[U]", noErr},
      {"TEXT of any bytes", {{kScrapFlavorTypeText, std::string("a\0\r\nb\n\xFF\xC3", 8)}}, 0,
       u"[a\rb\r\x02C7\x221A]", noErr},
      {"utxt with lone halves and an odd byte", {{kScrapFlavorTypeUnicode, Utxt(u"\xDC00z\xD800") + "q"}}, 0,
       u"[\xFFFDz\xFFFD]", noErr},
      {"cut to the maximum", {{kScrapFlavorTypeUnicode, Utxt(u"12345")}}, 5, u"[123]", noErr},
      {"nothing to paste", {}, 0, u"[]", scrapFlavorNotFoundErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MLTESetMaxLength(txn_, c.max);
    PutScrap(c.scrap);
    // The caret sits between the brackets, so the result shows both what was inserted and that its
    // surroundings stayed.
    Set(u"[]", 1, 1);
    EXPECT_EQ(c.err, TXNPaste(txn_));
    EXPECT_EQ(Show(c.want), Show(Text()));
  }
  // Pasted text passes the filter.
  MLTESetMaxLength(txn_, 0);
  MLTESetKeyFilter(txn_, DigitsOnly, nullptr);
  // The filter drops the refused character alone, not the whole paste.
  PutScrap({{kScrapFlavorTypeUnicode, Utxt(u"1-2")}});
  Set(u"", 0, 0);
  TXNPaste(txn_);
  EXPECT_EQ("12", Show(Text()));
}

TEST_F(MLTETest, ReadOnlyRefusesUserEdits) {
  Set(u"abc", 0, 2);
  // The scrap and the selection are both filled, so paste, cut and clear each have something to do
  // and the error can only come from the read-only state.
  PutScrap({{kScrapFlavorTypeUnicode, Utxt(u"Z")}});
  TXNControlTag tag = kTXNIOPrivilegesTag;
  TXNControlData on{kTXNReadOnly};
  ASSERT_EQ(noErr, TXNSetTXNObjectControls(txn_, false, 1, &tag, &on));
  // Type does not report refusals; the comparison of the text further down covers these keys.
  Type(u"x\b");
  EXPECT_EQ(kTXNReadOnlyErr, TXNPaste(txn_));
  EXPECT_EQ(kTXNReadOnlyErr, TXNCut(txn_));
  EXPECT_EQ(kTXNReadOnlyErr, TXNClear(txn_));
  EXPECT_EQ("abc", Show(Text()));
  EXPECT_EQ(noErr, TXNCopy(txn_));  // copying is allowed
  EXPECT_EQ(Utxt(u"ab"), ScrapFlavor(kScrapFlavorTypeUnicode));
  // Starts from another value, so a call that writes nothing is noticed.
  TXNControlData got{99};
  TXNGetTXNObjectControls(txn_, 1, &tag, &got);
  EXPECT_EQ(kTXNReadOnly, got.uValue);
}

TEST_F(MLTETest, ControlsLayoutAndDrawing) {
  struct Case {
    const char* name;
    UInt32 just, wrap;
    std::u16string text;
    std::vector<TXNOffset> starts;
    std::vector<std::string> lines;
    SInt16 firstLeft;  // where line 0 starts drawing
  };
  // A line of 80 holds ten characters. In the first case the break falls after the space at 8; the
  // long word does not fit behind "ccc " and starts its own line at 12, where it is split after
  // ten letters, at 22. Without wrapping the line keeps all its text but only ten characters are
  // drawn. Two letters flush right start at 80 - 16 = 64, and four centred at (80 - 32) / 2 = 24.
  const Case cases[] = {
      {"wraps at words", kTXNFlushLeft, kTXNAutoWrap, u"aaa bbb ccc dddddddddddd", {0, 8, 12, 22},
       {"aaa bbb ", "ccc ", "dddddddddd", "dd"}, 0},
      {"no wrap", kTXNFlushLeft, kTXNNoAutoWrap, u"aaa bbb ccc\rd", {0, 12}, {"aaa bbb cc", "d"}, 0},
      {"flush right", kTXNFlushRight, kTXNAutoWrap, u"ab", {0}, {"ab"}, 64},
      {"centre", kTXNCenter, kTXNAutoWrap, u"abcd", {0}, {"abcd"}, 24},
      {"final return makes a line", kTXNFlushLeft, kTXNAutoWrap, u"a\r", {0, 2}, {"a", ""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tags and data are matched by index, and one call sets both.
    TXNControlTag tags[] = {kTXNJustificationTag, kTXNWordWrapStateTag};
    TXNControlData data[] = {{c.just}, {c.wrap}};
    ASSERT_EQ(noErr, TXNSetTXNObjectControls(txn_, false, 2, tags, data));
    TXNFocus(txn_, false);
    Set(c.text, 0, 0);
    std::vector<TXNOffset> starts;
    // Collecting every start the object reports makes a surplus line fail as well as a missing
    // one.
    for (ItemCount i = 0; i < MLTELineCount(txn_); ++i) starts.push_back(MLTELineStart(txn_, i));
    EXPECT_EQ(c.starts, starts);
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(c.lines[i], Line(int(i))) << i;
    auto runs = GlyphRunsOnLine(GetWindowPort(window_), 12);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(c.firstLeft, runs[0].start.h);
  }
  // Bad control values are refused; 'fSub' and 'inst' are kept.
  TXNControlTag tag = kTXNJustificationTag;
  TXNControlData bad{3};
  EXPECT_EQ(paramErr, TXNSetTXNObjectControls(txn_, false, 1, &tag, &bad));
  TXNControlTag kept[] = {kTXNUseFontSubstitution, kTXNInlineStateTag};
  // The values read back start at zero, so the checks cannot pass on what was set.
  TXNControlData set[] = {{1}, {kTXNUseBottomline}}, got[2] = {{0}, {0}};
  EXPECT_EQ(noErr, TXNSetTXNObjectControls(txn_, false, 2, kept, set));
  EXPECT_EQ(noErr, TXNGetTXNObjectControls(txn_, 2, kept, got));
  EXPECT_EQ(1u, got[0].uValue);
  EXPECT_EQ(kTXNUseBottomline, got[1].uValue);
}

TEST_F(MLTETest, SelectionDrawnOnlyWhenFocusedAndActive) {
  TXNControlTag tag = kTXNJustificationTag;
  TXNControlData left{kTXNFlushLeft};
  TXNSetTXNObjectControls(txn_, false, 1, &tag, &left);
  Set(u"abcd", 1, 3);
  std::string inverted;
  EXPECT_EQ("abcd", Line(0, &inverted));
  EXPECT_EQ(".^^.", inverted);
  // The object still has the focus here; this activation state alone stops the highlight.
  TXNActivate(txn_, frameID_, kScrollBarsSyncWithFocus);
  inverted.clear();
  Line(0, &inverted);
  EXPECT_EQ("....", inverted);
  EXPECT_EQ(kTXNInvalidFrameIDErr, TXNActivate(txn_, frameID_ + 1, kScrollBarsAlwaysActive));
  // Typing goes nowhere without the focus.
  TXNActivate(txn_, frameID_, kScrollBarsAlwaysActive);
  TXNFocus(txn_, false);
  EXPECT_EQ(eventNotHandledErr, SendText(u"z", kEventTextInputUnicodeForKeyEvent));
  EXPECT_EQ("abcd", Show(Text()));
}

TEST_F(MLTETest, TypeAttributesAndBackground) {
  Set(u"abcd", 0, 0);
  RGBColor red{0xFFFF, 0, 0};
  Str255 name = "\x05Serif";
  // The font name and colour are passed by pointer and must outlive the call, size and style by
  // value. The size is a fixed-point number, so 18 sits in the upper 16 bits.
  TXNTypeAttributes attrs[] = {
      {kTXNQDFontNameAttribute, kTXNQDFontNameAttributeSize, {.dataPtr = name}},
      {kTXNQDFontSizeAttribute, kTXNFontSizeAttributeSize, {.dataValue = UInt32(18) << 16}},
      {kTXNQDFontStyleAttribute, kTXNQDFontStyleAttributeSize, {.dataValue = bold}},
      {kTXNQDFontColorAttribute, kTXNQDFontColorAttributeSize, {.dataPtr = &red}},
  };
  ASSERT_EQ(noErr, TXNSetTypeAttributes(txn_, 4, attrs, 1, 3));
  auto runs = GlyphRunsOnLine(GetWindowPort(window_), 12);
  // Styling offsets 1 to 3 splits the line into "a", "bc" and "d"; the last run must keep the
  // plain style.
  ASSERT_EQ(3u, runs.size());
  EXPECT_EQ("bc", runs[1].text);
  EXPECT_EQ(kFontSerif, runs[1].font);
  EXPECT_EQ(18, runs[1].size);
  EXPECT_EQ(bold, runs[1].face);
  EXPECT_EQ(0xFFFF, runs[1].color.red);
  EXPECT_EQ(0, runs[2].face);
  // Bold advances like plain text in the font model: nothing moves.
  EXPECT_EQ(24, runs[2].start.h);
  // On an empty selection the attributes wait for the next typed text.
  TXNSetSelection(txn_, 4, 4);
  TXNTypeAttributes italicFace{kTXNQDFontStyleAttribute, kTXNQDFontStyleAttributeSize, {.dataValue = italic}};
  // Passing the current-selection constant for both ends aims at the caret, where there is no text
  // yet to style.
  TXNSetTypeAttributes(txn_, 1, &italicFace, kTXNUseCurrentSelection, kTXNUseCurrentSelection);
  Type(u"e");
  runs = GlyphRunsOnLine(GetWindowPort(window_), 12);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ("e", runs.back().text);
  EXPECT_EQ(italic, runs.back().face);
  TXNTypeAttributes unknown{FourCC("xxxx"), 4, {.dataValue = 0}};
  EXPECT_EQ(kTXNAttributeTagInvalidForRunErr, TXNSetTypeAttributes(txn_, 1, &unknown, 0, 1));

  TXNBackground bg{kTXNBackgroundTypeRGB, {{0, 0, 0xFFFF}}};
  TXNSetBackground(txn_, &bg);
  TXNDraw(txn_, nullptr);
  // 70, 60 is near the lower right corner of the 80 by 64 frame, away from the text; 150, 90 is
  // outside the frame but still in the window.
  UInt32 blue = GetPortPixel(GetWindowPort(window_), 70, 60);
  UInt32 outside = GetPortPixel(GetWindowPort(window_), 150, 90);
  EXPECT_NE(blue, outside);
}

TEST_F(MLTETest, DataInAndOut) {
  struct Case {
    const char* name;
    TXNDataType type;
    std::string bytes;
    TXNOffset a, b;
    std::u16string want;
    OSStatus err;
  };
  // Each case starts from "abcd" with "bc" selected. The range 1 to 2 replaces just the b; 99 to
  // 200 is held to the end, so Z is appended; the current selection replaces "bc" whatever the end
  // offset says. An unknown type must leave the text as it was.
  const Case cases[] = {
      {"Mac Roman", kTXNTextData, "caf\x8E\r\n", kTXNStartOffset, kTXNEndOffset, u"caf\xE9\r", noErr},
      {"odd utxt", kTXNUnicodeTextData, Utxt(u"xy") + "!", kTXNStartOffset, kTXNEndOffset, u"xy", noErr},
      {"range", kTXNUnicodeTextData, Utxt(u"XY"), 1, 2, u"aXYcd", noErr},
      {"range past the end", kTXNUnicodeTextData, Utxt(u"Z"), 99, 200, u"abcdZ", noErr},
      {"at the selection", kTXNTextData, "S", kTXNUseCurrentSelection, 0, u"aSd", noErr},
      {"unknown type", FourCC("PICT"), "x", 0, 0, u"abcd", kTXNDataTypeNotAllowedErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(u"abcd", 1, 3);
    EXPECT_EQ(c.err, TXNSetData(txn_, c.type, c.bytes.data(), c.bytes.size(), c.a, c.b));
    EXPECT_EQ(Show(c.want), Show(Text()));
    // The data size is in bytes, two for each unit.
    EXPECT_EQ(c.want.size() * 2, TXNDataSize(txn_));
  }
  Set(u"a\xD83D\xDE00z", 0, 0);
  Handle h = nullptr;
  ASSERT_EQ(noErr, TXNGetData(txn_, 2, 99, &h));  // from inside the pair: from its start
  // The start moves from 2 back to 1 and the end from 99 to 4, which leaves three units.
  EXPECT_EQ(6, GetHandleSize(h));
  DisposeHandle(h);
  EXPECT_EQ(paramErr, TXNGetData(nullptr, 0, 1, &h));
  // h still held the disposed handle before the failing call, so this shows that the call clears
  // its result.
  EXPECT_EQ(nullptr, h);
}

TEST_F(MLTETest, LifecycleAndStaleObjects) {
  // SetUp has already initialised the library, so a second start is refused.
  EXPECT_EQ(kTXNAlreadyInitializedErr, TXNInitTextension(nullptr, 0, 0));
  TXNObject other = nullptr;
  Rect frame{0, 0, 16, 16};
  ASSERT_EQ(noErr, TXNNewObject(nullptr, window_, &frame, 0, 0, 0, 0, &other, nullptr, nullptr));
  EXPECT_EQ(2, MLTELiveObjects());
  TXNDeleteObject(other);
  // A deleted object is refused, not touched.
  EXPECT_EQ(paramErr, TXNSetSelection(other, 0, 0));
  EXPECT_EQ(0u, TXNDataSize(other));
  // TXNFocus returns no status; the test is only that the call does nothing harmful with the
  // deleted object.
  TXNFocus(other, true);
  EXPECT_EQ(1, MLTELiveObjects());
  Rect view;
  // The arguments run top, left, bottom, right. A bottom of 5 is raised to the top of 10, giving a
  // height of zero and not a negative one.
  TXNSetFrameBounds(txn_, 10, 20, 5, 100, frameID_);  // bottom above top: empty
  TXNGetViewRect(txn_, &view);
  EXPECT_EQ((Rect{10, 20, 10, 100}).bottom, view.bottom);
}
