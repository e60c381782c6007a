// The List Manager at the size a folder of 32,767 items gives (the most a
// list's 16-bit bounds hold) against a small list, in the same run:
//  - rows inserted one by one at their sorted places (found by a binary
//    search over the cells, as a caller does), drawing off: the time per row
//    at 32,767 rows against at 1,024 (below 4: no quadratic insertion);
//  - one page scroll of a drawn text list at 32,767 rows against at 64
//    (below 2: a scroll costs what is visible).
//
//   bench_ListBench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/canvas/Ports.h"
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
  const double insertLarge = Median(insertsLarge), insertSmall = Median(insertsSmall);
  const double scrollLarge = Median(scrollsLarge), scrollSmall = Median(scrollsSmall);
  std::printf("insert at sorted place: %.2f us/row at %d rows, %.2f us/row at %d rows\n", insertLarge * 1e6, kLarge,
              insertSmall * 1e6, kSmall);
  std::printf("ratio insert per row %d / %d: %.2f (target below 4)\n", kLarge, kSmall, insertLarge / insertSmall);
  std::printf("page scroll (%d rows drawn): %.2f us at %d rows, %.2f us at 64 rows\n", kViewRows, scrollLarge * 1e6,
              kLarge, scrollSmall * 1e6);
  std::printf("ratio page scroll %d / 64: %.2f (target below 2)\n", kLarge, scrollLarge / scrollSmall);
  DisposePort(port);
  return 0;
}
