#include "platform/ui/terminal/TerminalScreenAudit.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"

namespace terminal {

namespace {

constexpr size_t kRowsShown = 4;  // differing rows a report quotes

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// A row's glyphs, with cells in reverse video or dim marked around them.
std::string RowText(const TerminalFrame& f, int row) {
  std::string s;
  for (int col = 0; col < f.columns; ++col) {
    const TerminalCell& c = f.at(col, row);
    if (c.attributes & kCellContinuation) continue;
    s += Utf8(c.glyph);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Hex(UInt32 v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (int shift = 20; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
  return s;
}

// A cell's glyph, colours and attributes.
std::string CellText(const TerminalCell& c) {
  std::string s = "'" + Utf8(c.glyph) + "' " + Hex(c.foreground) + " on " + Hex(c.background);
  if (c.attributes & kCellBold) s += " bold";
  if (c.attributes & kCellDim) s += " dim";
  if (c.attributes & kCellUnderline) s += " underlined";
  if (c.attributes & kCellReverse) s += " reversed";
  return s;
}

// The rows (all but the hint line) whose cells differ, as a report.
std::string Differences(const TerminalFrame& a, const TerminalFrame& b, const char* first, const char* second) {
  if (a.columns != b.columns || a.rows != b.rows) return "the frames differ in size\n";
  std::string out;
  size_t rows = 0;
  for (int row = 0; row + 1 < a.rows; ++row) {
    int at = -1;
    for (int col = 0; col < a.columns && at < 0; ++col)
      if (!(a.at(col, row) == b.at(col, row))) at = col;
    if (at < 0) continue;
    if (++rows > kRowsShown) continue;
    const std::string ta = RowText(a, row), tb = RowText(b, row);
    out += "  row " + std::to_string(row) + ", from column " + std::to_string(at) + "\n    " + first + ": " + ta +
           "\n    " + second + ": " + tb + "\n";
    if (ta == tb) out += "    the cell: " + CellText(a.at(at, row)) + " against " + CellText(b.at(at, row)) + "\n";
  }
  if (rows > kRowsShown) out += "  and " + std::to_string(rows - kRowsShown) + " more rows\n";
  return out;
}

std::string Title(WindowRef w) {
  Str255 title;
  GetWTitle(w, title);
  return "\"" + std::string(reinterpret_cast<const char*>(title + 1), title[0]) + "\"";
}

std::string RectText(const Rect& r) {
  return "cells " + std::to_string(r.left / 8) + "," + std::to_string(r.top / 16) + " to " +
         std::to_string((r.right + 7) / 8) + "," + std::to_string((r.bottom + 15) / 16);
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Every visible control of the pane tree whose frame leaves `area` (the
// window's content, global); `origin` is the global point of the port's
// (0, 0).
void ControlsOutside(LPane* pane, Point origin, const Rect& area, std::vector<std::string>* outside) {
  if (pane == nullptr || !pane->IsVisible()) return;
  Rect frame;
  if (!pane->CalcPortFrameRect(frame)) return;
  if (dynamic_cast<LControl*>(pane) != nullptr && frame.right - frame.left > 2 && frame.bottom - frame.top > 2) {
    // A pixel over its neighbours is a control's own (a scroll bar lies
    // over its scroller's edge).
    Rect global = frame;
    OffsetRect(&global, origin.h, origin.v);
    InsetRect(&global, 1, 1);
    if (!Inside(global, area))
      outside->push_back("control " + std::to_string(pane->GetPaneID()) + " at " + RectText(global));
  }
  if (auto* view = dynamic_cast<LView*>(pane)) {
    // A view that scrolls holds more than it shows: only what it shows counts.
    const SDimension32 image = view->GetImageSize();
    if (image.width > frame.right - frame.left || image.height > frame.bottom - frame.top) return;
    for (LPane* sub : view->GetSubPanes()) ControlsOutside(sub, origin, area, outside);
  }
}

bool SameAboveHintLine(const TerminalFrame& a, const TerminalFrame& b) {
  if (a.columns != b.columns || a.rows != b.rows) return false;
  const size_t n = size_t(a.columns) * size_t(std::max(0, a.rows - 1));
  return std::equal(a.cells.begin(), a.cells.begin() + ptrdiff_t(n), b.cells.begin());
}

// Draws the window again from a blank buffer, as when it is first shown;
// false for a window that neither the class library nor the Dialog Manager
// draws (it is left as it is).
bool DrawAfresh(WindowRef w) {
  LWindow* object = LWindow::FetchWindowObject(w);
  DialogRef dialog = object ? nullptr : GetDialogFromWindow(w);
  if (!object && !dialog) return false;
  CGrafPtr port = GetWindowPort(w);
  PortCanvas& c = port->canvas;
  std::fill(c.pixels.begin(), c.pixels.end(), 0xFFFFFF);
  c.glyphs.Clear();
  c.MarkChanged(0, 0, c.width, c.height, PortCanvas::kPixelsChanged | PortCanvas::kGlyphsChanged);
  Rect all;
  GetPortBounds(port, &all);
  GrafPtr saved;
  GetPort(&saved);
  InvalWindowRect(w, &all);
  if (object) {
    object->UpdatePort();
  } else {
    BeginUpdate(w);
    DrawDialog(dialog);
    EndUpdate(w);
  }
  SetPort(saved);
  return true;
}

}  // namespace

ScreenAudit::ScreenAudit() {
  if (const char* path = std::getenv("HALVIK_SCREEN_AUDIT")) fPath = path;
}

void ScreenAudit::Report(const std::string& text) {
  fLastReport += text;
  if (fPath.empty()) return;
  std::ofstream out(fPath, std::ios::app);
  out << text;
}

void ScreenAudit::Check(const TerminalFrame& shown, const std::function<void(TerminalFrame*)>& marks) {
  if (SameAboveHintLine(shown, fChecked)) return;
  // A poll for some kinds of event finds none while a window's update is
  // still owed (an alert's filter polling for disk events): the screen is
  // not yet the one the program waits on, which comes once it is drawn.
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w))
    if (IsWindowVisible(w) && IsWindowUpdatePending(w)) return;
  fLastReport.clear();
  const int columns = shown.columns, rows = shown.rows;
  // The same windows composed whole: what the step-by-step composition
  // missed.
  TerminalFrame whole;
  ForgetComposedScreen();
  ComposeScreen(columns, rows, &whole);
  marks(&whole);
  if (std::string d = Differences(shown, whole, "shown", "composed whole"); !d.empty())
    Report("The screen differs from the same windows composed whole:\n" + d);

  // Every window drawn again from nothing: what drawing left behind.
  std::vector<WindowRef> visible;
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w))
    if (IsWindowVisible(w)) visible.push_back(w);
  try {
    for (WindowRef w : visible) DrawAfresh(w);
  } catch (...) {
    Report("Drawing the windows afresh failed.\n");
  }
  TerminalFrame fresh;
  ForgetComposedScreen();
  ComposeScreen(columns, rows, &fresh);
  marks(&fresh);
  if (std::string d = Differences(whole, fresh, "shown", "drawn afresh"); !d.empty()) {
    std::string front;
    for (WindowRef w : visible) front += (front.empty() ? "" : ", ") + Title(w);
    Report("The screen differs from the same state drawn afresh (windows " + front + "):\n" + d);
  }

  // Every window no larger than the space between the menu bar and the
  // hint line, its title row on the screen (a person may drag the rest
  // off it), its controls inside it. Overlays cover what they please.
  const Rect screen{16, 0, SInt16(std::max(1, rows - 1) * 16), SInt16(columns * 8)};
  std::string fit;
  for (WindowRef w : visible) {
    Rect content;
    if (GetWindowBounds(w, kWindowContentRgn, &content) != noErr) continue;
    WindowClass windowClass = kDocumentWindowClass;
    GetWindowClass(w, &windowClass);
    if (windowdef::LayerOf(windowClass) == WindowLayer::kOverlay) continue;
    const Rect shownBounds = TerminalWindowBounds(windowdef::FrameOf(windowClass), content);
    const bool larger = shownBounds.right - shownBounds.left > screen.right - screen.left ||
                        shownBounds.bottom - shownBounds.top > screen.bottom - screen.top;
    const bool titleOff = shownBounds.top < screen.top || shownBounds.top + 16 > screen.bottom ||
                          shownBounds.left < screen.left || shownBounds.left >= screen.right;
    if (larger || titleOff)
      fit += "Window " + Title(w) + (larger ? " is larger than the screen: " : " has its title row off the screen: ") +
             RectText(shownBounds) + " on a screen of " + std::to_string(columns) + " x " + std::to_string(rows) +
             "\n";
    if (LWindow* object = LWindow::FetchWindowObject(w)) {
      // Port coordinates start at the content's top-left, whatever origin
      // the last pane drawn left.
      const Point origin{content.top, content.left};
      std::vector<std::string> outside;
      for (LPane* sub : object->GetSubPanes()) ControlsOutside(sub, origin, content, &outside);
      for (const std::string& o : outside) fit += "Window " + Title(w) + ": " + o + " lies outside the window\n";
    }
  }
  // Said once while the windows stay as they are.
  if (fit != fLastFit) Report(fit);
  fLastFit = fit;
  fChecked = fresh;
}

}  // namespace terminal
