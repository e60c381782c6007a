// Rows of the volume browser's outline table. A volume row stands for a
// mounted volume's root folder; folder and file rows for the items their
// folder held when it was expanded. Rows draw their columns at the
// header's geometry, expand through a one-level catalog listing in sorted
// order, follow renames and re-read changed folders when the window comes
// to the front or the program resumes, and accept dropped items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/ZVolFileEnumerator.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LDropArea.h"
#include "platform/ui/core/LOutlineItem.h"

class LWindow;
class QXDiskOutlineTable;
class QXDiskWindowHeader;
class QXVolumeInfo;

// Messages the rows hear: the window came to the front ('cfND'), the
// program resumed ('!rsm', ioParam the event).
enum : MessageT {
  msg_QXCheckNames = FourCC("cfND"),
  msg_QXResumed = FourCC("!rsm"),
};

// The most rows one expansion adds; after this many items a name equal to
// the previous one is skipped (a damaged catalog repeating itself).
constexpr UInt32 kQXMaxExpandedItems = 32768;
constexpr UInt32 kQXDuplicateCheckAfter = 501;

// Items of STR# 267.
enum : SInt16 {
  kQXItemsText = 2,
  kQXMegabytesText = 4,
  kQXFreeOfText = 6,
  kQXNoFreeSpaceText = 7,
  kQXHFSPlusKindText = 8,
  kQXGigabytesText = 9,
  kQXHFSKindText = 10,
  kQXOneItemText = 16,
  kQXUntitledText = 17,
  kQXVolumePlaceText = 18,
  kQXUnknownPlaceText = 19,
};

// The text of a volume row's size columns for its total and free bytes.
std::string VolumeSizeText(UInt64 totalBytes, UInt64 freeBytes);
// The text of a folder row's item count.
std::string FolderCountText(UInt32 valence);
// The order of two names as the rows sort them: case-insensitive, digits by
// value; below 0 when `a` comes first.
SInt32 CompareRowNames(const HFSUniStr255& a, const HFSUniStr255& b);

// The free-memory levels of expansion ('DNTM' 128: warning, minimum);
// both 0xFFFFFFFF while the resource has not been found. Read when a row
// is built while either is unset; tests reset them.
struct QXMemoryLevels {
  UInt32 warning = 0xFFFFFFFF;
  UInt32 minimum = 0xFFFFFFFF;
};
const QXMemoryLevels& GetMemoryLevels();
void ResetMemoryLevels();

class QXVolumeTableItem : public LEditableOutlineItem, public LDropArea, public LListener {
 public:
  // A volume row.
  QXVolumeTableItem(LWindow* window, SInt16 vRefNum, ConstStr255Param name);
  ~QXVolumeTableItem() override;

  Boolean IsFile() const { return fIsFile; }
  Boolean IsVolume() const { return fIsVolume; }
  Boolean IsFolder() const { return !fIsFile && !fIsVolume; }
  SInt16 GetVRefNum() const { return fVRefNum; }
  SInt32 GetFolderID() const { return fFolderID; }
  // As stored: a volume row's parent is 2 until it is first drawn.
  const FSSpec& GetSpec() const { return fSpec; }
  // A volume row with parent ID 1.
  FSSpec GetSelectionSpec() const;
  void GetDisplayName(Str255 outName) const;
  const VolFileItemRec& GetItemRecord() const { return fItem; }
  QXDiskOutlineTable* GetTable() const;
  LWindow* GetWindow() const { return fWindow; }
  QXVolumeInfo* GetVolumeInfo() const { return fVolumeInfo.get(); }

  // The catalog valence of a folder or volume row (-1 on error).
  SInt32 ReadValence() const;
  // Finder flags (of the root folder for a volume); false when unreadable.
  Boolean ReadFinderFlags(UInt16& outFlags) const;

  Boolean IsExpandable() const override;
  // An offline volume's rows go before the expansion starts; one that goes
  // offline during an expansion of everything below stops the walk, and
  // its rows go once the walk is over, never under it.
  void Expand() override;
  void DeepExpand() override;
  Boolean CanDoInPlaceEdit() const override { return false; }

  // The sorted place: names compared as the rows sort them.
  SInt32 CompareSortOrder(const LOutlineItem& other) const override;

  // Whether anything in this row's expanded part changed on the disk; the
  // re-read after a resume, and the following of renamed items.
  Boolean HasChanged() const;
  void Resynchronize();
  // Copies the items into this row's folder (Paste); the last copy's result.
  OSErr PasteItems(const std::vector<FSSpec>& items);
  // Moves or copies a dropped item into this row's folder; failures throw.
  void AcceptDroppedItem(const FSSpec& item);

  void ListenToMessage(MessageT message, void* ioParam) override;

  void DrawCell(const STableCell& cell, const Rect& localCellRect) override;
  void DoubleClick(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  // The icon and the name are the row's content; the rest of the row
  // starts a marquee.
  Boolean PointInContent(const STableCell& cell, const Rect& localCellRect, Point localPt) override;

  // Drops: the rectangle of the name as last drawn (table coordinates).
  Boolean PointInDropArea(Point globalPoint) override;
  Boolean ItemIsAcceptable(DragRef drag, DragItemRef item) override;
  void ReceiveDragItem(DragRef drag, DragAttributes attributes, DragItemRef item, Rect& itemBounds) override;
  void HiliteDropArea(DragRef drag) override;
  void UnhiliteDropArea(DragRef drag) override;

  // Whether the volume is still online; when it is not, its top row goes
  // with everything under it (false then, and this row is deleted).
  Boolean CheckVolumeOnline();
  // Whether the volume is still online, removing nothing.
  Boolean VolumeOnline() const;

 protected:
  // A child row from a listed item.
  QXVolumeTableItem(LWindow* window, const VolFileItemRec& item);
  void FinishCreate() override;
  void ExpandSelf() override;
  void CollapseSelf() override;
  // The row's folder's items (those without a row), added in sorted place.
  void AddChildren(Boolean onlyMissing);
  // This row and the expanded folder rows below it, in row order.
  std::vector<QXVolumeTableItem*> ExpandedRows();
  // Whether this folder's own listing changed (or cannot be read).
  Boolean ChangedHere() const;
  // Re-reads this row's folder and, where it changed, its rows; false when
  // the volume is gone and the row with it.
  Boolean ResynchronizeHere();
  // Reads the remembered catalog values; the error of the lookup.
  OSErr RememberCatalogValues();
  // The catalog lookup of this row's item (folder rows by ID).
  OSErr ReadCatalog(CInfoPBRec& pb) const;
  void FollowRename();
  // A folder row takes its folder's present name and location.
  void TakeCatalogName();
  void NameFromCatalog(HFSUniStr255& outName) const;
  void DrawIcon(const Rect& iconRect, Boolean selected);
  // Waits while the button is down for the mouse to move a few pixels.
  static Boolean MouseMovedFrom(Point start);
  // A drag of the selected files and folders.
  void DragSelection(const EventRecord& event);

  // The volume's own row, kept so that no row walks to the top to find it;
  // it outlives every row under it.
  QXVolumeTableItem* fVolumeRow = this;
  LWindow* fWindow;
  Boolean fIsFile = false;
  Boolean fIsVolume = false;
  SInt32 fFolderID = 2;
  SInt16 fVRefNum = 0;
  Str255 fName = {0};
  FSSpec fSpec{};
  VolFileItemRec fItem{};
  UInt32 fCreateDate = 0;
  UInt32 fModDate = 0;
  UInt32 fValence = 0;
  HFSUniStr255 fSortName{};
  IconRef fIcon = nullptr;
  Boolean fIconLoaded = false;
  QXDiskWindowHeader* fHeader = nullptr;
  std::unique_ptr<QXVolumeInfo> fVolumeInfo;
  Rect fNameRect{};  // table-local, as last drawn
  // A volume row's: where the volume lies, drawn after its name, and the
  // node alone where that does not fit.
  std::string fPlace;
  std::string fPlaceNode;
};

class QXFolderTableItem : public QXVolumeTableItem {
 public:
  QXFolderTableItem(LWindow* window, const VolFileItemRec& item);
};

class QXFileTableItem : public QXVolumeTableItem {
 public:
  QXFileTableItem(LWindow* window, const VolFileItemRec& item);
};
