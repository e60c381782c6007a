// The volume browser: every mounted HFS and HFS Plus volume as a top row
// of an outline of its folders and files, under a header of five columns,
// and the commands that act on the selected rows. Windows are numbered and
// staggered for the program's life; Copy keeps the selection in a list all
// browser windows share, for a later Paste.
#pragma once

#include <functional>
#include <vector>

#include "blockeditor/base/QXVolumeBroadcast.h"
#include "platform/files/FilesTypes.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZWindow.h"

class QXDiskOutlineTable;
class QXDiskWindowHeader;
class ZBasicDeviceList;

constexpr ResIDT kQXDiskWindowID = 133;
enum : PaneIDT { kQXDiskWindowTablePane = 2, kQXDiskWindowHeaderPane = 3 };

// Commands of the window.
enum : CommandT {
  cmd_QXOpenSelection = 3,
  cmd_QXOpenItems = FourCC("OpnR"),
  cmd_QXCopyItems = 13,
  cmd_QXPasteItems = 14,
  cmd_QXDeleteItems = 3200,
  cmd_QXCatalogRecord = FourCC("BTrc"),
  cmd_QXCompareSnapshot = FourCC("Comp"),
  cmd_QXGetInfo = FourCC("GTif"),
  cmd_QXGoToCatalogNode = FourCC("GoNo"),
  cmd_QXGoToFirstBlock = FourCC("GoTo"),
  cmd_QXPutAway = FourCC("PTay"),
  cmd_QXRevealItems = FourCC("RVel"),
  cmd_QXSaveSnapshot = FourCC("Snap"),
  cmd_QXUnmountItem = FourCC("UNmt"),
};

// Messages the window rebuilds its rows on: an information window changed
// an item (8060, 'InfC'), and the set of volumes changed
// (msg_QXVolumesChanged).
enum : MessageT {
  msg_QXItemChanged = 8060,
  msg_QXInfoChanged = FourCC("InfC"),
};

// Texts: the title (STR# 260 item 23), the Open item (STR# 279), the Go To
// and Unmount items (STR# 277), the Paste alerts (STR# 2001 items 27-29).
enum : SInt16 {
  kQXBrowserTitleList = 260,
  kQXBrowserTitleItem = 23,
  kQXOpenTextsList = 279,
  kQXGoItemsList = 277,
  kQXGoToDisabledItem = 2,
  kQXUnmountItem = 3,
  kQXMessagesList = 2001,
  kQXPasteWhereItem = 27,
  kQXPasteLockedItem = 28,
  kQXPasteFailedItem = 29,
};

// What the program hands the browser: the fork window on a file (without
// it, Open of a file row does nothing and is disabled).
struct QXBrowserHooks {
  void (*openFileWindow)(const FSSpec& file) = nullptr;
};
void SetBrowserHooks(const QXBrowserHooks& hooks);
const QXBrowserHooks& GetBrowserHooks();

// The browser's message alerts (layout 13, caution icon); tests answer them.
void ShowBrowserAlert(SInt16 listID, SInt16 item);
using QXBrowserAlertHook = void (*)(SInt16 listID, SInt16 item);
QXBrowserAlertHook SetBrowserAlertHook(QXBrowserAlertHook hook);

// Watches every event of the application and tells its listeners (the
// volume rows) '!rsm' with the event when the program resumes.
class QXResumeAttachment : public LAttachment, public LBroadcaster {
 public:
  QXResumeAttachment();

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
};

class QXDiskWindow : public ZWindow, public LListener, public LBroadcaster {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXDW");

  explicit QXDiskWindow(LStream* stream);
  ~QXDiskWindow() override;

  virtual void AddVolumeRow(SInt16 vRefNum);
  void ListenToMessage(MessageT message, void* ioParam) override;
  virtual Boolean HasSelection() const;
  virtual UInt32 CountSelection() const;
  // Deletes the items (asking), then removes the rows of those deleted.
  virtual void DeleteItems(const std::vector<FSSpec>& selection);
  // Shows the item's row, expanding its folders; selects it when asked.
  // Nothing changes when its row shows already.
  virtual Boolean RevealItem(const FSSpec& item, Boolean select);
  QXDiskOutlineTable* GetOutlineTable() const { return fTable; }
  QXDiskWindowHeader* GetHeader() const { return fHeader; }
  ZBasicDeviceList* GetDeviceList() const { return fDevices; }
  const std::vector<SInt16>& GetVolumeList() const { return fVolumes; }
  // 'Snap' and 'Comp': the selection recorded as a snapshot file, or
  // compared with a snapshot or another item into a report.
  void SaveSnapshot();
  virtual void CompareWithSnapshot();
  virtual void ScanVolumes();
  virtual void RescanVolumes();
  virtual void AddAllVolumeRows();

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  // Left and Right collapse and expand the selected rows.
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

  // Program-wide: windows made so far, the open ones, the copied items.
  static UInt32 GetWindowCounter();
  static const std::vector<QXDiskWindow*>& GetOpenWindows();
  static const std::vector<FSSpec>& GetCopiedItems();
  static Boolean HasCopiedItems();

 protected:
  void FinishCreateSelf() override;
  void ActivateSelf() override;
  // The Open item's text for the selection (STR# 279).
  SInt16 OpenTextItem() const;

 private:
  void CollectSelection(std::vector<FSSpec>& outSpecs) const;
  void Paste();

  QXDiskOutlineTable* fTable = nullptr;
  QXDiskWindowHeader* fHeader = nullptr;
  std::vector<SInt16> fVolumes;
  ZBasicDeviceList* fDevices = nullptr;
};

// A browser window from layout 133 under the commander, staggered by
// ((count - 1) x 20) mod 100 pixels; throws 'nilP' when the layout makes
// another kind of window.
QXDiskWindow* CreateDiskWindow(LCommander* super);
// A new browser under the application showing the item.
QXDiskWindow* RevealInDiskWindow(const FSSpec& item, Boolean select);
// The application's opener: a browser, revealing and selecting the item.
LCommander* OpenVolumeBrowser(LCommander* super, const FSSpec* reveal);
// Registers 'QXOT' and 'QXDW' (and the header's 'DHDR').
void RegisterDiskWindowClasses();
// The folders from `folderID` out to the root's parent (1), each asked for
// its parent: it ends at 1, at the first error, at a folder already in the
// chain (a damaged catalog's loop) or after 100 folders.
std::vector<SInt32> FolderChainOf(SInt32 folderID, const std::function<OSErr(SInt32 folder, SInt32* parent)>& parentOf);
// Tests start the count again.
void ResetDiskWindowCounter();
