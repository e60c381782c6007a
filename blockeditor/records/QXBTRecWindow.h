// A window onto one record of a catalog or extents B-tree node: the
// record's fields laid out by its record template, edited in a copy of the
// node and written back into the node on the disk.
//
// The node is the user's damaged catalog as often as not: the window opens
// only a record that lies whole between the node's descriptor and its
// offset table, and a write re-reads the node, checks the record is still
// where it was, puts the record's bytes (and nothing else) back and writes
// the node through the editor's writer, which refuses a mounted volume
// unless the preference allows it. Any error leaves the disk as it was.
#pragma once

#include <vector>

#include "blockeditor/data/QXNavigation.h"
#include "blockeditor/templates/QXNodeRecords.h"
#include "blockeditor/templates/QXSmartFieldInterpreter.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZWindow.h"

class LControl;
class LScrollerView;
class QXDevice;
class ZIO;

// Resources of the window.
enum : ResIDT {
  kQXRecordTitlesID = 260,
  kQXRecordTextsID = 263,
  kQXAskSaveRecordAlertID = 3216,
  kQXRecordLayoutOffset = 2100,
};

// Items of STR# 260 (titles) and STR# 263 (texts).
enum : SInt16 {
  kQXExtentsTitleItem = 17,
  kQXFolderTitleItem = 18,
  kQXFileTitleItem = 19,
  kQXThreadTitleItem = 20,
  kQXOfNodeItem = 21,
  kQXNoNodeItem = 22,
  kQXWriteFailedTextItem = 1,
  kQXRecordDoesNotFitItem = 2,
  kQXRecordMovedItem = 3,
};

// What the window asks of the program above it: a sector window on the
// device's volume at a sector, and one at a catalog node. Set by the
// block editor's application; without them the moves beep.
struct QXRecordWindowHooks {
  void (*openEditorAtSector)(QXDevice* device, UInt64 sector) = nullptr;
  void (*openEditorAtCatalogNode)(QXDevice* device, UInt32 node, UInt32 index) = nullptr;
};
void SetRecordWindowHooks(const QXRecordWindowHooks& hooks);

class QXBTRecWindow : public ZWindow,
                      public LBroadcaster,
                      public LListener,
                      public QXSmartFieldInterpreter,
                      public QXDeviceNavigationHandler,
                      public QXRecordWindowLink {
 public:
  static constexpr ClassIDT class_ID = FourCC("BTrW");

  explicit QXBTRecWindow(LStream* stream);
  ~QXBTRecWindow() override;

  using QXSmartFieldInterpreter::StoreNameField;
  using QXSmartFieldInterpreter::StoreSmartField;

  // The node's working and disk copies are copied (read through `io` when
  // there are none). False when the record does not fit in its node.
  virtual Boolean ShowRecord(QXDevice* device, UInt32 node, UInt32 index, SInt16 recordTemplate, const UInt8* working,
                             const UInt8* disk, ZIO* io, UInt32 nodeSize, UInt64 nodeSector);
  Boolean ShowRecordOf(QXBlockDocument* document, QXDevice* device, UInt32 node, UInt32 index, SInt16 recordTemplate,
                       UInt64 nodeSector) override;
  virtual void BindFields(Boolean adjust);
  virtual Boolean AllowClose();
  // 1 reverted, 3 written, 2 stay open.
  virtual SInt16 AskSave();
  void ListenToMessage(MessageT message, void* ioParam) override;
  // noErr also when nothing needed writing.
  virtual OSErr WriteRecord();
  virtual void CollectFields();
  virtual void SetRadix(Boolean hex);
  virtual Boolean IsLocked();
  virtual OSErr ReadNode();
  void SetOwnerView(QXTemplateView* view) override { fOwnerView = view; }
  virtual void SetOwnerWindow(LCommander* window) { fOwnerWindow = window; }
  void SetTextEncoding(TextEncoding encoding) override { fTextEncoding = encoding; }

  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         Str255 outName) override;
  void AttemptClose() override;

  Boolean IsModified() const { return fModified; }
  Boolean RecordDiffers() const;
  const QXRecordPlace& GetPlace() const { return fPlace; }
  const std::vector<UInt8>& GetWorkingCopy() const { return fWorking; }
  const std::vector<UInt8>& GetDiskCopy() const { return fDisk; }
  LView* GetRecordLayout() const { return fLayout; }
  UInt32 GetRecordIndex() const { return fRecordIndex; }
  UInt32 GetNodeNumber() const { return fNodeNumber; }
  SInt16 GetTemplate() const { return fTemplate; }

 protected:
  // Alerts, replaceable by tests: STR# 263's item with two texts; alert
  // 3213 with the error; alert 3216 (answers its button); STR# 2001's item.
  virtual void ShowRecordAlert(SInt16 item, ConstStr255Param first, ConstStr255Param second);
  virtual void ShowWriteError(OSErr error);
  virtual SInt16 RunSaveAlert();
  virtual void ShowMessage(SInt16 item);
  virtual Boolean IsWritingMountedAllowed();
  virtual void Beep();

 private:
  void StoreField(LPane* field);
  void TellEditState();
  // The mounted volume's device object, when the volume is mounted.
  class ZPartitionDriver* MountedDriver() const;
  Boolean RecordFits(const UInt8* node, QXRecordPlace* place) const;
  // Sizes `pane`'s image to the record laid out in it and the window to
  // the record, within the screen.
  void FitToRecord(LView* pane);
  // 'UNmt': unmounts the mounted volume (remembered, for the remount at
  // close) or mounts it again.
  void ToggleMount();

  ZIO* fIO = nullptr;
  UInt32 fRecordIndex = 0;
  UInt64 fNodeSector = 0;
  UInt32 fSectorSize = 512;
  UInt32 fNodeSize = 0;
  SInt16 fTemplate = 0;
  QXRecordPlace fPlace;
  LView* fLayout = nullptr;
  std::vector<UInt8> fWorking;
  std::vector<UInt8> fDisk;
  Boolean fModified = false;
  LControl* fDecimalButton = nullptr;
  LControl* fHexButton = nullptr;
  QXTemplateView* fOwnerView = nullptr;
  QXBlockDocument* fOwnerDocument = nullptr;
  LCommander* fOwnerWindow = nullptr;
  TextEncoding fTextEncoding = 0;
  UInt32 fNodeNumber = 0;
  LCommander* fFieldCommander = nullptr;
};

// Registers 'BTrW'.
void RegisterRecordWindowClasses();
