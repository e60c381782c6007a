// The sector editor window: one block of a whole device, of one HFS
// partition of a device, or of a volume, shown by its template view. The
// window turns menu commands, keys, the view's broadcasts, the node
// buttons and the history controls into moves, edits and writes; it says
// what the block is in its title, asks before a changed block is left, and
// unmounts and mounts its volume on request (mounting it again when it
// closes).
//
// Writes go through the view's writer only. A window without the volume's
// device object (a whole device or a partition picked as such) queues its
// writes; the queue is written only when no block of it lies inside a
// volume the disk table lists as mounted, unless the preferences allow it.
#pragma once

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXHomeEndTarget.h"
#include "blockeditor/data/QXDiskSharers.h"
#include "blockeditor/search/QXSearchable.h"
#include "blockeditor/data/QXHistory.h"
#include "blockeditor/data/QXCaptionAttach.h"
#include "blockeditor/templates/HQXSectorPage.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LWindow.h"

class LBevelButton;
class LControl;
class QXDevice;
class QXProgressWindow;
class QXTemplateView;
class QXTemplateScroller;
class ZBasicDevice;
class ZBlockedDevice;
class ZIO;
class ZMacFsVolume;

// Resources of the window.
enum : ResIDT {
  kQXEditorWindowID = 129,
  kQXHistoryMenuID = 133,
  kQXHeaderItemsID = 257,
  kQXCaptionsID = 260,
  kQXBlockWordsID = 271,
  kQXRevertItemsID = 275,
  kQXFixedSizeItemsID = 276,
  kQXGoAndMountItemsID = 277,
  kQXNoNameID = 281,
  kQXCopyProgressLayoutID = 142,
  kQXProgressCaptionsID = 282,
  kQXLeaveOnCloseAlertID = 3203,
  kQXLeaveOnMoveAlertID = 3214,
  kQXQueueOnCloseAlertID = 3215,
};

// Panes of the window.
enum : PaneIDT {
  kQXScrollerPaneID = 1001,
  kQXTemplateViewPaneID = 1002,
  kQXSectorHexFieldPaneID = 1005,
  kQXTreeCaptionPaneID = FourCC("TCAP"),
  kQXQueueCaptionPaneID = FourCC("QCAP"),
  kQXNodeBackPaneID = FourCC("btBK"),
  kQXNodeForwardPaneID = FourCC("btFW"),
  kQXNodeUpPaneID = FourCC("btUP"),
  kQXNodeDownPaneID = FourCC("btDN"),
};

// Commands of the window.
enum : CommandT {
  cmd_QXSaveQueue = 5,
  cmd_QXPageSetup = 8,
  cmd_QXPrint = 9,
  cmd_QXRevert = 11,
  cmd_QXPrintOne = 17,
  cmd_QXGoDriverMap = 3002,
  cmd_QXGoPartitionMap = 3003,
  cmd_QXGoBootBlocks = 3004,
  cmd_QXGoVolumeHeader = 3005,
  cmd_QXGoAlternateHeader = 3014,
  cmd_QXNextNode = 3016,
  cmd_QXPreviousNode = 3017,
  cmd_QXParentNode = 3018,
  cmd_QXPreviousPage = 3023,
  cmd_QXNextPage = 3024,
  cmd_QXAutoTemplate = 3026,
  cmd_QXDisplayMode = 3027,
  cmd_QXFixedSize = 3028,
  cmd_QXSaveKeyStructures = 3029,
  cmd_QXWriteBlock = 3030,
  cmd_QXFind = 4200,
  cmd_QXFindAgain = 4220,
  cmd_QXClearBlock = FourCC("Clst"),
  cmd_QXCopyBlocks = FourCC("Cmts"),
  cmd_QXCopyToFile = FourCC("CpyF"),
  cmd_QXCopyBlock = FourCC("CpyS"),
  cmd_QXNewWindow = FourCC("NwWn"),
  cmd_QXPasteBlocks = FourCC("Pmts"),
  cmd_QXPasteBlock = FourCC("PstS"),
  cmd_QXPasteFork = FourCC("PstF"),
  cmd_QXUnmount = FourCC("UNmt"),
  cmd_QXGoTo = FourCC("GoTo"),
};

// The largest file of a copy: 32 KB less than 2 GB.
constexpr UInt64 kQXCopyFileLimit = 2147450880;

// Messages the window hears besides the view's.
constexpr MessageT msg_QXStopLongCommand = 4221;

// Apple event numbers the window answers.
enum : SInt32 { kQXPrintEvent = 1003, kQXCloseEvent = 2002 };

// The print entries of the editor's windows; they print nothing.
class QXPrintMech {
 public:
  explicit QXPrintMech(LPane* printView = nullptr) { SetPrintView(printView); }
  virtual ~QXPrintMech() = default;
  virtual void PrintFromEvent(ConstStr255Param /*text*/) {}
  virtual void PrintOne(ConstStr255Param /*text*/) {}
  virtual void Print(ConstStr255Param /*text*/) {}
  virtual void PageSetup() {}
  virtual void SetPrintView(LPane* view) { fPrintView = view; }
  virtual void SetSecondField(void* value) { fSecond = value; }
  // The current date in the long form, a space, the time with seconds.
  virtual void AppendDateTime(Str255 text);
  // Page Setup (8), Print (9) and Print One (17) with the window's
  // location text; false for other commands.
  Boolean ObeyPrintCommand(CommandT command, ConstStr255Param locationText);
  LPane* GetPrintView() const { return fPrintView; }

 private:
  LPane* fPrintView = nullptr;
  void* fSecond = nullptr;
};

class QXWindow : public LCommander,
                 public QXHistory,
                 public QXHomeEndTarget,
                 public QXSearchable,
                 public QXDiskSharer {
 public:
  // The window on a device (partition 0: the whole device; n: its n-th
  // HFS partition as the device model numbers them). Throws 'nilP'
  // without a device and the read's error when sector 1 cannot be read.
  QXWindow(LCommander* super, ZBasicDevice* device, SInt16 partitionIndex, Boolean wrapper);
  // The window on a volume object.
  QXWindow(LCommander* super, ZMacFsVolume* volume, Boolean wrapper);
  // Over a device model already open (tests and hosts without a bus);
  // `physical` when it shows a whole device. The window takes one use of
  // the model.
  QXWindow(LCommander* super, QXDevice* device, Boolean physical, Boolean deviceWindow);
  ~QXWindow() override;
  QXWindow(const QXWindow&) = delete;
  QXWindow& operator=(const QXWindow&) = delete;

  virtual void FinishCreate();

  Boolean HandleKeyPress(const EventRecord& event) override;
  // Home and End from the application, whichever pane has the focus: the
  // content view scrolls to its top or bottom.
  Boolean HandleHomeEndKey(const EventRecord& event) override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean AllowSubRemoval(LCommander* sub) override;
  Boolean AttemptQuitSelf(SInt32 saveOption) override;
  // 1003 print, 2002 close; false for other events.
  virtual Boolean HandleAppleEvent(SInt32 eventNumber);

  virtual LCommander* GetContentCommander() const { return fContentCommander; }
  QXDevice* GetDevice() const override { return fDevice; }
  virtual void GoToBlock(const UInt64& block);
  // The block of the block field, all 64 bits.
  UInt64 GetCurrentBlock() override;
  virtual LWindow* GetWindow() const { return fWindow; }
  virtual Boolean IsPhysical() const { return fPhysical; }
  void ShowFound(UInt64 block, Boolean select, UInt32 offset, UInt16 length) override;
  virtual LListener* GetListener() { return this; }
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual Boolean IsLocked();
  // 1 go on without writing, 2 stay, 3 written.
  virtual SInt16 AskSaveModifiedBlock(Boolean moving);
  virtual void SavePlacement(SInt16 id, const void* data, SInt32 size);
  virtual Boolean LoadPlacement(SInt16 id, void* data, SInt32& size);
  // 23 a page back, else a page forward.
  virtual void StepPage(SInt16 which);
  virtual void UpdateTitle();
  virtual void UpdateNodeButtons();
  void GoToLocation(UInt64 location) override;
  virtual void GetLocationText(Str255 text);
  virtual void AdjustZoomSize(Boolean zoom);

  // The title: the display name, " : " and the location caption, at most
  // 255 characters, control characters shown as spaces.
  CFStringRef MakeTitle();
  CFStringRef CopyDisplayName();
  void GetLocationCaption(Str255 caption);
  static void FormatSectorCaption(UInt64 sector, Str255 caption);
  void GetKindCaption(Str255 caption);

  // The dumps and the fork paste: the blocks that describe the device or
  // volume into one file; a range of blocks into files of at most
  // kQXCopyFileLimit each; a file's fork onto the disk from the block
  // shown. Each reports its outcome in an alert.
  virtual void SaveKeyStructures();
  virtual void CopyRangeToFile(UInt64 first, UInt64 last);
  virtual void PasteFork(const FSSpec& file);
  // The largest file of a split copy (tests make it small; 0 restores it).
  static void SetCopyFileLimit(UInt64 bytes);

  QXTemplateView* GetContentView() const { return fContentView; }
  ZIO* GetIO() const { return fIO; }
  Boolean IsModified() const { return fModified; }
  Boolean IsDeviceWindow() const { return fDeviceWindow; }
  Boolean HasUnmounted() const { return fUnmounted; }
  SInt16 GetMapEntryCount() const { return fMapEntryCount; }
  QXPrintMech& GetPrintMech() { return fPrintMech; }

  // QXDiskSharer.
  QXDevice* GetSharedDevice() override { return fDevice; }
  Boolean HoldsUnwrittenChanges() override;
  void ReadBlocksAgain() override;

  // Every open editor window, oldest first.
  static const std::vector<QXWindow*>& AllWindows();

 protected:
  LCommander* GetSearchCommander() override { return this; }
  // Alerts and questions, replaceable by tests.
  virtual SInt16 RunLeaveAlert(ResIDT alertID);
  virtual void ShowListAlert(SInt16 item);
  virtual void Beep();
  virtual Boolean IsWritingMountedAllowed();
  // Whether writing the queue (or a run of `length` bytes at that sector)
  // would reach a mounted volume of the disk table.
  virtual Boolean TouchesMountedVolume(UInt64 firstSector, UInt64 sectorCount);
  virtual Boolean QueueTouchesMountedVolume();
  // The dumps' alerts: the text (an item of `listID`, placeholders filled)
  // with its layout and icon; the item hit.
  virtual DialogItemIndex ShowDumpAlert(SInt16 listID, SInt16 item, ConstStr255Param text, AlertLayout layout,
                                        AlertIcon icon);
  // Asks which fork to paste: true for the data fork.
  virtual Boolean AskPasteDataFork();

 private:
  void InitWindow(LCommander* super);
  void MakeIO();
  void ToggleMount();
  void PasteBlocks(CommandT command);
  void UpdateQueueCaption();
  // Writes the queue unless a block of it lies in a mounted volume that
  // may not be written (said in an alert); true when nothing stays queued.
  Boolean WriteQueue();
  // Before the window goes: the queued blocks are written or left as the
  // person answers; false to keep the window and its queue.
  Boolean AskWriteQueueBeforeClosing();
  Boolean ApplyTypedLocation(LCommander* target);
  void AskRangeAndCopyToFile();
  void ChooseAndPasteFork();
  // Before a paste of `length` bytes at block `start`: the changed block
  // and overlapping queued writes are dealt with; false to cancel.
  Boolean SettleWritesBeforePaste(UInt64 start, UInt64 length);
  // Item `item` of `listID` with %1 and %2 as decimal numbers, then shown.
  DialogItemIndex ShowNumbersAlert(SInt16 listID, SInt16 item, UInt64 one, UInt64 two, AlertLayout layout,
                                   AlertIcon icon);
  // Chunk bookkeeping of the copy and paste loops; -128 when Stop was hit.
  OSErr AfterChunk(QXProgressWindow& progress, UInt64 chunks, UInt64& shown, UInt64 step);

  LWindow* fWindow = nullptr;
  QXTemplateView* fContentView = nullptr;
  QXTemplateScroller* fScroller = nullptr;
  LBevelButton* fNodeBack = nullptr;
  LBevelButton* fNodeForward = nullptr;
  LBevelButton* fNodeUp = nullptr;
  LBevelButton* fNodeDown = nullptr;
  QXPrintMech fPrintMech;
  LCommander* fContentCommander = nullptr;
  QXDevice* fDevice = nullptr;
  ZIO* fIO = nullptr;
  ZBlockedDevice* fFindDevice = nullptr;
  // Where a partition window's view starts on its device, in bytes.
  UInt64 fViewStartBytes = 0;
  SInt32 fLayoutHeight = 0;
  Boolean fPhysical = false;
  Boolean fDeviceWindow = false;
  Boolean fModified = false;
  Boolean fUnmounted = false;
  Boolean fStop = false;
  SInt16 fMapEntryCount = 0;
  TextEncoding fTextEncoding = 0;
};

// The window class of PPob 129: the sector page's owner window, which
// hands the page's keys to the hex view while the page is shown.
class QXEditorLWindow : public LWindow, public HQXPageWindow {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXEw");
  explicit QXEditorLWindow(LStream* stream) : LWindow(stream) {}
  Boolean IsEditorWindow() const override { return true; }
  LCommander* GetContentCommander() override;
  HQXDataOwner* GetContentView() override;
  void SetLatentSubCommander(LCommander* sub) override;
};
