// The sector page: the text images and their byte mapping, the selection
// kept in step between the columns, and typing, pasting and clearing as
// changes of bytes sent to the owner.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/HQXTextAction.h"
#include "blockeditor/templates/tests/TemplateTestSupport.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/UModelTypes.h"

namespace {

using templatetest::Alerts;

// Holds the block and does what the page asks, recording it.
class RecordingOwner : public HQXDataOwner {
 public:
  explicit RecordingOwner(size_t size) : bytes(size) {}
  UInt8* GetBuffer() override { return bytes.data(); }
  UInt32 GetBufferSize() const override { return UInt32(bytes.size()); }
  UInt32 GetDataSize() const override { return dataSize == 0 ? UInt32(bytes.size()) : dataSize; }
  void ListenToMessage(MessageT message, void* ioParam) override {
    auto* r = static_cast<HQXByteRange*>(ioParam);
    heard.push_back({message, r->first, r->last});
    if (message == msg_ReplaceBytes)
      std::copy(r->bytes, r->bytes + (r->last - r->first + 1), bytes.begin() + long(r->first));
    else if (message == msg_ZeroBytes)
      std::fill(bytes.begin() + long(r->first), bytes.begin() + long(r->last) + 1, 0);
  }
  struct Heard {
    MessageT message;
    UInt64 first, last;
    bool operator==(const Heard&) const = default;
  };
  std::vector<UInt8> bytes;
  UInt32 dataSize = 0;
  std::vector<Heard> heard;
};

class SectorPage : public templatetest::WindowFixture {
 protected:
  void Build(size_t size, UInt32 perLine = 16, UInt32 perGroup = 4) {
    fOwner = std::make_unique<RecordingOwner>(size);
    std::iota(fOwner->bytes.begin(), fOwner->bytes.end(), 0);
    fPage = new HQXSectorPage(Info(0, 0, 800, 400), SViewInfo{});
    SPaneInfo sect = Info(0, 0, 800, 400, FourCC("Sect"));
    sect.superView = fPage;
    auto* offscreen = new HQXOffscreenView(sect, SViewInfo{});
    auto place = [&](SInt32 left, SInt16 width, PaneIDT id) {
      SPaneInfo info = Info(left, 0, width, 400, id);
      info.superView = offscreen;
      return info;
    };
    new HQXOffsetView(place(0, 56, FourCC("Offs")), perLine, ' ', ' ');
    new HQXHexView(place(64, 480, FourCC("Hex ")), perLine, perGroup);
    new HQXAsciiView(place(560, 240, FourCC("Asci")), perLine, '.');
    fPage->FinishCreate();
    fPage->BindTo(fOwner.get(), nullptr);
    fPage->Load(true);
    fHex = fPage->GetHexView();
    fAscii = fPage->GetAsciiView();
  }
  void Press(HQXTextView* view, UInt8 ch, UInt16 modifiers = 0) { view->HandleKeyPress(Key(ch, modifiers)); }
  std::pair<UInt32, UInt32> Sel(HQXTextView* view) { return {view->FirstSelectedByte(), view->LastSelectedByte()}; }

  std::unique_ptr<RecordingOwner> fOwner;
  HQXSectorPage* fPage = nullptr;
  HQXHexView* fHex = nullptr;
  HQXAsciiView* fAscii = nullptr;
};

TEST_F(SectorPage, TextLengthsAndByteMappingsOfEveryGeometry) {
  struct Geometry {
    size_t bytes;
    UInt32 perLine, perGroup;
  };
  for (const Geometry& g : {Geometry{512, 16, 4}, Geometry{512, 16, 1}, Geometry{1, 16, 4}, Geometry{17, 16, 4},
                            Geometry{4096, 32, 8}, Geometry{32768, 16, 4}}) {
    SCOPED_TRACE(std::to_string(g.bytes) + "/" + std::to_string(g.perLine) + "/" + std::to_string(g.perGroup));
    Build(g.bytes, g.perLine, g.perGroup);
    const UInt32 n = UInt32(g.bytes);
    for (HQXTextView* view : {static_cast<HQXTextView*>(fHex), static_cast<HQXTextView*>(fAscii)}) {
      ASSERT_EQ(view->GetTextImage().size(), view->TextLengthForBytes(n));
      for (UInt32 b = 0; b < n; ++b) {
        ASSERT_EQ(view->CharToByte(view->ByteToChar(b, true), true), b);
        ASSERT_EQ(view->CharToByte(view->ByteToChar(b, false), false), b);
      }
      for (UInt32 c = 0; c <= view->GetTextImage().size(); ++c) {
        ASSERT_LT(view->CharToByte(c, true), n);
        ASSERT_LT(view->CharToByte(c, false), n);
      }
    }
    const UInt32 lines = (n + g.perLine - 1) / g.perLine;
    EXPECT_EQ(fHex->LineCount(), lines);
    EXPECT_EQ(fAscii->LineCount(), lines);
    EXPECT_EQ(fPage->GetOffsetView()->LineCount(), lines);
    EXPECT_EQ(fPage->GetOffsetView()->GetTextImage().size(), fPage->GetOffsetView()->TextLengthForBytes(n));
    delete fPage;
  }
}

TEST_F(SectorPage, TheImagesOfABlock) {
  Build(512);
  EXPECT_EQ(fHex->GetTextImage().size(), 1151u);
  EXPECT_EQ(fAscii->GetTextImage().size(), 543u);
  EXPECT_EQ(fHex->LineCount(), 32u);
  const std::vector<UInt8>& hex = fHex->GetTextImage();
  EXPECT_EQ(std::string(hex.begin(), hex.begin() + 36), "00010203 04050607 08090A0B 0C0D0E0F\r");
  const std::vector<UInt8>& chars = fAscii->GetTextImage();
  EXPECT_EQ(std::string(chars.begin() + 34, chars.begin() + 51), " !\"#$%&'()*+,-./\r");
  HQXOffsetView* offsets = fPage->GetOffsetView();
  EXPECT_EQ(offsets->GetDigits(), 3u);
  const std::vector<UInt8>& o = offsets->GetTextImage();
  EXPECT_EQ(std::string(o.begin(), o.begin() + 12), " 000 \r 010 \r");
  EXPECT_EQ(std::string(o.end() - 5, o.end()), " 1F0 ");
  // Bytes past the data are in the text (drawn white).
  fOwner->dataSize = 500;
  fPage->Load(true);
  EXPECT_EQ(fHex->GetValidLength(), 500u);
  EXPECT_EQ(fHex->GetTextImage().size(), 1151u);
}

TEST_F(SectorPage, TypingDigitsPastesAndClears) {
  Build(512);
  fHex->SetSelection(10, 10, false, true);
  Press(fHex, '4');
  EXPECT_EQ(fOwner->bytes[10], 0x04);
  EXPECT_EQ(Sel(fHex), std::make_pair(10u, 10u));
  EXPECT_TRUE(fHex->IsSecondDigit());
  Press(fHex, '1');
  EXPECT_EQ(fOwner->bytes[10], 0x41);
  EXPECT_EQ(Sel(fHex), std::make_pair(11u, 11u));
  EXPECT_EQ(fAscii->GetTextImage()[10], 'A') << "the other column follows (1001)";
  EXPECT_EQ(Sel(fAscii), std::make_pair(11u, 11u)) << "and its selection (1002)";
  // Only byte 10's characters changed in the hex text.
  EXPECT_EQ(std::string(fHex->GetTextImage().begin() + 18, fHex->GetTextImage().begin() + 27), "0809410B ");
  // What the owner heard for each digit: replace byte 10, then redraw it.
  std::vector<RecordingOwner::Heard> changes;
  for (const RecordingOwner::Heard& h : fOwner->heard)
    if (h.message != msg_BytesSelected) changes.push_back(h);
  EXPECT_EQ(changes, (std::vector<RecordingOwner::Heard>{{msg_ReplaceBytes, 10, 10},
                                                         {msg_BytesChanged, 10, 10},
                                                         {msg_ReplaceBytes, 10, 10},
                                                         {msg_BytesChanged, 10, 10}}));

  // At the last byte further digits keep shifting into it.
  fHex->SetSelection(511, 511, false, true);
  for (UInt8 c : {'1', '2', '3'}) Press(fHex, c);
  EXPECT_EQ(fOwner->bytes[511], 0x23);
  EXPECT_EQ(Sel(fHex), std::make_pair(511u, 511u));

  // A letter that is no digit: a beep and nothing else.
  const UInt32 beeps = SysBeepCount();
  const std::vector<UInt8> before = fOwner->bytes;
  Press(fHex, 'G');
  EXPECT_EQ(SysBeepCount(), beeps + 1);
  EXPECT_EQ(fOwner->bytes, before);

  // Hex paste: blanks and line ends of either kind between digits.
  fHex->SetSelection(0, 0, false, true);
  Scrap("0d 0A\n7\r\n");
  fHex->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(fOwner->bytes[0], 0x0D);
  EXPECT_EQ(fOwner->bytes[1], 0x0A);
  EXPECT_EQ(fOwner->bytes[2], 0x70);
  EXPECT_EQ(Sel(fHex), std::make_pair(0u, 2u));
  // A G anywhere: refused whole, nothing changes.
  const std::vector<UInt8> kept = fOwner->bytes;
  Scrap("00 11 G2");
  Alerts().clear();
  fHex->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(fOwner->bytes, kept);
  EXPECT_EQ(Alerts(), std::vector<SInt16>{5001}) << "the stop alert of STR# 5000";
  // 600 bytes at byte 100 of 512: 412 written and the caution (item 5).
  fHex->SetSelection(100, 100, false, true);
  Alerts().clear();
  Scrap(std::string(1200, 'E'));
  fHex->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(Alerts(), std::vector<SInt16>{5});
  EXPECT_EQ(fOwner->bytes[99], kept[99]);
  EXPECT_EQ(fOwner->bytes[100], 0xEE);
  EXPECT_EQ(fOwner->bytes[511], 0xEE);
  EXPECT_EQ(fOwner->bytes.size(), 512u);
  // Characters: raw bytes, binary ones too; an empty scrap pastes nothing.
  fAscii->SetSelection(20, 20, false, true);
  Scrap(std::string("\0\x01\xFFz", 4));
  fAscii->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(fOwner->bytes[20], 0);
  EXPECT_EQ(fOwner->bytes[23], 'z');
  const std::vector<UInt8> pasted = fOwner->bytes;
  Scrap("");
  fAscii->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(fOwner->bytes, pasted);
  // Typed characters overwrite; Clear zeroes the selection.
  fAscii->SetSelection(30, 30, false, true);
  Press(fAscii, 'Q');
  EXPECT_EQ(fOwner->bytes[30], 'Q');
  EXPECT_EQ(Sel(fAscii), std::make_pair(31u, 31u));
  fHex->SetSelection(30, 33, false, true);
  fHex->ObeyCommand(cmd_Clear, nullptr);
  for (int i = 30; i <= 33; ++i) EXPECT_EQ(fOwner->bytes[i], 0);
  EXPECT_EQ(fOwner->heard[fOwner->heard.size() - 2], (RecordingOwner::Heard{msg_ZeroBytes, 30, 33}));
  // Backspace and Command keys are passed up; nothing is deleted.
  const std::vector<UInt8> end = fOwner->bytes;
  Press(fHex, kBackspaceCharCode);
  Press(fHex, kDeleteCharCode);
  Press(fHex, 'a', cmdKey);
  EXPECT_EQ(fOwner->bytes, end);
  // Copy: the hex column gives its characters, the other the raw bytes.
  fHex->SetSelection(0, 1, false, true);
  fHex->ObeyCommand(cmd_Copy, nullptr);
  std::vector<UInt8> scrap;
  ScrapRef ref = nullptr;
  GetCurrentScrap(&ref);
  Size size = 0;
  GetScrapFlavorSize(ref, kScrapFlavorTypeText, &size);
  scrap.resize(size_t(size));
  GetScrapFlavorData(ref, kScrapFlavorTypeText, &size, scrap.data());
  EXPECT_EQ(std::string(scrap.begin(), scrap.end()), "0D0A");
}

TEST_F(SectorPage, ArrowsAtTheEdgesAndSelectAll) {
  Build(512);
  fHex->SetSelection(5, 5, false, true);
  Press(fHex, kUpArrowCharCode);  // first line: to byte 0
  EXPECT_EQ(Sel(fHex), std::make_pair(0u, 0u));
  Press(fHex, kLeftArrowCharCode);
  EXPECT_EQ(Sel(fHex), std::make_pair(0u, 0u));
  Press(fHex, kRightArrowCharCode);
  EXPECT_EQ(Sel(fHex), std::make_pair(1u, 1u));
  Press(fHex, kDownArrowCharCode);
  EXPECT_EQ(Sel(fHex), std::make_pair(17u, 17u));
  fHex->SetSelection(500, 500, false, true);
  Press(fHex, kDownArrowCharCode);  // last line: to the last byte
  EXPECT_EQ(Sel(fHex), std::make_pair(511u, 511u));
  Press(fHex, kRightArrowCharCode);
  EXPECT_EQ(Sel(fHex), std::make_pair(511u, 511u));
  EXPECT_GT(fHex->GetTopLine(), 0u) << "the selection was scrolled into view";
  EXPECT_EQ(fAscii->GetTopLine(), fHex->GetTopLine());
  EXPECT_EQ(fPage->GetOffsetView()->GetTopLine(), fHex->GetTopLine());
  Press(fHex, kHomeCharCode);
  EXPECT_EQ(Sel(fHex), std::make_pair(0u, 0u));
  EXPECT_EQ(fHex->GetTopLine(), 0u);
  Press(fHex, kPageDownCharCode);
  EXPECT_EQ(Sel(fHex), std::make_pair(0u, 0u)) << "pages scroll, the selection stays";
  EXPECT_GT(fHex->GetTopLine(), 0u);
  fHex->SelectAll();
  EXPECT_EQ(Sel(fHex), std::make_pair(0u, 511u));
  EXPECT_EQ(Sel(fAscii), std::make_pair(0u, 511u));
}

TEST_F(SectorPage, ANodeOf32768BytesTypesAtItsLastByteAndSelectsAcrossIt) {
  Build(32768);
  EXPECT_EQ(fHex->GetTextImage().size(), 73727u);
  EXPECT_EQ(fHex->LineCount(), 2048u);
  fHex->SetSelection(32767, 32767, false, true);
  Press(fHex, '7');
  Press(fHex, 'e');
  EXPECT_EQ(fOwner->bytes[32767], 0x7E);
  EXPECT_EQ(fAscii->GetTextImage().back(), '~');
  EXPECT_EQ(fHex->GetTopLine() + fHex->VisibleLines(), 2048u);
  fHex->SetSelection(3, 32766, false, true);
  EXPECT_EQ(Sel(fAscii), std::make_pair(3u, 32766u));
  // A click on the first line of what shows selects its byte.
  fHex->ClickAt(Point{0, 0}, false);
  EXPECT_EQ(Sel(fHex).first, fHex->GetTopLine() * 16);
}

// A run of typing undoes and redoes as one change of its bytes, through
// the owner like any edit; typing elsewhere starts a new run, and a block
// loaded anew leaves nothing to undo.
TEST_F(SectorPage, TypingRunsUndoAndRedoThroughTheOwner) {
  Build(512);
  auto* undoer = new LUndoer;
  fHex->AddAttachment(undoer, nullptr, true);
  const std::vector<UInt8> original = fOwner->bytes;
  fHex->SetSelection(10, 10, false, true);
  for (UInt8 c : {'4', '1', '4', '2', '4'}) Press(fHex, c);
  ASSERT_NE(fHex->GetTypingAction(), nullptr);
  EXPECT_EQ(undoer->GetAction(), fHex->GetTypingAction());
  EXPECT_EQ(fHex->GetTypingAction()->GetFirst(), 10u);
  EXPECT_EQ(fHex->GetTypingAction()->GetLength(), 3u) << "bytes 10, 11 and the half-typed 12";
  EXPECT_EQ(fHex->GetTypingAction()->GetDescription(), 7);
  const std::vector<UInt8> typed = fOwner->bytes;
  EXPECT_EQ(typed[11], 0x42);

  fOwner->heard.clear();
  fHex->ProcessCommand(cmd_Undo);
  EXPECT_EQ(fOwner->bytes, original);
  EXPECT_EQ(fOwner->heard.front(), (RecordingOwner::Heard{msg_ReplaceBytes, 10, 12}));
  EXPECT_EQ(Sel(fHex), std::make_pair(10u, 12u));
  EXPECT_EQ(Sel(fAscii), std::make_pair(10u, 12u));
  EXPECT_EQ(fAscii->GetTextImage()[10], '.') << "the other column shows the old bytes";
  fHex->ProcessCommand(cmd_Undo);  // once undone, Undo redoes
  EXPECT_EQ(fOwner->bytes, typed);

  // Typing at another place: a new run, holding only its own bytes.
  fAscii->SetSelection(100, 100, false, true);
  Press(fAscii, 'x');
  fHex->SetSelection(300, 300, false, true);
  Press(fHex, 'f');
  Press(fHex, 'f');
  fHex->ProcessCommand(cmd_Undo);
  EXPECT_EQ(fOwner->bytes[300], original[300]);
  EXPECT_EQ(fOwner->bytes[100], 'x') << "the earlier run stays typed";
  EXPECT_EQ(fOwner->bytes[11], 0x42);

  // The block is loaded again: the run's places may be another block's.
  Press(fHex, '5');
  fPage->Load(true);
  const std::vector<UInt8> loaded = fOwner->bytes;
  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  Str255 name;
  fHex->ProcessCommandStatus(cmd_Undo, enabled, usesMark, mark, name);
  EXPECT_FALSE(enabled);
  fHex->ProcessCommand(cmd_Undo);
  EXPECT_EQ(fOwner->bytes, loaded);
}

// The page's own fixer keeps the columns' runs from the window: it owns the
// last one, and the view and the fixer may go in either order.
TEST_F(SectorPage, TheFixerKeepsTheRunsFromTheWindow) {
  Build(512);
  auto* fixer = new HQXTextViewUndoFixer;
  fHex->AddAttachment(fixer, nullptr, true);
  fHex->SetSelection(0, 0, false, true);
  Press(fHex, 'a');
  Press(fHex, 'b');
  EXPECT_EQ(fOwner->bytes[0], 0xAB);
  ASSERT_NE(fHex->GetTypingAction(), nullptr);
  EXPECT_EQ(fixer->GetAction(), fHex->GetTypingAction());
  // Without the fixer (and no undoer) a run is made and dropped each key.
  Press(fAscii, 'z');
  EXPECT_EQ(fAscii->GetTypingAction(), nullptr);
  EXPECT_EQ(fOwner->bytes[1], 'z');
  delete fPage;  // the views, then their attachments (the sanitizers watch)
  fPage = nullptr;
}

// The paste and clear actions, which the program itself never makes.
TEST_F(SectorPage, PasteAndClearActionsPutTheOldBytesBack) {
  Build(64);
  const std::vector<UInt8> original = fOwner->bytes;
  fAscii->SetSelection(60, 60, false, true);
  HQXPasteAction paste(fAscii, std::vector<UInt8>(8, 'P'));
  EXPECT_EQ(paste.GetLength(), 4u) << "cut at the buffer's end";
  Scrap("PPPPPPPP");
  Alerts().clear();
  fAscii->ObeyCommand(cmd_Paste, nullptr);
  EXPECT_EQ(fOwner->bytes[63], 'P');
  paste.Undo();
  EXPECT_EQ(fOwner->bytes, original);
  paste.Redo();
  EXPECT_EQ(fOwner->bytes[60], 'P');
  fHex->SetSelection(8, 11, false, true);
  HQXClearAction clear(fHex);
  EXPECT_EQ(clear.GetDescription(), 6);
  fHex->ObeyCommand(cmd_Clear, nullptr);
  EXPECT_EQ(fOwner->bytes[9], 0);
  clear.Undo();
  EXPECT_EQ(fOwner->bytes[9], original[9]);
  EXPECT_EQ(Sel(fHex), std::make_pair(8u, 11u));
}

}  // namespace
