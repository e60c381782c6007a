// A position on the leaf records of a tree that the tree keeps valid while
// records are inserted, deleted and packed: iterators after an inserted
// record shift up, an iterator on a deleted record moves to the record
// before it, packing moves iterators with their records. The tree keeps its
// live iterators in a list (newest first) and detaches them when it goes.
#pragma once

#include "BTreeFormat.h"

class ZBTree;

class ZBTreeIterator {
 public:
  // Attached, before the first record (or after the last).
  explicit ZBTreeIterator(ZBTree* tree, bool afterLast = false);
  ~ZBTreeIterator();
  ZBTreeIterator(const ZBTreeIterator&) = delete;
  ZBTreeIterator& operator=(const ZBTreeIterator&) = delete;

  // Joins the tree's list (null: stays detached), unpositioned, status 0.
  void Attach(ZBTree* tree);
  void Detach();

  // Takes a leaf record's position: 23004 when detached, 23006 for a node
  // that is not an in-use leaf, 23008 for an index past its records.
  OSErr SetPosition(TreePosition position);
  void SetBeforeFirst();
  void SetAfterLast();
  // A detached iterator is both before the first and after the last record.
  bool IsBeforeFirst() const { return fTree == nullptr || (fPosition == 0 && !fAfterLast); }
  bool IsAfterLast() const { return fTree == nullptr || (fPosition == 0 && fAfterLast); }

  ZBTree* GetTree() const { return fTree; }
  TreePosition GetPosition() const { return fPosition; }
  SInt32 GetStatus() const { return fStatus; }

 private:
  friend class ZBTree;

  ZBTreeIterator* fNext;
  ZBTree* fTree;
  TreePosition fPosition;
  SInt32 fStatus;
  bool fAfterLast;
};
