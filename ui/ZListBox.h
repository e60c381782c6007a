// The toolkit's list pane: a List Manager list whose cells the class (and
// its subclasses) draw through its own list definition procedure. Single or
// multiple selection, an optional rule that keeps one cell selected,
// keyboard navigation, a type-ahead hook, a double-click message, an
// optional header band and the frame and focus ring.
//
// Abstract: DrawCell has no body. Each concrete list registers its own class
// ID and builds this base from the same stream data, after the pane's:
// hasHoriz, hasVert, hasGrow, hasFocusBox (8 each), double-click message
// (32), text traits (16), definition ID (16, ignored), item count n (16,
// signed), n Pascal strings, wants focus, keep selection (8), header height,
// header text traits (16, signed), cell height, cell width (16, signed),
// outset frame, theme activation (8). A negative count or strings past the
// end raise the stream's error (eofErr).
//
// On the cell grid (KeepRowsOnCellGrid), the rows stand inside the frame as
// the terminal shows it: the frame's lines take whole cells of the screen's
// 8 x 16 grid, the first row the first line below the top line (and the
// header band), the last row the last whole line above the bottom line;
// no highlight covers the frame's left column, and the vertical scroll bar
// is one cell wide inside the right line, drawn by the list itself.
#pragma once

#include <memory>

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LDeletionWatched.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/Lists.h"

class LFocusBox;
class LStream;

class ZListBox : public LPane, public LCommander, public LBroadcaster {
 public:
  ZListBox();
  // The copy is not placed in a view; its list has the source's geometry,
  // cells, selection and flags.
  ZListBox(const ZListBox& source);
  ZListBox(const SPaneInfo& paneInfo, Boolean hasHoriz, Boolean hasVert, Boolean hasGrow, Boolean hasFocusBox,
           MessageT doubleClickMessage, ResIDT textTraits, Boolean wantsFocus, Boolean keepSelection,
           SInt16 headerHeight, SInt16 headerTextTraits, Boolean outsetFrame, SInt16 cellHeight, SInt16 cellWidth);
  explicit ZListBox(LStream* stream);
  ~ZListBox() override;
  ZListBox& operator=(const ZListBox&) = delete;

  // Gestalt 'appr': present (bit 0) and not in compatibility mode (bit 1).
  static Boolean AppearanceAvailable();

  ListHandle GetMacListH() const { return fList; }
  MessageT GetDoubleClickMessage() const { return fDoubleClickMessage; }
  void SetDoubleClickMessage(MessageT message) { fDoubleClickMessage = message; }
  Boolean GetKeepSelection() const { return fKeepSelection; }
  // Only the flag: a list left with no selected cell keeps it so until a
  // click or key selects one.
  void SetKeepSelection(Boolean keepSelection) { fKeepSelection = keepSelection; }
  Boolean GetWantsFocus() const { return fWantsFocus; }
  // Turning it off while the list is the target hands the target to the
  // super commander.
  void SetWantsFocus(Boolean wantsFocus);
  SInt16 GetHeaderHeight() const { return fHeaderHeight; }
  Boolean GetOutsetFrame() const { return fOutsetFrame; }
  Boolean GetThemeActivation() const { return fThemeActivation; }
  SInt16 GetRowScrollThreshold() const { return fRowScrollThreshold; }
  SInt16 GetColumnScrollThreshold() const { return fColumnScrollThreshold; }
  LFocusBox* GetFocusBox() const { return LiveFocusBox(); }

  SInt32 GetValue() const override;
  void SetValue(SInt32 row) override;
  StringPtr GetDescriptor(Str255 outDescriptor) const override;
  void SetDescriptor(ConstStringPtr text) override;

  SInt16 CountRows() const;
  SInt16 CountColumns() const;
  // The cell clipped to the view, in port coordinates; false when empty.
  Boolean GetCellPortRect(Cell cell, Rect& outRect) const;
  // The header band of the port frame; empty (false) without a header.
  Boolean GetHeaderRect(Rect& outRect) const;

  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) override;
  void Refresh() override;
  void ApplyForeAndBackColors() const override;
  Boolean FocusDraw(LPane* subPane = nullptr) override;
  void DrawSelf() override;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

  // The class's own operations.
  virtual void RefreshCell(Cell cell);
  virtual void DrawCellNow(Cell cell);
  virtual void SetCellSelected(Cell cell, Boolean select);
  virtual void SelectOnly(Cell cell);
  virtual void SelectAllCells();
  virtual void DeselectAll();
  virtual Boolean GetLastSelectedCell(Cell& outCell) const;
  virtual void ScrollCellIntoView(Cell cell);
  virtual void SetListActive(Boolean active);
  virtual void HandleNavigationKey(const EventRecord& keyEvent);
  virtual void HandleTypeAhead(const EventRecord& /*keyEvent*/) {}
  virtual void DrawHeaderPlacard(const Rect& headerRect);
  Boolean IsOnCellGrid() const { return fOnCellGrid; }

  // The first selected cell; false when none.
  Boolean GetFirstSelectedCell(Cell& outCell) const;
  // Which part of the pane a port point falls in, and the cell for kCells
  // and kBelowCells.
  enum class ClickZone { kHeader, kGrowBox, kScrollBar, kOutside, kCells, kBelowCells };
  ClickZone FindClickZone(Point portPoint, Cell& outCell);

  // Depth and colour capability of the device the cells are being drawn on.
  SInt16 GetDrawingDepth() const { return fDrawDepth; }
  Boolean IsDrawingInColor() const { return fDrawColor; }

 protected:
  void InitListBox(Boolean hasHoriz, Boolean hasVert, Boolean hasGrow, Boolean hasFocusBox,
                   MessageT doubleClickMessage, ResIDT textTraits, SInt16 cellHeight, SInt16 cellWidth);

  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  void ShowSelf() override;
  void HideSelf() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  void BeTarget() override;
  void DontBeTarget() override;

  virtual void DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) = 0;
  virtual void DrawEmptyCell(const Rect& cellRect, Cell cell);
  virtual void HiliteCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen);
  virtual void ClickHeader(const SMouseDownEvent& /*mouseDown*/) {}
  virtual void ClickGrowBox(const SMouseDownEvent& /*mouseDown*/) {}
  virtual void ClickCells(const SMouseDownEvent& mouseDown, Cell cell);
  virtual void DoubleClicked(Cell cell);
  virtual void ClickBelowCells(const SMouseDownEvent& mouseDown, Cell cell);
  virtual Boolean SelectFirstCell(Cell& outCell);
  virtual Boolean SelectLastCell(Cell& outCell);
  virtual void SelectToTop(Cell& ioCell, Boolean extend);
  virtual void SelectToLeftEnd(Cell& ioCell, Boolean extend);
  virtual void SelectToRightEnd(Cell& ioCell, Boolean extend);
  virtual void SelectToBottom(Cell& ioCell, Boolean extend);
  virtual void MoveSelectionUp(Cell& ioCell, Boolean extend);
  virtual void MoveSelectionLeft(Cell& ioCell, Boolean extend);
  virtual void MoveSelectionRight(Cell& ioCell, Boolean extend);
  virtual void MoveSelectionDown(Cell& ioCell, Boolean extend);
  virtual void SelectionChanged();
  // Lays the rows out on the cell grid from now on (a subclass's
  // constructor calls it).
  void KeepRowsOnCellGrid();

 private:
  friend class ZListBoxBarHost;
  friend struct ZListBoxDefinition;
  void ReadStream(LStream* stream);
  void InitFromFlags(Boolean wantsFocus, Boolean keepSelection, SInt16 headerHeight, SInt16 headerTextTraits,
                     Boolean outsetFrame, Boolean themeActivation);
  void FitBarsToGrowBox();
  void StartDrawingIfVisible();
  void InvalidateFrameRing(Boolean whole);
  Boolean AllowsMany() const;
  LFocusBox* LiveFocusBox() const;
  // Runs the list definition's message for one cell.
  void DefinitionMessage(SInt16 message, Boolean selected, const Rect& rect, Cell cell, SInt16 offset, SInt16 len);
  void DrawCellIn(const Rect& rect, Cell cell);
  void SelectRange(Cell from, Cell to);
  void FitViewToCellGrid();
  // The vertical bar's rectangle in the port, as the list now lays it out;
  // false without one.
  Boolean GetScrollBarPortRect(Rect& outRect) const;
  void DrawScrollBar();
  // Scrolls as a click on the bar's part asks (arrows a row, the track a
  // page).
  void ClickScrollBar(Point localPoint);
  // The bar is drawn again when what it shows changed.
  void ScrollBarChanged();

  ListHandle fList = nullptr;
  LFocusBox* fFocusBox = nullptr;
  // The box is also a pane of the superview, which may delete it first.
  std::unique_ptr<StDeletionWatch> fFocusBoxWatch;
  MessageT fDoubleClickMessage = 0;
  ResIDT fTextTraits = 0;
  SInt16 fHeaderHeight = 0;
  SInt16 fHeaderTextTraits = -1;
  SInt16 fRowScrollThreshold = 0;
  SInt16 fColumnScrollThreshold = 0;
  Boolean fHasGrowBox = false;
  Boolean fWantsFocus = true;
  Boolean fKeepSelection = false;
  Boolean fOutsetFrame = false;
  Boolean fTracking = false;
  Boolean fThemeActivation = false;
  Boolean fActivating = false;
  SInt32 fCookie = 0;  // the list's reference constant
  SInt16 fDrawDepth = 32;
  Boolean fDrawColor = true;
  Boolean fOnCellGrid = false;
  // What the bar showed when last drawn: first row, last first row, rows in view.
  SInt16 fBarShown[3] = {-1, -1, -1};
};
