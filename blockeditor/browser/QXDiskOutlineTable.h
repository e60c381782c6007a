// The body of the volume browser: an outline table whose top rows are the
// mounted volumes and whose other rows are the folders and files read from
// the live catalog when their folder expands. It answers the window's
// questions about the selection, opens it, and keeps its rows in step with
// the disk (the rows do the work, see QXVolumeTableItem.h).
#pragma once

#include <vector>

#include "platform/files/FilesTypes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LCMAttachment.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LOutlineTable.h"

class LWindow;
class QXResumeAttachment;
class QXVolumeTableItem;

// The contextual menu's texts, the low-memory caution and the rows' texts.
constexpr SInt16 kQXBrowserMenuTextsID = 269;
constexpr SInt16 kQXBrowserMemoryTextsID = 274;
constexpr ResIDT kQXBrowserRowTextTraitsID = 145;
// One text line: rows stay on the terminal's 16-pixel cell rows, so that
// each row's icon, name and columns share one line of the screen.
constexpr UInt16 kQXBrowserRowHeight = 16;

class QXDiskOutlineTable : public LOutlineTable, public LBroadcaster, public LCommander {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXOT");

  // Stream data: the outline table's.
  explicit QXDiskOutlineTable(LStream* stream);
  ~QXDiskOutlineTable() override;

  // Rows.
  void RemoveAllRowItems();
  // Folder and volume rows are collapsed first.
  void RemoveSelectedRows();
  // Rows whose stored specification equals the given one (a volume row
  // compared with parent ID 1).
  void RemoveRowsOfSpec(const FSSpec& spec);
  void RemoveRowsOfSpecs(const std::vector<FSSpec>& specs);
  void RemoveVolumeRow(SInt16 vRefNum);

  // Commands 3 and 'OpnR': files open a fork window, folders and volumes
  // expand or collapse. False when nothing was selected.
  Boolean OpenSelection();
  // The selected rows' specifications in table order; a volume row gives
  // (volume, 1, its name).
  void CollectSelection(std::vector<FSSpec>& outSpecs) const;
  // The first expanded folder row whose specification's parent is the ID.
  QXVolumeTableItem* FindExpandedFolderWithParent(SInt16 vRefNum, SInt32 parentID) const;
  // The row whose stored specification equals the given one; null if none.
  QXVolumeTableItem* FindRowOfSpec(const FSSpec& spec) const;

  // Selection tests (an empty selection is all files and all folders).
  Boolean CanDeleteSelection() const;
  Boolean IsTrashSelected() const;
  Boolean IsVolumeSelected() const;
  Boolean IsInvisibleSelected() const;
  Boolean AreAllFiles() const;
  Boolean AreAllFolders() const;
  Boolean IsMixedOrVolume() const;
  Boolean NoFolderHoldsItems() const;
  Boolean HasSelection() const;
  Boolean HasFileSelected() const;
  UInt32 CountSelection() const;
  // An expanded row: its child rows; a collapsed one: its catalog valence
  // (-1 on error).
  SInt32 CountItemsOfRow(const QXVolumeTableItem* row) const;

  Boolean GetBrowserFlag() const { return fBrowser; }
  void SetBrowserFlag(Boolean browser) { fBrowser = browser; }
  LWindow* GetEnclosingWindow() const;
  QXResumeAttachment* GetResumeAttachment() const { return fResume; }
  // The selected rows in table order.
  std::vector<QXVolumeTableItem*> SelectedRows() const;
  QXVolumeTableItem* RowItem(TableIndexT row) const;

  // The marquee's stripes move one row every 3 ticks.
  void GetMarqueePattern(Pattern& outPattern) const override;
  // After the class library's click the window becomes the target.
  void Click(SMouseDownEvent& mouseDown) override;

 protected:
  void FinishCreateSelf() override;

 private:
  QXResumeAttachment* fResume = nullptr;
  Boolean fBrowser = false;
};

// The table's contextual menu: the clicked row alone becomes the selection
// and the menu offers the commands that fit its kind.
class QXOutlineTableCMAttach : public LCMAttachment {
 public:
  explicit QXOutlineTableCMAttach(QXDiskOutlineTable* table);
  QXVolumeTableItem* GetClickedRow() const { return fClicked; }

 protected:
  void AddCommands(const EventRecord& click) override;
  void PostMenu(CommandT chosen) override;

 private:
  QXDiskOutlineTable* fTable;
  QXVolumeTableItem* fClicked = nullptr;
};

// Registers 'QXOT'.
void RegisterDiskOutlineTableClass();
