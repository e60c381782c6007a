// The fork window: one fork of a file, 512 bytes at a time, shown and
// edited through the template view. On a volume the suite mounted the fork
// is read and written at disk level through its extent map, and the volume
// sector of each fork sector is shown beside it; elsewhere (a file of the
// Linux file system, or a fork whose map cannot be read) it goes through the
// File Manager, read-only when that is all the file allows.
//
// Nothing is read or written outside the fork: the fork I/O stops at the
// fork's length and at the end of its extent map, and cannot grow.
#pragma once

#include "blockeditor/base/QXHomeEndTarget.h"
#include "blockeditor/data/QXBlockDocument.h"
#include "blockeditor/data/QXDiskSharers.h"
#include "blockeditor/search/QXSearchable.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "platform/files/FilesTypes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZWindow.h"

class LControl;
class LRadioGroup;
class LTabsControl;
class QX64SmartCaption;
class QX64SmartField;
class QXAbstractFileIO;
class QXDiskLevelFileIO;
class QXTemplateScroller;

// Resources of the window.
enum : ResIDT {
  kQXForkWindowID = 131,
  kQXForkTabsID = 131,
  kQXLocationWordsID = 268,
};

// Panes of the window.
enum : PaneIDT {
  kQXForkTabsPaneID = FourCC("_TAB"),
  kQXForkDecimalPaneID = FourCC("_DEC"),
  kQXForkHexPaneID = FourCC("_HEX"),
  kQXForkSectorPaneID = FourCC("SECT"),
  kQXForkTotalPaneID = FourCC("TOTL"),
  kQXForkDiskBlockPaneID = FourCC("DSKB"),
  kQXForkDiskLabelPaneID = FourCC("DSKL"),
  kQXForkFileManagerPaneID = FourCC("FSLB"),
  kQXForkLockPaneID = FourCC("LOCK"),
  kQXForkReadOnlyPaneID = FourCC("RDOL"),
};

// Messages and commands of the window.
constexpr MessageT msg_QXForkTabChanged = FourCC("FORK");
enum : CommandT {
  cmd_QXRecordWindow = FourCC("BTrc"),
  cmd_QXCatalogNode = FourCC("GoNo"),
  // The tabs from the menu: the keyboard's way to them.
  cmd_QXShowDataFork = FourCC("DFrk"),
  cmd_QXShowResourceFork = FourCC("RFrk"),
};
// Items of STR# 2001.
enum : SInt16 { kQXForkOpenFailedItem = 30 };

class QXFSFileWindow : public ZWindow,
                       public LListener,
                       public QXSearchable,
                       public QXForkWindowLink,
                       public QXBlockDocumentListener,
                       public HQXPageWindow,
                       public QXHomeEndTarget,
                       public QXDiskSharer {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXFS");

  explicit QXFSFileWindow(LStream* stream);
  ~QXFSFileWindow() override;
  QXFSFileWindow(const QXFSFileWindow&) = delete;
  QXFSFileWindow& operator=(const QXFSFileWindow&) = delete;

  void FinishCreateSelf() override;

  // Shows the file: the resource fork when only it holds bytes, else the
  // data fork.
  virtual void SetFile(const FSSpec& file);
  virtual Boolean IsReadOnly() const { return fReadOnly; }
  void ListenToMessage(MessageT message, void* ioParam) override;
  // The block edited or back as on the disk.
  void BlockDocumentChanged(QXBlockDocument* document, QXBlockChange change) override;
  void AttemptClose() override;
  virtual void Close() { AttemptClose(); }
  // Commits typing; false only when the user chose to stay (Cancel).
  virtual Boolean SaveChanges(Boolean force);
  // Alert 3203: 1 leave without writing, 2 stay, 3 write.
  virtual SInt16 AskSaveChanges();
  virtual void CopyRangeToScrap(UInt64 first, UInt64 last);
  virtual void PasteSectors();
  virtual void UpdateSectorCount();
  virtual void ShowSectorSelected(UInt64 sector, Boolean select, UInt32 offset, UInt16 length);
  virtual void GoToSector(UInt64 sector);
  Boolean HandleKeyPress(const EventRecord& event) override;
  Boolean HandleHomeEndKey(const EventRecord& event) override;
  // The answer to the page's question before a move: 1 go on, 2 stay, 3
  // written.
  virtual SInt16 AskSaveOnQuit();
  virtual QXTemplateView* GetTemplateView() const { return fContentView; }
  // The commander that takes the page's keys (hides the class library's
  // static target query; call LCommander::GetTarget for that).
  virtual LCommander* GetTarget() const { return fTarget; }
  virtual void SetValidSize(UInt32 size) { fValidSize = size; }
  virtual UInt32 GetValidSize() const { return fValidSize; }
  // The file's name in quotes, a tab, "sector", the sector and the count.
  virtual void DescribeLocation(Str255 text);
  // The fork's File Manager reference (0 when it cannot be opened; the
  // alert was shown).
  virtual FSIORefNum OpenForkFileSystem(const FSSpec& file, Boolean resourceFork);
  virtual void OpenFork(Boolean resourceFork);

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;

  // QXSearchable.
  void ShowFound(UInt64 sector, Boolean select, UInt32 offset, UInt16 length) override;
  UInt64 GetCurrentBlock() override { return fCurrentSector; }

  // QXForkWindowLink.
  UInt32 GetValidDataSize(UInt64 sector) override;
  void SetLastReadCount(UInt32 count) override { SetValidSize(count); }
  void OpenEditorAtBlock(UInt64 sector) override;

  // QXDiskSharer.
  QXDevice* GetSharedDevice() override { return fDevice; }
  Boolean HoldsUnwrittenChanges() override;
  void ReadBlocksAgain() override;

  // HQXPageWindow.
  Boolean IsEditorWindow() const override { return false; }
  LCommander* GetContentCommander() override { return fTarget; }
  HQXDataOwner* GetContentView() override { return fContentView; }
  void SetLatentSubCommander(LCommander* sub) override;

  const FSSpec& GetFile() const { return fFile; }
  Boolean IsResourceFork() const { return fResourceFork; }
  Boolean IsModified() const { return fModified; }
  Boolean IsDiskLevel() const;
  UInt64 GetForkLength() const { return fForkLength; }
  UInt64 GetSectorCount() const { return fSectorCount; }
  UInt64 GetCurrentSector() const { return fCurrentSector; }
  QXAbstractFileIO* GetForkIO() const { return fIO; }
  // The volume sector shown beside the current fork sector; false on the
  // File Manager route or past the fork's map.
  Boolean GetVolumeSector(UInt64* outSector);
  const HFSUniStr255& GetTitleName() const { return fTitleName; }

 protected:
  LCommander* GetSearchCommander() override { return this; }
  // Alerts, replaceable by tests.
  virtual SInt16 RunSaveAlert(UInt64 volumeSector);
  virtual void ShowMessage(SInt16 item);
  virtual Boolean AskRange(UInt64& first, UInt64& last, UInt64 maximum);
  virtual void Beep();

 private:
  void ReleaseFork();
  void CloseDriver();
  void ShowDiskBlock();
  void ResizeToPage();
  Boolean StepSector(SInt64 delta);

  QXPrintMech fPrintMech;
  QXAbstractFileIO* fIO = nullptr;
  QXTemplateScroller* fScroller = nullptr;
  LControl* fLockButton = nullptr;
  Boolean fReadOnly = false;
  FSSpec fFile{};
  LTabsControl* fTabs = nullptr;
  LRadioGroup* fRadioGroup = nullptr;
  LControl* fDecimalButton = nullptr;
  LControl* fHexButton = nullptr;
  QX64SmartField* fSectorField = nullptr;
  QX64SmartCaption* fTotalCaption = nullptr;
  Boolean fModified = false;
  UInt64 fForkLength = 0;
  UInt64 fCurrentSector = 0;
  UInt64 fSectorCount = 0;
  Boolean fResourceFork = false;
  HFSUniStr255 fTitleName{};
  UInt32 fValidSize = 0;
  QXDevice* fDevice = nullptr;
  QX64SmartCaption* fDiskBlockCaption = nullptr;
  QXTemplateView* fContentView = nullptr;
  // The block the page shows: the window reads, writes and watches it here.
  QXBlockDocument* fDocument = nullptr;
  LCommander* fTarget = nullptr;
  SInt32 fLayoutHeight = 0;
};

// Registers 'QXFS'.
void RegisterForkWindowClasses();

// A fork window on the file, as the application, the browser's file rows
// and the search results open one: null (an alert said why) when the file
// cannot be shown. A null super means the top commander.
QXFSFileWindow* OpenForkWindow(const FSSpec& file, LCommander* super = nullptr);
// The same as the callers outside the window's folder want it: the
// browser's file rows and the search results.
OSErr OpenFileWindow(const FSSpec& file);
// The application's opener (open-documents files and Open).
LCommander* OpenFileWindowForApplication(LCommander* super, const FSSpec& file);
