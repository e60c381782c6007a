// The strip above the volume browser's outline table: it names the five
// columns, holds their widths (each with its minimum) and lets the user
// drag a column's right boundary. The rows draw their columns at the
// header's geometry, so a drag redraws the table as well.
#pragma once

#include <array>

#include "platform/ui/core/LControl.h"
#include "ui/LMouseTracker.h"

class LTableView;

// The column titles (items 11 to 15) and the other browser texts.
constexpr SInt16 kQXBrowserTextsID = 267;
constexpr SInt16 kQXColumnTitlesFirstItem = 11;
// Text traits of the titles on screen and in print.
constexpr SInt16 kQXHeaderTextTraitsID = 132;
constexpr SInt16 kQXHeaderPrintTextTraitsID = 137;
// The cursor over a column boundary.
constexpr SInt16 kQXColumnResizeCursorID = 600;
// Icon suites of the lock column: locked, unlocked, unknown.
constexpr SInt16 kQXLockedIconID = 1128;
constexpr SInt16 kQXUnlockedIconID = 1129;
constexpr SInt16 kQXLockUnknownIconID = 1130;

class QXDiskWindowHeader : public LControl, public LMouseTracker {
 public:
  static constexpr ClassIDT class_ID = FourCC("DHDR");
  static constexpr SInt16 kColumnCount = 5;
  // The lock column after column 5.
  static constexpr SInt16 kLockColumnWidth = 16;
  // The band around a column end that grabs the boundary.
  static constexpr SInt16 kBandLeft = 12;
  static constexpr SInt16 kBandRight = 6;

  // Stream data: the pane's, then six (width, minimum) pairs of int16; the
  // sixth pair is kept but not drawn.
  explicit QXDiskWindowHeader(LStream* stream);
  ~QXDiskWindowHeader() override;

  // Column k = 1..6.
  SInt16 GetColumnWidth(SInt16 column) const;
  SInt16 GetColumnMinimum(SInt16 column) const;
  // Sets a width, never below the column's minimum (no drawing).
  void SetColumnWidth(SInt16 column, SInt16 width);
  // Where column k = 1..5 starts and ends (local coordinates of the header
  // and of the rows); k = 6 is the lock column.
  SInt16 GetColumnStart(SInt16 column) const;
  SInt16 GetColumnEnd(SInt16 column) const;
  // The lock icon's rectangle for a row whose bottom is given.
  Rect GetLockIconRect(SInt16 rowBottom) const;
  // The boundary (1..5) a horizontal local position grabs, 0 for none.
  SInt16 FindBoundary(SInt16 localH) const;

  void SetTable(LTableView* table) { fTable = table; }
  LTableView* GetTable() const { return fTable; }
  void SetPrinting(Boolean printing) { fPrinting = printing; }
  Boolean IsPrinting() const { return fPrinting; }
  // -1, or the resize cursor's ID while it is shown.
  SInt16 GetCursorState() const { return fCursorState; }

  // Hot spots are the boundaries.
  SInt16 FindHotSpot(Point local) const override;
  Boolean PointInHotSpot(Point local, SInt16 hotSpot) const override;
  Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) override;
  // The drag of boundary k ended at the local position: the new width, then
  // the table and the header are redrawn.
  virtual void FinishColumnDrag(SInt16 column, SInt16 localH);

  void MouseWithin(Point portMouse, const EventRecord& event) override;
  void MouseLeave() override;

 protected:
  void DrawSelf() override;
  // The tracking line at local h (-1: none), the last one wiped first.
  void DrawTrackingLine(SInt16 localH);
  // Shows the resize cursor (true) or the arrow.
  virtual void ShowResizeCursor(Boolean resize);

 private:
  std::array<SInt16, 6> fWidths{};
  std::array<SInt16, 6> fMinimums{};
  LTableView* fTable = nullptr;
  Boolean fPrinting = false;
  SInt16 fCursorState = -1;
  Point fLastTrack = {-1, -1};
};
