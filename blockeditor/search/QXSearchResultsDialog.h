// The results of a catalog search: the list of hits, the folder path of
// the selected hit from the volume's root down, and the selected file's
// type, creator, fork sizes and dates. Open (or a double click) opens the
// hit through the application's calls; it is on only when the hit can be
// opened.
#pragma once

#include "blockeditor/search/QXCatalogSearch.h"
#include "platform/ui/core/LDialogBox.h"

class QXFileColumn;
class QXFileColumnItem;
class ZBTree;

enum : PaneIDT {
  kQXResultsOpenPaneID = 4501,
  kQXResultsHitsPaneID = 4503,
  kQXResultsPathPaneID = 4507,
  kQXResultsInfoPaneID = 4509,
  kQXResultsCreatorPaneID = 4510,
  kQXResultsTypePaneID = 4511,
  kQXResultsDataSizePaneID = 4512,
  kQXResultsResourceSizePaneID = 4513,
  kQXResultsCreatedDatePaneID = 4514,
  kQXResultsBackupTimePaneID = 4519,
};

enum : MessageT { msg_QXResultsDoubleClick = 4500, msg_QXResultsSelection = 4501 };
enum : ResIDT { kQXSearchResultsLayoutID = 4500 };

class QXSearchResultsDialog : public LDialogBox, public QXCatalogResults {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXFL");

  explicit QXSearchResultsDialog(LStream* stream);
  ~QXSearchResultsDialog() override;

  void FinishCreateSelf() override;

  void BeginResults() override;
  void AddHit(const QXCatalogHit& hit, const QXCatalogPosition& position) override;
  void SetVolume(ZMacFsVolume* volume, ZIOBTree* catalogTree, Boolean isHFS) override;
  // Open stays off when the selected hit cannot be opened.
  void EnableOpen() override;
  void DisableOpen() override;
  void SelectFirstHit() override;
  void ShowResults() override;

  // Selection in the hit list: the path and the information of the hit.
  // Throws 'nilP' without a selected hit or when a parent cannot be built.
  void ShowPath();
  void ShowInfo(QXFileColumnItem* item);

  void ListenToMessage(MessageT message, void* ioParam) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  void Show() override;
  void Hide() override;

  QXFileColumn* GetHitColumn() const { return fHits; }
  QXFileColumn* GetPathColumn() const { return fPath; }
  // Whether the last path shown reached the root.
  Boolean IsPathComplete() const { return fPathComplete; }

 protected:
  // Replaceable by tests: a failure while showing a path or opening a hit.
  virtual void Beep();

 private:
  void OpenHit();

  Boolean fIsHFS = false;
  ZBTree* fCatalogTree = nullptr;
  LCommander* fSavedTarget = nullptr;
  Boolean fBusy = false;
  Boolean fOpenWanted = false;
  Boolean fPathComplete = true;
  QXFileColumn* fHits = nullptr;
  QXFileColumn* fPath = nullptr;
};

// Registers 'QXFL', 'FlLC' and 'QXFW'.
void RegisterSearchResultsClasses();
