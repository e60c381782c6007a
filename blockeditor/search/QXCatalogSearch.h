// Finds files and folders of an HFS or HFS Plus volume in its catalog
// B-tree, read straight from the window's I/O: every leaf record in key
// order is put to a strategy, and each matching file or folder goes to the
// results with its place in the tree.
#pragma once

#include <memory>
#include <vector>

#include "blockeditor/base/QXCatalogHit.h"
#include "blockeditor/search/QXSearch.h"
#include "platform/text/TextEncodingConverter.h"

class QXCatalogSearchStrategy;
class ZIOBTree;
class ZMacFsVolume;

// Where a catalog search puts what it finds: the results dialog.
class QXCatalogResults {
 public:
  virtual ~QXCatalogResults() = default;
  // Before a walk: the lists are emptied.
  virtual void BeginResults() = 0;
  virtual void AddHit(const QXCatalogHit& hit, const QXCatalogPosition& position) = 0;
  // The searched volume and its catalog tree (both borrowed for as long as
  // the search lives).
  virtual void SetVolume(ZMacFsVolume* volume, ZIOBTree* catalogTree, Boolean isHFS) = 0;
  virtual void EnableOpen() = 0;
  virtual void DisableOpen() = 0;
  virtual void SelectFirstHit() = 0;
  // Shows the results and brings them to the front.
  virtual void ShowResults() = 0;
};

// Resources.
enum : SInt16 {
  kQXSearchAlertsListID = 4205,
  kQXSearchFailedItem = 3,
  kQXNothingFoundItem = 4,
};

class QXCatalogSearch : public QXSearch {
 public:
  // Opens the volume on the I/O (the probe's error is thrown; so is a
  // format that is neither HFS nor HFS Plus). Takes the strategy (may be
  // null: nothing is found).
  QXCatalogSearch(ZIO* io, QXSearchable* searchable, QXCatalogSearchStrategy* strategy, QXCatalogResults* results);
  ~QXCatalogSearch() override;

  // The pattern as the strategy takes it: UTF-16 units and their count
  // for the name tests, the value of the others. A search given its own
  // pattern (SetPattern) searches for that one whatever it is passed.
  void Search(const void* pattern, UInt32 length) override;
  // `bytes` bytes of pattern; `length` as Search takes it.
  void SetPattern(const void* pattern, UInt32 length, UInt32 bytes);
  // The walk has no continuation: Find Again shows the results again.
  void SearchAgain(Boolean) override {}
  void Report() override;
  Boolean HasResult() override { return fFoundAny; }

  Boolean IsHFS() const { return fIsHFS; }
  ZIOBTree* GetCatalogTree() const { return fCatalogTree; }
  ZMacFsVolume* GetVolume() const { return fVolume; }
  QXCatalogSearchStrategy* GetStrategy() const { return fStrategy.get(); }

 protected:
  // Replaceable by tests: the stop alert after a failed walk, and the beep
  // and note when nothing was found.
  virtual void ShowSearchFailed();
  virtual void ShowNothingFound();
  // The encoding of an HFS volume's names: the mounted root's hint, else 0.
  virtual TextEncoding VolumeTextEncoding();

 private:
  void Walk(const void* pattern, UInt32 length, UInt8* scratch, UInt32 scratchSize, TextEncoding encoding);
  void AddHit(const UInt8* record, UInt32 length);
  // The volume whose partition opens the hits: the window's own when the
  // one opened here has none.
  ZMacFsVolume* DeviceVolume() const;

  Boolean fIsHFS = false;
  std::unique_ptr<QXCatalogSearchStrategy> fStrategy;
  QXCatalogResults* fResults;
  ZIOBTree* fCatalogTree = nullptr;
  ZIOBTree* fExtentsTree = nullptr;
  ZMacFsVolume* fVolume = nullptr;
  Boolean fFoundAny = false;
  SInt16 fVRefNum = 0;
  Boolean fHasPattern = false;
  std::vector<UInt8> fPattern;
  UInt32 fPatternLength = 0;
};
