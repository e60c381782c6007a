/*
 * Walks the catalog tree of the volume found on an I/O, asks the strategy about each record and
 * turns the matches into hits for the results. The constructor opens the volume and its reference
 * is held until destruction. Search prepares the cache class, scratch buffer, name encoding and
 * volume number, then Walk runs the loop and passes each match to AddHit. fFoundAny carries the
 * outcome to Report, which therefore belongs after Search. A standard exception from the walk ends
 * in an alert, while one from the preparation reaches the caller.
 */
#include "blockeditor/search/QXCatalogSearch.h"

#include <cstring>
#include <new>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "blockeditor/search/QXSearchable.h"
#include "foundation/FileSpecsAndNames.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// The catalog's node cache while the search lives, and during the walk.
constexpr UInt8 kSearchCacheClass = 4;
constexpr UInt8 kWalkCacheClass = 3;
constexpr UInt32 kScratchSize = 1024 * 1024;
constexpr UInt32 kWalkYieldTicks = 10;

// Puts the tree's cache class back when the walk ends, however it ends.
class CacheClassScope {
 public:
  // The old class is saved before the body sets the new one. If SetCacheSize fails, the
  // constructor throws and the destructor does not run, so nothing is put back.
  CacheClassScope(ZBTree* tree, UInt8 cacheClass) : fTree(tree), fSaved(tree->GetCacheSizeClass()) {
    ThrowIfOSErr(tree->SetCacheSize(cacheClass));
  }
  // The result is dropped because this may run while an exception unwinds, when a second throw
  // would end the program.
  ~CacheClassScope() { (void)fTree->SetCacheSize(fSaved); }
  CacheClassScope(const CacheClassScope&) = delete;
  CacheClassScope& operator=(const CacheClassScope&) = delete;

 private:
  ZBTree* fTree;
  UInt8 fSaved;
};

// The largest block up to 1 MB that can be had, halving on each failure.
std::unique_ptr<UInt8[]> TakeScratch(UInt32* size) {
  // Tries 1048576, 524288 and so on down to 1 byte; halving 1 gives 0, which ends the loop and
  // leads to the throw.
  for (UInt32 want = kScratchSize; want > 0; want /= 2) {
    std::unique_ptr<UInt8[]> block(new (std::nothrow) UInt8[want]);
    if (block) {
      *size = want;
      return block;
    }
  }
  ThrowOSErr(kErrNilPointer);
}

}  // namespace

QXCatalogSearch::QXCatalogSearch(ZIO* io, QXSearchable* searchable, QXCatalogSearchStrategy* strategy,
                                 QXCatalogResults* results)
    : QXSearch(io, searchable), fStrategy(strategy), fResults(results) {
  QXVolumeProbe probe;
  ThrowIfOSErr(ProbeVolumeOnIO(io, &probe));
  fVolume = probe.volume;
  fCatalogTree = probe.catalogTree;
  fExtentsTree = probe.extentsTree;
  fIsHFS = probe.isHFS;
  // A constructor that throws gets no destructor call, so the volume's reference has to be
  // released by hand here.
  try {
    ThrowIfOSErr(fCatalogTree->SetCacheSize(kSearchCacheClass));
  } catch (...) {
    fVolume->Release();
    throw;
  }
  // The volume passed on may be the window's own, but the tree is still that of the volume opened
  // here.
  if (fResults != nullptr) fResults->SetVolume(DeviceVolume(), fCatalogTree, fIsHFS);
}

ZMacFsVolume* QXCatalogSearch::DeviceVolume() const {
  // The volume opened on the I/O reads through a copy of it, which knows
  // no partition; the window's own volume does, for opening a hit.
  if (fVolume->GetPartitionDriver() == nullptr && fSearchable != nullptr)
    if (QXDevice* device = fSearchable->GetDevice())
      if (ZMacFsVolume* own = device->GetVolume()) return own;
  return fVolume;
}

QXCatalogSearch::~QXCatalogSearch() {
  if (fVolume != nullptr) fVolume->Release();
}

void QXCatalogSearch::SetPattern(const void* pattern, UInt32 length, UInt32 bytes) {
  const UInt8* p = static_cast<const UInt8*>(pattern);
  fPattern.assign(p, p + bytes);
  fPatternLength = length;
  fHasPattern = true;
}

void QXCatalogSearch::Search(const void* pattern, UInt32 length) {
  if (fHasPattern) {
    pattern = fPattern.data();
    length = fPatternLength;
  }
  // Cleared before the walk so that Report and HasResult do not answer from an earlier search.
  fFoundAny = false;
  if (fResults != nullptr) fResults->BeginResults();
  CacheClassScope cacheClass(fCatalogTree, kWalkCacheClass);
  UInt32 scratchSize = 0;
  std::unique_ptr<UInt8[]> scratch = TakeScratch(&scratchSize);
  // HFS Plus keys hold Unicode names, so only HFS needs an encoding to compare names in.
  const TextEncoding encoding = fIsHFS ? VolumeTextEncoding() : 0;
  // Asked once: the device layer reads the mount table for it.
  fVRefNum = fVolume->GetVRefNum();
  try {
    Walk(pattern, length, scratch.get(), scratchSize, encoding);
  } catch (const std::exception&) {
    ShowSearchFailed();
  }
}

void QXCatalogSearch::Walk(const void* pattern, UInt32 length, UInt8* scratch, UInt32 scratchSize,
                           TextEncoding encoding) {
  if (!fStrategy) return;
  ZBTreeIterator iterator(fCatalogTree);
  UInt8* record = nullptr;
  UInt32 recordLength = 0;
  // The cancel flag is tested before each fetch. A cancelled walk leaves the loop normally and
  // keeps the hits added so far.
  while (!IsCancelled() && iterator.Next(&record, &recordLength)) {
    (void)YieldToEventsEvery(kWalkYieldTicks);
    if (!fStrategy->Match(pattern, length, record, recordLength, fIsHFS, encoding)) continue;
    // The record lies in the node cache, which the position lookup may
    // reuse: it is copied first.
    if (recordLength > scratchSize) ThrowOSErr(memFullErr);
    std::memcpy(scratch, record, recordLength);
    fFoundAny = true;
    AddHit(scratch, recordLength);
  }
  // A damaged tree ends the walk as an error would; the hits stay.
  if (iterator.GetStatus() != noErr) ThrowOSErr(iterator.GetStatus());
}

void QXCatalogSearch::AddHit(const UInt8* record, UInt32 length) {
  QXCatalogRecordParts parts;
  // Two bytes are the least that hold the HFS Plus type word; HFS needs only the first.
  if (!SplitCatalogRecord(record, length, fIsHFS, &parts) || parts.dataLength < 2) return;
  const UInt16 type = fIsHFS ? parts.data[0] : GetBE16(parts.data);
  // A catalog also holds thread records, which are neither files nor folders and give no hit.
  if (type != kCatalogFolderRecord && type != kCatalogFileRecord) return;

  // A record begins with its key, so the copy itself serves as the search key for finding its node
  // and index.
  TreePosition found = 0;
  (void)fCatalogTree->Search(record, &found, nullptr, nullptr);
  QXCatalogPosition position;
  position.node = PositionNode(found).Value();
  position.record = PositionIndex(found);

  QXCatalogHit hit;
  const bool folder = type == kCatalogFolderRecord;
  Boolean filled = false;
  if (fIsHFS)
    filled = folder ? FillCatalogHitFromHFSFolder(&hit, parts.key, parts.keyLength, parts.data, parts.dataLength)
                    : FillCatalogHitFromHFSFile(&hit, parts.key, parts.keyLength, parts.data, parts.dataLength);
  else
    filled = folder
                 ? FillCatalogHitFromHFSPlusFolder(&hit, parts.key, parts.keyLength, parts.data, parts.dataLength)
                 : FillCatalogHitFromHFSPlusFile(&hit, parts.key, parts.keyLength, parts.data, parts.dataLength);
  if (!filled) return;
  hit.vRefNum = fVRefNum;
  if (fResults != nullptr) fResults->AddHit(hit, position);
}

void QXCatalogSearch::Report() {
  if (fFoundAny) {
    if (fResults == nullptr) return;
    // Both cases are set explicitly because the results window can be kept from one search to the
    // next and may still be in the other state.
    if (dynamic_cast<QXCatDirIDStrategy*>(fStrategy.get()) != nullptr)
      fResults->DisableOpen();
    else
      fResults->EnableOpen();
    fResults->SelectFirstHit();
    // Stopping a search that has no hits yet is not a failure to find, so no alert appears.
    fResults->ShowResults();
  } else if (IsCancelled()) {
    SetCancelled(false);
  } else {
    ShowNothingFound();
  }
}

void QXCatalogSearch::ShowSearchFailed() {
  (void)ShowStringListAlert(0, kQXSearchAlertsListID, kQXSearchFailedItem, false);
}

void QXCatalogSearch::ShowNothingFound() {
  SysBeep(1);
  (void)ShowStringListAlert(2, kQXSearchAlertsListID, kQXNothingFoundItem, false);
}

// Falls back to 0, which is Mac Roman, when the volume has no reference number or either File
// Manager call fails.
TextEncoding QXCatalogSearch::VolumeTextEncoding() {
  const SInt16 vRefNum = fVolume->GetVRefNum();
  if (vRefNum == 0) return 0;
  FSRef root;
  if (MakeFSRefFromDirAndName(nullptr, kHFSRootParentID, vRefNum, &root, 0) != noErr) return 0;
  FSCatalogInfo info{};
  if (FSGetCatalogInfo(&root, kFSCatInfoTextEncoding, &info, nullptr, nullptr, nullptr) != noErr) return 0;
  return info.textEncodingHint;
}
