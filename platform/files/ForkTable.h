// The open forks of the process (file control blocks), by reference number.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "platform/files/FileRefs.h"
#include "platform/files/ForkAccess.h"

// Deny-mode bits: the access wanted and the access refused to others.
enum : SInt16 {
  kDenyAccessRead = 0x01,
  kDenyAccessWrite = 0x02,
  kDenyRead = 0x10,
  kDenyWrite = 0x20,
};

struct ForkControlBlock {
  FSIORefNum refNum = 0;
  NodeRef node;
  ForkKind kind = ForkKind::kData;
  SInt8 permissions = 0;
  bool writable = false;
  bool sharedWrite = false;
  // The deny-mode open's access and deny bits; -1 for a plain open.
  SInt16 denyModes = -1;
  UInt64 mark = 0;
  std::unique_ptr<ForkAccess> access;
};

class ForkTable {
 public:
  static ForkTable& Instance();
  // Takes the block and gives it a reference number (0 when all are taken).
  FSIORefNum Add(std::unique_ptr<ForkControlBlock> fcb);
  ForkControlBlock* Find(FSIORefNum refNum);
  // A number that no fork gets while it is held (0 when all are taken): the
  // Resource Manager numbers the files it does not open through the File
  // Manager with these, so that one numbering serves forks and resource
  // files alike.
  FSIORefNum Reserve();
  void Release(FSIORefNum refNum);
  // The index-th open fork (1-based) in reference-number order, optionally of one volume.
  ForkControlBlock* ByIndex(size_t index, FSVolumeRefNum vRefNum);
  void Remove(FSIORefNum refNum);
  // Whether a node's fork is open, and whether it is open for writing.
  bool IsOpen(const NodeRef& node, bool anyFork, ForkKind kind) const;
  // The lowest reference number of an open fork of the node, 0 for none.
  FSIORefNum FirstOpenRefNum(const NodeRef& node) const;
  bool HasExclusiveWriter(const NodeRef& node, ForkKind kind) const;
  // Whether an open with these access and deny bits (kDenyAccess...) clashes
  // with an open fork of the node where either side was opened with deny
  // modes; plain opens among themselves follow the writer rules above.
  bool DenyConflict(const NodeRef& node, ForkKind kind, SInt16 bits, bool denyOpen) const;

 private:
  ForkTable() = default;
  // The next free number, moved on.
  FSIORefNum NextFree();

  std::map<FSIORefNum, std::unique_ptr<ForkControlBlock>> fForks;
  std::set<FSIORefNum> fReserved;
  FSIORefNum fNext = 2;
};
