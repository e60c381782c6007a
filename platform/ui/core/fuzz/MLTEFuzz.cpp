// Bytes into a sequence of editing operations on a text engine object:
// typed events of any UTF-16 units (lone surrogates, NUL, CR and LF mixed),
// classic keys, clicks anywhere, selections and data ranges out of range,
// scrap flavours of any bytes (odd lengths, invalid UTF-8), filters,
// maximum lengths, controls and frames. After each step the object must
// hold: the selection within the text and on character boundaries, the text
// within the maximum and well formed (no lone surrogate, no LF, no control
// character but tab and CR), line starts that cover the text in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventModifiers.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/MLTE.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/Windows.h"

namespace {

// Reads the fuzz bytes front to back. Byte() gives 0 past the end, so any operation can take its
// arguments without testing for it.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  SInt16 Coord() {
    static const SInt16 kPicks[] = {-32768, -1, 0, 1, 7, 8, 15, 16, 40, 80, 200, 32767};
    uint8_t k = Byte();
    if (k < 12 * 16) return kPicks[k % 12];
    return SInt16(uint16_t(Byte() << 8 | Byte()));
  }
  // Byte values 0 to 191 pick one of eight offsets, small ones and ones far past any text; from
  // 192 up two more bytes give an offset up to 65535.
  UInt32 Offset() {
    static const UInt32 kPicks[] = {0, 1, 2, 3, 5, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu};
    uint8_t k = Byte();
    if (k < 8 * 24) return kPicks[k % 8];
    return UInt32(Byte()) << 8 | Byte();
  }
  // Once the input has run out the string goes on with the low byte of its own index, so a few
  // fuzz bytes are enough to make a text of 70000 bytes, which is 35000 units.
  std::string Bytes() {
    size_t n = Byte();
    if (n == 255) n = 70000;  // past the maximum, in units too
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char(pos < size ? Byte() : uint8_t(i));
    return out;
  }
  // Units drawn from the troublesome ones, or any.
  std::u16string Units() {
    static const char16_t kPicks[] = {0, '\r', '\n', '\t', 8, 0x7F, 0x1C, 0x1D, 0x1E, 0x1F, ' ', 'a', '1',
                                      0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFD, 0xE9, 0x4E00, 0x0301, 0xFEFF};
    // One to six units, never none: the event step takes a byte off the size and relies on there
    // being at least two.
    size_t n = Byte() % 6 + 1;
    std::u16string out;
    for (size_t i = 0; i < n; ++i) {
      // 22 * 8 is 176, so byte 25 picks entry 25 % 22 = 3, the tab, while a byte of 176 or more
      // takes any unit from the next two bytes.
      uint8_t k = Byte();
      out += k < 22 * 8 ? kPicks[k % 22] : char16_t(Byte() << 8 | Byte());
    }
    return out;
  }
};

// Stays active under NDEBUG, where an assert would be compiled away.
void Check(bool ok) {
  if (!ok) std::abort();
}

// The maximum last given to MLTESetMaxLength, 0 for none. CheckObject measures the text against
// it, so both must change together.
UInt32 gMax = 0;
size_t gLength = 0;  // after the last step

// Reads the whole text back as UTF-16 and checks it against the object's own answers for size,
// selection and lines. The handle from TXNGetData belongs to the caller, hence the dispose once
// the text is copied.
void CheckObject(TXNObject txn) {
  Handle h = nullptr;
  Check(TXNGetData(txn, kTXNStartOffset, kTXNEndOffset, &h) == noErr && h);
  size_t n = size_t(GetHandleSize(h)) / 2;
  std::u16string text(n, u'\0');
  if (n) std::memcpy(text.data(), *h, n * 2);
  DisposeHandle(h);
  // TXNDataSize counts bytes while n counts units.
  Check(TXNDataSize(txn) == n * 2);
  // A lowered maximum keeps the text it finds; no edit grows past it.
  Check(n <= (gMax ? std::min<UInt32>(gMax, kMLTEEngineMaxLength) : kMLTEEngineMaxLength) || n <= gLength);
  // Set only after the length check, which needs the length of the step before. With 50 units and
  // the maximum lowered to 10, 50 passes and so does a cut to 40, but growing back to 41 then
  // fails.
  gLength = n;
  auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    Check(c == '\t' || c == '\r' || (c >= 0x20 && c != 0x7F));
    // The ++i steps over the low half of a pair, so a low surrogate that reaches the else branch
    // is a lone one. The test of i + 1 comes first to keep the read inside the text.
    if (high(c)) Check(i + 1 < n && low(text[++i]));
    else Check(!low(c));
  }
  TXNOffset a = 0, b = 0;
  TXNGetSelection(txn, &a, &b);
  Check(a <= b && b <= n);
  // The tests for 0 and n come first, so text[o - 1] and text[o] exist when they are read. For the
  // units D83D DE00 the offsets 0 and 2 pass and 1 does not.
  for (TXNOffset o : {a, b}) Check(o == 0 || o == n || !(low(text[o]) && high(text[o - 1])));
  ItemCount lines = MLTELineCount(txn);
  // Even an empty text has one line, starting at 0.
  Check(lines >= 1 && MLTELineStart(txn, 0) == 0);
  for (ItemCount i = 1; i < lines; ++i) Check(MLTELineStart(txn, i - 1) < MLTELineStart(txn, i));
  // The last line may start at n and so be empty. Asking for the line after the last gives the end
  // of the text.
  Check(MLTELineStart(txn, lines - 1) <= n && MLTELineStart(txn, lines) == n);
}

// Fetches the scrap reference anew on each call, since ClearCurrentScrap puts a new scrap in place
// of the old one.
void PutScrap(ScrapFlavorType type, const std::string& bytes) {
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  PutScrapFlavor(s, type, 0, Size(bytes.size()), bytes.data());
}

// These two go to MLTESetKeyFilter. Units() has both '1' and 'a' among its picks, so each filter
// gives both answers often.
Boolean Digits(UniChar c, void*) { return c >= '0' && c <= '9'; }
Boolean NotA(UniChar c, void*) { return c != 'a'; }

}  // namespace

// The event, window and scrap state and the two globals outlive a call, so they are reset first;
// otherwise a failure could depend on the input before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  DriveClock(true);
  ResetScreens();
  ResetWindows();
  ClearCurrentScrap();
  TXNInitTextension(nullptr, 0, 0);
  Rect content{50, 20, 150, 220};
  WindowRef window = NewCWindow(nullptr, &content, nullptr, true, 0, kFirstWindowOfClass, true, 0);
  // Any four coordinates, so the frame may be empty, inverted or far outside the window.
  Rect frame{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
  TXNObject txn = nullptr;
  TXNFrameID frameID = 0;
  TXNNewObject(nullptr, window, &frame, in.Byte() & 1 ? kTXNAlwaysWrapAtViewEdgeMask : 0, 0, 0, 0, &txn, &frameID,
               nullptr);
  TXNFocus(txn, true);
  gMax = 0;
  gLength = 0;
  for (int step = 0; step < 96 && in.pos < in.size && txn; ++step) {
    switch (in.Byte() % 20) {
      // Three of the twenty numbers lead here, so typing comes up more often than the other
      // operations.
      case 0: case 1: case 2: {
        std::u16string u = in.Units();
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassTextInput,
                    in.Byte() & 1 ? kEventTextInputUnicodeForKeyEvent : kEventTextInputUpdateActiveInputArea, 0, 0,
                    &e);
        // The size may be one byte short: three units then go as 5 bytes, ending in half a unit.
        SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, UInt32(u.size() * 2 - (in.Byte() & 1)),
                          u.data());
        SInt32 fix = SInt32(in.Coord());
        if (in.Byte() & 1) SetEventParameter(e, kEventParamTextInputSendFixLen, typeSInt32, sizeof fix, &fix);
        // Sent to the window's event target and not to the object, so the text takes the route of
        // typed input.
        SendEventToEventTarget(e, GetWindowEventTarget(window));
        ReleaseEvent(e);
        break;
      }
      case 3: {
        EventRecord e{keyDown, in.Byte(), TickCount(), {0, 0}, 0};
        TXNKeyDown(txn, &e);
        break;
      }
      case 4: {
        EventRecord e{mouseDown, 0, TickCount(), {in.Coord(), in.Coord()}, UInt16(in.Byte() & 1 ? shiftKey : 0)};
        TXNClick(txn, &e);
        // The clock is driven, so time passes by this call: 0, 20, 40 or 60 ticks, which sets the
        // next click close behind this one or well after it.
        AdvanceTicks(in.Byte() % 4 * 20);
        break;
      }
      case 5: TXNSetSelection(txn, in.Offset(), in.Offset()); break;
      case 6: TXNCut(txn); break;
      case 7: TXNCopy(txn); break;
      // The conversion brings the public scrap, filled by step 11, to the engine's own; without it
      // the paste would not see those flavours.
      case 8: TXNConvertFromPublicScrap(); TXNPaste(txn); break;
      case 9: TXNClear(txn); break;
      case 10: {
        std::string b = in.Bytes();
        TXNSetData(txn, in.Byte() & 1 ? kTXNTextData : kTXNUnicodeTextData, b.data(), b.size(), in.Offset(),
                   in.Offset());
        break;
      }
      case 11: ClearCurrentScrap(); PutScrap(in.Byte() & 1 ? kScrapFlavorTypeText : kScrapFlavorTypeUnicode, in.Bytes()); break;
      // One byte in three sets no maximum. The remainder keeps huge offsets usable: 0xFFFFFFFF %
      // 70000 is 47295, which may lie above the engine's own limit, and CheckObject then takes the
      // smaller of the two.
      case 12: gMax = in.Byte() % 3 == 0 ? 0 : UInt32(in.Offset() % 70000); MLTESetMaxLength(txn, gMax); break;
      case 13: {
        static const MLTECharFilterProc kFilters[] = {nullptr, Digits, NotA};
        MLTESetKeyFilter(txn, kFilters[in.Byte() % 3], nullptr);
        break;
      }
      case 14: {
        TXNControlTag tags[] = {kTXNJustificationTag, kTXNWordWrapStateTag, kTXNIOPrivilegesTag, kTXNInlineStateTag};
        TXNControlData d{UInt32(in.Byte() % 10)};
        TXNSetTXNObjectControls(txn, in.Byte() % 8 == 0, 1, &tags[in.Byte() % 4], &d);
        break;
      }
      case 15: {
        RGBColor c{0x1234, 0, 0xFFFF};
        Style face = Style(in.Byte());
        // The colour attribute holds a pointer to c, so c must live until the call returns. The
        // count below is 1 or 2: the style alone, or both.
        TXNTypeAttributes a[] = {{kTXNQDFontStyleAttribute, kTXNQDFontStyleAttributeSize, {.dataValue = face}},
                                 {kTXNQDFontColorAttribute, kTXNQDFontColorAttributeSize, {.dataPtr = &c}}};
        TXNSetTypeAttributes(txn, 1 + (in.Byte() & 1), a, in.Offset(), in.Offset());
        break;
      }
      case 16: TXNSetFrameBounds(txn, in.Coord(), in.Coord(), in.Coord(), in.Coord(), frameID); break;
      case 17: TXNFocus(txn, in.Byte() & 1); TXNActivate(txn, frameID, in.Byte() & 1); break;
      case 18: TXNSelectAll(txn); TXNDraw(txn, nullptr); break;
      case 19: TXNForceUpdate(txn); break;
    }
    CheckObject(txn);
  }
  TXNDeleteObject(txn);
  // Deleting the one object must leave none alive. It goes before its window does.
  Check(MLTELiveObjects() == 0);
  TXNTerminateTextension();
  if (window) DisposeWindow(window);
  ResetWindows();
  DriveClock(false);
  return 0;
}
