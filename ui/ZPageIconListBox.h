// The page chooser of an icon paged dialog: a one-column list whose cells
// draw an icon (32 x 32) above the page title, which is condensed and then
// truncated to fit the cell. A new selection broadcasts the selection
// message with a pointer to the selected cell. ZPageIconListBox draws icon
// families from resources; ZPageIcnsListBox draws icon references,
// registering 'icns' resources of the running program's own file.
//
// Stream data: the list box's, unchanged. No class ID of their own.
#pragma once

#include "ui/ZIconCell.h"
#include "ui/ZListBox.h"

constexpr MessageT msg_PageIconListSelection = FourCC("ILBx");
constexpr MessageT msg_PageIcnsListSelection = FourCC("InBx");

// Pixels of the icon the cell layout reserves (32 and 2 of gap).
constexpr SInt16 kPageIconSize = 32;
constexpr SInt16 kPageIconBand = 34;

class ZPageIconListBox : public ZListBox {
 public:
  explicit ZPageIconListBox(LStream* stream);
  ZPageIconListBox(const SPaneInfo& paneInfo, Boolean hasHoriz, Boolean hasVert, Boolean hasGrow,
                   Boolean hasFocusBox, MessageT doubleClickMessage, ResIDT textTraits, Boolean wantsFocus,
                   SInt16 headerHeight, SInt16 headerTextTraits, Boolean outsetFrame, SInt16 cellHeight,
                   SInt16 cellWidth, MessageT selectionMessage);
  ~ZPageIconListBox() override;

  // The array's error code; 0 when the cell and its row were added.
  OSErr AddIconCell(SInt16 iconResID, ConstStringPtr title);
  // The reference is kept without being retained again.
  OSErr AddIconRefCell(IconRef icon, ConstStringPtr title);

  MessageT GetSelectionMessage() const { return fSelectionMessage; }
  UInt32 CountCells() const { return fCells ? fCells->GetCount() : 0; }
  ZIconCellSpec GetCellSpec(UInt16 row) const;
  SInt16 GetLabelBaseline() const { return fLabelBaseline; }
  SInt16 GetIconTop() const { return fIconTop; }
  SInt16 GetHiliteTop() const { return fHiliteTop; }
  SInt16 GetHiliteBottom() const { return fHiliteBottom; }

 protected:
  void DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) override;
  void HiliteCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) override;
  void SelectionChanged() override;
  virtual void DrawCellIcon(Boolean selected, Boolean active, const Rect& cellRect, SInt16 row);

  ZIconCellSpec* CellAt(SInt16 row) const;
  void InitIconList(MessageT selectionMessage, MessageT defaultMessage);

 private:
  OSErr AppendCell(const ZIconCellSpec& record, ConstStringPtr title);
  void InvertLabel(const Rect& cellRect, SInt16 labelWidth);

  ZIconCellArray* fCells = nullptr;
  MessageT fSelectionMessage = msg_PageIconListSelection;
  SInt16 fLastBroadcastRow = -1;
  SInt16 fIconTop = 0;
  SInt16 fLabelBaseline = -1;
  SInt16 fHiliteTop = 0;
  SInt16 fHiliteBottom = 0;
};

class ZPageIcnsListBox : public ZPageIconListBox {
 public:
  explicit ZPageIcnsListBox(LStream* stream);
  ZPageIcnsListBox(const SPaneInfo& paneInfo, Boolean hasHoriz, Boolean hasVert, Boolean hasGrow,
                   Boolean hasFocusBox, MessageT doubleClickMessage, ResIDT textTraits, Boolean wantsFocus,
                   SInt16 headerHeight, SInt16 headerTextTraits, Boolean outsetFrame, SInt16 cellHeight,
                   SInt16 cellWidth, MessageT selectionMessage);

 protected:
  void DrawCellIcon(Boolean selected, Boolean active, const Rect& cellRect, SInt16 row) override;
};

// Selects the page's cell alone and scrolls it into view.
void SelectPageCell(ZListBox* list, UInt16 index);
