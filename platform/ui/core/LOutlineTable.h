// Outline tables ('otab'): a table whose rows are the shown items of a
// tree of LOutlineItems, indented per level, with disclosure triangles to
// expand and collapse, with a multiple selector unless given another.
// Built in code it has one column as wide as the frame and rows of 16
// pixels; from a layout, the columns and sizes the layout gives. A single
// column follows the frame's width.
//
// Rows come from items: InsertItem places an item after a sibling or as
// the first sub-item, InsertItemSorted by its siblings' sort order,
// RemoveItem takes it out with everything below it. Finding an item's row
// and inserting one both cost O(log n), so a folder of tens of thousands
// of items expands in proportion to its size; a sorted insertion compares
// the sort prefixes kept beside the rows, not the items far off in memory.
//
// A drag that starts off every item's content draws a marquee (a frame in
// the marquee pattern, exclusive-or) and selects the rows it meets; Shift
// adds to the selection and Command toggles.
//
// Stream data: the table's ('tabv'), then indentSize (int16).
#pragma once

#include <vector>

#include "platform/ui/core/LOutlineItem.h"
#include "platform/ui/core/LTableView.h"

class LOutlineTable : public LTableView {
 public:
  LOutlineTable(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  explicit LOutlineTable(LStream* stream);
  // Deletes every item.
  ~LOutlineTable() override;

  // Items. A null afterItem puts the item first under superItem (null: at
  // the top level). The table owns the item from then on. An item already
  // in a table, an afterItem that is not a sub-item of superItem, or a
  // superItem of another table is refused (false).
  Boolean InsertItem(LOutlineItem* item, LOutlineItem* superItem, LOutlineItem* afterItem, Boolean refresh = true,
                     Boolean adjustImageSize = true);
  // Inserts the item among superItem's sub-items (null: the top level) by
  // their sort order (LOutlineItem::CompareSortOrder): before the first
  // that sorts after it, at the end when none does. Refused as InsertItem.
  Boolean InsertItemSorted(LOutlineItem* item, LOutlineItem* superItem, Boolean refresh = true,
                           Boolean adjustImageSize = true);
  // The sub-item of superItem that `item` goes after to keep that order
  // (null: first).
  LOutlineItem* FindSortedPlace(const LOutlineItem& item, const LOutlineItem* superItem) const;
  // Takes the item and everything below it out and deletes them.
  void RemoveItem(LOutlineItem* item, Boolean refresh = true, Boolean adjustImageSize = true);
  void RemoveAllItems(Boolean refresh = true);
  LOutlineItem* FindItemForRow(TableIndexT row) const;
  TableIndexT FindRowForItem(const LOutlineItem* item) const;
  LOutlineItem* GetFirstLevelItem() const { return fFirstItem; }
  UInt32 CountFirstLevelItems() const { return fFirstItemCount; }
  // The rows an item's shown sub-items take (0 when collapsed).
  UInt32 CountShownSubRows(const LOutlineItem* item) const;

  UInt16 GetIndentSize() const { return fIndentSize; }
  void SetIndentSize(UInt16 indent) { fIndentSize = indent; }

  // Rows follow items: direct row insertion adds nothing, and removing
  // rows removes their items (with their sub-items).
  void InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data = nullptr, UInt32 dataSize = 0,
                  Boolean refresh = false) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow, Boolean refresh = false) override;
  void RemoveAllRows(Boolean refresh = false) override;
  // The item pointer of the row, whatever the column.
  void GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const override;

  void DrawCell(const STableCell& cell, const Rect& localRect) override;
  void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void ClickOutsideCells(const SMouseDownEvent& mouseDown) override;
  // The table's own cell click (selection and its drag, the double-click
  // message), for items to call.
  void ClickSelectCell(const STableCell& cell, const SMouseDownEvent& mouseDown);
  // Frame changes keep the column as wide as the frame.
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;

  // Marquee selection (with a multiple selector); the marquee's pen
  // pattern, asked each time it is drawn (a subclass may animate it).
  Boolean TrackMarquee(const SMouseDownEvent& mouseDown);
  virtual void GetMarqueePattern(Pattern& outPattern) const { outPattern = fMarqueePattern; }
  void SetMarqueePattern(const Pattern& pattern) { fMarqueePattern = pattern; }

 protected:
  // Expansion, called by the items.
  friend class LOutlineItem;
  void ShowSubItems(LOutlineItem* item);
  void HideSubItems(LOutlineItem* item);

 private:
  void InitOutline();
  void ShowRows(const std::vector<LOutlineItem*>& items, TableIndexT afterRow);
  void HideRows(TableIndexT firstRow, UInt32 count);
  // The row after the item and all its shown sub-items.
  TableIndexT RowAfterSubtree(const LOutlineItem* item) const;
  static void CollectShown(LOutlineItem* item, std::vector<LOutlineItem*>& out);
  void Unlink(LOutlineItem* item);
  void DrawMarquee(const Rect& localRect, const Pattern& pattern);

  LOutlineRows fItemRows;
  LOutlineItem* fFirstItem = nullptr;
  LOutlineItem* fLastItem = nullptr;
  UInt32 fFirstItemCount = 0;
  UInt16 fIndentSize = 16;
  Pattern fMarqueePattern{{0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78}};
};
