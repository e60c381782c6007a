// A position on the leaf records of a tree that the tree keeps valid while
// records are inserted, deleted and packed: iterators after an inserted
// record shift up, an iterator on a deleted record moves to the record
// before it, packing moves iterators with their records. The tree keeps its
// live iterators in a list (newest first) and detaches them when it goes.
//
// An iterator that meets an error other than "no more records" detaches
// itself: its status keeps the error and every further step answers false.
#pragma once

#include "formats/BTreeFormat.h"

class ZBTree;

class ZBTreeIterator {
 public:
  // Where an iterator built on a position or a key ends up.
  enum Mode : UInt8 {
    kBefore = 0,  // so that the next Next yields the record at the position
    kOn = 1,      // on the record (for a key not found: on its predecessor)
    kAfter = 2,   // one record further on
  };

  // Attached, before the first record (or after the last).
  explicit ZBTreeIterator(ZBTree* tree, bool afterLast = false);
  ZBTreeIterator(ZBTree* tree, TreePosition position, Mode mode);
  // With kBefore the step back is made only when the key was found, so
  // that the next Next yields the first record whose key is not below it.
  ZBTreeIterator(ZBTree* tree, const void* key, Mode mode);
  // Same tree, position, status and flag.
  ZBTreeIterator(const ZBTreeIterator& other);
  ~ZBTreeIterator();
  ZBTreeIterator& operator=(const ZBTreeIterator&) = delete;

  // Joins the tree's list (null: stays detached), unpositioned, status 0.
  void Attach(ZBTree* tree);
  void Detach();

  // Takes a leaf record's position: 23004 when detached, 23006 for a node
  // that is not an in-use leaf, 23008 for an index past its records.
  OSErr SetPosition(TreePosition position);
  // The tree's search: found (0) or not (23004), the iterator takes the
  // position the search gave, which is 0 (before the first record) when
  // the key sorts before every record.
  OSErr SeekKey(const void* key);
  void SetBeforeFirst();
  void SetAfterLast();
  // A detached iterator is both before the first and after the last record.
  bool IsBeforeFirst() const { return fTree == nullptr || (fPosition == 0 && !fAfterLast); }
  bool IsAfterLast() const { return fTree == nullptr || (fPosition == 0 && fAfterLast); }

  // Step to the following (preceding) record. True when a record was
  // produced; false with status 0 at the end of the records (the iterator
  // is then after the last, or before the first, record). Outputs may be
  // null and are cleared on false. Record addresses point into the node
  // cache and stay valid until the next tree operation.
  bool Next(UInt8** outRecord, UInt32* outLength);
  bool Previous(UInt8** outRecord, UInt32* outLength);
  // The record at the position: 23004 when detached or unpositioned.
  OSErr GetRecord(UInt8** outRecord, UInt32* outLength) const;

  ZBTree* GetTree() const { return fTree; }
  TreePosition GetPosition() const { return fPosition; }
  SInt32 GetStatus() const { return fStatus; }

 private:
  friend class ZBTree;

  // A step's result: records produced, the end, or an error that detaches.
  bool Stepped(OSErr err, TreePosition position, bool atEndAfterLast, UInt8** outRecord, UInt32* outLength);

  ZBTreeIterator* fNext;
  ZBTree* fTree;
  TreePosition fPosition;
  SInt32 fStatus;
  bool fAfterLast;
};
