/*
 * Keeps a scrolling grid of cells in step with three owned parts, a geometry, a selector and a
 * storage, and turns drawing and clicks into calls about single cells. A change of size updates
 * the table's own count first, then the parts, then the image size. Places are worked out in
 * 32-bit image coordinates and brought down to 16-bit local ones through a base that follows the
 * scroll position. A click goes from port point to image point to cell, then to the selector,
 * whose changes come back through SelectionChanged and may be held until the click ends.
 */
#include "platform/ui/core/LTableView.h"

#include <algorithm>

#include "platform/events/EventModifiers.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LColumnView.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/ui/core/URegistrar.h"

namespace {

// Pins at the 16-bit edges instead of wrapping: 40000 becomes 32767, where a plain cast would give
// -25536 and put a far edge on the wrong side.
SInt16 ClampLocal16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }
SInt32 ClampImage32(SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }

// Local coordinates are image coordinates less a base that keeps them in
// 16 bits: 0 while the scroll position is small (so a table's local
// coordinates are its image's, as for any view), else the scroll position
// rounded down to a multiple of this step.
constexpr SInt64 kLocalBaseStep = 16384;

// Compared with the product of rows and columns, worked out in 64 bits so it cannot overflow: 256
// by 256 just passes, 257 by 256 throws.
constexpr SInt64 kMaxLayoutCells = 65536;
constexpr SInt32 kMaxLayoutCellData = 32767;

// Rounds down for both signs; plain division would round negatives towards zero. 40000 gives
// 32768, and -1 gives -16384. The scroll position less its base is thus 0 to 16383, which leaves
// at least 16384 units for the frame before local coordinates are cut.
SInt64 BaseFor(SInt32 scroll) {
  const SInt64 s = scroll;
  return (s >= 0 ? s / kLocalBaseStep : -((-s + kLocalBaseStep - 1) / kLocalBaseStep)) * kLocalBaseStep;
}

}  // namespace

LTableView::LTableView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LView(paneInfo, viewInfo) {
  // A table made in code starts with no cells, rows 16 high, columns 64 wide and cell data of any
  // size.
  InitTable(0, 0, 16, 64, 0);
}

LTableView::LTableView(LStream* stream) : LView(stream) {
  // The reads below must keep the stream's field order, since the values have no tags. Rows and
  // columns come in the reverse order of the geometry's width and height arguments in InitTable.
  SInt32 rows = 0, cols = 0, dataSize = 0;
  SInt16 rowHeight = 16, colWidth = 64;
  *stream >> rows >> cols >> rowHeight >> colWidth >> dataSize;
  // Negative counts and sizes from a damaged layout count as none; a
  // layout asking for more cells or larger cell data than any layout needs
  // is refused rather than filling memory.
  if (SInt64(std::max<SInt32>(rows, 0)) * std::max<SInt32>(cols, 0) > kMaxLayoutCells || dataSize > kMaxLayoutCellData)
    ThrowOSErr(paramErr);
  InitTable(TableIndexT(std::max<SInt32>(rows, 0)), TableIndexT(std::max<SInt32>(cols, 0)),
            UInt16(std::max<SInt16>(rowHeight, 0)), UInt16(std::max<SInt16>(colWidth, 0)),
            UInt32(std::max<SInt32>(dataSize, 0)));
}

LTableView::~LTableView() = default;

// Makes the parts before inserting anything, so they hear of the first rows and columns as they
// would of later ones. It runs inside the constructors, where virtual calls reach LTableView's own
// InsertCols and InsertRows: an override in a subclass does not see these first insertions.
void LTableView::InitTable(TableIndexT rows, TableIndexT cols, UInt16 rowHeight, UInt16 colWidth, UInt32 dataSize) {
  fGeometry = std::make_unique<LTableMonoGeometry>(this, colWidth, rowHeight);
  fSelector = std::make_unique<LTableSingleSelector>(this);
  fStorage = std::make_unique<LTableArrayStorage>(this, dataSize);
  if (cols) InsertCols(cols, 0);
  if (rows) InsertRows(rows, 0);
}

// Takes ownership, so the geometry must come from new; the one held before is deleted. The new one
// is not told here of rows and columns the table already has. The image is then resized to
// whatever dimensions it reports.
void LTableView::SetTableGeometry(LTableGeometry* geometry) {
  fGeometry.reset(geometry);
  AdjustImageSize(true);
}

void LTableView::SetTableSelector(LTableSelector* selector) { fSelector.reset(selector); }

void LTableView::SetTableStorage(LTableStorage* storage) { fStorage.reset(storage); }

Boolean LTableView::IsValidCell(const STableCell& cell) const {
  return cell.row >= 1 && cell.row <= fRows && cell.col >= 1 && cell.col <= fCols;
}

// ---- Size ------------------------------------------------------------------------

void LTableView::InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data, UInt32 dataSize,
                            Boolean refresh) {
  // Caps the total at 0x7FFFFFFF rows, so the count cannot wrap; a request with no room left does
  // nothing. A position past the end is cut next: inserting after row 50 of 10 inserts after row
  // 10.
  howMany = std::min<UInt32>(howMany, 0x7FFFFFFFu - fRows);
  if (howMany == 0) return;
  afterRow = std::min(afterRow, fRows);
  // The count grows before the parts are told, so a part that asks the table for its size gets the
  // new one. The parts receive the cut values, not the caller's.
  fRows += howMany;
  if (fGeometry) fGeometry->InsertRows(howMany, afterRow);
  if (fSelector) fSelector->InsertRows(howMany, afterRow);
  if (fStorage) fStorage->InsertRows(howMany, afterRow, data, dataSize);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

void LTableView::InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data, UInt32 dataSize,
                            Boolean refresh) {
  howMany = std::min<UInt32>(howMany, 0x7FFFFFFFu - fCols);
  if (howMany == 0) return;
  afterCol = std::min(afterCol, fCols);
  fCols += howMany;
  if (fGeometry) fGeometry->InsertCols(howMany, afterCol);
  if (fSelector) fSelector->InsertCols(howMany, afterCol);
  if (fStorage) fStorage->InsertCols(howMany, afterCol, data, dataSize);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

void LTableView::RemoveRows(UInt32 howMany, TableIndexT fromRow, Boolean refresh) {
  if (fromRow < 1 || fromRow > fRows) return;
  // The check above makes this subtraction safe from wrapping. Removing 5 rows from row 8 of 10
  // removes 3.
  howMany = std::min<UInt32>(howMany, fRows - fromRow + 1);
  if (howMany == 0) return;
  fRows -= howMany;
  if (fGeometry) fGeometry->RemoveRows(howMany, fromRow);
  if (fStorage) fStorage->RemoveRows(howMany, fromRow);
  // The selector hears last, when the geometry and storage have dropped the rows, so a selection
  // change it reports finds those two already up to date. The image size still follows after it.
  if (fSelector) fSelector->RemoveRows(howMany, fromRow);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

// In an empty table row 1 does not exist, so RemoveRows returns at once.
void LTableView::RemoveAllRows(Boolean refresh) { RemoveRows(fRows, 1, refresh); }

void LTableView::RemoveCols(UInt32 howMany, TableIndexT fromCol, Boolean refresh) {
  if (fromCol < 1 || fromCol > fCols) return;
  howMany = std::min<UInt32>(howMany, fCols - fromCol + 1);
  if (howMany == 0) return;
  fCols -= howMany;
  if (fGeometry) fGeometry->RemoveCols(howMany, fromCol);
  if (fStorage) fStorage->RemoveCols(howMany, fromCol);
  if (fSelector) fSelector->RemoveCols(howMany, fromCol);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

// ---- Data ------------------------------------------------------------------------

void LTableView::SetCellData(const STableCell& cell, const void* data, UInt32 dataSize) {
  if (fStorage && IsValidCell(cell)) fStorage->SetCellData(cell, data, dataSize);
}

void LTableView::GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const {
  // A cell outside the table or a missing storage reports size 0 and leaves the caller's buffer
  // untouched.
  if (fStorage && IsValidCell(cell))
    fStorage->GetCellData(cell, outData, ioDataSize);
  else
    ioDataSize = 0;
}

Boolean LTableView::FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const {
  return fStorage && fStorage->FindCellData(outCell, data, dataSize);
}

UInt32 LTableView::CellToIndex(const STableCell& cell) const {
  if (!IsValidCell(cell)) return 0;
  // With 3 columns, cell (2, 3) is 1 * 3 + 3 = 6, and IndexToCell turns 6 back into (2, 3). The
  // sum is done in 64 bits; an index too large for 32 gives 0, the same answer as for no cell.
  const UInt64 index = UInt64(cell.row - 1) * fCols + cell.col;
  return index > 0xFFFFFFFFu ? 0 : UInt32(index);
}

STableCell LTableView::IndexToCell(UInt32 index) const {
  if (index == 0 || fCols == 0 || UInt64(index) > UInt64(fRows) * fCols) return STableCell();
  return STableCell((index - 1) / fCols + 1, (index - 1) % fCols + 1);
}

// ---- Geometry and coordinates -----------------------------------------------------

UInt16 LTableView::GetRowHeight(TableIndexT row) const { return fGeometry ? fGeometry->GetRowHeight(row) : 0; }

void LTableView::SetRowHeight(UInt16 height, TableIndexT fromRow, TableIndexT toRow) {
  if (!fGeometry) return;
  fGeometry->SetRowHeight(height, fromRow, toRow);
  AdjustImageSize(true);
}

UInt16 LTableView::GetColWidth(TableIndexT col) const { return fGeometry ? fGeometry->GetColWidth(col) : 0; }

void LTableView::SetColWidth(UInt16 width, TableIndexT fromCol, TableIndexT toCol) {
  if (!fGeometry) return;
  fGeometry->SetColWidth(width, fromCol, toCol);
  AdjustImageSize(true);
}

void LTableView::GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop, SInt32& outRight,
                                    SInt32& outBottom) const {
  outLeft = outTop = outRight = outBottom = 0;
  if (fGeometry && IsValidCell(cell)) fGeometry->GetImageCellBounds(cell, outLeft, outTop, outRight, outBottom);
}

// Changes as the table scrolls, so local points and rectangles kept from before a scroll may name
// another place afterwards. Keep image coordinates or cells across a scroll and convert again.
SPoint32 LTableView::LocalBase() const { return SPoint32{ClampImage32(BaseFor(fScrollPos.h)), ClampImage32(BaseFor(fScrollPos.v))}; }

void LTableView::PortToLocalPoint(Point& ioPoint) const {
  const SPoint32 image = PortToImage(ioPoint);
  const SPoint32 base = LocalBase();
  ioPoint.h = ClampLocal16(SInt64(image.h) - base.h);
  ioPoint.v = ClampLocal16(SInt64(image.v) - base.v);
}

void LTableView::LocalToPortPoint(Point& ioPoint) const {
  const SPoint32 image = LocalToImage(ioPoint);
  const SPoint32 at = GetImageLocation();
  ioPoint.h = ClampLocal16(SInt64(image.h) + at.h);
  ioPoint.v = ClampLocal16(SInt64(image.v) + at.v);
}

Rect LTableView::GetLocalFrame() const {
  // From the frame's image position: the port rectangle may be cut at
  // 16-bit edges.
  return ImageToLocalRect(fScrollPos.h, fScrollPos.v, ClampImage32(SInt64(fScrollPos.h) + fFrameSize.width),
                          ClampImage32(SInt64(fScrollPos.v) + fFrameSize.height));
}

SPoint32 LTableView::PortToImage(Point portPt) const {
  const SPoint32 at = GetImageLocation();
  return SPoint32{ClampImage32(SInt64(portPt.h) - at.h), ClampImage32(SInt64(portPt.v) - at.v)};
}

SPoint32 LTableView::LocalToImage(Point localPt) const {
  const SPoint32 base = LocalBase();
  return SPoint32{ClampImage32(SInt64(localPt.h) + base.h), ClampImage32(SInt64(localPt.v) + base.v)};
}

Rect LTableView::ImageToLocalRect(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) const {
  const SPoint32 base = LocalBase();
  return Rect{ClampLocal16(SInt64(top) - base.v), ClampLocal16(SInt64(left) - base.h), ClampLocal16(SInt64(bottom) - base.v),
              ClampLocal16(SInt64(right) - base.h)};
}

Boolean LTableView::GetLocalCellRect(const STableCell& cell, Rect& outRect) const {
  SInt32 left, top, right, bottom;
  GetImageCellBounds(cell, left, top, right, bottom);
  // The rectangle may be pinned at 16 bits, so whether the cell shows is decided below from image
  // coordinates instead. An invalid cell has zero bounds and fails the first test.
  outRect = ImageToLocalRect(left, top, right, bottom);
  if (!IsValidCell(cell) || right <= left || bottom <= top) return false;
  // Shows when it meets the frame's part of the image.
  const SInt64 frameLeft = fScrollPos.h, frameTop = fScrollPos.v;
  return right > frameLeft && left < frameLeft + fFrameSize.width && bottom > frameTop &&
         top < frameTop + fFrameSize.height;
}

Boolean LTableView::GetCellHitBy(const SPoint32& imagePt, STableCell& outCell) const {
  STableCell cell;
  // The geometry's answer is checked against the table's size too, and outCell keeps its old value
  // on failure.
  if (!fGeometry || !fGeometry->GetCellHitBy(imagePt.h, imagePt.v, cell) || !IsValidCell(cell)) return false;
  outCell = cell;
  return true;
}

Boolean LTableView::FetchIntersectingCells(const Rect& localRect, STableCell& outTopLeft,
                                           STableCell& outBotRight) const {
  const SPoint32 base = LocalBase();
  if (!fGeometry) return false;
  return fGeometry->GetIntersectedCells(ClampImage32(SInt64(localRect.left) + base.h), ClampImage32(SInt64(localRect.top) + base.v),
                                        ClampImage32(SInt64(localRect.right) + base.h),
                                        ClampImage32(SInt64(localRect.bottom) + base.v), outTopLeft, outBotRight);
}

void LTableView::RefreshCell(const STableCell& cell) {
  Rect local;
  if (!GetLocalCellRect(cell, local)) return;
  // InvalPortRect needs port coordinates. The port's origin in local coordinates is the offset
  // between the two systems, so taking it away from the local rectangle gives the port one.
  Point origin{0, 0};
  PortToLocalPoint(origin);
  OffsetRect(&local, SInt16(-origin.h), SInt16(-origin.v));
  Rect revealed;
  GetRevealedRect(revealed);
  SectRect(&local, &revealed, &local);
  if (!EmptyRect(&local)) InvalPortRect(&local);
}

void LTableView::AdjustImageSize(Boolean refresh) {
  SInt32 width = 0, height = 0;
  if (fGeometry) fGeometry->GetTableDimensions(width, height);
  // Resizes, and so passes on the refresh flag, only when the total differs. Inserting and
  // removing therefore pass false and call Refresh themselves when asked.
  if (width != fImageSize.width || height != fImageSize.height) ResizeImageTo(width, height, refresh);
}

void LTableView::ScrollCellIntoFrame(const STableCell& cell) {
  if (!IsValidCell(cell)) return;
  SInt32 left, top, right, bottom;
  GetImageCellBounds(cell, left, top, right, bottom);
  // Works on one axis at a time. With 100 to 300 in view, a cell at 290 to 310 scrolls by 10 and
  // one at 90 to 110 by -10; a cell already in view gives 0.
  auto delta = [](SInt64 lo, SInt64 hi, SInt64 viewLo, SInt64 viewSize) -> SInt64 {
    if (lo < viewLo || hi - lo > viewSize) return lo - viewLo;  // its start, when it cannot all show
    if (hi > viewLo + viewSize) return hi - (viewLo + viewSize);
    return 0;
  };
  const SInt64 dh = delta(left, right, fScrollPos.h, fFrameSize.width);
  const SInt64 dv = delta(top, bottom, fScrollPos.v, fFrameSize.height);
  if (dh || dv) ScrollImageBy(ClampImage32(dh), ClampImage32(dv), true);
}

Boolean LTableView::AutoScrollImage(Point localPt) {
  const Rect frame = GetLocalFrame();
  SInt32 dh = 0, dv = 0;
  // One row or column towards the point, its size from the cell at the
  // frame's edge.
  STableCell edge;
  const SPoint32 image = LocalToImage(localPt);
  if (localPt.v < frame.top && fScrollPos.v > 0) {
    // Probes the image line just above the frame to find the row about to appear. With rows 16
    // high and a scroll position of 32 it looks at 31, finds row 2 and scrolls by -16. The other
    // coordinate is kept from going negative, as a point left of the table would meet no column.
    // Where no cell is hit, it moves by one unit.
    const SPoint32 p{std::max<SInt32>(image.h, 0), fScrollPos.v - 1};
    dv = GetCellHitBy(p, edge) ? -SInt32(GetRowHeight(edge.row)) : -1;
  } else if (localPt.v >= frame.bottom && SInt64(fScrollPos.v) + fFrameSize.height < fImageSize.height) {
    const SPoint32 p{std::max<SInt32>(image.h, 0), fScrollPos.v + fFrameSize.height};
    dv = GetCellHitBy(p, edge) ? SInt32(GetRowHeight(edge.row)) : 1;
  }
  // Handled apart from the vertical case, so a point beyond a corner scrolls both ways in one
  // call.
  if (localPt.h < frame.left && fScrollPos.h > 0) {
    const SPoint32 p{fScrollPos.h - 1, std::max<SInt32>(image.v, 0)};
    dh = GetCellHitBy(p, edge) ? -SInt32(GetColWidth(edge.col)) : -1;
  } else if (localPt.h >= frame.right && SInt64(fScrollPos.h) + fFrameSize.width < fImageSize.width) {
    const SPoint32 p{fScrollPos.h + fFrameSize.width, std::max<SInt32>(image.v, 0)};
    dh = GetCellHitBy(p, edge) ? SInt32(GetColWidth(edge.col)) : 1;
  }
  if (dh == 0 && dv == 0) return false;
  return ScrollPinnedImageBy(dh, dv, true);
}

// ---- Selection ---------------------------------------------------------------------

Boolean LTableView::CellIsSelected(const STableCell& cell) const {
  return fSelector && IsValidCell(cell) && fSelector->CellIsSelected(cell);
}

STableCell LTableView::GetFirstSelectedCell() const {
  return fSelector ? fSelector->GetFirstSelectedCell() : STableCell();
}

Boolean LTableView::GetNextSelectedCell(STableCell& ioCell) const {
  return fSelector && fSelector->GetNextSelectedCell(ioCell);
}

void LTableView::SelectCell(const STableCell& cell) {
  if (fSelector && IsValidCell(cell)) fSelector->SelectCell(cell);
}

void LTableView::UnselectCell(const STableCell& cell) {
  if (fSelector && IsValidCell(cell)) fSelector->UnselectCell(cell);
}

void LTableView::SelectAllCells() {
  if (fSelector) fSelector->SelectAllCells();
}

void LTableView::UnselectAllCells() {
  if (fSelector) fSelector->UnselectAllCells();
}

void LTableView::HiliteCell(const STableCell& cell, Boolean hilite) {
  // Draws the cell again at once when it shows and no update waits over
  // it (else the update draws it).
  Rect local;
  if (!IsVisible() || !GetLocalCellRect(cell, local)) return;
  StGrafPortSaver savePort;
  if (!FocusDraw()) return;
  Rect revealed;
  GetRevealedRect(revealed);
  // Looks for an update anywhere in the revealed area, not just over this cell, and then adds the
  // cell to it.
  if (PortUpdatePendingIn(revealed)) {
    Point p{0, 0};
    PortToLocalPoint(p);
    Rect port = local;
    OffsetRect(&port, SInt16(-p.h), SInt16(-p.v));
    InvalPortRect(&port);
    return;
  }
  // The cell is erased and drawn afresh, since the hilite inverts: adding it over an old hilite
  // would take it away. Without `hilite` the fresh cell is left plain.
  StClipRgnState clip;
  clip.ClipToIntersection(local);
  {
    StColorPenState pen;
    StColorPenState::Normalize();
    EraseRect(&local);
  }
  DrawCell(cell, local);
  if (hilite) DrawCellHilite(local, IsActive());
}

// Ignores both arguments; DrawSelf picks the hilite from the selector and the table's present
// activation.
void LTableView::HiliteSelection(Boolean, Boolean) { Refresh(); }

void LTableView::SelectionChanged() {
  if (fDeferSelectionChanged) {
    fSelectionChangedPending = true;
    return;
  }
  BroadcastTableMessage(fSelectionMessage);
}

void LTableView::DeferSelectionChanged() {
  fDeferSelectionChanged = true;
  fSelectionChangedPending = false;
}

void LTableView::ResumeSelectionChanged(Boolean send) {
  // Cleared before SelectionChanged is called, which would otherwise just mark the change as
  // pending again. No member is touched after that call, because a listener may delete the table.
  fDeferSelectionChanged = false;
  if (!fSelectionChangedPending || !send) {
    fSelectionChangedPending = false;
    return;
  }
  fSelectionChangedPending = false;
  SelectionChanged();
}

void LTableView::BroadcastTableMessage(MessageT message) {
  if (message == 0) return;
  // LTableView itself need not be a broadcaster; the cast finds that base in a subclass which has
  // both, and otherwise the message is dropped.
  if (auto* broadcaster = dynamic_cast<LBroadcaster*>(this)) broadcaster->BroadcastMessage(message, this);
}

void LTableView::ActivateSelf() { Refresh(); }

void LTableView::DeactivateSelf() { Refresh(); }

// ---- Drawing and clicks ------------------------------------------------------------

void LTableView::DrawCell(const STableCell&, const Rect&) {}

void LTableView::DrawCellHilite(const Rect& localRect, Boolean active) {
  StColorPenState pen;
  if (active) {
    // Clearing the bit makes the next inverting call use the hilite colour. QuickDraw sets it
    // again after drawing, so it must be cleared right before the call it is meant for.
    LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << hiliteBit)));
    InvertRect(&localRect);
  } else {
    // An inactive selection shows as an outline.
    PenNormal();
    PenMode(patXor);
    LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << hiliteBit)));
    FrameRect(&localRect);
  }
}

void LTableView::DrawSelf() {
  // Limits the work to the bounds of the current clip within the frame, so a small update draws
  // few cells. The region is a temporary one and must be disposed of here.
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect area;
  GetRegionBounds(clip, &area);
  DisposeRgn(clip);
  const Rect frame = GetLocalFrame();
  SectRect(&area, &frame, &area);
  if (EmptyRect(&area)) return;
  // Hilites invert what lies under them: start from a clean background.
  {
    StColorPenState pen;
    PenNormal();
    EraseRect(&area);
  }
  STableCell topLeft, botRight;
  if (!FetchIntersectingCells(area, topLeft, botRight)) return;
  for (TableIndexT row = topLeft.row; row <= botRight.row; row++) {
    for (TableIndexT col = topLeft.col; col <= botRight.col; col++) {
      const STableCell cell(row, col);
      Rect local;
      GetLocalCellRect(cell, local);
      // Made afresh for each cell, so the clip is restored before the next one; otherwise the
      // intersections would add up and leave nothing to draw in.
      StClipRgnState cellClip;
      cellClip.ClipToIntersection(local);
      DrawCell(cell, local);
      if (CellIsSelected(cell)) DrawCellHilite(local, IsActive());
    }
  }
}

void LTableView::ClickSelf(const SMouseDownEvent& mouseDown) {
  STableCell cell;
  if (GetCellHitBy(LocalToImage(mouseDown.whereLocal), cell))
    ClickCell(cell, mouseDown);
  else
    ClickOutsideCells(mouseDown);
}

void LTableView::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (!fSelector) return;
  // Tracking the drag or telling listeners can delete the table, so the watch is asked after both.
  // Once it is gone, not even the deferral may be ended, as that writes to members.
  StDeletionWatch watch(this);
  // The change goes out once, after the whole click.
  DeferSelectionChanged();
  const Boolean stayed = fSelector->DragSelect(cell, mouseDown);
  if (watch.Gone()) return;
  ResumeSelectionChanged();
  if (watch.Gone()) return;
  // Needs the cell still selected: a second click that takes the cell out of the selection sends
  // no double-click message.
  if (stayed && GetClickCount() > 1 && CellIsSelected(cell)) BroadcastTableMessage(fDoubleClickMessage);
}

void LTableView::ClickOutsideCells(const SMouseDownEvent& mouseDown) {
  // Shift and command clicks extend or change a selection, so a miss with either held keeps it.
  if (!(mouseDown.macEvent.modifiers & (shiftKey | cmdKey))) UnselectAllCells();
}

// ---- Registration ------------------------------------------------------------------

void RegisterTableClasses() {
  // The templates need complete classes, hence the includes of LOutlineTable and LColumnView
  // above.
  URegistrar::RegisterClass<LTableView>(FourCC("tabv"));
  URegistrar::RegisterClass<LOutlineTable>(FourCC("otab"));
  URegistrar::RegisterClass<LColumnView>(FourCC("colv"));
}
