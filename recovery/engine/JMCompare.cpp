/*
 * Compares two mounted folder trees by name and kind, and keeps a list of the differences. Run
 * reads both volumes' counts, opens a flat iterator on each root and hands them to CompareFolders,
 * which keeps a stack of folder pairs still to walk. For each pair ListFolders merges the two
 * listings, records mismatches and returns the sub-folders found on both sides, which become the
 * next pairs. The per-side sets of entered folder IDs bound the walk, so Run clears them before
 * and after it. Errors and cancelling end the walk early but keep the differences already
 * recorded.
 */
#include "recovery/engine/JMCompare.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/UnicodeNames.h"
#include "foundation/UnicodeStrings.h"
#include "foundation/ZArray.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/RecoveryHost.h"

namespace {

constexpr UInt32 kResultGrowth = 4;

RecoveryController* VerifyingController() { return GetRecoveryHost().controller; }

// Without a controller nothing can cancel, so the walk runs to its end.
bool Cancelled() {
  RecoveryController* c = VerifyingController();
  return c && c->IsVerifyingCancelled();
}

// Files plus folders of the volume holding `root`; 0 when it cannot be read.
UInt64 VolumeItemCount(const FSRef& root, UInt32* outNodeID) {
  FSSpec spec;
  FSCatalogInfo info;
  *outNodeID = 0;
  // The node ID is handed out before the volume is queried, so the caller can have a valid ID even
  // when the count comes back 0.
  if (FSGetCatalogInfo(&root, kFSCatInfoNodeID, &info, nullptr, &spec, nullptr) != noErr) return 0;
  *outNodeID = info.nodeID;
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = spec.vRefNum;
  // Index 0 makes the call look the volume up by ioVRefNum instead of by its position in the
  // volume list.
  pb.volumeParam.ioVolIndex = 0;
  if (PBHGetVInfoSync(&pb) != noErr) return 0;
  return UInt64(pb.volumeParam.ioVFilCnt) + pb.volumeParam.ioVDirCnt;
}

}  // namespace

// One fetched catalog entry. The full Unicode name is what gets compared; the FSSpec, with its
// shorter name, is what a difference stores.
struct JMCompare::Item {
  FSCatalogInfo info;
  FSRef ref;
  FSSpec spec;
  HFSUniStr255 name;
  bool IsFolder() const { return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0; }
};

JMCompare::JMCompare() : fFirstRoot{}, fSecondRoot{}, fItemsRead(0), fResults(nullptr), fLastReportTick(0) {}

JMCompare::~JMCompare() { delete fResults; }

OSErr JMCompare::Run() {
  UInt32 firstID = 0, secondID = 0;
  fFirstTotal = VolumeItemCount(fFirstRoot, &firstID);
  fSecondTotal = VolumeItemCount(fSecondRoot, &secondID);
  fItemsOnBoth = 0;

  // A root that cannot be listed (a damaged catalog's) lists nothing.
  FSIterator first = nullptr, second = nullptr;
  if (FSOpenIterator(&fFirstRoot, kFSIterateFlat, &first) != noErr) first = nullptr;
  if (FSOpenIterator(&fSecondRoot, kFSIterateFlat, &second) != noErr) second = nullptr;

  RecoveryController* controller = VerifyingController();
  if (controller) {
    controller->OpenVerifyingWindow();
    controller->SetVerifyingRange(std::min(fFirstTotal, fSecondTotal));
  }
  for (std::unordered_set<UInt32>& entered : fEntered) entered.clear();
  // Marks the roots as entered, so a root listed inside itself is not walked again. Running out of
  // memory here loses only that early mark, and the compare still runs.
  try {
    fEntered[0].insert(firstID);
    fEntered[1].insert(secondID);
  } catch (const std::bad_alloc&) {
  }
  const OSErr err = CompareFolders(first, second);
  for (std::unordered_set<UInt32>& entered : fEntered) entered.clear();
  if (controller) controller->CloseVerifyingWindow(err);
  return err;
}

void JMCompare::ReportProgress() {
  const UInt32 now = TickCount();
  // Ticks are sixtieths of a second, so reports come a little over half a second apart at the
  // closest. The unsigned subtraction stays right when the tick count wraps past zero.
  if (now - fLastReportTick <= kProgressTicks) return;
  if (RecoveryController* c = VerifyingController()) c->SetVerifyingProgress(fItemsRead);
  fLastReportTick = now;
}

bool JMCompare::Fetch(FSIterator iterator, Item* item, bool counted) {
  if (iterator == nullptr) return false;
  ItemCount got = 0;
  OSErr err = FSGetCatalogInfoBulk(iterator, 1, &got, nullptr, kFSCatInfoNodeFlags | kFSCatInfoNodeID, &item->info,
                                   &item->ref, &item->spec, &item->name);
  // Any failure, the normal end included, ends that side's listing.
  if (err != noErr || got != 1) return false;
  // Keeps the length within the 255 characters the name array holds, since a damaged catalog could
  // claim more.
  if (item->name.length > 255) item->name.length = 255;
  // ListFolders passes true for the first side only, so the progress value never includes the
  // second side's items.
  if (counted) ++fItemsRead;
  return true;
}

void JMCompare::Record(UInt8 kind, const FSSpec& item) {
  CompareDifference d{};
  d.kind = kind;
  d.reserved = 0;
  d.item = item;
  Record(d);
}

void JMCompare::Record(const CompareDifference& difference) {
  // The list is created with the first difference, so a null fResults also means that none was
  // recorded.
  if (fResults == nullptr && ZArray::Create(sizeof(CompareDifference), kResultGrowth, 0, &fResults) != noErr) {
    fResults = nullptr;
    return;  // the difference is lost, the walk goes on
  }
  fResults->Append(&difference);
}

void JMCompare::NoteIncompleteFiles(FSVolumeRefNum volume, const std::vector<JmIncompleteFile>& files) {
  // A name that cannot be converted becomes an empty one; the file is still recorded, with its
  // parent ID and byte counts.
  for (const JmIncompleteFile& file : files) {
    FSSpec spec{};
    spec.vRefNum = volume;
    spec.parID = SInt32(file.parentID);
    // The short form an FSSpec holds: a name that does not fit ends in '#'
    // and the file's ID.
    if (UnicodeToPascalName(&file.name, spec.name, 0, true, file.fileID) != noErr) spec.name[0] = 0;
    CompareDifference d{};
    d.kind = CompareDifference::kFileIncomplete;
    d.item = spec;
    for (int fork = 0; fork < 2; ++fork) {
      d.kept[fork] = file.kept[fork];
      d.expected[fork] = file.expected[fork];
    }
    Record(d);
  }
}

struct JMCompare::Pair {
  FSRef first;
  FSRef second;
  UInt32 firstID;
  UInt32 secondID;
};

// Merges two sorted listings, holding one item from each side. A need flag says that side's held
// item has been dealt with and the next must be fetched; an end flag says its listing is over.
OSErr JMCompare::ListFolders(FSIterator first, FSIterator second, std::vector<Pair>* pairs) {
  std::unique_ptr<Item[]> items(new (std::nothrow) Item[2]);
  OSErr result = noErr;
  // Skips the loop instead of returning, so that the iterators are still closed below.
  if (!items) result = memFullErr;

  Item* a = items.get();
  Item* b = a ? a + 1 : nullptr;
  bool needA = true, needB = true, endA = false, endB = false;
  while (result == noErr && !Cancelled()) {
    ReportProgress();
    bool fetched = false;
    if (needA && !endA) {
      fetched = true;
      endA = !Fetch(first, a, true);
      needA = false;
    }
    if (needB && !endB) {
      fetched = true;
      endB = !Fetch(second, b, false);
      needB = false;
    }
    if (!fetched || (endA && endB)) break;

    // Once one side has ended, each item left on the other is on one side only.
    if (endA) {
      Record(b->IsFolder() ? CompareDifference::kFolderOnOneSide : CompareDifference::kFileOnOneSide, b->spec);
      needB = true;
    } else if (endB) {
      Record(a->IsFolder() ? CompareDifference::kFolderOnOneSide : CompareDifference::kFileOnOneSide, a->spec);
      needA = true;
    } else {
      // The lower name cannot appear later on the other side, so it is recorded and only its side
      // advances. This relies on both listings arriving in this comparison's order. With A, C
      // against A, B: A matches, C > B records B, the second side ends, then C is recorded.
      const SInt32 order = CompareUnicodeStringsBinary(&a->name, &b->name);
      if (order > 0) {
        Record(b->IsFolder() ? CompareDifference::kFolderOnOneSide : CompareDifference::kFileOnOneSide, b->spec);
        needB = true;
      } else if (order < 0) {
        Record(a->IsFolder() ? CompareDifference::kFolderOnOneSide : CompareDifference::kFileOnOneSide, a->spec);
        needA = true;
      } else {
        needA = needB = true;
        // Counts every name match, a file against a folder included.
        ++fItemsOnBoth;
        // Only folders on both sides are queued. A folder on one side is recorded once and its
        // contents are not listed.
        if (a->IsFolder() && b->IsFolder()) {
          try {
            pairs->push_back({a->ref, b->ref, a->info.nodeID, b->info.nodeID});
          } catch (const std::bad_alloc&) {
            result = memFullErr;
          }
        } else if (a->IsFolder()) {
          Record(CompareDifference::kFolderThenFile, a->spec);
        } else if (b->IsFolder()) {
          Record(CompareDifference::kFileThenFolder, a->spec);
        }
      }
    }
  }
  if (first) FSCloseIterator(first);
  if (second) FSCloseIterator(second);
  return result;
}

OSErr JMCompare::CompareFolders(FSIterator first, FSIterator second) {
  // One frame per folder pair being walked: the pairs of its sub-folders
  // and the next one to enter.
  struct Frame {
    std::vector<Pair> pairs;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  try {
    // ListFolders has not yet taken over the iterators, so a failure here must close them.
    stack.emplace_back();
  } catch (const std::bad_alloc&) {
    if (first) FSCloseIterator(first);
    if (second) FSCloseIterator(second);
    return memFullErr;
  }
  OSErr result = ListFolders(first, second, &stack.back().pairs);
  while (result == noErr && !stack.empty() && !Cancelled()) {
    Frame& top = stack.back();
    if (top.next == top.pairs.size()) {
      stack.pop_back();
      continue;
    }
    // Copied, not referenced: the emplace_back below may move the frames, which would leave `top`
    // dangling. With pairs X and Y, X's whole subtree is walked before this frame is on top again
    // and Y is taken.
    const Pair pair = top.pairs[top.next++];
    try {
      // A folder listed inside itself, or a second time: already walked.
      const bool newFirst = fEntered[0].insert(pair.firstID).second;
      // Both inserts run before either result is tested, so both folders are marked even when the
      // pair is skipped.
      const bool newSecond = fEntered[1].insert(pair.secondID).second;
      if (!newFirst || !newSecond) continue;
      // The frame is pushed before the iterators are opened, so running out of memory leaves none
      // to close.
      stack.emplace_back();
    } catch (const std::bad_alloc&) {
      result = memFullErr;
      break;
    }
    // A folder that cannot be listed (a damaged volume's) lists nothing, as
    // when its listing fails part way: the other side's items in it are
    // then on one side only, and the walk goes on with the next folder.
    FSIterator inFirst = nullptr, inSecond = nullptr;
    if (FSOpenIterator(&pair.first, kFSIterateFlat, &inFirst) != noErr) inFirst = nullptr;
    if (FSOpenIterator(&pair.second, kFSIterateFlat, &inSecond) != noErr) inSecond = nullptr;
    result = ListFolders(inFirst, inSecond, &stack.back().pairs);
  }
  return result;
}

UInt32 JMCompare::CountResults() const { return fResults ? fResults->GetCount() : 0; }

bool JMCompare::GetResult(UInt32 index, CompareDifference* outDifference) const {
  if (fResults == nullptr || outDifference == nullptr || index >= fResults->GetCount()) return false;
  fResults->CopyOut(outDifference, index);
  return true;
}
