#include "platform/files/ForkTable.h"

ForkTable& ForkTable::Instance() {
  static ForkTable* table = new ForkTable();
  return *table;
}

FSIORefNum ForkTable::NextFree() {
  // Numbers run upwards and wrap, so a number just closed is not given again at once.
  for (int tries = 0; tries < 32766; ++tries) {
    FSIORefNum n = fNext;
    fNext = fNext >= 32766 ? 2 : FSIORefNum(fNext + 1);
    if (fForks.count(n) == 0 && fReserved.count(n) == 0) return n;
  }
  return 0;
}

FSIORefNum ForkTable::Add(std::unique_ptr<ForkControlBlock> fcb) {
  FSIORefNum n = NextFree();
  if (n == 0) return 0;
  fcb->refNum = n;
  fForks[n] = std::move(fcb);
  return n;
}

FSIORefNum ForkTable::Reserve() {
  FSIORefNum n = NextFree();
  if (n != 0) fReserved.insert(n);
  return n;
}

void ForkTable::Release(FSIORefNum refNum) { fReserved.erase(refNum); }

ForkControlBlock* ForkTable::Find(FSIORefNum refNum) {
  auto it = fForks.find(refNum);
  return it == fForks.end() ? nullptr : it->second.get();
}

ForkControlBlock* ForkTable::ByIndex(size_t index, FSVolumeRefNum vRefNum) {
  if (index == 0) return nullptr;
  for (auto& f : fForks) {
    if (vRefNum != 0 && f.second->node.vRefNum != vRefNum) continue;
    if (--index == 0) return f.second.get();
  }
  return nullptr;
}

void ForkTable::Remove(FSIORefNum refNum) { fForks.erase(refNum); }

bool ForkTable::IsOpen(const NodeRef& node, bool anyFork, ForkKind kind) const {
  for (const auto& f : fForks) {
    const NodeRef& n = f.second->node;
    if (n.volume == node.volume && n.nodeID == node.nodeID && (anyFork || f.second->kind == kind)) return true;
  }
  return false;
}

FSIORefNum ForkTable::FirstOpenRefNum(const NodeRef& node) const {
  for (const auto& f : fForks)
    if (f.second->node.volume == node.volume && f.second->node.nodeID == node.nodeID) return f.first;
  return 0;
}

bool ForkTable::HasExclusiveWriter(const NodeRef& node, ForkKind kind) const {
  for (const auto& f : fForks) {
    const ForkControlBlock& b = *f.second;
    if (b.node.volume == node.volume && b.node.nodeID == node.nodeID && b.kind == kind && b.writable &&
        !b.sharedWrite)
      return true;
  }
  return false;
}

namespace {

// What a plain open grants itself and refuses others: writers other than
// shared ones refuse writing.
SInt16 BitsOf(const ForkControlBlock& b) {
  if (b.denyModes >= 0) return b.denyModes;
  SInt16 bits = kDenyAccessRead;
  if (b.writable) bits |= kDenyAccessWrite;
  if (b.writable && !b.sharedWrite) bits |= kDenyWrite;
  return bits;
}

}  // namespace

bool ForkTable::DenyConflict(const NodeRef& node, ForkKind kind, SInt16 bits, bool denyOpen) const {
  for (const auto& f : fForks) {
    const ForkControlBlock& b = *f.second;
    if (b.node.volume != node.volume || b.node.nodeID != node.nodeID || b.kind != kind) continue;
    if (!denyOpen && b.denyModes < 0) continue;
    SInt16 other = BitsOf(b);
    if (((bits & kDenyAccessRead) && (other & kDenyRead)) || ((bits & kDenyAccessWrite) && (other & kDenyWrite)) ||
        ((bits & kDenyRead) && (other & kDenyAccessRead)) || ((bits & kDenyWrite) && (other & kDenyAccessWrite)))
      return true;
  }
  return false;
}
