#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/EventQueue.h"
#include "platform/events/tests/EventsFixture.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/TextEdit.h"

namespace {

std::string TextOf(TEHandle te) {
  Handle h = TEGetText(te);
  return std::string(*h, size_t((**te).teLength));
}

std::pair<int, int> Sel(TEHandle te) { return {(**te).selStart, (**te).selEnd}; }

std::vector<int> Starts(TEHandle te) { return std::vector<int>((**te).lineStarts.begin(), (**te).lineStarts.end()); }

void Set(TEHandle te, const std::string& text, int a, int b) {
  TESetText(text.data(), SInt32(text.size()), te);
  TESetSelect(a, b, te);
}

void Type(TEHandle te, const std::string& keys) {
  for (char c : keys) TEKey(CharParameter(UInt8(c)), te);
}

std::string ScrapText() {
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  Size n = 0;
  if (GetScrapFlavorSize(s, kScrapFlavorTypeText, &n) != noErr) return "<none>";
  std::string out(size_t(n), '\0');
  GetScrapFlavorData(s, kScrapFlavorTypeText, &n, out.data());
  return out;
}

void PutScrapText(const std::string& text) {
  ClearCurrentScrap();
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  PutScrapFlavor(s, kScrapFlavorTypeText, 0, Size(text.size()), text.data());
}

// A style scrap of (start, face, red) entries.
Handle StyleScrap(const std::vector<std::pair<SInt32, Style>>& runs, SInt16 declaredCount = -1) {
  Handle h = NewHandleClear(Size(2 + runs.size() * kStyleScrapEntrySize));
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  PutBE16(p, UInt16(declaredCount >= 0 ? declaredCount : SInt16(runs.size())));
  for (size_t i = 0; i < runs.size(); ++i) {
    UInt8* e = p + 2 + i * kStyleScrapEntrySize;
    PutBE32(e, UInt32(runs[i].first));
    PutBE16(e + 4, 16);
    PutBE16(e + 6, 12);
    PutBE16(e + 8, 1);
    e[10] = runs[i].second;
    PutBE16(e + 12, 12);
    PutBE16(e + 14, runs[i].second ? 0xFFFF : 0);
  }
  return h;
}

// A port 200 x 100 and a record 80 pixels (10 characters) wide, 4 lines high.
class TextEditTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    port_ = new ScratchPort(200, 100);
    Rect r{0, 0, 64, 80};
    te_ = TENew(&r, &r);
    ASSERT_NE(nullptr, te_);
    ClearCurrentScrap();
  }
  void TearDown() override {
    TEDispose(te_);
    EXPECT_EQ(0, LiveTERecords());
    delete port_;
    EventsTest::TearDown();
  }
  // The glyphs drawn on line `line` of the record, and which are inverted.
  std::string Line(int line, std::string* inverted = nullptr) {
    std::string text;
    for (const GlyphRun& run : GlyphRunsOnLine(port_->get(), SInt16(12 + 16 * line))) {
      text += run.text;
      if (inverted) *inverted += run.inverted ? std::string(run.text.size(), '^') : std::string(run.text.size(), '.');
    }
    return text;
  }
  ScratchPort* port_ = nullptr;
  TEHandle te_ = nullptr;
};

}  // namespace

// Shift with the moving keys extends the selection from the end it keeps:
// the caret's place, or the side away from the move.
TEST_F(TextEditTest, ShiftExtendsTheSelection) {
  struct Case {
    const char* name;
    int a, b;
    std::string keys;
    int selStart, selEnd;
    std::string typed;  // then typed over the selection
    std::string result;
  } cases[] = {
      {"Shift-Left twice", 5, 5, "\x1C\x1C", 3, 5, "Z", "abcZ"},
      {"Shift-Right, then back", 1, 1, "\x1D\x1D\x1C", 1, 2, "", "abcde"},
      {"Shift-Home", 3, 3, "\x01", 0, 3, "X", "Xde"},
      {"Shift-End from a clicked selection", 1, 2, "\x04", 1, 5, "", "abcde"},
      {"Shift-Left past the anchor", 2, 2, "\x1D\x1C\x1C\x1C", 0, 2, "", "abcde"},
  };
  for (const Case& c : cases) {
    Set(te_, "abcde", c.a, c.b);
    SetCurrentEventModifiers(shiftKey);
    Type(te_, c.keys);
    SetCurrentEventModifiers(0);
    EXPECT_EQ(std::make_pair(c.selStart, c.selEnd), Sel(te_)) << c.name;
    Type(te_, c.typed);
    EXPECT_EQ(c.result, TextOf(te_)) << c.name;
  }
  // Without Shift a selection collapses to the side moved to.
  Set(te_, "abcde", 1, 3);
  Type(te_, "\x1D");
  EXPECT_EQ(std::make_pair(3, 3), Sel(te_));
}

TEST_F(TextEditTest, TypingAndKeys) {
  struct Case {
    std::string text;
    int a, b;
    std::string keys;
    std::string result;
    int selStart, selEnd;
  } cases[] = {
      {"", 0, 0, "abc", "abc", 3, 3},
      {"abc", 1, 2, "X", "aXc", 2, 2},  // typing replaces the selection
      {"abc", 0, 0, "\b", "abc", 0, 0},
      {"abc", 3, 3, "\b\b", "a", 1, 1},
      {"abc", 1, 3, "\b", "a", 1, 1},
      {"abc", 1, 1, "\x7F", "ac", 1, 1},
      {"abc", 3, 3, "\x7F", "abc", 3, 3},
      {"abc", 1, 2, "\x1C", "abc", 1, 1},
      {"abc", 1, 2, "\x1D", "abc", 2, 2},
      {"abc", 0, 0, "\x1C", "abc", 0, 0},
      {"abc", 3, 3, "\x1D\x1D", "abc", 3, 3},
      {"abc\rdefgh", 6, 6, "\x1E", "abc\rdefgh", 2, 2},  // up keeps the column
      {"abc\rdefgh", 2, 2, "\x1F", "abc\rdefgh", 6, 6},
      {"abc\rdefgh", 6, 6, "\x1F", "abc\rdefgh", 9, 9},  // down on the last line: the end
      {"abc\rdefgh", 2, 2, "\x1E", "abc\rdefgh", 0, 0},
      // Bytes that are not UTF-8 are text; of the control characters only
      // Return and Tab are (NUL and LF are refused).
      {"", 0, 0, std::string("a\0b\r\nc\t\xFF\xC3", 9), std::string("ab\rc\t\xFF\xC3", 7), 7, 7},
      // Home and End: to the line's start and end.
      {"abc\rdefgh", 6, 6, "\x01X", "abc\rXdefgh", 5, 5},
      {"abc\rdefgh", 1, 1, "\x04Y", "abcY\rdefgh", 4, 4},
      {"abc\rdefgh", 5, 5, "\x04\x01Z", "abc\rZdefgh", 5, 5},
      // The pages: a view's height (four lines) up or down, here past
      // either end.
      {"abc\rdefgh", 1, 1, "\x0C", "abc\rdefgh", 9, 9},
      {"abc\rdefgh", 7, 7, "\x0B", "abc\rdefgh", 0, 0},
  };
  for (const Case& c : cases) {
    Set(te_, c.text, c.a, c.b);
    Type(te_, c.keys);
    EXPECT_EQ(c.result, TextOf(te_)) << c.text << " + " << c.keys;
    EXPECT_EQ(std::make_pair(c.selStart, c.selEnd), Sel(te_)) << c.text << " + " << c.keys;
  }
}

TEST_F(TextEditTest, MaximumLengthRefusesWholeEdits) {
  std::string full(size_t(kTEMaxLength), 'x');
  std::string huge(40000, 'y');
  TESetText(huge.data(), SInt32(huge.size()), te_);
  EXPECT_EQ(kTEMaxLength, (**te_).teLength);
  Set(te_, full, 5, 5);
  Type(te_, "a");
  EXPECT_EQ(full, TextOf(te_));
  TEInsert("ab", 2, te_);
  EXPECT_EQ(full, TextOf(te_));
  PutScrapText("abc");
  TESetSelect(0, 2, te_);
  TEPaste(te_);  // one byte too many: nothing is pasted
  EXPECT_EQ(full, TextOf(te_));
  EXPECT_EQ(std::make_pair(0, 2), Sel(te_));
  TESetSelect(0, 3, te_);
  TEPaste(te_);  // a selection replaced: the length stays
  EXPECT_EQ("abc" + full.substr(3), TextOf(te_));
  Type(te_, "\b");
  Type(te_, "Z");
  EXPECT_EQ("abZ" + full.substr(3), TextOf(te_));

  // The memory failing: the text is as it was.
  Set(te_, "abc", 3, 3);
  SetMemoryFailureCountdown(1);
  Type(te_, "d");
  SetMemoryFailureCountdown(0);
  EXPECT_EQ("abc", TextOf(te_));
  EXPECT_LE((**te_).selEnd, (**te_).teLength);
}

TEST_F(TextEditTest, CutCopyPasteThroughTheScrap) {
  Set(te_, "Hello world", 0, 5);
  TECopy(te_);
  EXPECT_EQ("Hello", ScrapText());
  TESetSelect(11, 11, te_);
  TEPaste(te_);
  EXPECT_EQ("Hello worldHello", TextOf(te_));
  EXPECT_EQ(std::make_pair(16, 16), Sel(te_));
  TESetSelect(5, 11, te_);
  TECut(te_);
  EXPECT_EQ("HelloHello", TextOf(te_));
  EXPECT_EQ(" world", ScrapText());
  EXPECT_EQ(std::make_pair(5, 5), Sel(te_));
  TECut(te_);  // an empty selection leaves the scrap alone
  TECopy(te_);
  EXPECT_EQ(" world", ScrapText());

  PutScrapText(std::string("\0\r\n\xFF", 4));  // the block editor's raw bytes
  TESetSelect(0, 10, te_);
  TEPaste(te_);
  EXPECT_EQ(std::string("\0\r\n\xFF", 4), TextOf(te_));
  ClearCurrentScrap();
  TEPaste(te_);  // no 'TEXT': nothing
  EXPECT_EQ(4, (**te_).teLength);

  Set(te_, "abcdef", 2, 4);
  TEDelete(te_);
  EXPECT_EQ("abef", TextOf(te_));
  TESetSelect(1, 3, te_);
  TEInsert("XY", 2, te_);  // before the selection, which moves with its text
  EXPECT_EQ("aXYbef", TextOf(te_));
  EXPECT_EQ(std::make_pair(3, 5), Sel(te_));
}

TEST_F(TextEditTest, LineStartsFollowTheCanvasLineBreaking) {
  struct Case {
    std::string text;
    SInt16 crOnly;
    std::vector<int> starts;
    int nLines;
  } cases[] = {
      {"", 0, {0}, 0},
      {"abc", 0, {0, 3}, 1},
      {"abc\r", 0, {0, 4}, 1},  // the empty line after a final return is not counted
      {"abc\rdef", 0, {0, 4, 7}, 2},
      {"\r\r", 0, {0, 1, 2}, 2},
      {"aaaa bbbb cccc", 0, {0, 10, 14}, 2},  // the space at the break hangs past the edge
      {"aaaa bbbbbbbb cc", 0, {0, 5, 14, 16}, 3},
      {"aaaaaaaaaaaa", 0, {0, 10, 12}, 2},  // a word longer than the line is cut
      {"a\nb\r\nc", 0, {0, 4, 6}, 2},       // LF is a character, not a line end
      {"aaaa bbbb cccc\rd", -1, {0, 15, 16}, 2},
  };
  for (const Case& c : cases) {
    (**te_).crOnly = c.crOnly;
    TESetText(c.text.data(), SInt32(c.text.size()), te_);
    EXPECT_EQ(c.starts, Starts(te_)) << c.text;
    EXPECT_EQ(c.nLines, (**te_).nLines) << c.text;
  }
  // A record of its own width: the message of an alert laid out for its height.
  Rect box{10, 10, 32766, 10 + 160};
  TEHandle te = TENew(&box, &box);
  const std::string message = "The disk could not be erased because it is in use by another program.";
  TESetText(message.data(), SInt32(message.size()), te);
  TECalText(te);
  EXPECT_EQ(4, (**te).nLines);
  EXPECT_EQ(4 * 16, TEGetHeight((**te).nLines, 1, te));
  TEDispose(te);
}

TEST_F(TextEditTest, ClicksSelectWordsAndShiftExtends) {
  Rect wide{0, 0, 64, 200};
  TEHandle te = TENew(&wide, &wide);
  Set(te, "Hello big world", 0, 0);
  auto click = [&](SInt16 h, bool shift = false) {
    TEClick(Point{8, h}, shift, te);
    AdvanceTicks(1);
  };
  struct Case {
    SInt16 h;
    bool shift;
    UInt32 ticksBefore;
    int selStart, selEnd;
  } cases[] = {
      {3, false, 100, 0, 0},      // left half of 'H'
      {13, false, 100, 2, 2},     // right half of 'e'
      {51, false, 100, 6, 6},     // 'i' of "big"
      {51, false, 0, 6, 9},       // clicked again at once: the word
      {110, true, 100, 6, 14},    // Shift: grows from the far end
      {10, true, 100, 1, 14},
      {43, false, 100, 5, 5},     // the space
      {43, false, 0, 5, 6},       // a double click on it: the space alone
      {115, false, 100, 14, 14},  // inside 'd'... right half
      {200, false, 100, 15, 15},  // past the end of the line
  };
  for (const Case& c : cases) {
    AdvanceTicks(c.ticksBefore);
    click(c.h, c.shift);
    EXPECT_EQ(std::make_pair(c.selStart, c.selEnd), Sel(te)) << c.h;
  }
  // Below the last line and above the first: the nearest line.
  AdvanceTicks(100);
  TEClick(Point{60, 20}, false, te);
  EXPECT_EQ(std::make_pair(3, 3), Sel(te));
  AdvanceTicks(100);
  TEClick(Point{-30, 20}, false, te);
  EXPECT_EQ(std::make_pair(3, 3), Sel(te));
  TEDispose(te);
}

TEST_F(TextEditTest, ClickFollowsADrag) {
  Set(te_, "Hello world", 0, 0);
  PostMouseDrag({Point{8, 9}, Point{8, 30}, Point{8, 50}});
  EventRecord down;
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  TEClick(down.where, false, te_);
  EXPECT_EQ(std::make_pair(1, 6), Sel(te_));
  EXPECT_FALSE(Button());

  // With automatic scrolling, a drag below the view scrolls a line a step.
  TEAutoView(true, te_);
  Set(te_, "1\r2\r3\r4\r5\r6", 0, 0);
  PostMouseDrag({Point{2, 2}, Point{90, 2}, Point{90, 2}, Point{90, 2}});
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  TEClick(down.where, false, te_);
  EXPECT_EQ(-32, (**te_).destRect.top);
  EXPECT_EQ(std::make_pair(0, 10), Sel(te_));
}

TEST_F(TextEditTest, DrawsIntoThePortWithSelectionAndCaret) {
  TESetText("Hello world again", 17, te_);  // lines "Hello " and "world " and "again"
  EXPECT_EQ("", Line(0));                   // TESetText does not draw
  TESetSelect(6, 11, te_);
  TEActivate(te_);
  std::string inverted;
  EXPECT_EQ("Hello ", Line(0, &inverted));
  EXPECT_EQ("......", inverted);
  inverted.clear();
  EXPECT_EQ("world ", Line(1, &inverted));
  EXPECT_EQ("^^^^^.", inverted);
  inverted.clear();
  EXPECT_EQ("again", Line(2, &inverted));
  EXPECT_EQ(".....", inverted);
  for (const GlyphRun& run : GlyphRunsOnLine(port_->get(), 12)) EXPECT_EQ(srcOr, run.mode);

  // Inactive, in the grey mode: no selection shown.
  (**te_).txMode = grayishTextOr;
  TEDeactivate(te_);
  inverted.clear();
  Line(1, &inverted);
  EXPECT_EQ("......", inverted);
  for (const GlyphRun& run : GlyphRunsOnLine(port_->get(), 28)) EXPECT_EQ(grayishTextOr, run.mode);

  // The caret blinks at idle, every GetCaretTime ticks.
  (**te_).txMode = srcOr;
  TEActivate(te_);
  TESetSelect(2, 2, te_);
  EXPECT_EQ(1, (**te_).caretState);
  Rect caret = (**te_).selRect;
  EXPECT_EQ(15, caret.left);
  EXPECT_EQ(0, caret.top);
  EXPECT_EQ(16, caret.bottom);
  EXPECT_NE(0xFFFFFFu, port_->Pixel(15, 5));
  TEIdle(te_);
  EXPECT_EQ(1, (**te_).caretState);
  AdvanceTicks(GetCaretTime());
  TEIdle(te_);
  EXPECT_EQ(0, (**te_).caretState);
  EXPECT_EQ(0xFFFFFFu, port_->Pixel(15, 5));

  // Drawing is cut to the view; TEScroll moves the text within it.
  Set(te_, "1\r2\r3\r4\r5\r6", 0, 0);
  TEUpdate(&(**te_).viewRect, te_);
  EXPECT_EQ("4", Line(3));
  EXPECT_EQ("", Line(4));
  TEScroll(0, -32, te_);
  EXPECT_EQ("3", Line(0));
  EXPECT_EQ("6", Line(3));
  EXPECT_EQ(-32, (**te_).destRect.top);
}

TEST_F(TextEditTest, AutoViewKeepsTheCaretShown) {
  TEAutoView(true, te_);
  TEActivate(te_);
  Set(te_, "", 0, 0);
  Type(te_, "1\r2\r3\r4\r5\r6");
  EXPECT_EQ(-32, (**te_).destRect.top);
  EXPECT_EQ("6", Line(3));
  TESetSelect(0, 0, te_);
  TESelView(te_);
  EXPECT_EQ(0, (**te_).destRect.top);
}

TEST_F(TextEditTest, AlignmentAndTextBox) {
  struct Case {
    SInt16 just;
    SInt16 h;
  } cases[] = {{teFlushDefault, 0}, {teFlushLeft, 0}, {teCenter, 24}, {teFlushRight, 48}};
  for (const Case& c : cases) {
    Rect box{0, 0, 16, 80};
    EraseRect(&box);
    TETextBox("Disk", 4, &box, c.just);
    std::vector<GlyphRun> runs = GlyphRunsOnLine(port_->get(), 12);
    ASSERT_EQ(1u, runs.size()) << c.just;
    EXPECT_EQ("Disk", runs[0].text);
    EXPECT_EQ(c.h, runs[0].start.h) << c.just;
  }
  Rect box{20, 100, 52, 148};
  TETextBox("Hello world", 11, &box, teFlushLeft);
  EXPECT_EQ("Hello \nworld", GlyphTextInRect(port_->get(), box));
  EXPECT_EQ(0, LiveTERecords() - 1);  // the box's record is gone
}

TEST_F(TextEditTest, StyleRunsFromStyleScraps) {
  Rect r{0, 0, 64, 200};
  TEHandle te = TEStyleNew(&r, &r);
  Set(te, "bold plain cond", 0, 0);
  Handle styl = StyleScrap({{0, bold}, {5, normal}, {11, condense}});
  TEUseStyleScrap(0, 15, styl, true, te);
  DisposeHandle(styl);
  TESetSelect(15, 15, te);  // the caret past the text
  EXPECT_EQ(3, TENumStyleRuns(te));
  TextStyle style;
  TEGetStyle(2, &style, nullptr, nullptr, te);
  EXPECT_EQ(bold, style.tsFace);
  EXPECT_EQ(0xFFFF, style.tsColor.red);
  TEGetStyle(12, &style, nullptr, nullptr, te);
  EXPECT_EQ(condense, style.tsFace);
  // Condensed text is narrower: the end of the text is 11 * 8 + 4 * 7 across.
  EXPECT_EQ(11 * 8 + 4 * 7, TEGetPoint(15, te).h);
  TEActivate(te);
  std::vector<GlyphRun> runs = GlyphRunsOnLine(port_->get(), 12);
  ASSERT_EQ(3u, runs.size());
  EXPECT_EQ("bold ", runs[0].text);
  EXPECT_EQ(bold, runs[0].face);
  EXPECT_EQ(0xFFFF, runs[0].color.red);
  EXPECT_EQ(condense, runs[2].face);

  // Typing takes the style before the caret; copy and paste carry the styles.
  TESetSelect(4, 4, te);
  Type(te, "!");
  TEGetStyle(4, &style, nullptr, nullptr, te);
  EXPECT_EQ(bold, style.tsFace);
  TESetSelect(0, 7, te);
  TECopy(te);
  TEHandle other = TEStyleNew(&r, &r);
  TEStylePaste(other);
  EXPECT_EQ("bold! p", TextOf(other));
  TEGetStyle(0, &style, nullptr, nullptr, other);
  EXPECT_EQ(bold, style.tsFace);
  TEGetStyle(6, &style, nullptr, nullptr, other);
  EXPECT_EQ(normal, style.tsFace);
  EXPECT_EQ(2, TENumStyleRuns(other));

  // TESetStyle on the selection, and for the next typing at a caret.
  TextStyle italicStyle{0, italic, 0, {0, 0, 0}};
  TESetSelect(0, 2, other);
  TESetStyle(doFace, &italicStyle, true, other);
  TEGetStyle(1, &style, nullptr, nullptr, other);
  EXPECT_EQ(bold | italic, style.tsFace);
  TESetStyle(doFace | doToggle, &italicStyle, true, other);
  TEGetStyle(1, &style, nullptr, nullptr, other);
  EXPECT_EQ(bold, style.tsFace);
  TESetSelect(7, 7, other);
  TextStyle plain{0, normal, 0, {0, 0, 0}};
  TESetStyle(doFace, &plain, false, other);
  TESetSelect(3, 3, other);  // moving the caret forgets that style
  Type(other, "y");
  TEGetStyle(3, &style, nullptr, nullptr, other);
  EXPECT_EQ(bold, style.tsFace);
  TESetStyle(doFace, &plain, false, other);
  Type(other, "x");
  TEGetStyle(4, &style, nullptr, nullptr, other);
  EXPECT_EQ(normal, style.tsFace);
  TEDispose(other);
  TEDispose(te);
}

// A text and its styles as the programs' resource sources give them.
TEST_F(TextEditTest, TextAndStylesFromCompiledResources) {
  RezCompiler rez;
  rez.AddSource("about.r", R"(
resource 'TEXT' 128 { "Heading\rBody text" }
resource 'styl' 128 {
    run { start 0 height 16 ascent 12 font 0 face 1 size 12 color { 0x0000, 0x0000, 0xFFFF } }
    run { start 8 height 16 ascent 12 font 1 face 0 size 10 color { 0x0000, 0x0000, 0x0000 } }
}
)");
  ASSERT_EQ(2u, rez.Resources().size());
  const std::vector<uint8_t>& text = rez.Resources()[0].data;
  Handle styl = nullptr;
  ASSERT_EQ(noErr, PtrToHand(rez.Resources()[1].data.data(), &styl, long(rez.Resources()[1].data.size())));
  Rect r{0, 0, 64, 200};
  TEHandle te = TEStyleNew(&r, &r);
  TEStyleInsert(text.data(), SInt32(text.size()), styl, te);
  DisposeHandle(styl);
  EXPECT_EQ("Heading\rBody text", TextOf(te));
  EXPECT_EQ(2, (**te).nLines);
  TESetSelect(0, 0, te);
  std::vector<GlyphRun> heading = GlyphRunsOnLine(port_->get(), 12);
  ASSERT_EQ(1u, heading.size());
  EXPECT_EQ("Heading", heading[0].text);
  EXPECT_EQ(bold, heading[0].face);
  EXPECT_EQ(0xFFFF, heading[0].color.blue);
  std::vector<GlyphRun> body = GlyphRunsOnLine(port_->get(), 28);
  ASSERT_EQ(1u, body.size());
  EXPECT_EQ("Body text", body[0].text);
  EXPECT_EQ(normal, body[0].face);
  EXPECT_EQ(10, body[0].size);
  TEDispose(te);
}

TEST_F(TextEditTest, DamagedStyleScrapsAreReadSafely) {
  Rect r{0, 0, 64, 200};
  TEHandle te = TEStyleNew(&r, &r);
  Set(te, "abcdef", 0, 0);
  struct Case {
    std::vector<std::pair<SInt32, Style>> runs;
    SInt16 declared;
    Style faceAt4;
  } cases[] = {
      {{{0, bold}, {4, italic}}, -1, italic},
      {{{0, bold}}, 1000, normal},              // a count past the handle's end: nothing
      {{{0, bold}, {-5, italic}}, -1, normal},  // runs out of order: nothing
      {{{3, italic}, {0, bold}}, -1, normal},
      {{{0, bold}, {1000, italic}}, -1, bold},  // a run past the range is cut off
      {{}, 0, normal},
  };
  for (const Case& c : cases) {
    Handle styl = StyleScrap(c.runs, c.declared);
    TEUseStyleScrap(0, 6, styl, false, te);
    DisposeHandle(styl);
    TextStyle style;
    TEGetStyle(4, &style, nullptr, nullptr, te);
    EXPECT_EQ(c.faceAt4, style.tsFace) << c.runs.size() << " " << c.declared;
    TextStyle reset{0, normal, 0, {0, 0, 0}};
    TESetSelect(0, 6, te);
    TESetStyle(doAll, &reset, false, te);
    EXPECT_EQ(1, TENumStyleRuns(te));
  }
  Handle tiny = NewHandle(1);
  TEUseStyleScrap(0, 6, tiny, false, te);
  TEStyleInsert("xy", 2, tiny, te);
  DisposeHandle(tiny);
  TEUseStyleScrap(0, 6, nullptr, false, te);
  EXPECT_EQ("xyabcdef", TextOf(te));
  TEDispose(te);
}

TEST_F(TextEditTest, BadArgumentsAreHarmless) {
  Set(te_, "abc", -5, 99999);
  EXPECT_EQ(std::make_pair(0, 3), Sel(te_));
  TESetSelect(3, 1, te_);
  EXPECT_EQ(std::make_pair(1, 3), Sel(te_));
  TESetText(nullptr, 5, te_);
  EXPECT_EQ("", TextOf(te_));
  TESetText("abc", -1, te_);
  EXPECT_EQ("", TextOf(te_));
  EXPECT_EQ(nullptr, TENew(nullptr, nullptr));
  TEHandle gone = TENew(&(**te_).viewRect, &(**te_).viewRect);
  TEDispose(gone);
  TEDispose(gone);
  TEKey('a', gone);
  TEClick(Point{0, 0}, false, gone);
  TEPaste(nullptr);
  TEUpdate(nullptr, te_);
  EXPECT_EQ(nullptr, TEGetText(gone));
  EXPECT_EQ(0, TEGetOffset(Point{5, 5}, nullptr));
  EXPECT_EQ(nullptr, TEGetStyleScrapHandle(te_));  // a plain record has no style scrap
  EXPECT_EQ(16, TEGetHeight(-3, 99, te_));
  // A caller that shrinks the text's handle: the next layout keeps to it.
  Set(te_, "abcdef", 4, 6);
  SetHandleSize(TEGetText(te_), 2);
  TECalText(te_);
  EXPECT_EQ("ab", TextOf(te_));
  EXPECT_EQ(std::make_pair(2, 2), Sel(te_));
  EXPECT_EQ(std::vector<int>({0, 2}), Starts(te_));
}
