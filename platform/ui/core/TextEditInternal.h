// TextEdit's shared internals: the style runs, the port scope and the text
// and layout helpers its files use. Not for other callers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/core/TextEdit.h"

struct TEStyleRun {
  SInt32 start;
  TextStyle style;
};

struct TEStyleState {
  std::vector<TEStyleRun> runs;  // sorted by start, the first at 0, no two neighbours alike
  TextStyle nullStyle{};       // the style of the next typed text, when set
  bool hasNullStyle = false;
  SInt32 anchor = -1;  // the end a Shift-extended selection keeps (when it is one of its ends)
};

namespace te_internal {

bool SameStyle(const TextStyle& a, const TextStyle& b);
bool Valid(TEHandle hTE);

// The record's port made current with its text state kept, for measuring
// and drawing; everything is put back when the scope ends.
class PortScope {
 public:
  explicit PortScope(GrafPtr port);
  ~PortScope();
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

 private:
  GrafPtr saved_ = nullptr;
  SInt16 font_ = 0, size_ = 0, mode_ = 0;
  Style face_ = 0;
  RGBColor fore_{0, 0, 0};
  Point pen_{0, 0};
  RgnHandle clip_ = nullptr;
};

std::string TextOf(const TERec& r);
// The runs as the record draws them (a plain record: one run in its fields' style).
std::vector<TEStyleRun> RunsOf(const TERec& r);
TextStyle StyleAt(const TERec& r, SInt32 offset);  // of the character at offset
// Replaces [from, to) by the bytes; the new text takes `runs` (offsets from
// `from`) or, without them, the null style or the style before `from`.
// False, and nothing changed, when the result would pass the maximum or
// memory runs out.
bool Replace(TERec& r, SInt32 from, SInt32 to, const std::string& bytes, const std::vector<TEStyleRun>* runs);
// Changes the style of [from, to).
void Restyle(TERec& r, SInt32 from, SInt32 to, const std::function<TextStyle(const TextStyle&)>& change);

void Layout(TERec& r);
SInt32 LineOf(const TERec& r, SInt32 offset);
SInt32 LastLine(const TERec& r);  // the empty line after a final return counts here
SInt32 LineEnd(const TERec& r, SInt32 line);  // without its final return
SInt32 LineLeft(const TERec& r, SInt32 line);
SInt32 SpanWidth(const TERec& r, SInt32 from, SInt32 to);

// Drawing: the lines and selection within `area` (local), cut to the view.
void Draw(TERec& r, const Rect& area);
// Erases the view and draws it all, when the record has a port.
void Redraw(TERec& r);
// The caret's bar: one pixel left of the insertion point, a line high.
Rect CaretBar(const TERec& r);
void InvertCaret(TERec& r);
void ShowCaret(TERec& r);  // the caret on and its blink restarted

// Style scraps.
std::vector<TEStyleRun> ReadStyleScrap(StScrpHandle h);
StScrpHandle MakeStyleScrap(const TERec& r, SInt32 from, SInt32 to);

}  // namespace te_internal
