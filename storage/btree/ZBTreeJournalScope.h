// The journal guard shared by the files of the tree's changing operations.
#pragma once

#include "storage/btree/ZBTree.h"

// Arms the journal for an operation unless an enclosing one already did;
// the operation that armed it rolls everything back unless it commits.
class ZBTree::JournalScope {
 public:
  JournalScope(ZBTree* tree, bool arm) : fTree(tree), fOwner(false) {
    if (arm) Arm();
  }
  ~JournalScope() {
    if (fOwner) fTree->RollBack();
  }
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

  void Arm() {
    if (fOwner || fTree->fJournal.active) return;
    fTree->BeginJournal();
    fOwner = true;
  }
  void Commit() {
    if (fOwner) fTree->EndJournal();
    fOwner = false;
  }

 private:
  ZBTree* fTree;
  bool fOwner;
};
