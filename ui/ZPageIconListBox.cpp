/*
 * Shows a column of page cells and broadcasts a message when the chosen row changes. The record of
 * a cell sits in fCells at the index of its list row, so appending must add to both in step. Icons
 * from resources are loaded at their first drawing and kept in the record. The first DrawCell also
 * fixes the vertical layout, and each drawing stores the label width that HiliteCell later reuses.
 * The derived class replaces the icon step and the default message.
 */
#include "ui/ZPageIconListBox.h"

#include <algorithm>
#include <cstring>

#include "platform/system/ProcessManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"

namespace {

// One cell at most, no extension, no disjoint selection.
constexpr UInt8 kPageListSelectionFlags = 0xB0;

Boolean ListIsLive(ZListBox* list) { return list->IsActive() && list->IsEnabled(); }

}  // namespace

ZPageIconListBox::ZPageIconListBox(LStream* stream) : ZListBox(stream) {
  // A page must always be chosen, whatever the layout's flags say.
  SetKeepSelection(true);
  SetWantsFocus(true);
  // The stream carries no selection message, so 0 picks the default.
  InitIconList(0, msg_PageIconListSelection);
}

ZPageIconListBox::ZPageIconListBox(const SPaneInfo& paneInfo, Boolean hasHoriz, Boolean hasVert, Boolean hasGrow,
                                   Boolean hasFocusBox, MessageT doubleClickMessage, ResIDT textTraits,
                                   Boolean wantsFocus, SInt16 headerHeight, SInt16 headerTextTraits,
                                   Boolean outsetFrame, SInt16 cellHeight, SInt16 cellWidth,
                                   MessageT selectionMessage)
    : ZListBox(paneInfo, hasHoriz, hasVert, hasGrow, hasFocusBox, doubleClickMessage, textTraits, wantsFocus, true,
               headerHeight, headerTextTraits, outsetFrame, cellHeight, cellWidth) {
  InitIconList(selectionMessage, msg_PageIconListSelection);
}

void ZPageIconListBox::InitIconList(MessageT selectionMessage, MessageT defaultMessage) {
  fSelectionMessage = selectionMessage ? selectionMessage : defaultMessage;
  if (!fCells) fCells = new ZIconCellArray;  // a subclass may call again for its own message
  if (ListHandle list = GetMacListH()) {
    // Rows need a column to hold cells; a list that already has one keeps it.
    if (CountColumns() == 0) LAddColumn(1, 0, list);
    (**list).selFlags = SInt8(kPageListSelectionFlags);
  }
}

ZPageIconListBox::~ZPageIconListBox() {
  if (!fCells) return;
  for (UInt32 i = 0; i < fCells->GetCount(); i++) {
    ZIconCellSpec* cell = fCells->ItemPtr(i);
    if (cell->iconSuite) DisposeIconSuite(cell->iconSuite, true);
    // Balances the reference handed to AddIconRefCell or the one registered at drawing, so a
    // caller must not release it as well.
    if (cell->iconRef) ReleaseIconRef(cell->iconRef);
  }
  delete fCells;
}

// Answers null for a negative row, a row past the records or a missing array; callers rely on that
// instead of checking the row.
ZIconCellSpec* ZPageIconListBox::CellAt(SInt16 row) const {
  if (!fCells || row < 0 || UInt32(row) >= fCells->GetCount()) return nullptr;
  return fCells->ItemPtr(UInt32(row));
}

// An unknown row gives an empty record; 40000 turns negative in the cast and lands there too. The
// icons named in the returned copy still belong to the list box.
ZIconCellSpec ZPageIconListBox::GetCellSpec(UInt16 row) const {
  const ZIconCellSpec* cell = CellAt(SInt16(row));
  return cell ? *cell : ZIconCellSpec{};
}

OSErr ZPageIconListBox::AppendCell(const ZIconCellSpec& record, ConstStringPtr title) {
  if (!fCells) return kArrayNotInitializedErr;
  ZIconCellSpec cell = record;
  if (title) {
    // A longer title is cut to the label's room, and the length byte is written to match.
    cell.label[0] = UInt8(std::min<size_t>(title[0], kIconCellLabelMax));
    std::memcpy(cell.label + 1, title + 1, cell.label[0]);
  }
  // The record goes in before the row, so a failure here leaves no row without a record.
  const OSErr err = fCells->Append(&cell);
  if (err != noErr) return err;
  if (ListHandle list = GetMacListH()) {
    LSetDrawingMode(false, list);
    // The row count is the number of the new last row: with rows 0 to 2 it is 3, the index of the
    // record just appended. Drawing is off meanwhile, and the refresh below shows the cell.
    LAddRow(1, CountRows(), list);
    LSetDrawingMode(true, list);
  }
  Refresh();
  return noErr;
}

// Only the resource ID is stored; a missing icon shows up at drawing time, not in the result here.
OSErr ZPageIconListBox::AddIconCell(SInt16 iconResID, ConstStringPtr title) {
  ZIconCellSpec record;
  record.iconResID = iconResID;
  return AppendCell(record, title);
}

OSErr ZPageIconListBox::AddIconRefCell(IconRef icon, ConstStringPtr title) {
  ZIconCellSpec record;
  record.iconRef = icon;
  return AppendCell(record, title);
}

// Inverts the label's band, so a second call with the same width undoes the first.
void ZPageIconListBox::InvertLabel(const Rect& r, SInt16 labelWidth) {
  Rect band;
  band.top = SInt16(r.top + fHiliteTop);
  band.bottom = SInt16(r.top + fHiliteBottom);
  // Centres the band: a cell from 0 to 80 and a width of 30 give 25 to 55.
  band.left = SInt16((r.left + r.right - labelWidth) >> 1);
  band.right = SInt16(band.left + labelWidth);
  // With this bit cleared QuickDraw inverts with the highlight colour. It sets the bit again after
  // drawing, so the clearing must come right before InvertRect.
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << pHiliteBit)));
  InvertRect(&band);
}

void ZPageIconListBox::DrawCell(Boolean selected, const Rect& r, Cell cell, SInt16, SInt16) {
  PenState pen;
  GetPenState(&pen);
  ApplyForeAndBackColors();
  EraseRect(&r);

  // A baseline of -1 means not laid out yet; later cells reuse what the first one gave. With
  // height 60, ascent 12, descent 3 and leading 2, the icon top is 9 >> 1 = 4, the baseline 4 + 12
  // + 1 + 34 = 51 and the band 40 to 55.
  if (fLabelBaseline == -1) {
    FontInfo info{};
    GetFontInfo(&info);
    const SInt16 halfLeading = SInt16(info.leading >> 1);
    const SInt16 height = SInt16(r.bottom - r.top);
    fIconTop = SInt16((height - kPageIconBand - info.ascent - info.descent - info.leading) >> 1);
    fLabelBaseline = SInt16(fIconTop + info.ascent + halfLeading + kPageIconBand);
    fHiliteTop = SInt16(halfLeading + fLabelBaseline - info.ascent);
    fHiliteBottom = SInt16(halfLeading + fLabelBaseline + info.descent);
  }

  ZIconCellSpec* record = CellAt(cell.v);
  // The label is copied because truncation edits it in place; the record keeps the full title.
  Str255 label = {0};
  if (record) std::memcpy(label, record->label, size_t(record->label[0]) + 1);
  // Leaves one pixel free on each side of the text.
  const SInt16 available = SInt16(r.right - r.left - 2);
  GrafPtr port = nullptr;
  GetPort(&port);
  const Style face = GetPortTextFace(port);
  SInt16 width = StringWidth(label);
  if (width > available) {
    // Condensing is tried first, and only a label still too wide is truncated, measured in the
    // condensed face.
    if (!(face & condense)) TextFace(StyleParameter(face | condense));
    width = StringWidth(label);
    if (width > available) {
      SInt16 length = label[0];
      // TruncText works on bare characters and a separate length, so the length byte is rewritten
      // from its result.
      TruncText(available, reinterpret_cast<Ptr>(label + 1), &length, truncEnd);
      label[0] = UInt8(std::clamp<SInt16>(length, 0, 255));
      width = StringWidth(label);
    }
  }
  const SInt16 labelWidth = SInt16(width + 2);
  // Saved for HiliteCell, which has to invert exactly this band without measuring again.
  if (record) record->labelWidth = labelWidth;

  const Boolean live = ListIsLive(this);
  const SInt16 oldMode = GetPortTextMode(port);
  if (!live) TextMode(grayishTextOr);
  // The text starts one pixel inside the band: a width of 28 in a cell from 0 to 80 makes a band
  // from 25 and text from 26.
  MoveTo(SInt16(((r.left + r.right - labelWidth) >> 1) + 1), SInt16(r.top + fLabelBaseline));
  DrawString(label);
  TextMode(oldMode);
  TextFace(StyleParameter(face));

  // Inverting comes after the label is drawn, since it works on the pixels already there. The icon
  // shows selection through its transform instead.
  if (selected) InvertLabel(r, labelWidth);
  DrawCellIcon(selected, live, r, cell.v);
  SetPenState(&pen);
}

// The band is toggled whatever `selected` says, so this must run only when the cell's state flips.
// A row without a record gets width 2, that of an empty label.
void ZPageIconListBox::HiliteCell(Boolean selected, const Rect& r, Cell cell, SInt16, SInt16) {
  const ZIconCellSpec* record = CellAt(cell.v);
  InvertLabel(r, record ? record->labelWidth : 2);
  DrawCellIcon(selected, ListIsLive(this), r, cell.v);
}

void ZPageIconListBox::SelectionChanged() {
  Cell cell{0, 0};
  if (GetFirstSelectedCell(cell) && cell.v != fLastBroadcastRow) {
    // Stored before the broadcast, so a listener that triggers another change on the same row gets
    // no second message. The cell it receives is a local, valid only during the call.
    fLastBroadcastRow = cell.v;
    BroadcastMessage(fSelectionMessage, &cell);
  }
  ZListBox::SelectionChanged();
}

namespace {

Rect IconRect(const Rect& r, SInt16 iconTop) {
  Rect icon;
  icon.top = SInt16(r.top + iconTop);
  icon.left = SInt16((r.left + r.right - kPageIconSize) >> 1);
  icon.bottom = SInt16(icon.top + kPageIconSize);
  icon.right = SInt16(icon.left + kPageIconSize);
  return icon;
}

IconTransformType Transform(Boolean selected, Boolean active) {
  return IconTransformType((selected ? kTransformSelected : 0) | (active ? 0 : kTransformDisabled));
}

}  // namespace

void ZPageIconListBox::DrawCellIcon(Boolean selected, Boolean active, const Rect& r, SInt16 row) {
  ZIconCellSpec* record = CellAt(row);
  if (!record) return;
  // Loads the icon family on first need. A failed load leaves the record empty and is tried again
  // at the next drawing.
  if (!record->iconSuite && record->iconResID != 0) {
    Handle suite = nullptr;
    if (GetIconSuite(&suite, record->iconResID, kSelectorAllAvailableData) == noErr) record->iconSuite = suite;
  }
  if (!record->iconSuite) return;
  const Rect icon = IconRect(r, GetIconTop());
  PlotIconSuite(&icon, kAlignNone, Transform(selected, active), record->iconSuite);
}

ZPageIcnsListBox::ZPageIcnsListBox(LStream* stream) : ZPageIconListBox(stream) {
  // The base constructor has already made the array and set its own default, so this call only
  // changes the message.
  InitIconList(0, msg_PageIcnsListSelection);
}

ZPageIcnsListBox::ZPageIcnsListBox(const SPaneInfo& paneInfo, Boolean hasHoriz, Boolean hasVert, Boolean hasGrow,
                                   Boolean hasFocusBox, MessageT doubleClickMessage, ResIDT textTraits,
                                   Boolean wantsFocus, SInt16 headerHeight, SInt16 headerTextTraits,
                                   Boolean outsetFrame, SInt16 cellHeight, SInt16 cellWidth,
                                   MessageT selectionMessage)
    : ZPageIconListBox(paneInfo, hasHoriz, hasVert, hasGrow, hasFocusBox, doubleClickMessage, textTraits,
                       wantsFocus, headerHeight, headerTextTraits, outsetFrame, cellHeight, cellWidth,
                       selectionMessage) {
  // A message given by the caller was already stored by the base; only the base's default is
  // replaced.
  if (selectionMessage == 0) InitIconList(0, msg_PageIcnsListSelection);
}

void ZPageIcnsListBox::DrawCellIcon(Boolean selected, Boolean active, const Rect& r, SInt16 row) {
  ZIconCellSpec* record = CellAt(row);
  if (!record) return;
  if (!record->iconRef && record->iconResID != 0) {
    // The program's own file holds its page icons.
    ProcessSerialNumber psn{};
    FSSpec appSpec{};
    ProcessInfoRec info{};
    // The Process Manager requires the length to be set before the call; the file specification is
    // written through the pointer set next.
    info.processInfoLength = kProcessInfoLengthWithAppSpec;
    info.processAppSpec = &appSpec;
    IconRef icon = nullptr;
    // The resource ID doubles as the creator code, so each icon registers under a pair of its own:
    // ID 200 gives creator 200 with type 'icns'.
    if (GetCurrentProcess(&psn) == noErr && GetProcessInformation(&psn, &info) == noErr &&
        RegisterIconRefFromResource(OSType(SInt32(record->iconResID)), FourCC("icns"), &appSpec, record->iconResID,
                                    &icon) == noErr)
      record->iconRef = icon;
  }
  if (!record->iconRef) return;
  const Rect iconRect = IconRect(r, GetIconTop());
  PlotIconRef(&iconRect, kAlignAbsoluteCenter, Transform(selected, active), kIconServicesNormalUsageFlag,
              record->iconRef);
}

void SelectPageCell(ZListBox* list, UInt16 index) {
  if (!list) return;
  // The page index is the row; the single column is 0.
  const Cell cell{SInt16(index), 0};
  list->SelectOnly(cell);
  list->ScrollCellIntoView(cell);
}
