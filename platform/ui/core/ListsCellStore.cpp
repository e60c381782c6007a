#include "platform/ui/core/ListsCellStore.h"

#include <utility>

namespace lists {

struct CellStore::Node {
  std::vector<CellData> cells;
  UInt32 priority = 0;
  SInt32 size = 1;          // rows in this subtree
  SInt64 selectedCells = 0;  // selected cells in this subtree
  Node* left = nullptr;
  Node* right = nullptr;
};

namespace {

typedef CellStore::Node Node;

SInt32 SizeOf(const Node* n) { return n ? n->size : 0; }
SInt64 SelectedOf(const Node* n) { return n ? n->selectedCells : 0; }

SInt64 RowSelected(const Node* n) {
  SInt64 count = 0;
  for (const CellData& c : n->cells) count += c.selected;
  return count;
}

void Recompute(Node* n) {
  n->size = 1 + SizeOf(n->left) + SizeOf(n->right);
  n->selectedCells = RowSelected(n) + SelectedOf(n->left) + SelectedOf(n->right);
}

// Splits t into its first k rows and the rest.
void Split(Node* t, SInt32 k, Node** a, Node** b) {
  if (!t) {
    *a = *b = nullptr;
    return;
  }
  if (SizeOf(t->left) < k) {
    Split(t->right, k - SizeOf(t->left) - 1, &t->right, b);
    Recompute(t);
    *a = t;
  } else {
    Split(t->left, k, a, &t->left);
    Recompute(t);
    *b = t;
  }
}

Node* Merge(Node* a, Node* b) {
  if (!a) return b;
  if (!b) return a;
  if (a->priority > b->priority) {
    a->right = Merge(a->right, b);
    Recompute(a);
    return a;
  }
  b->left = Merge(a, b->left);
  Recompute(b);
  return b;
}

void Destroy(Node* n) {
  while (n) {
    Destroy(n->left);
    Node* right = n->right;
    delete n;
    n = right;
  }
}

Node* At(Node* t, SInt32 index) {
  while (t) {
    const SInt32 leftSize = SizeOf(t->left);
    if (index < leftSize) {
      t = t->left;
    } else if (index == leftSize) {
      return t;
    } else {
      index -= leftSize + 1;
      t = t->right;
    }
  }
  return nullptr;
}

// Adds delta to the selected count of every node from the root to the row.
void AdjustSelected(Node* t, SInt32 index, SInt64 delta) {
  while (t) {
    t->selectedCells += delta;
    const SInt32 leftSize = SizeOf(t->left);
    if (index < leftSize) {
      t = t->left;
    } else if (index == leftSize) {
      return;
    } else {
      index -= leftSize + 1;
      t = t->right;
    }
  }
}

// The first row at or after `from` with a selected cell; -1 when none.
SInt32 FirstSelectedRow(const Node* t, SInt32 from, SInt32 base) {
  if (!t || t->selectedCells == 0 || base + t->size <= from) return -1;
  const SInt32 here = base + SizeOf(t->left);
  if (from < here) {
    const SInt32 r = FirstSelectedRow(t->left, from, base);
    if (r >= 0) return r;
  }
  if (here >= from && RowSelected(t) > 0) return here;
  return FirstSelectedRow(t->right, from, here + 1);
}

SInt32 LastSelectedRow(const Node* t, SInt32 base) {
  if (!t || t->selectedCells == 0) return -1;
  const SInt32 here = base + SizeOf(t->left);
  const SInt32 r = LastSelectedRow(t->right, here + 1);
  if (r >= 0) return r;
  if (RowSelected(t) > 0) return here;
  return LastSelectedRow(t->left, base);
}

void VisitRows(const Node* t, SInt32 base, SInt32 first, SInt32 end,
               const std::function<void(SInt32, const std::vector<CellData>&)>& fn) {
  if (!t || base >= end || base + t->size <= first) return;
  const SInt32 here = base + SizeOf(t->left);
  VisitRows(t->left, base, first, end, fn);
  if (here >= first && here < end) fn(here, t->cells);
  VisitRows(t->right, here + 1, first, end, fn);
}

template <typename F>
void EachNode(Node* t, F&& f) {
  if (!t) return;
  EachNode(t->left, f);
  EachNode(t->right, f);
  f(t);  // children first, so that Recompute sees them done
}

}  // namespace

CellStore::~CellStore() { Destroy(root_); }

UInt32 CellStore::NextPriority() {
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_;
}

SInt32 CellStore::Rows() const { return SizeOf(root_); }

void CellStore::InsertRows(SInt32 row, SInt32 count) {
  if (count <= 0 || row < 0 || row > Rows()) return;
  Node* a;
  Node* b;
  Split(root_, row, &a, &b);
  for (SInt32 i = 0; i < count; i++) {
    Node* n = new Node;
    n->cells.resize(size_t(columns_));
    n->priority = NextPriority();
    a = Merge(a, n);
  }
  root_ = Merge(a, b);
}

void CellStore::DeleteRows(SInt32 row, SInt32 count) {
  if (count <= 0 || row < 0 || row >= Rows()) return;
  Node* a;
  Node* rest;
  Node* mid;
  Node* b;
  Split(root_, row, &a, &rest);
  Split(rest, count, &mid, &b);
  Destroy(mid);
  root_ = Merge(a, b);
}

void CellStore::InsertColumns(SInt32 column, SInt32 count) {
  if (count <= 0 || column < 0 || column > columns_) return;
  EachNode(root_, [&](Node* n) {
    n->cells.insert(n->cells.begin() + column, size_t(count), CellData{});
    Recompute(n);
  });
  columns_ += count;
}

void CellStore::DeleteColumns(SInt32 column, SInt32 count) {
  if (count <= 0 || column < 0 || column >= columns_) return;
  if (count > columns_ - column) count = columns_ - column;
  EachNode(root_, [&](Node* n) {
    n->cells.erase(n->cells.begin() + column, n->cells.begin() + column + count);
    Recompute(n);
  });
  columns_ -= count;
}

const CellData* CellStore::Get(SInt32 row, SInt32 column) const {
  if (column < 0 || column >= columns_ || row < 0) return nullptr;
  const Node* n = At(root_, row);
  return n ? &n->cells[size_t(column)] : nullptr;
}

void CellStore::SetBytes(SInt32 row, SInt32 column, const void* data, size_t length) {
  if (column < 0 || column >= columns_ || row < 0) return;
  if (Node* n = At(root_, row)) n->cells[size_t(column)].bytes.assign(static_cast<const char*>(data), length);
}

void CellStore::AppendBytes(SInt32 row, SInt32 column, const void* data, size_t length) {
  if (column < 0 || column >= columns_ || row < 0) return;
  if (Node* n = At(root_, row)) n->cells[size_t(column)].bytes.append(static_cast<const char*>(data), length);
}

bool CellStore::SetSelected(SInt32 row, SInt32 column, bool selected) {
  if (column < 0 || column >= columns_ || row < 0) return false;
  Node* n = At(root_, row);
  if (!n || n->cells[size_t(column)].selected == selected) return false;
  n->cells[size_t(column)].selected = selected;
  AdjustSelected(root_, row, selected ? 1 : -1);
  return true;
}

SInt64 CellStore::SelectedCount() const { return SelectedOf(root_); }

bool CellStore::FindSelected(SInt32 row, SInt32 column, SInt32* outRow, SInt32* outColumn) const {
  if (row < 0) {
    row = 0;
    column = 0;
  }
  if (column < 0) column = 0;
  if (column >= columns_) {
    row++;
    column = 0;
  }
  while (true) {
    const SInt32 r = FirstSelectedRow(root_, row, 0);
    if (r < 0) return false;
    const Node* n = At(root_, r);
    for (SInt32 c = r == row ? column : 0; c < columns_; c++) {
      if (n->cells[size_t(c)].selected) {
        *outRow = r;
        *outColumn = c;
        return true;
      }
    }
    row = r + 1;  // only cells before `column` were selected in that row
    column = 0;
  }
}

bool CellStore::FindLastSelected(SInt32* outRow, SInt32* outColumn) const {
  const SInt32 r = LastSelectedRow(root_, 0);
  if (r < 0) return false;
  const Node* n = At(root_, r);
  for (SInt32 c = columns_ - 1; c >= 0; c--) {
    if (n->cells[size_t(c)].selected) {
      *outRow = r;
      *outColumn = c;
      return true;
    }
  }
  return false;
}

void CellStore::ForRows(SInt32 first, SInt32 end,
                        const std::function<void(SInt32, const std::vector<CellData>&)>& fn) const {
  VisitRows(root_, 0, first, end, fn);
}

}  // namespace lists
