// The List Manager at the size a folder of 32,767 items gives (the most a
// list's 16-bit bounds hold) against a small list, in the same run:
//  - rows inserted one by one at their sorted places (found by a binary
//    search over the cells, as a caller does), drawing off: the time per row
//    at 32,767 rows against at 1,024 (below 4: no quadratic insertion);
//  - one page scroll of a drawn text list at 32,767 rows against at 64
//    (below 2: a scroll costs what is visible).
//
// The outline table the same way: a folder row expanded into 32,768 rows
// inserted at their sorted places (found by a binary search over the
// folder's rows) against 1,024, and one page scroll of a drawn outline of
// 32,768 rows against 64. The sorted inserts are timed twice: with the
// caller's search reading the items' names, and with the table's own
// (InsertItemSorted, over the sort prefixes it keeps beside the rows).
//
//   bench_ListBench [rounds]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/Lists.h"

namespace {

constexpr SInt16 kCellHeight = 16;
constexpr SInt16 kViewRows = 24;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ListHandle NewList(GrafPtr port, bool drawIt) {
  const Rect view{0, 0, kViewRows * kCellHeight, 320};
  const ListBounds data{0, 0, 0, 1};
  ListDefSpec definition{};
  definition.defType = kListDefStandardTextType;
  ListHandle list = nullptr;
  if (CreateCustomList(&view, &data, Point{kCellHeight, 320}, &definition, port, drawIt, false, false, true, &list)) {
    std::fprintf(stderr, "CreateCustomList failed\n");
    std::exit(1);
  }
  return list;
}

std::vector<std::string> Names(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> names;
  char text[40];
  for (int i = 0; i < count; i++) {
    std::snprintf(text, sizeof text, "Item %08u.dat", unsigned(random()));
    names.push_back(text);
  }
  return names;
}

std::string CellText(ListHandle list, SInt16 row) {
  char buffer[256];
  SInt16 len = sizeof buffer;
  LGetCell(buffer, &len, Cell{row, 0}, list);
  return std::string(buffer, size_t(len));
}

// The cell's text sorts before `name`.
bool Less(ListHandle list, SInt16 row, const std::string& name) {
  char buffer[256];
  SInt16 len = sizeof buffer;
  LGetCell(buffer, &len, Cell{row, 0}, list);
  return name.compare(0, name.size(), buffer, size_t(len)) > 0;
}

// Seconds per row to insert the names at their sorted places.
double InsertSorted(GrafPtr port, const std::vector<std::string>& names) {
  ListHandle list = NewList(port, false);
  const auto start = std::chrono::steady_clock::now();
  SInt16 rows = 0;
  for (const std::string& name : names) {
    SInt16 lo = 0, hi = rows;
    while (lo < hi) {
      const SInt16 mid = SInt16((lo + hi) / 2);
      if (Less(list, mid, name))
        lo = SInt16(mid + 1);
      else
        hi = mid;
    }
    LAddRow(1, lo, list);
    LSetCell(name.data(), SInt16(name.size()), Cell{lo, 0}, list);
    rows++;
  }
  const double seconds = Seconds(start) / double(names.size());
  for (SInt16 row = 1; row < rows; row++) {
    if (CellText(list, SInt16(row - 1)) > CellText(list, row)) {
      std::fprintf(stderr, "rows out of order at %d\n", row);
      std::exit(1);
    }
  }
  LDispose(list);
  return seconds;
}

// Seconds per page scroll of a drawn list of `rows` rows.
double PageScrolls(GrafPtr port, int rows, int scrolls) {
  ListHandle list = NewList(port, false);
  LAddRow(SInt16(rows), 0, list);
  std::vector<std::string> names = Names(rows, 7);
  for (int i = 0; i < rows; i++) {
    const std::string& name = names[size_t(i)];
    LSetCell(name.data(), SInt16(name.size()), Cell{SInt16(i), 0}, list);
  }
  LSetDrawingMode(true, list);
  LUpdate(nullptr, list);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < scrolls; i++) {
    const SInt16 top = (*list)->visible.top;
    LScroll(0, kViewRows - 1, list);
    if ((*list)->visible.top == top) LScroll(0, -32767, list);  // at the end: back to the top
  }
  const double seconds = Seconds(start) / scrolls;
  LDispose(list);
  return seconds;
}

// ---- The outline table ------------------------------------------------------------

class NameItem : public LOutlineItem {
 public:
  NameItem(const std::string& name, bool folder) : fFolder(folder) {
    fName[0] = UInt8(std::min<size_t>(name.size(), 255));
    std::memcpy(fName + 1, name.data(), fName[0]);
  }
  Boolean IsExpandable() const override { return fFolder; }
  void GetDrawContentsSelf(const STableCell&, SOutlineDrawContents& ioContents) override {
    std::memcpy(ioContents.outTextString, fName, size_t(fName[0]) + 1);
  }
  std::string Name() const { return std::string(reinterpret_cast<const char*>(fName + 1), fName[0]); }
  // The order of Name()'s bytes, for the table's sorted insertion.
  SInt32 CompareSortOrder(const LOutlineItem& other) const override {
    const UInt8* theirs = static_cast<const NameItem&>(other).fName;
    const int order = std::memcmp(fName + 1, theirs + 1, std::min(fName[0], theirs[0]));
    return order ? (order < 0 ? -1 : 1) : SInt32(fName[0]) - SInt32(theirs[0]);
  }
  SOutlineSortPrefix GetSortPrefix() const override { return BytePrefix(fName + 1, fName[0]); }

 private:
  Str255 fName;
  bool fFolder;
};

// An outline of kViewRows rows of kCellHeight in a top view over the port.
struct Outline {
  explicit Outline(GrafPtr port) {
    SPaneInfo top;
    top.width = 320;
    top.height = kViewRows * kCellHeight;
    fTop = new LView(top, SViewInfo{{320, kViewRows * kCellHeight}, {0, 0}, {1, 1}, false});
    fTop->SetMacPort(port);
    SPaneInfo info = top;
    info.paneID = 2;
    info.superView = fTop;
    fTable = new LOutlineTable(info, SViewInfo{});
    fTable->SetRowHeight(kCellHeight, 1, 1);
    fFolder = new NameItem("folder", true);
    fTable->InsertItem(fFolder, nullptr, nullptr, false);
    fFolder->Expand();
  }
  ~Outline() { delete fTop; }
  LView* fTop;
  LOutlineTable* fTable;
  NameItem* fFolder;
};

// The folder's `count` rows are in order.
void CheckOutlineOrder(LOutlineTable* table, TableIndexT count) {
  for (TableIndexT row = 3; row <= count + 1; row++) {
    if (static_cast<NameItem*>(table->FindItemForRow(row - 1))->Name() >
        static_cast<NameItem*>(table->FindItemForRow(row))->Name()) {
      std::fprintf(stderr, "outline rows out of order at %u\n", row);
      std::exit(1);
    }
  }
}

double OutlineInsertSorted(GrafPtr port, const std::vector<std::string>& names) {
  Outline outline(port);
  LOutlineTable* table = outline.fTable;
  const auto start = std::chrono::steady_clock::now();
  TableIndexT count = 0;
  for (const std::string& name : names) {
    // The folder's rows are rows 2 .. count + 1: find the first that sorts
    // after the name, and insert after the one before it.
    TableIndexT lo = 0, hi = count;
    while (lo < hi) {
      const TableIndexT mid = (lo + hi) / 2;
      if (static_cast<NameItem*>(table->FindItemForRow(mid + 2))->Name() < name)
        lo = mid + 1;
      else
        hi = mid;
    }
    LOutlineItem* after = lo == 0 ? nullptr : table->FindItemForRow(lo + 1);
    table->InsertItem(new NameItem(name, false), outline.fFolder, after, false, false);
    count++;
  }
  table->AdjustImageSize(false);
  const double seconds = Seconds(start) / double(names.size());
  CheckOutlineOrder(table, count);
  return seconds;
}

// The same with the table finding the places.
double OutlineInsertSortedByTable(GrafPtr port, const std::vector<std::string>& names) {
  Outline outline(port);
  LOutlineTable* table = outline.fTable;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names)
    table->InsertItemSorted(new NameItem(name, false), outline.fFolder, false, false);
  table->AdjustImageSize(false);
  const double seconds = Seconds(start) / double(names.size());
  CheckOutlineOrder(table, TableIndexT(names.size()));
  return seconds;
}

double OutlinePageScrolls(GrafPtr port, int rows, int scrolls) {
  Outline outline(port);
  LOutlineTable* table = outline.fTable;
  std::vector<std::string> names = Names(rows - 1, 7);
  std::sort(names.begin(), names.end());
  LOutlineItem* after = nullptr;
  for (const std::string& name : names) {
    auto* item = new NameItem(name, false);
    table->InsertItem(item, outline.fFolder, after, false, false);
    after = item;
  }
  table->AdjustImageSize(false);
  outline.fTop->UpdatePort();
  const SInt32 page = (kViewRows - 1) * kCellHeight;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < scrolls; i++) {
    const SInt32 top = table->GetScrollPosition().v;
    table->ScrollPinnedImageBy(0, page, true);
    if (table->GetScrollPosition().v == top) table->ScrollImageTo(0, 0, true);  // at the end: back to the top
    outline.fTop->UpdatePort();
  }
  return Seconds(start) / scrolls;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  CGrafPtr port = CreateNewPort();
  if (!SetPortCanvasSize(port, 320, kViewRows * kCellHeight)) return 1;
  SetPort(port);

  // Each round times the small list over as many runs as fill about the
  // large list's time; the medians of the rounds keep a loaded machine's
  // spikes out of the ratios.
  const int kLarge = 32767, kSmall = 1024, kSmallRuns = 32;
  std::vector<double> insertsLarge, insertsSmall, scrollsLarge, scrollsSmall;
  for (int round = 0; round < rounds; round++) {
    double small = 0;
    for (int run = 0; run < kSmallRuns; run++) small += InsertSorted(port, Names(kSmall, 100 * round + run));
    insertsSmall.push_back(small / kSmallRuns);
    insertsLarge.push_back(InsertSorted(port, Names(kLarge, 1 + round)));
    scrollsSmall.push_back(PageScrolls(port, 64, 2000));
    scrollsLarge.push_back(PageScrolls(port, kLarge, 2000));
  }
  std::vector<double> outlineInsertsLarge, outlineInsertsSmall, outlineScrollsLarge, outlineScrollsSmall;
  std::vector<double> tableInsertsLarge, tableInsertsSmall;
  const int kOutlineLarge = 32768;
  // Each small outline reuses the memory the one before it freed, while the
  // large one would fault in fresh pages for its items: keep freed memory
  // in the process and fill the heap once, unmeasured, so that both sizes
  // allocate from a warm heap and the ratio shows the table's own growth.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  OutlineInsertSorted(port, Names(kOutlineLarge, 0));
  for (int round = 0; round < rounds; round++) {
    double small = 0;
    for (int run = 0; run < kSmallRuns; run++) small += OutlineInsertSorted(port, Names(kSmall, 100 * round + run));
    outlineInsertsSmall.push_back(small / kSmallRuns);
    outlineInsertsLarge.push_back(OutlineInsertSorted(port, Names(kOutlineLarge, 1 + round)));
    small = 0;
    for (int run = 0; run < kSmallRuns; run++)
      small += OutlineInsertSortedByTable(port, Names(kSmall, 100 * round + run));
    tableInsertsSmall.push_back(small / kSmallRuns);
    tableInsertsLarge.push_back(OutlineInsertSortedByTable(port, Names(kOutlineLarge, 1 + round)));
    outlineScrollsSmall.push_back(OutlinePageScrolls(port, 64, 2000));
    outlineScrollsLarge.push_back(OutlinePageScrolls(port, kOutlineLarge, 2000));
  }
  const double insertLarge = Median(insertsLarge), insertSmall = Median(insertsSmall);
  const double scrollLarge = Median(scrollsLarge), scrollSmall = Median(scrollsSmall);
  std::printf("insert at sorted place: %.2f us/row at %d rows, %.2f us/row at %d rows\n", insertLarge * 1e6, kLarge,
              insertSmall * 1e6, kSmall);
  std::printf("ratio insert per row %d / %d: %.2f (target below 4)\n", kLarge, kSmall, insertLarge / insertSmall);
  std::printf("page scroll (%d rows drawn): %.2f us at %d rows, %.2f us at 64 rows\n", kViewRows, scrollLarge * 1e6,
              kLarge, scrollSmall * 1e6);
  std::printf("ratio page scroll %d / 64: %.2f (target below 2)\n", kLarge, scrollLarge / scrollSmall);
  const double oInsertLarge = Median(outlineInsertsLarge), oInsertSmall = Median(outlineInsertsSmall);
  const double oScrollLarge = Median(outlineScrollsLarge), oScrollSmall = Median(outlineScrollsSmall);
  std::printf("outline insert at sorted place: %.2f us/row at %d rows, %.2f us/row at %d rows\n", oInsertLarge * 1e6,
              kOutlineLarge, oInsertSmall * 1e6, kSmall);
  std::printf("ratio outline insert per row %d / %d: %.2f (target below 4)\n", kOutlineLarge, kSmall,
              oInsertLarge / oInsertSmall);
  const double tInsertLarge = Median(tableInsertsLarge), tInsertSmall = Median(tableInsertsSmall);
  std::printf("outline insert at sorted place by the table: %.2f us/row at %d rows, %.2f us/row at %d rows\n",
              tInsertLarge * 1e6, kOutlineLarge, tInsertSmall * 1e6, kSmall);
  std::printf("ratio outline insert by the table per row %d / %d: %.2f (target below 4)\n", kOutlineLarge, kSmall,
              tInsertLarge / tInsertSmall);
  std::printf("outline page scroll (%d rows drawn): %.2f us at %d rows, %.2f us at 64 rows\n", kViewRows,
              oScrollLarge * 1e6, kOutlineLarge, oScrollSmall * 1e6);
  std::printf("ratio outline page scroll %d / 64: %.2f (target below 2)\n", kOutlineLarge, oScrollLarge / oScrollSmall);
  DisposePort(port);
  return 0;
}
