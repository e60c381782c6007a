// The static texts built from layouts: redraw modes, integer, time and
// float texts, the resizer, the adjusting view, the captions, and layouts
// whose data is cut short.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LStream.h"
#include "ui/ZCaptions.h"
#include "ui/ZFloatStaticText.h"
#include "ui/ZIntegerStaticText.h"
#include "ui/ZStaticText.h"
#include "ui/ZStaticTextAdjustingView.h"
#include "ui/ZStaticTextResizer.h"
#include "ui/ZTimeIntervalStaticText.h"
#include "ui/tests/ToolkitTextSupport.h"

namespace {

using toolkittext::PStr;

// Builds panes inside the fixture's top view, changes them, and checks their descriptors, frames
// and drawing. Most tests compile a layout with Build and look the panes up by ID; others
// construct a pane from an SPaneInfo or from a stream written by hand. Drawing is observed in two
// ways: the draw log shows what is drawn at once, and UpdatePending shows what is left for a later
// update. The top view stays in place between Builds within a test, so loops that reuse IDs delete
// their panes after each round.
class ToolkitTextPanes : public toolkittext::TopView {
 protected:
  // The data of a pane in no view, of a static text with no traits and
  // text, and redraw mode 0: what every 'Zstx' stream starts with.
  static void WriteStaticText(LStream& s) {
    // The stream carries no field names, so order and widths must match what the reader takes; one
    // byte more or less shifts everything after it. The pane's part is 30 bytes: 10 here and 20 on
    // the next line.
    s << SInt32(10) << SInt16(120) << SInt16(16) << UInt8(1) << UInt8(1);
    s << UInt8(0) << UInt8(0) << UInt8(0) << UInt8(0) << SInt32(0) << SInt32(0) << SInt32(0) << SInt32(0);
    // The middle zero byte is the length of an empty Pascal string, so no characters follow it.
    s << SInt16(0) << UInt8(0) << UInt8(0);
  }
  // Draw log entries of theme text while `f` runs.
  size_t TextDraws(const std::function<void()>& f) {
    StartDrawLog();
    f();
    // Only text entries count, so other kinds of drawing do not change the number. They are taken
    // before the log is stopped.
    const size_t n = DrawLogEntriesOf(DrawLogKind::kText).size();
    StopDrawLog();
    return n;
  }
};

TEST_F(ToolkitTextPanes, RedrawModesDecideWhatATextChangeDoes) {
  Build(R"(resource 'PPob' 1 {
    object 'Zstx' { paneID 10 width 120 height 16 text "zero" extra { int8 0 } }
    object 'Zstx' { paneID 11 width 120 height 16 top 20 text "one" extra { int8 1 } }
    object 'Zstx' { paneID 12 width 120 height 16 top 40 text "two" extra { int8 2 } }
    object 'Zstx' { paneID 13 width 120 height 16 top 60 text "three" extra { int8 3 } }
  })");
  const struct {
    PaneIDT id;
    bool invalidates;
    size_t drawsNow;
  } cases[] = {{10, true, 0}, {11, false, 1}, {12, false, 1}, {13, false, 0}};
  // Mode 0 leaves the drawing to a later update, modes 1 and 2 draw at once and leave nothing
  // pending, and mode 3 does neither, though the new text is stored all the same.
  for (const auto& c : cases) {
    auto* text = Find<ZStaticText>(c.id);
    // The IDs are chosen as 10 plus the mode, so pane 12 must report mode 2.
    EXPECT_EQ(text->GetRedrawMode(), c.id - 10);
    const std::string old = Descriptor(text);
    // Clears the update area left by building or by the case before, so that UpdatePending below
    // tells of this change alone.
    Validate();
    EXPECT_EQ(TextDraws([&] { text->SetDescriptor(PStr("changed")); }), c.drawsNow) << c.id;
    EXPECT_EQ(UpdatePending(), c.invalidates) << c.id;
    EXPECT_EQ(Descriptor(text), "changed");
    // The same text again: nothing drawn, nothing invalidated, in any mode.
    Validate();
    EXPECT_EQ(TextDraws([&] { text->SetDescriptor(PStr("changed")); }), 0u) << c.id;
    // The comparison must also hold across the two setters: text set as a Pascal string and given
    // again as a CFString is no change.
    CFStringRef same = CFStringCreateWithUTF8("changed");
    EXPECT_EQ(TextDraws([&] { text->SetCFDescriptor(same); }), 0u) << c.id;
    CFRelease(same);
    EXPECT_FALSE(UpdatePending()) << c.id;
  }
}

TEST_F(ToolkitTextPanes, UnicodeTextIsKeptAndComparedWhole) {
  // Mode 1 draws at once, so the draw count tells whether the pane took a text as new.
  Build(R"(resource 'PPob' 1 { object 'Zstx' { paneID 10 width 120 height 16 extra { int8 1 } } })");
  auto* text = Find<ZStaticText>(10);
  CFStringRef s = CFStringCreateWithUTF8("\xCE\xB1\xCE\xB2");  // not Mac Roman
  EXPECT_EQ(TextDraws([&] { text->SetCFDescriptor(s); }), 1u);
  // CopyCFText hands over a reference that the caller must release, as the CF naming rule for Copy
  // says.
  CFStringRef copy = text->CopyCFText();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CFStringCompare(copy, s, 0), kCFCompareEqualTo);
  CFRelease(copy);
  // Its Mac Roman descriptor ("??") is another text.
  EXPECT_EQ(TextDraws([&] { text->SetDescriptor(PStr("??")); }), 1u);
  CFRelease(s);
}

TEST_F(ToolkitTextPanes, ActivationDrawsAtOnce) {
  // In mode 3 a text change draws nothing, so the draws counted here can only come from the change
  // of activation.
  Build(R"(resource 'PPob' 1 { object 'Zstx' { paneID 10 width 120 height 16 text "x" extra { int8 3 } } })");
  auto* text = Find<ZStaticText>(10);
  EXPECT_EQ(TextDraws([&] { fTop->Deactivate(); }), 1u);
  EXPECT_EQ(TextDraws([&] { fTop->Activate(); }), 1u);
  // A hidden pane must not draw, even though its activation still changes.
  text->Hide();
  EXPECT_EQ(TextDraws([&] { fTop->Deactivate(); }), 0u);
}

TEST_F(ToolkitTextPanes, IntegerAndTimeTextsShowTheirValueOrPlaceholder) {
  // The extra data is the redraw mode, the value, and a flag that starts the pane with its value
  // hidden when it is 1.
  Build(R"(resource 'PPob' 1 {
    object 'Istt' { paneID 10 width 120 height 16 extra { int8 0 int32 12345 int8 0 } }
    object 'Istt' { paneID 11 width 120 height 16 top 20 extra { int8 0 int32 12345 int8 1 } }
  })");
  auto* shown = Find<ZIntegerStaticText>(10);
  auto* hidden = Find<ZIntegerStaticText>(11);
  EXPECT_EQ(Descriptor(shown), "12,345");
  EXPECT_EQ(Descriptor(hidden), "");
  // Setting a value while it is hidden stores it but leaves the placeholder up, which is empty for
  // an integer text. DisplayValue then shows the latest value, not the one from the layout.
  hidden->SetValue(-1234567);
  EXPECT_EQ(Descriptor(hidden), "");
  hidden->DisplayValue();
  EXPECT_EQ(Descriptor(hidden), "-1,234,567");
  EXPECT_EQ(hidden->GetValue(), -1234567);
  shown->HideValue();
  EXPECT_EQ(Descriptor(shown), "");

  SPaneInfo info;
  info.paneID = 20;
  info.width = 80;
  info.height = 16;
  // With a superview given, the pane belongs to the top view, which is why the test does not
  // delete it.
  info.superView = fTop;
  auto* time = new ZTimeIntervalStaticText(info, 3725, true, 0);
  // A pane made with new needs this call from its maker; for panes in a layout the reanimator
  // makes it.
  time->FinishCreate();
  EXPECT_EQ(Descriptor(time), "1:02:05");
  time->SetValue(-59);
  EXPECT_EQ(Descriptor(time), "-0:00:59");
  time->HideValue();
  EXPECT_EQ(Descriptor(time), "-:--:--");
}

TEST_F(ToolkitTextPanes, FloatTextsCheckTheirFormat) {
  SPaneInfo info;
  info.superView = fTop;
  info.width = 120;
  info.height = 16;
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"%.2f", 1.5, "1.50"},
      {"", 1.5, ""},
      {"%s", 1.5, "n/a"},
      {"%n", 1.5, "n/a"},
      {"%f%f", 1.5, "n/a"},
  };
  // An empty format is not treated as a refused one: it gives an empty text, while the refused
  // formats give the placeholder.
  for (const Case& c : cases) {
    // The pane lives on the stack inside fTop and leaves the view when its destructor runs at the
    // end of each round.
    ZFloatStaticText text(info, c.value, PStr(c.format), PStr("n/a"), true, 0);
    text.FinishCreate();
    EXPECT_EQ(Descriptor(&text), c.text) << c.format;
  }
  ZFloatStaticText text(info, 0.0, PStr("%f"), PStr("-"), true, 0);
  text.SetFloatValue(1e300);
  // The full text would be 308 characters; the descriptor stops at the 255 that a Pascal string
  // can hold.
  EXPECT_EQ(Descriptor(&text).size(), 255u);
  text.HideValue();
  EXPECT_EQ(Descriptor(&text), "-");
  text.SetPlaceholder(PStr("a placeholder that runs on past thirty-one"));
  // The placeholder keeps its first 31 characters. Since the value is hidden, the change shows at
  // once.
  EXPECT_EQ(Descriptor(&text), "a placeholder that runs on past");
  // The pane is still hidden, so the new value is stored and the placeholder stays until
  // DisplayValue.
  text.SetFloatValue(2.0);
  EXPECT_EQ(Descriptor(&text), "a placeholder that runs on past");
  text.DisplayValue();
  text.SetFormat(PStr("%.1f seconds and a long tail after it"));
  Str255 format;
  // The format keeps 30 characters, one fewer than the placeholder. It is cut before it is used,
  // so the text shown ends at the same place.
  EXPECT_EQ(Text(text.GetFormat(format)), "%.1f seconds and a long tail a");
  EXPECT_EQ(Descriptor(&text), "2.0 seconds and a long tail a");
}

TEST_F(ToolkitTextPanes, FloatTextsFromAStreamCutTheirFormatAndStartAtZero) {
  LHandleStream s;
  WriteStaticText(s);
  const UInt8 longFormat[] = "\x28%.3f and then forty characters in all..";
  // The block is 41 bytes: the length byte, 0x28 or 40, and the 40 bytes it counts. The pane keeps
  // 30 of them.
  s.WriteBlock(longFormat, 41);
  s.WritePString(PStr("none"));
  // Last comes the flag that shows the value. The stream holds no value, which is why the pane
  // starts at 0.0.
  s << UInt8(1);
  // Writing leaves the marker at the end, so it must go back to the start before the pane reads.
  s.SetMarker(0);
  ZFloatStaticText text(&s);
  Str255 format;
  EXPECT_EQ(Text(text.GetFormat(format)), "%.3f and then forty characters");
  EXPECT_EQ(text.GetFloatValue(), 0.0);
  text.FinishCreate();
  EXPECT_EQ(Descriptor(&text), "0.000 and then forty characters");
}

TEST_F(ToolkitTextPanes, StreamsCutShortAreRefused) {
  // Each class's own data, whole and then cut at every byte: whole it
  // builds; cut, the reader throws and nothing is left built.
  const struct {
    const char* head;  // the object up to its own data
    const char* data;  // its own data, in hex
  } cases[] = {
      {"object 'Zstx' { paneID 10 width 20 height 16", "02"},
      {"object 'Istt' { paneID 10 width 20 height 16", "00 00003039 00"},
      {"object 'Zstr' base 'stxt' { paneID 10 width 20 height 16", "00 ffffffff"},
      {"object 'RsCp' base 'pane' { paneID 10 width 20 height 16", "0000 05 666f727479 01"},
      {"object 'TxAV' { paneID 10 width 20 height 16", "0000000c 0000000a 0000000b"},
      {"object 'SrtD' { paneID 10 width 20 height 16", "01"},
      {"object 'Zfbd' { paneID 10 width 20 height 16", "02"},
      {"object 'NDTr' base 'dtri' { paneID 10 width 20 height 16", "04 4d6f7265 0000"},
  };
  for (const auto& c : cases) {
    std::string hex;
    for (const char* p = c.data; *p; ++p)
      if (*p != ' ') hex += *p;
    // Two hex digits make one byte, so the cut moves by two. The 'Istt' row has 6 bytes: cuts
    // after 0 to 5 bytes must throw, and only all 6 build. A cut of 0 leaves out the extra block
    // altogether.
    for (size_t cut = 0; cut <= hex.size(); cut += 2) {
      const std::string extra = cut == 0 ? "" : " extra { hex \"" + hex.substr(0, cut) + "\" }";
      const std::string layout = std::string("resource 'PPob' 1 { ") + c.head + extra + " } }";
      if (cut == hex.size()) {
        EXPECT_NO_THROW(Build(layout)) << layout;
        // Takes the pane out of the top view, so that the check below holds for the whole data too
        // and the next case can use ID 10 again.
        delete fTop->FindPaneByID(10);
      } else {
        EXPECT_THROW(Build(layout), ToolboxException) << layout;
      }
      // After a throw this shows that no half-built pane stayed behind in the top view.
      EXPECT_EQ(fTop->FindPaneByID(10), nullptr) << layout;
    }
  }
  // A float text's strings longer than what is left.
  LHandleStream s;
  WriteStaticText(s);
  // The length byte promises 200 characters but only two follow, so the reader has to stop at the
  // end of the stream.
  s << UInt8(200) << UInt8('%') << UInt8('f');
  s.SetMarker(0);
  EXPECT_THROW(ZFloatStaticText text(&s), ToolboxException);
}

TEST_F(ToolkitTextPanes, ResizerGrowsTheTargetItsIDNames) {
  // "one two three four five six" wraps to three lines in 80 pixels.
  const struct {
    SInt32 target;
    PaneIDT grows;  // 0: nothing
  } cases[] = {{20, 20}, {30, 30}, {-1, 1}, {99, 0}};
  // 20 and 30 name views around the text, -1 means the outermost view, and 99 names no pane. The
  // text itself changes in each case, also when nothing grows.
  for (const auto& c : cases) {
    Build(R"(resource 'PPob' 1 {
      object 'view' { paneID 20 width 200 height 100 }
      begin
        object 'view' { paneID 30 width 100 height 40 }
        begin
          object 'Zstr' base 'stxt' { paneID 40 width 80 height 16 text "one" extra { int8 1 int32 )" +
          std::to_string(c.target) + R"( } }
        end
      end
    })");
    auto* resizer = Find<ZStaticTextResizer>(40);
    // Both views and the top view are measured first, because only the target may grow: with
    // target 30, view 20 around it keeps its height.
    const SInt16 before20 = Size(Find<LView>(20)).height, before30 = Size(Find<LView>(30)).height;
    const SInt16 beforeTop = Size(fTop).height;
    resizer->SetDescriptor(PStr("one two three four five six"));
    EXPECT_EQ(Descriptor(resizer), "one two three four five six");
    EXPECT_EQ(Size(Find<LView>(20)).height - before20, c.grows == 20 ? 32 : 0) << c.target;
    EXPECT_EQ(Size(Find<LView>(30)).height - before30, c.grows == 30 ? 32 : 0) << c.target;
    EXPECT_EQ(Size(fTop).height - beforeTop, c.grows == 1 ? 32 : 0) << c.target;
    // The same text again changes nothing.
    resizer->SetDescriptor(PStr("one two three four five six"));
    EXPECT_EQ(Size(Find<LView>(30)).height - before30, c.grows == 30 ? 32 : 0) << c.target;
    // Deleting view 20 takes 30 and 40 inside it along, which frees the IDs for the next round.
    delete Find<LView>(20);
    // The top view outlives the round, so the 32 pixels it gained are taken off again.
    if (c.grows == 1) fTop->ResizeFrameBy(0, -32, false);
  }
}

TEST_F(ToolkitTextPanes, AdjustingViewMovesThePanesAroundTheText) {
  for (bool inverted : {false, true}) {
    // Bound on all four sides, the text pane follows the height of the pane around it and narrows
    // with the adjusting view.
    const std::string textPane =
        R"(object 'Zstx' { paneID 12 width 80 height 16 bindLeft true bindTop true bindRight true bindBottom true
                         text "x" extra { int8 0 } })";
    Build(R"(resource 'PPob' 1 {
      object 'TxAV' { paneID 20 width 100 height 200 extra { int32 12 int32 10 int32 11 } }
      begin
        object 'view' { paneID 10 width 100 height 100 bindLeft true bindRight true }
        begin )" + (inverted ? "" : textPane) + R"( end
        object 'view' { paneID 11 width 100 height 100 top 100 bindLeft true bindRight true }
        begin )" + (inverted ? textPane : "") + R"( end
      end
    })");
    auto* view = Find<ZStaticTextAdjustingView>(20);
    EXPECT_EQ(view->IsInverted(), inverted);
    // Built: one line with its leading is 17 pixels, one more than the frame.
    const SInt16 d0 = inverted ? -1 : 1;
    EXPECT_EQ(Size(Find<LView>(10)).height, 100 + d0);
    EXPECT_EQ(Size(Find<LView>(11)).height, 100 - d0);
    // Three lines: 49 pixels, 32 more.
    view->SetDescriptor(PStr("one two three four five six"));
    EXPECT_EQ(Descriptor(view), "one two three four five six");
    // 49 pixels of text less the 16 of the original frame make 33. What one pane gains the other
    // loses, so their heights still add up to 200. Inverted, the lower pane grows and its top
    // moves up from 100 to 67.
    const SInt16 d = inverted ? -33 : 33;
    EXPECT_EQ(Size(Find<LView>(10)).height, 100 + d);
    EXPECT_EQ(Size(Find<LView>(11)).height, 100 - d);
    EXPECT_EQ(Find<LView>(11)->GetPositionInSuperImage().v, 100 + d);
    // Narrower by 40: six lines of one word, 97 pixels, 48 more.
    view->ResizeFrameBy(-40, 0, false);
    EXPECT_EQ(Size(Find<LPane>(12)).width, 40);
    // 97 pixels less the original 16 make 81.
    const SInt16 d2 = inverted ? -81 : 81;
    EXPECT_EQ(Size(Find<LView>(10)).height, 100 + d2);
    EXPECT_EQ(Size(Find<LView>(11)).height, 100 - d2);
    // Its text pane deleted, the view has no text and moves nothing.
    delete Find<LPane>(12);
    view->SetDescriptor(PStr("one"));
    EXPECT_EQ(Descriptor(view), "");
    view->ResizeFrameBy(40, 0, false);
    EXPECT_EQ(Size(Find<LView>(10)).height, 100 + d2);
    delete view;
  }
}

TEST_F(ToolkitTextPanes, ResizingCaptionSitsInItsBoundsAndTruncates) {
  const std::string traits = R"(
    resource 'Txtr' 130 { size 12 justification 1 mode 1 }
    resource 'Txtr' 131 { size 12 justification -1 mode 1 }
    resource 'Txtr' 132 { size 12 justification 0 mode 1 })";
  const struct {
    ResIDT traits;
    const char* text;
    bool middle;
    bool enabled;
    SInt32 left;
    SInt16 width;
    // The ellipsis is written as its three UTF-8 bytes. In the last case the literal is split
    // after it, because the c of "cters" is a hex digit and would be read as part of the escape.
    const char* drawn;
  } cases[] = {
      // Centred: 40 of 100 pixels, 30 in; flush right; flush left.
      {130, "forty", false, true, 30, 40, "forty"},
      {131, "forty", false, true, 60, 40, "forty"},
      {132, "forty", false, false, 0, 40, "forty"},
      // Too wide: the whole space, cut at the end or in the middle.
      {130, "nineteen characters", false, true, 0, 100, "nineteen ch\xE2\x80\xA6"},
      {130, "nineteen characters", true, true, 0, 100, "ninete\xE2\x80\xA6" "cters"},
  };
  // The text is 8 pixels a character here: "forty" is 40 wide, so it sits at (100 - 40) / 2 = 30
  // when centred and at 100 - 40 = 60 when flush right. "nineteen characters" needs 152 pixels and
  // is cut to 12 characters, the ellipsis included.
  for (const auto& c : cases) {
    Build(traits + R"(
      resource 'PPob' 1 { object 'RsCp' base 'pane' { paneID 10 width 100 height 16 left 8
                          extra { int16 )" + std::to_string(c.traits) + R"( pstring ")" + c.text +
          R"(" int8 )" + (c.middle ? "1" : "0") + R"( } } })");
    auto* caption = Find<ZResizingCaption>(10);
    // The caption's space starts at 8 in the top view, so the offset within it is added to that.
    EXPECT_EQ(caption->GetPositionInSuperImage().h, 8 + c.left) << c.text;
    EXPECT_EQ(Size(caption).width, c.width) << c.text;
    if (!c.enabled) caption->Disable();
    StartDrawLog();
    // Draw is called directly, so the log holds this one drawing and does not depend on an update.
    caption->Draw(nullptr);
    std::vector<DrawLogEntry> drawn = DrawLogEntriesOf(DrawLogKind::kText);
    StopDrawLog();
    // Must stop the test on a mismatch, since the next lines read the first entry.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, c.drawn);
    EXPECT_EQ(drawn[0].color.red, c.enabled ? 0 : 0x7777) << c.text;
    delete caption;
  }
}

TEST_F(ToolkitTextPanes, ResizingCaptionFollowsItsTextAndItsSuperview) {
  Build(R"(resource 'Txtr' 130 { size 12 justification 1 mode 1 }
    resource 'PPob' 1 {
      object 'view' { paneID 20 width 200 height 100 }
      begin
        object 'RsCp' base 'pane' { paneID 10 width 100 height 16 bindLeft true bindRight true
                                    extra { int16 130 pstring "forty" int8 1 } }
      end
    })");
  auto* caption = Find<ZResizingCaption>(10);
  caption->SetDescriptor(PStr("FORTY"));  // equal but for case: kept
  EXPECT_EQ(Descriptor(caption), "forty");
  caption->SetDescriptor(PStr("ten"));
  // "ten" is 24 pixels wide, so it is centred at (100 - 24) / 2 = 38.
  EXPECT_EQ(caption->GetPositionInSuperImage().h, 38);
  EXPECT_EQ(Size(caption).width, 24);
  // The caption keeps its bounds apart from its frame. They widen from 100 to 120, and the frame
  // is centred in them again at (120 - 24) / 2 = 48, while its width stays that of the text.
  Find<LView>(20)->ResizeFrameBy(20, 0, false);  // bound both sides: only the right bound moves
  EXPECT_EQ(caption->GetLeftBound(), 0);
  EXPECT_EQ(caption->GetRightBound(), 120);
  EXPECT_EQ(caption->GetPositionInSuperImage().h, 48);
}

TEST_F(ToolkitTextPanes, IntegerCaptionsAreMadeByTheirCreators) {
  LHandleStream s;
  s << SInt32(10) << SInt16(120) << SInt16(16) << UInt8(1) << UInt8(1);
  s << UInt8(0) << UInt8(0) << UInt8(0) << UInt8(0) << SInt32(0) << SInt32(0) << SInt32(0) << SInt32(0);
  // After the pane's 30 bytes come an empty text, the traits ID, the value 59 and the flag, where
  // 0 shows the value.
  s.WritePString(PStr("")), s << SInt16(0) << SInt32(59) << UInt8(0);
  s.SetMarker(0);
  // The stream names no superview, so no view owns the caption and the unique_ptr has to delete
  // it.
  std::unique_ptr<ZTimeIntervalCaption> time(ZTimeIntervalCaption::CreateFromStream(&s));
  ASSERT_NE(time, nullptr);
  time->FinishCreate();
  EXPECT_EQ(Descriptor(time.get()), "0:00:59");
  time->HideValue();
  EXPECT_EQ(Descriptor(time.get()), "-:--:--");
  // Both classes read the same data, so the second caption is built from the same bytes once the
  // marker is back at the start.
  s.SetMarker(0);
  std::unique_ptr<ZIntegerCaption> integer(ZIntegerCaption::CreateFromStream(&s));
  integer->FinishCreate();
  integer->SetValue(12345);
  EXPECT_EQ(Descriptor(integer.get()), "12,345");
}

}  // namespace
