/*
 * Adds up a folder tree by listing one folder at a time and stacking the subfolders for later. Run
 * opens the top folder, List reads a folder in batches, and Count adds each item and pushes
 * folders that FirstVisit has not seen. The sets of visited folders last for the whole walk, which
 * is what makes it end when folders lead back to each other.
 */
#include "infowindows/FileInfoMeasure.h"

#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/posix/PosixSeam.h"

namespace {

constexpr ItemCount kBulkCount = 64;
constexpr FSCatalogInfoBitmap kWanted =
    kFSCatInfoNodeFlags | kFSCatInfoVolume | kFSCatInfoNodeID | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes;

class Walk {
 public:
  Walk(FolderContentTotals* totals, void (*spin)()) : fTotals(totals), fSpin(spin) {}

  // Whether the folder is met for the first time.
  bool FirstVisit(const FSRef& ref, const FSCatalogInfo& info) {
    if (!fNodes.insert({info.volume, info.nodeID}).second) return false;
    // Node IDs of a Linux file system name places, not folders: one folder
    // bound in twice has two IDs, so its device and inode decide too.
    UInt8 path[4096];
    struct stat st;
    // When no path can be made or lstat fails, the node ID alone decides and the folder counts as
    // new.
    if (FSRefMakePath(&ref, path, sizeof path) == noErr &&
        seam::lstat(reinterpret_cast<const char*>(path), &st) == 0) {
      if (!fInodes.insert({UInt64(st.st_dev), UInt64(st.st_ino)}).second) return false;
    }
    return true;
  }

  OSErr Run(const FSRef& top) {
    FSCatalogInfo info{};
    if (OSErr err = FSGetCatalogInfo(&top, kWanted, &info, nullptr, nullptr, nullptr)) return err;
    // Records the top folder, so that meeting it again further down does not list it twice. It is
    // not added to the folder total.
    FirstVisit(top, info);
    FSIterator iterator = nullptr;
    if (OSErr err = FSOpenIterator(&top, kFSIterateFlat, &iterator)) return err;
    List(iterator);
    while (!fPending.empty()) {
      const FSRef folder = fPending.back();
      fPending.pop_back();
      // A subfolder that will not open is skipped; its own entry was counted when its parent was
      // listed.
      if (FSOpenIterator(&folder, kFSIterateFlat, &iterator) == noErr) List(iterator);
    }
    return noErr;
  }

 private:
  void List(FSIterator iterator) {
    for (;;) {
      ItemCount count = 0;
      OSErr err = FSGetCatalogInfoBulk(iterator, kBulkCount, &count, nullptr, kWanted, fInfos, fRefs, nullptr,
                                       nullptr);
      // Counts before looking at the error, because the last batch can bring items together with
      // the end-of-list error.
      for (ItemCount i = 0; i < count; ++i) Count(fRefs[i], fInfos[i]);
      if (err || count == 0) break;
    }
    FSCloseIterator(iterator);
  }

  void Count(const FSRef& ref, const FSCatalogInfo& info) {
    if (fSpin) fSpin();
    if (info.nodeFlags & kFSNodeIsDirectoryMask) {
      ++fTotals->folders;
      // The total is raised first, so a folder met again still counts but is not stacked.
      if (FirstVisit(ref, info)) fPending.push_back(ref);
      return;
    }
    ++fTotals->files;
    fTotals->logicalBytes += info.dataLogicalSize + info.rsrcLogicalSize;
    fTotals->physicalBytes += info.dataPhysicalSize + info.rsrcPhysicalSize;
  }

  FolderContentTotals* fTotals;
  void (*fSpin)();
  std::vector<FSRef> fPending;
  std::set<std::pair<FSVolumeRefNum, HFSCatalogNodeID>> fNodes;
  std::set<std::pair<UInt64, UInt64>> fInodes;
  // Shared by all listings, which is sound because List finishes one folder before the next
  // begins.
  FSCatalogInfo fInfos[kBulkCount];
  FSRef fRefs[kBulkCount];
};

}  // namespace

OSErr MeasureFolderTree(const FSRef& folder, FolderContentTotals* totals, void (*spin)()) {
  // On the heap, as the object carries both 64-entry batch buffers.
  auto walk = std::make_unique<Walk>(totals, spin);
  return walk->Run(folder);
}
