// Rows of an outline table. Each item is one row while it shows: top-level
// items always, sub-items while every item above them is expanded. Items
// form a tree of sibling lists, so that inserting after a sibling or as a
// first child costs no walk of the siblings. An item is owned by its
// table (or its super item) once inserted and deleted with it.
//
// The first column of a row draws the indent (the table's indent per level
// times the depth), the disclosure triangle of an expandable item and the
// item's text; subclasses draw more by overriding DrawCell or
// GetDrawContentsSelf.
#pragma once

#include <cstddef>

#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LOutlineRows.h"
#include "platform/ui/core/LTableTypes.h"

class LOutlineTable;

// What the first column of a row shows.
struct SOutlineDrawContents {
  Str255 outTextString = {0};
  Boolean outShowSelection = true;
  Boolean outCanDoInPlaceEdit = false;
};

class LOutlineItem {
 public:
  LOutlineItem() = default;
  // Deletes the sub-items.
  virtual ~LOutlineItem();
  LOutlineItem(const LOutlineItem&) = delete;
  LOutlineItem& operator=(const LOutlineItem&) = delete;

  LOutlineTable* GetOutlineTable() const { return fOutlineTable; }
  LOutlineItem* GetSuperItem() const { return fSuperItem; }
  LOutlineItem* GetFirstSubItem() const { return fFirstSubItem; }
  LOutlineItem* GetLastSubItem() const { return fLastSubItem; }
  LOutlineItem* GetNextSibling() const { return fNextSibling; }
  LOutlineItem* GetPrevSibling() const { return fPrevSibling; }
  UInt32 CountSubItems() const { return fSubItemCount; }
  // 0 for a top-level item.
  UInt32 GetIndentDepth() const { return fIndentDepth; }

  Boolean IsExpanded() const { return fExpanded; }
  virtual Boolean IsExpandable() const { return false; }
  // Shows the sub-items (ExpandSelf may add them); nothing when not
  // expandable or already expanded.
  virtual void Expand();
  // Hides the sub-items, then CollapseSelf (which may remove them).
  virtual void Collapse();
  // Expands this item and every expandable item below it.
  virtual void DeepExpand();

  // The order of LOutlineTable::InsertItemSorted among siblings:
  // CompareSortOrder answers below 0 when this item sorts before `other`,
  // 0 when neither comes first. GetSortPrefix answers a key that agrees
  // with it: of two items, one with a larger prefix sorts after the other;
  // equal prefixes tell nothing. The table keeps each row's prefix beside
  // the row (read when the row shows), so that its search reads items only
  // where prefixes tie. The defaults make every item equal (sorted
  // insertion then adds at the end). An item whose order changes while it
  // shows calls SortOrderChanged.
  virtual SInt32 CompareSortOrder(const LOutlineItem& /*other*/) const { return 0; }
  virtual SOutlineSortPrefix GetSortPrefix() const { return {}; }
  void SortOrderChanged();
  // The prefix for bytes compared as unsigned values, a shorter run of
  // equal bytes first: the first sixteen bytes, big-endian, zero after
  // the end.
  static SOutlineSortPrefix BytePrefix(const UInt8* bytes, size_t length);

  // The item's row, 0 while it does not show.
  TableIndexT FindRowForItem() const;
  Boolean IsShown() const { return fRowBlock != nullptr; }

  // Drawing: the cell's local rectangle, the port focused and clipped.
  virtual void DrawCell(const STableCell& cell, const Rect& localCellRect);
  virtual void GetDrawContentsSelf(const STableCell& cell, SOutlineDrawContents& ioContents);
  // Where the disclosure triangle and the text go in the first column.
  Rect GetDisclosureRect(const Rect& localCellRect) const;
  virtual Rect GetContentRect(const STableCell& cell, const Rect& localCellRect);

  // A click on the row's cell: the disclosure triangle toggles, a click on
  // the content selects (with its drag), a double click calls DoubleClick.
  virtual void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown);
  virtual void DoubleClick(const STableCell& /*cell*/, const SMouseDownEvent& /*mouseDown*/) {}
  // Whether a click at the local point is on the item's content (a click
  // elsewhere in its row may start a marquee).
  virtual Boolean PointInContent(const STableCell& cell, const Rect& localCellRect, Point localPt);

 protected:
  // Called when the item expands (after its existing sub-items show) and
  // after it collapsed.
  virtual void ExpandSelf() {}
  virtual void CollapseSelf() {}
  // Called once the item is in its table.
  virtual void FinishCreate() {}

 private:
  friend class LOutlineTable;
  friend class LOutlineRows;
  LOutlineTable* fOutlineTable = nullptr;
  LOutlineItem* fSuperItem = nullptr;
  LOutlineItem* fFirstSubItem = nullptr;
  LOutlineItem* fLastSubItem = nullptr;
  LOutlineItem* fNextSibling = nullptr;
  LOutlineItem* fPrevSibling = nullptr;
  UInt32 fSubItemCount = 0;
  UInt32 fIndentDepth = 0;
  Boolean fExpanded = false;
  LOutlineRows::Block* fRowBlock = nullptr;  // set while shown
};

// An item whose text can be edited in place: a click on the text of an
// already selected row (or StartInPlaceEdit) puts an edit field over it;
// Return or a click elsewhere ends the edit and hands the text to
// SetItemText, Escape cancels.
class LEditableOutlineItem : public LOutlineItem {
 public:
  LEditableOutlineItem() = default;
  ~LEditableOutlineItem() override;
  // The text shown and edited.
  virtual void GetItemText(Str255 outText) const;
  virtual void SetItemText(ConstStringPtr text);
  Boolean IsEditing() const { return fEditing; }
  virtual Boolean CanDoInPlaceEdit() const { return true; }
  // Starts editing the first cell's text; false when it cannot.
  Boolean StartInPlaceEdit();
  // Ends the edit: the text is kept when `accept`.
  void EndInPlaceEdit(Boolean accept);
  // The text being edited.
  void GetEditText(Str255 outText) const;
  void SetEditText(ConstStringPtr text);

  void GetDrawContentsSelf(const STableCell& cell, SOutlineDrawContents& ioContents) override;
  void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  // Keys while editing: Return / Enter accept, Escape cancels, others edit.
  Boolean HandleEditKey(const EventRecord& keyEvent);

 protected:
  Str255 fText = {0};

 private:
  Boolean fEditing = false;
  Str255 fEditText = {0};
};
