// The compositor: the core's screen as character cells, and each frame
// written as its difference to the one before.
//
// ComposeScreen samples every visible window back to front (its frame from
// the structure port, then its content), the menu bar on row 0, then the
// open menus. Overlay windows come last and show their glyphs dim, only in
// cells that no window, menu bar or menu covers (an overlay lies behind the
// windows on the terminal, where it cannot be seen through them), and not
// beside a glyph (an overlay's letter would join a window's words). RenderFrame answers the bytes that turn
// the terminal from one frame to the next: cursor moves, SGR attributes
// (truecolor or the 256-colour palette) and UTF-8 text.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/terminal/TerminalCapabilities.h"
#include "platform/toolbox/ToolboxTypes.h"

namespace terminal {

enum : UInt8 {
  kCellBold = 1,
  kCellDim = 2,
  kCellUnderline = 4,
  kCellReverse = 8,
  kCellContinuation = 16,  // the right half of a wide glyph: nothing is written
};

struct TerminalCell {
  char32_t glyph = U' ';
  UInt32 foreground = 0x000000;  // 0xRRGGBB
  UInt32 background = 0xFFFFFF;
  UInt8 attributes = 0;
  UInt8 overlay = 0;            // 1: the glyph is an overlay's
  UInt8 covered = 0;            // 1: a window, the menu bar or a menu takes the cell
  UInt8 unused = 0;             // no padding: rows of cells compare as bytes
  bool operator==(const TerminalCell&) const = default;
};
static_assert(std::has_unique_object_representations_v<TerminalCell>);

struct TerminalFrame {
  int columns = 0;
  int rows = 0;
  std::vector<TerminalCell> cells;  // row by row
  // For each row composed into the frame, the composition that last
  // changed it (empty when not composed). Composing into the frame again
  // copies only the rows whose version moved on, and row 0, which holds
  // the front end's marks (the last row, the hint line, the front end
  // writes whole each time); two frames whose row has one version hold the
  // same cells there, so the difference skips it, but for those two rows.
  // A caller that changes other cells of a composed frame clears the
  // versions.
  std::vector<UInt64> rowVersion;
  TerminalFrame() = default;
  TerminalFrame(int c, int r) : columns(c), rows(r), cells(size_t(c) * size_t(r)) {}
  TerminalCell& at(int col, int row) { return cells[size_t(row) * size_t(columns) + size_t(col)]; }
  const TerminalCell& at(int col, int row) const { return cells[size_t(row) * size_t(columns) + size_t(col)]; }
};

// Samples `port`'s buffer into the frame at the cells of the global
// rectangle `clip` (global pixels, cut to whole cells). An overlay only
// adds dim glyphs where nothing covers the frame's cells.
void ComposePort(GrafPtr port, const Rect& clip, bool overlay, TerminalFrame* frame);
// A titled window's edges in the cells around its content (left, right
// and below, where its title row has none), on the colours of the title row
// and of the content's pixels beside them, and, while it is hilited, marks
// for its close, zoom and grow boxes; windows in front cover them.
void DecorateTitledFrame(const Rect& content, UInt32 attributes, bool hilited, GrafPtr contentPort,
                         TerminalFrame* frame);
// The global rectangle a window of this frame takes on the terminal, in
// whole cells: its structure, and for a titled window the edges drawn
// beside and below its content.
Rect TerminalWindowBounds(WindowFrameKind frame, const Rect& content);

// The whole screen: windows in z-order, the menu bar, the open menus.
// What it composed is kept: while no window moves, the next frame composes
// only the cells that drawing changed since.
TerminalFrame ComposeScreen(int columns, int rows);
// The same into a frame the caller keeps from one redraw to the next, so
// that a frame's cells are not allocated again each time.
void ComposeScreen(int columns, int rows, TerminalFrame* into);
// Drops what is kept between frames, so that the next is composed whole.
void ForgetComposedScreen();

// Shows the modifiers F5, F6 and F7 hold at the right end of the menu bar
// row, in reverse video: Option, Shift, Command signs.
void MarkHeldModifiers(UInt16 held, TerminalFrame* frame);

// The busy cursor as a spinner in the menu bar's last cell: `frame` is the
// animated cursor's frame (nothing when negative).
void MarkSpinner(int frame, TerminalFrame* into);

// The keys that act now, on the terminal's last row: each key in bold and
// what it does, separated by two spaces, cut at the row's end. Answers the
// columns [first, last) each hint took.
struct KeyHint {
  std::u32string key;
  std::u32string label;
};
std::vector<std::pair<int, int>> MarkKeyHints(const std::vector<KeyHint>& hints, TerminalFrame* frame);

// The 256-colour palette index nearest to a colour (the cube and the greys).
UInt8 PaletteIndex(UInt32 rgb);

// How a cell shows on a terminal of 16 or 8 colours or none: the colours
// as the terminal shows them (reverse video applied), each the nearest of
// the basic colours of its kind (greys among the greys, so that a highlight
// keeps a colour), text that would not stand out from its background in
// black or white; with no colours, highlights and dark backgrounds in
// reverse video. Attributes the terminal lacks are left out.
struct ReducedStyle {
  UInt8 attributes = 0;
  SInt8 foreground = -1;  // a basic colour 0..15; -1: the terminal's own
  SInt8 background = -1;
  bool operator==(const ReducedStyle&) const = default;
};
ReducedStyle ReduceStyle(const TerminalCell& cell, ColorMode mode, UInt8 shownAttributes);
// The basic colours as most terminals show them.
UInt32 BasicColor(int index);

// For a terminal with neither colours nor reverse video: a marker
// character (kStandOutMarker) in the blank cell that begins each run of
// cells a terminal without colours would show reversed, or else in the
// blank cell before the run, so that the selection and the focus still
// show. Clears the frame's row versions when it marks anything.
constexpr char32_t kStandOutMarker = U'>';
void MarkStandOutRuns(TerminalFrame* frame);

constexpr UInt8 kAllAttributes = kCellBold | kCellDim | kCellUnderline | kCellReverse;

// The bytes that turn `previous` into `next` on the terminal; a full
// redraw when the sizes differ (an empty previous frame). `shownAttributes`
// are the attributes the terminal has.
std::string RenderFrame(const TerminalFrame& previous, const TerminalFrame& next, ColorMode mode,
                        UInt8 shownAttributes = kAllAttributes);

// Writes all of `bytes` to `fd`, waiting out EAGAIN and finishing short
// writes. False when the terminal is gone (EIO, EPIPE or any other error).
bool WriteFrameBytes(int fd, const std::string& bytes);

}  // namespace terminal
