// The volume compare: after a preview rebuild is mounted, the scanned
// volume's folder tree and the preview's are walked side by side through
// the File Manager, one item at a time from each in name order, and what
// exists on one side only, or is a file on one side and a folder on the
// other, is listed for the user to judge. Contents, sizes and dates are not
// compared. Progress goes to the controller's verifying window, which can
// cancel; what was found by then stays.
#pragma once

#include <unordered_set>
#include <vector>

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZArray;
struct JmIncompleteFile;

struct CompareDifference {
  enum : UInt8 {
    kFolderOnOneSide = 0,
    kFileOnOneSide = 1,
    kFolderThenFile = 2,  // a folder on the first side, a file on the second
    kFileThenFolder = 3,  // a file on the first side, a folder on the second
    kFileIncomplete = 4,  // a file the rebuild brought back shorter than its record said
  };
  UInt8 kind;
  UInt8 reserved;
  // Kinds 0 and 1: the item where it exists (its volume tells the side);
  // kinds 2 and 3: the first side's item; kind 4: the rebuilt file.
  FSSpec item;
  // Kind 4: the bytes its data and resource forks kept and were to hold.
  UInt64 kept[2];
  UInt64 expected[2];
};

class JMCompare {
 public:
  // The gap between two progress reports.
  static constexpr UInt32 kProgressTicks = 30;

  JMCompare();
  ~JMCompare();
  JMCompare(const JMCompare&) = delete;
  JMCompare& operator=(const JMCompare&) = delete;

  // A root not set (a volume that is not mounted), or one that cannot be
  // listed, lists nothing: every item of the other side is on one side.
  void SetFirstRoot(const FSRef& root) { fFirstRoot = root; }
  void SetSecondRoot(const FSRef& root) { fSecondRoot = root; }
  // Compares the two trees with the verifying window open.
  OSErr Run();
  // Compares the items of two open flat iterators (closing them; a null
  // one lists nothing), then the folders present on both sides, depth
  // first in the order they were met. A sub-folder that cannot be opened
  // lists nothing. The walk keeps its own stack, however deep the folders
  // nest, and enters a folder of either side once at most: a damaged
  // catalog that lists a folder inside itself or in two places sends it
  // neither round for ever nor through more folders than the volume holds.
  OSErr CompareFolders(FSIterator first, FSIterator second);

  // Lists every file the rebuild named incomplete as a difference, as
  // the items of the rebuilt volume `volume` (the preview).
  void NoteIncompleteFiles(FSVolumeRefNum volume, const std::vector<JmIncompleteFile>& files);

  UInt32 CountResults() const;
  // A copy of difference `index`; false when there is none.
  bool GetResult(UInt32 index, CompareDifference* outDifference) const;
  // Items read from the first tree (the progress value).
  UInt32 GetItemsRead() const { return fItemsRead; }
  // Items found on both sides under the same name and folder path.
  UInt64 GetItemsOnBothSides() const { return fItemsOnBoth; }
  // The files and folders each side's volume counts (its root not
  // counted), as Run read them; 0 for a side that cannot be read.
  UInt64 GetFirstTotal() const { return fFirstTotal; }
  UInt64 GetSecondTotal() const { return fSecondTotal; }

 private:
  struct Item;
  struct Pair;
  // One folder pair's listings merged: the differences recorded, the
  // folders on both sides into *pairs (closes the iterators).
  OSErr ListFolders(FSIterator first, FSIterator second, std::vector<Pair>* pairs);
  bool Fetch(FSIterator iterator, Item* item, bool counted);
  void Record(UInt8 kind, const FSSpec& item);
  void Record(const CompareDifference& difference);
  void ReportProgress();

  FSRef fFirstRoot;
  FSRef fSecondRoot;
  UInt32 fItemsRead;
  UInt64 fItemsOnBoth = 0;
  UInt64 fFirstTotal = 0;
  UInt64 fSecondTotal = 0;
  ZArray* fResults;
  UInt32 fLastReportTick;
  // Folder IDs entered so far, per side.
  std::unordered_set<UInt32> fEntered[2];
};
