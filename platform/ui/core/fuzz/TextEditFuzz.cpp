// Bytes into a sequence of editing operations on plain and styled TextEdit
// records: keys of any byte, clicks anywhere, selections out of range,
// scrap contents and style scraps of any bytes, odd rectangles. After each
// step the record must hold: the selection within the text, the text within
// the maximum and its handle, line starts that cover the text in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/TextEdit.h"

namespace {

// Reads the fuzz bytes front to back, giving 0 once they run out, so every step can finish.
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
  // A length byte of 255 stands for 40000 characters. Past the end of the input they are the low
  // bytes of the index, so long texts need few fuzz bytes.
  std::string Bytes() {
    size_t n = Byte();
    if (n == 255) n = 40000;  // past the maximum
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char(pos < size ? Byte() : uint8_t(i));
    return out;
  }
};

// Aborts in every build, so no check drops out under NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

// lineStarts has one entry more than there are lines, the last being the text's length. Two lines
// in six characters may read 0, 4, 6. An empty text has to have no lines and the single entry 0,
// since 0, 0 would fail the strictly rising test.
void CheckRecord(TEHandle te) {
  const TERec& r = **te;
  Check(r.teLength >= 0 && r.teLength <= kTEMaxLength);
  Check(r.teLength <= GetHandleSize(r.hText));
  Check(0 <= r.selStart && r.selStart <= r.selEnd && r.selEnd <= r.teLength);
  Check(r.nLines >= 0 && r.lineStarts.size() == size_t(r.nLines) + 1);
  Check(r.lineStarts.front() == 0 && r.lineStarts.back() == r.teLength);
  for (size_t i = 1; i < r.lineStarts.size(); ++i) Check(r.lineStarts[i - 1] < r.lineStarts[i]);
  // Holds for plain records too, which count as one run.
  Check(TENumStyleRuns(te) >= 1);
}

// Adds a flavour without clearing, so a text and a style scrap can lie side by side.
void PutScrap(ScrapFlavorType type, const std::string& bytes) {
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  PutScrapFlavor(s, type, 0, Size(bytes.size()), bytes.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  DriveClock(true);
  CGrafPtr port = CreateNewPort();
  SetPortCanvasSize(port, 120, 80);
  // The record takes the current port as the one it draws in, so the port is set before TENew or
  // TEStyleNew.
  SetPort(port);
  ClearCurrentScrap();
  Rect dest{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
  Rect view{0, 0, 64, 80};
  TEHandle te = (in.Byte() & 1) ? TEStyleNew(&dest, &view) : TENew(&dest, &view);
  for (int step = 0; step < 96 && in.pos < in.size && te; ++step) {
    switch (in.Byte() % 24) {
      case 0: case 1: case 2: TEKey(CharParameter(in.Byte()), te); break;
      case 3: TEClick(Point{in.Coord(), in.Coord()}, in.Byte() & 1, te); AdvanceTicks(in.Byte() % 4 * 20); break;
      // Tripling gives offsets from -98304 to 98301, well outside what 16 bits hold.
      case 4: TESetSelect(SInt32(in.Coord()) * 3, SInt32(in.Coord()) * 3, te); break;
      case 5: TECut(te); break;
      case 6: TECopy(te); break;
      case 7: TEPaste(te); break;
      case 8: TEStylePaste(te); break;
      case 9: TEDelete(te); break;
      case 10: { std::string b = in.Bytes(); TEInsert(b.data(), SInt32(b.size()), te); break; }
      case 11: { std::string b = in.Bytes(); TESetText(b.data(), SInt32(b.size()), te); break; }
      case 12: TEScroll(in.Coord(), in.Coord(), te); break;
      case 13: TEAutoView(in.Byte() & 1, te); TESelView(te); break;
      case 14: (in.Byte() & 1) ? TEActivate(te) : TEDeactivate(te); break;
      // TEIdle goes by the time passed since the last blink, so the driven clock is moved on
      // first, by up to 255 ticks.
      case 15: AdvanceTicks(in.Byte()); TEIdle(te); break;
      case 16: {
        TextStyle s{in.Coord(), Style(in.Byte()), in.Coord(), {0, 0, 0}};
        TESetStyle(TEStyleMode(in.Byte() & 63), &s, in.Byte() & 1, te);
        break;
      }
      case 17: {
        std::string b = in.Bytes();
        Handle h = nullptr;
        // The bytes go in as a style scrap unchecked, so its run count and offsets may disagree
        // with its size or with the text.
        PtrToHand(b.data(), &h, long(b.size()));
        TEUseStyleScrap(SInt32(in.Coord()), SInt32(in.Coord()), h, in.Byte() & 1, te);
        TEStyleInsert("ab", 2, h, te);
        if (h) DisposeHandle(h);
        break;
      }
      case 18: ClearCurrentScrap(); PutScrap(kScrapFlavorTypeText, in.Bytes()); break;
      // Leaves the text of step 18 in place, so that a styled paste can find both flavours.
      case 19: PutScrap(kScrapFlavorTypeTextStyle, in.Bytes()); break;
      // A negative crOnly breaks lines at returns only. Setting the field alone leaves the old
      // line starts, so TECalText must follow, as it must after destRect is changed below.
      case 20: (**te).crOnly = SInt16(in.Byte() & 1 ? -1 : 0); TECalText(te); break;
      // The remainder less 2 runs from -2 to 1, which are the four alignments: left, right,
      // default and centre.
      case 21: TESetAlignment(SInt16(in.Byte() % 4) - 2, te); TEUpdate(&view, te); break;
      case 22: (**te).destRect = Rect{in.Coord(), in.Coord(), in.Coord(), in.Coord()}; TECalText(te); break;
      case 23: {
        std::string b = in.Bytes();
        Rect box{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
        TETextBox(b.data(), SInt32(b.size()), &box, SInt16(in.Byte() % 4) - 2);
        break;
      }
    }
    CheckRecord(te);
    // The answers are not looked at; the queries run to show that offsets and points outside the
    // text do no harm to memory.
    TextStyle style;
    TEGetStyle(in.Coord(), &style, nullptr, nullptr, te);
    TEGetPoint(in.Coord(), te);
    TEGetOffset(Point{in.Coord(), in.Coord()}, te);
  }
  TEDispose(te);
  // The port is made no longer current before it is disposed, so nothing is left pointing at it.
  SetPort(nullptr);
  DisposePort(port);
  DriveClock(false);
  return 0;
}
