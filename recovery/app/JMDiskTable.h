// The disk page's list: one row per entry of the disk registry (icon,
// name, state text, badge), single selection, the arrows moving it and
// stopping at the first and last rows, Home and End taking those rows and
// the page keys moving it a page. Rows share the entries they show, so
// an entry of a discarded list lives until the rows are rebuilt.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LBroadcaster.h"
#include "recovery/app/JMDiskRegistry.h"
#include "ui/ZCommanderTable.h"

// A copy of one row: what the main window keeps as its target.
struct JMDiskRow {
  IconRef icon = nullptr;
  std::shared_ptr<JMDisk> disk;
  Str255 name = {0};
  // The volume's size, where it lies and whether it is mounted: what tells
  // volumes of one name apart (its second line).
  std::string place;
};

// A row's second line for the disk.
std::string DiskPlaceLine(JMDisk& disk);

// 'DkSl' and 'NoDk': a row was selected, or none is.
constexpr MessageT msg_DiskSelected = FourCC("DkSl");
constexpr MessageT msg_NoDiskSelected = FourCC("NoDk");

class JMDiskTable : public ZCommanderTable, public LBroadcaster {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMdt");
  explicit JMDiskTable(LStream* stream);
  ~JMDiskTable() override;

  void ResizeFrameBy(SInt16 widthDelta, SInt16 heightDelta, Boolean refresh) override;
  void FinishCreateSelf() override;
  void SelectCell(const STableCell& cell) override;
  void UnselectCell(const STableCell& cell) override;
  void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void DrawCell(const STableCell& cell, const Rect& localRect) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  void SelectionChanged() override;

  // The first selected row; false when none.
  bool GetSelectedRow(JMDiskRow& outRow) const;
  // Selects the first row of the volume and scrolls it into view.
  bool SelectVolume(SInt16 vRefNum);
  UInt32 CountSelected() const;
  // The rows again, from the registry's list; the first is selected.
  void RebuildRows(const JMDiskArray& list);
  UInt32 GetRowCount() const { return UInt32(fRows.size()); }
  const JMDiskRow& RowAt(UInt32 index) const { return fRows[index]; }
  // The name column's right edge (the main window sets it from its layout).
  void SetNameColumnEdge(SInt16 edge) { fNameEdge = edge; }
  void SetDoubleClickMessage(MessageT message) { fDoubleClickMessage = message; }

 private:
  void DrawIcon(const JMDiskRow& row, const Rect& cellRect, bool selected);
  void DrawBadge(const JMDiskRow& row, const Rect& cellRect, bool selected);
  IconTransformType TransformFor(bool selected) const;
  void ReleaseRows();

  std::vector<JMDiskRow> fRows;
  STableCell fSelected{0, 0};
  MessageT fDoubleClickMessage = 0;
  SInt16 fNameEdge = 0;
  IconRef fLockBadge = nullptr;
  IconRef fSystemBadge = nullptr;
  IconRef fAppBadge = nullptr;
};
