// What the program's two lists (the volume chooser's and the device
// dialog's) share: rows on the cell grid inside the list's frame, with the
// list's scroll bar; each row is drawn whole, its highlight with it, its
// texts centred on the row's line and cut at their end; a new selection
// draws every row again.
#pragma once

#include "foundation/ui/TextMeasuring.h"
#include "ui/ZListBox.h"

class LPane;

class YBRowList : public ZListBox {
 public:
  explicit YBRowList(LStream* stream);

  // Home, End, Page Up and Page Down move the selection (to the first row,
  // the last, a page up or down) as in every list; other keys as the
  // list's.
  void HandleNavigationKey(const EventRecord& keyEvent) override;

 protected:
  virtual size_t CountRows() const = 0;
  // Draws the texts of a row (in range) into its erased cell.
  virtual void DrawRow(size_t row, const Rect& cellRect) = 0;

  void DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) final;
  void SelectionChanged() override;
  // The header band and the line under it, blank: a subclass draws its
  // titles on it.
  void DrawHeaderPlacard(const Rect& headerRect) override;

  // The baseline that centres a line of text in the rectangle.
  static SInt16 Baseline(const Rect& r);
  // The text from `left` to `right` (nothing when there is no room).
  static void DrawColumn(ConstStr255Param text, SInt16 baseline, SInt16 left, SInt16 right,
                         ThemeDrawState state = kThemeStateActive);
  // With no rows, why the list is empty: the text, wrapped, in the list's
  // view from `left` (in the cells' coordinates) to a gap before its end.
  void DrawEmptyNote(ConstStr255Param text, SInt16 left);
};

// Enables or disables a pane that may be missing.
void SetPaneEnabled(LPane* pane, bool on);
