// One row of the search results' columns: a file or folder hit with its
// place in the catalog tree and its indentation in the path column. A
// folder finds its own parent folder through the catalog's thread records,
// so that the path of a hit is built from the tree alone.
#pragma once

#include <memory>
#include <vector>

#include "blockeditor/base/QXCatalogHit.h"
#include "platform/files/FilesTypes.h"

class ZBTree;

class QXFileColumnItem {
 public:
  QXFileColumnItem(const QXCatalogHit& hit, const QXCatalogPosition& position) : fHit(hit), fPosition(position) {}
  virtual ~QXFileColumnItem() = default;
  QXFileColumnItem(const QXFileColumnItem&) = default;
  QXFileColumnItem& operator=(const QXFileColumnItem&) = delete;

  // Volume reference number, parent ID and name.
  virtual FSSpec GetFileSpec() const;
  // The folder that holds this item, read from the catalog: its thread,
  // then the folder record the thread names, which must be a folder of
  // that ID. Null for anything else.
  virtual QXFileColumnItem* GetParentItem(ZBTree* catalogTree, Boolean isHFSPlus, SInt16 vRefNum) const;
  virtual Boolean IsFile() const = 0;
  virtual QXCatalogPosition GetPosition() const { return fPosition; }
  virtual SInt16 GetIconID() const = 0;
  virtual QXFileColumnItem* Copy() const = 0;

  const QXCatalogHit& GetHit() const { return fHit; }
  SInt16 GetNestingLevel() const { return fNestingLevel; }
  void SetNestingLevel(SInt16 level) { fNestingLevel = level; }

 protected:
  QXCatalogHit fHit;
  SInt16 fNestingLevel = 0;
  QXCatalogPosition fPosition;
};

class QXFileColumnFile : public QXFileColumnItem {
 public:
  using QXFileColumnItem::QXFileColumnItem;
  Boolean IsFile() const override { return true; }
  SInt16 GetIconID() const override { return 4000; }
  QXFileColumnItem* Copy() const override { return new QXFileColumnFile(*this); }

  UInt32 GetDataSize() const { return UInt32(fHit.dataForkSize); }
  UInt32 GetResourceSize() const { return UInt32(fHit.resourceForkSize); }
  // Four characters (zero bytes for a folder hit).
  void GetCreatorText(Str255 text) const;
  void GetTypeText(Str255 text) const;
  // Short date, and time with seconds, of the hit's dates.
  void GetCreationDate(Str255 text) const;
  void GetCreationTime(Str255 text) const;
  void GetModificationDate(Str255 text) const;
  void GetModificationTime(Str255 text) const;
  void GetBackupDate(Str255 text) const;
  void GetBackupTime(Str255 text) const;
};

class QXFileColumnFolder : public QXFileColumnItem {
 public:
  using QXFileColumnItem::QXFileColumnItem;
  Boolean IsFile() const override { return false; }
  // The root folder has its own icon.
  SInt16 GetIconID() const override { return fHit.itemID == 2 ? 3997 : 3999; }
  QXFileColumnItem* Copy() const override { return new QXFileColumnFolder(*this); }
};

// The path of a hit, root first, ending with a copy of the hit. A damaged
// catalog may link folders in a circle: the walk stops at a folder ID met
// before, or after 100 levels, and answers the partial path with
// *complete false. Throws 'nilP' when a parent cannot be built.
std::vector<std::unique_ptr<QXFileColumnItem>> BuildHitPath(const QXFileColumnItem& hit, ZBTree* catalogTree,
                                                            Boolean isHFSPlus, Boolean* complete = nullptr);
