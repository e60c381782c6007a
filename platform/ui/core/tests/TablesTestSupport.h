// Helpers of the table tests: a top view on a port placed away from the
// screen's corner, scripted clicks and drags, a text table, and the
// sampler's view of a row of character cells.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace tablestest {

typedef std::set<std::pair<TableIndexT, TableIndexT>> CellSet;  // (row, col)

inline CellSet Selection(const LTableView& table) {
  CellSet out;
  for (STableCell c; table.GetNextSelectedCell(c);) out.insert({c.row, c.col});
  return out;
}

// Draws "R<row>C<col>" in each cell.
class TextTable : public LTableView {
 public:
  using LTableView::LTableView;
  void DrawCell(const STableCell& cell, const Rect& r) override {
    const std::string s = "R" + std::to_string(cell.row) + "C" + std::to_string(cell.col);
    MoveTo(SInt16(r.left + 2), SInt16(r.top + 12));
    DrawText(s.data(), 0, SInt16(s.size()));
  }
};

class BroadcastingTable : public TextTable, public LBroadcaster {
 public:
  using TextTable::TextTable;
};

class MessageLog : public LListener {
 public:
  void ListenToMessage(MessageT message, void*) override { messages.push_back(message); }
  std::vector<MessageT> messages;
};

class TablesTest : public modeltest::TopViewTest {
 protected:
  void SetUp() override {
    TopViewTest::SetUp();
    ResetEventQueue();
    DriveClock(true);
    SetDrivenTicks(1000);
    fPort->globalTopLeft = Point{40, 100};
    SetPort(fPort);
  }
  void TearDown() override {
    ResetEventQueue();
    DriveClock(false);
    TopViewTest::TearDown();
  }
  // A mouse-down at the first port point, dragged through the others and
  // let go at the last, delivered to the top view. Clicks are apart in
  // time unless `soon` (then a second click is a double click).
  void Click(std::vector<Point> portPath, UInt16 modifiers = 0, bool soon = false) {
    if (!soon) SetDrivenTicks(TickCount() + 100);
    for (Point& p : portPath) {
      p.h = SInt16(p.h + fPort->globalTopLeft.h);
      p.v = SInt16(p.v + fPort->globalTopLeft.v);
    }
    PostMouseDrag(portPath, modifiers);
    EventRecord event;
    ASSERT_TRUE(GetNextEvent(mDownMask, &event));
    SMouseDownEvent down;
    down.macEvent = event;
    down.wherePort = Point{SInt16(event.where.v - fPort->globalTopLeft.v), SInt16(event.where.h - fPort->globalTopLeft.h)};
    fTop->Click(down);
    FlushEvents(everyEvent, 0);
  }
  // The text and the inverted flags of a row of the sampler's cells.
  std::string RowText(SInt32 cellRow, SInt32 fromCol = 0, SInt32 toCol = 40) {
    std::string s;
    for (SInt32 c = fromCol; c < toCol; c++) {
      const SampledCell cell = cellsampler::Sample(fPort, c, cellRow);
      s += cell.glyph.empty() ? ' ' : char(cell.glyph[0]);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Hilited: the glyph inverted, or the cell's background no longer white.
  bool RowInverted(SInt32 cellRow, SInt32 col) {
    const SampledCell cell = cellsampler::Sample(fPort, col, cellRow);
    return cell.inverted || cell.background != 0xFFFFFF;
  }
};

}  // namespace tablestest
