/*
 * Keeps the widths and minimums of the columns and works out from them where each column starts
 * and ends, so titles, separators, lock icon and grab bands share one geometry. While the mouse
 * moves, FindBoundary decides between the arrow and the resize cursor. A press on a boundary goes
 * through FindHotSpot to TrackHotSpot, which follows the mouse with a line and hands the release
 * point to FinishColumnDrag for the new width and the redraw. fLastTrack remembers the line on
 * screen and fCursorState the cursor, so both must change together with what is shown.
 */
#include "blockeditor/browser/QXDiskWindowHeader.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/UDrawingState.h"

namespace {

// Loaded on first use and kept for the program's life.
Handle LockIconSuite() {
  // A load that leaves the handle null is tried again at the next call; until one succeeds
  // DrawSelf leaves the icon out.
  static Handle suite = nullptr;
  if (suite == nullptr) (void)GetIconSuite(&suite, kQXLockedIconID, kSelectorAllAvailableData);
  return suite;
}

constexpr RGBColor kSeparatorGrey = {0x8000, 0x8000, 0x8000};

}  // namespace

QXDiskWindowHeader::QXDiskWindowHeader(LStream* stream) : LControl(stream, false) {
  for (size_t k = 0; k < fWidths.size(); ++k) {
    SInt16 width = 0, minimum = 0;
    *stream >> width >> minimum;
    // A damaged layout never gives a negative column.
    fMinimums[k] = std::max<SInt16>(minimum, 0);
    // A stored width of 10 with a minimum of 40 becomes 40, the same rule SetColumnWidth keeps
    // later.
    fWidths[k] = std::max(width, fMinimums[k]);
  }
  StartIdling();
}

QXDiskWindowHeader::~QXDiskWindowHeader() = default;

SInt16 QXDiskWindowHeader::GetColumnWidth(SInt16 column) const {
  return column >= 1 && column <= 6 ? fWidths[size_t(column - 1)] : SInt16(0);
}

SInt16 QXDiskWindowHeader::GetColumnMinimum(SInt16 column) const {
  return column >= 1 && column <= 6 ? fMinimums[size_t(column - 1)] : SInt16(0);
}

void QXDiskWindowHeader::SetColumnWidth(SInt16 column, SInt16 width) {
  if (column < 1 || column > 6) return;
  fWidths[size_t(column - 1)] = std::max(width, fMinimums[size_t(column - 1)]);
}

// Adds up the widths before the column: with widths 200 and 80, column 3 starts at 280. The sum is
// made in 32 bits and capped at 32767, so wide columns cannot wrap to a negative position.
SInt16 QXDiskWindowHeader::GetColumnStart(SInt16 column) const {
  SInt32 start = 0;
  for (SInt16 k = 1; k < column && k <= kColumnCount; ++k) start += fWidths[size_t(k - 1)];
  return SInt16(std::min<SInt32>(start, 0x7FFF));
}

// Column 6 ends a fixed 16 pixels after column 5; its stored width plays no part here.
SInt16 QXDiskWindowHeader::GetColumnEnd(SInt16 column) const {
  const SInt32 width = column == 6 ? kLockColumnWidth : GetColumnWidth(column);
  return SInt16(std::min<SInt32>(SInt32(GetColumnStart(column)) + width, 0x7FFF));
}

// The icon is 12 pixels high and ends 2 above the row's bottom: a bottom of 40 gives 26 to 38.
Rect QXDiskWindowHeader::GetLockIconRect(SInt16 rowBottom) const {
  const SInt16 left = GetColumnEnd(kColumnCount);
  return Rect{SInt16(rowBottom - 14), left, SInt16(rowBottom - 2), SInt16(left + kLockColumnWidth)};
}

// A column ending at 200 is grabbed from 188 to 206, both included. Where the bands of narrow
// columns overlap, the lower column wins, as the search runs from the left.
SInt16 QXDiskWindowHeader::FindBoundary(SInt16 localH) const {
  for (SInt16 k = 1; k <= kColumnCount; ++k) {
    const SInt32 end = GetColumnEnd(k);
    if (localH >= end - kBandLeft && localH <= end + kBandRight) return k;
  }
  return 0;
}

SInt16 QXDiskWindowHeader::FindHotSpot(Point local) const { return FindBoundary(local.h); }

Boolean QXDiskWindowHeader::PointInHotSpot(Point, SInt16) const { return true; }

// Keeps control until the button is up. The line is wiped before the width changes, and the
// position is read once more after the release, so the last movement counts.
Boolean QXDiskWindowHeader::TrackHotSpot(SInt16 hotSpot, Point local, SInt16) {
  DrawTrackingLine(local.h);
  Point mouse = local;
  while (WaitMouseUp()) {
    mouse = LocalMouse();
    if (mouse.h != fLastTrack.h) DrawTrackingLine(mouse.h);
  }
  mouse = LocalMouse();
  DrawTrackingLine(-1);
  FinishColumnDrag(hotSpot, mouse.h);
  return false;
}

void QXDiskWindowHeader::FinishColumnDrag(SInt16 column, SInt16 localH) {
  if (column < 1 || column > kColumnCount) return;
  // With a start of 200, a release at 275 gives 75; a release at 150 gives 0, which SetColumnWidth
  // raises to the column's minimum.
  SetColumnWidth(column, SInt16(std::clamp<SInt32>(SInt32(localH) - GetColumnStart(column), 0, 0x7FFF)));
  if (fTable != nullptr) fTable->Refresh();
  Refresh();
}

void QXDiskWindowHeader::DrawTrackingLine(SInt16 localH) {
  if (!FocusDraw()) return;
  StColorPenState savePen;
  PenNormal();
  Rect frame;
  CalcLocalFrameRect(frame);
  const SInt16 bottom = SInt16(frame.bottom - 1);
  // The old line is painted over in the background colour, which also removes title pixels under
  // it; the Refresh after the drag brings them back.
  if (fLastTrack.h >= 0) {
    RGBColor back;
    GetBackColor(&back);
    RGBForeColor(&back);
    MoveTo(fLastTrack.h, frame.top);
    LineTo(fLastTrack.h, bottom);
  }
  if (localH >= 0) {
    ForeColor(blackColor);
    MoveTo(localH, frame.top);
    LineTo(localH, bottom);
    fLastTrack = Point{frame.top, localH};
  } else {
    fLastTrack = Point{-1, -1};
  }
}

void QXDiskWindowHeader::DrawSelf() {
  StColorPenState savePen;
  StTextState saveText;
  Rect frame;
  CalcLocalFrameRect(frame);
  // The window does not erase what it updates: titles moved by a column
  // drag would stand over their old places.
  EraseRect(&frame);
  SInt16 justification = 0;
  if (Handle traits = GetResource(kTextTraitsType, fPrinting ? kQXHeaderPrintTextTraitsID : kQXHeaderTextTraitsID))
    (void)SetPortTextTraits(traits, &justification);
  // Measured after the text traits are set, so that the baseline fits the font the titles are
  // drawn in.
  FontInfo font{};
  GetFontInfo(&font);
  const SInt16 baseline = SInt16(frame.top + 2 + font.ascent);
  for (SInt16 k = 1; k <= kColumnCount; ++k) {
    Str255 title;
    GetIndString(title, kQXBrowserTextsID, SInt16(kQXColumnTitlesFirstItem + k - 1));
    const SInt16 left = k == 1 ? SInt16(frame.left + 48) : SInt16(frame.left + GetColumnStart(k) + 1);
    MoveTo(left, baseline);
    DrawString(title);
  }
  for (SInt16 k = 1; k <= kColumnCount; ++k) {
    if (k == kColumnCount) {
      // The lock icon stands in the lock column, the last separator over it.
      Rect lock{frame.top, SInt16(frame.left + GetColumnEnd(kColumnCount)), frame.bottom,
                SInt16(frame.left + GetColumnEnd(6))};
      if (Handle suite = LockIconSuite())
        if (OSErr err = PlotIconSuite(&lock, kAlignAbsoluteCenter, kTransformNone, suite)) ThrowOSErr(err);
    }
    // The separator stands 6 pixels inside the column's end: for an end of 200 it is at 194,
    // within the grab band of 188 to 206.
    const SInt16 h = SInt16(frame.left + GetColumnEnd(k) - 6);
    RGBForeColor(&kSeparatorGrey);
    MoveTo(h, frame.top);
    LineTo(h, SInt16(frame.bottom - 1));
    ForeColor(blackColor);
  }
}

// When the cursor resource cannot be had, the arrow is shown and the state stays -1, so the next
// move within a band tries again.
void QXDiskWindowHeader::ShowResizeCursor(Boolean resize) {
  if (resize) {
    if (CursHandle cursor = GetCursor(kQXColumnResizeCursorID)) {
      SetCursor(*cursor);
      fCursorState = kQXColumnResizeCursorID;
      return;
    }
  }
  SetThemeCursor(kThemeArrowCursor);
  fCursorState = -1;
}

void QXDiskWindowHeader::MouseWithin(Point portMouse, const EventRecord&) {
  Point local = portMouse;
  PortToLocalPoint(local);
  const Boolean inBand = FindBoundary(local.h) != 0;
  // Acts only when the mouse enters or leaves a band, not on every move.
  if (inBand != (fCursorState != -1)) ShowResizeCursor(inBand);
}

void QXDiskWindowHeader::MouseLeave() {
  if (fCursorState != -1) ShowResizeCursor(false);
}
