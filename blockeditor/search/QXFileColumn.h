// A column of files and folders of a catalog search: the hits, or the path
// of one hit. Each row holds one item (owned by the column, deleted with
// its row) that draws its icon, indented by its level, and its name. Keys
// move the selection; typing selects by name.
//
// Opening an item goes through calls the application installs: the record
// window for a volume that is not mounted, the fork window for a file and
// the volume browser for a folder of a mounted one. Without the call that
// an item needs, it cannot be opened.
#pragma once

#include <memory>

#include "blockeditor/search/QXFileColumnItem.h"
#include "formats/BTreeFormat.h"
#include "platform/ui/core/LColumnView.h"
#include "ui/LNavigableTable.h"

class ZBTree;
class ZMacFsVolume;
class ZPartitionDriver;

struct QXSearchResultsHooks {
  OSErr (*openRecordWindowForCatalogHit)(ZPartitionDriver* partition, TreePosition position, Boolean isFile) = nullptr;
  OSErr (*openFileWindow)(const FSSpec& file) = nullptr;
  OSErr (*revealInDiskWindow)(const FSSpec& folder) = nullptr;
};
void SetSearchResultsHooks(const QXSearchResultsHooks& hooks);
const QXSearchResultsHooks& GetSearchResultsHooks();

enum : SInt16 { kQXOpenFailedListID = 4600, kQXOpenFailedItem = 1 };

class QXFileColumn : public LColumnView, public LNavigableTable {
 public:
  static constexpr ClassIDT class_ID = FourCC("FlLC");

  // Stream: the column view's, then the text traits ID (int16).
  explicit QXFileColumn(LStream* stream);
  ~QXFileColumn() override;

  // A folder item for a folder hit, else a file item, as the last row.
  void AddItem(const QXCatalogHit& hit, const QXCatalogPosition& position);
  // Takes the item; row 0 puts it first.
  void InsertItem(QXFileColumnItem* item, TableIndexT afterRow);
  QXFileColumnItem* GetItem(TableIndexT row) const;
  // The selected row's item; row 1 is selected first when none is. Null
  // for an empty column.
  QXFileColumnItem* GetSelectedItem();
  // Whether OpenSelected has something to run for the selected item.
  Boolean CanOpenSelected() const;
  void OpenSelected();
  // Remembers the volume's device and the catalog the rows' names are read
  // from (both borrowed).
  void SetVolume(ZMacFsVolume* volume, ZBTree* catalogTree, Boolean isHFS);
  ZPartitionDriver* GetDevice() const { return fDevice; }
  void SetSelectable(Boolean selectable);

  // Home, End, Page Up, Page Down and the arrows by character code; true
  // when the key was one of them.
  Boolean HandleKey(const EventRecord& keyEvent);
  // The first row whose name is not below the text (ignoring case), or the
  // last row.
  void TypeSelect(const char* text, UInt32 length);
  // The order of two names: case-insensitive, accents count.
  static SInt32 CompareNames(ConstStr255Param a, ConstStr255Param b);

  void RemoveRows(UInt32 howMany, TableIndexT fromRow, Boolean refresh = false) override;
  void RemoveAllRows(Boolean refresh = false) override;
  void DrawCell(const STableCell& cell, const Rect& localRect) override;
  void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void HandleNavigationKey(const EventRecord& keyEvent) override;
  void HandleTypedText(const char* text, UInt32 length) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

 protected:
  // Replaceable by tests: the stop alert when an item cannot be opened.
  virtual void ShowOpenFailed();

 private:
  // The name shown for an item: on HFS Plus the whole Unicode name of the
  // record at the item's position (when the record there is still the
  // item's), else the hit's name.
  std::u16string DisplayName(const QXFileColumnItem& item) const;
  void SelectAndShow(TableIndexT row);

  SInt16 fTextTraitsID = 0;
  Boolean fSelectable = true;
  ZPartitionDriver* fDevice = nullptr;
  ZBTree* fCatalogTree = nullptr;
  Boolean fIsHFS = false;
};
