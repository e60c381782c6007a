// The content page of the block editor's windows: it draws and edits its
// block document (one block, a sector or the B-tree node that begins there,
// as a working copy and a disk copy) through the sector page or a structure
// template whose fields are bound to the working copy. It chooses a template
// for every block it loads, keeps the window's location fields in step,
// asks before the document writes, and moves through the device by sector,
// step, B-tree header, root, sibling and parent node and special file.
//
// Nothing reaches the disk but what the user commits: WriteBlock hands the
// working copy to the document's writer, and the only direct write, a
// pasted run of sectors, is asked for first. Every position and length read
// from a block is checked against the buffer it indexes.
#pragma once

#include <vector>

#include "blockeditor/data/QXBlockDocument.h"
#include "blockeditor/data/QXNavigation.h"
#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/QXSmartFieldInterpreter.h"
#include "blockeditor/templates/QXTemplateScroller.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LView.h"

class LControl;
class QX64SmartField;
class QX64SmartCaption;
class QXDevice;
class ZIO;

// Panes of the window the view binds.
enum : PaneIDT {
  kQXForkScrollerPaneID = 1020,
  kQXSectorFieldPaneID = 1004,
  kQXSectorCountPaneID = 1006,
  kQXBlockFieldPaneID = 1009,
  kQXBlockCountPaneID = 1010,
  kQXTreeNamePaneID = 1011,
  kQXNodeFieldPaneID = 1012,
  kQXNodeCountPaneID = 1013,
  kQXHeaderKindPaneID = 1014,
  kQXRadioGroupPaneID = 1019,
  kQXDecimalPaneID = 1050,
  kQXHexPaneID = 1051,
  kQXPageFramePaneID = FourCC("Pane"),
  kQXNodeViewPaneID = FourCC("BTpn"),
  kQXRecordPaneID = FourCC("BTrc"),
};

// Resources of the view.
enum : ResIDT {
  kQXTemplateNamesID = 201,
  kQXTemplatesMenuID = 132,
  kQXFixedSizeDialogID = 138,
  kQXNodeTemplateLayoutID = 2009,
  kQXTemplateLayoutBase = 2000,
  kQXNoPreviousTemplateID = 261,
  kQXHeaderKindNamesID = 272,
  kQXTreeNamesID = 273,
  kQXWriteFailedAlertID = 3213,
  kQXRecordWindowID = 137,
  kQXCatalogRowHFSLayoutID = 2100,
  kQXExtentsRowLayoutID = 2101,
  kQXCatalogRowPlusLayoutID = 2102,
  kQXNodeHeaderLayoutBase = 2200,
};
// Row geometry of the node view.
constexpr SInt32 kQXFirstRowTop = 106;
constexpr SInt32 kQXRowPitch = 20;
constexpr ResType kQXTemplateRuleType = FourCC("ASel");
constexpr CommandT kQXFirstTemplateCommand = 4000;

// Items of STR# 2001 the view shows.
enum : SInt16 {
  kQXExternalChangeItem = 10,
  kQXNoDeviceItem = 31,
  kQXReadFailedItem = 42,
  kQXWriteUnreadItem = 43,
  kQXCopyTooLargeItem = 44,
};

// Messages of the view, its fields and its jump buttons.
enum : MessageT {
  msg_BlockEdited = FourCC("edDT"),
  msg_BlockReverted = FourCC("rsDT"),
  msg_OKToChangeSector = FourCC("OTCS"),  // ioParam: SInt32 reply, preset 0
  msg_BeforeSectorChange = FourCC("pstC"),
  msg_SectorChanged = FourCC("stCG"),
  msg_DecimalChosen = FourCC("_DEC"),
  msg_HexChosen = FourCC("_HEX"),
  msg_ShowHex = FourCC("hexv"),           // QXJumpTarget*: position, length
  msg_OpenRecord = FourCC("btrc"),
  msg_SectorFieldDone = FourCC("SECd"),
  msg_BlockFieldDone = FourCC("ALCd"),
  msg_NodeFieldDone = FourCC("NODd"),
  msg_GoToSector = FourCC("sect"),        // QXJumpTarget*: high, low word
  msg_GoToAllocationBlock = FourCC("albk"),
  msg_GoToNode = FourCC("node"),
  msg_LocationKey = FourCC("keyP"),
};

// Template numbers the code relies on.
enum : SInt16 {
  kQXHexPageTemplate = 1,
  kQXTextPageTemplate = 2,
  kQXFirstNodeTemplate = 9,
  kQXLastNodeTemplate = 16,
};

// What the node view needs of a record window: it is made from its layout
// by class ID, so that nothing here includes the window's code.
class QXRecordWindowLink {
 public:
  virtual ~QXRecordWindowLink() = default;
  virtual void SetTextEncoding(TextEncoding encoding) = 0;
  // A record of the document's block, the node at `nodeSector`: the
  // window copies the block's working and disk copies, reads and writes
  // the node through the document's I/O and puts a written record back
  // into the document. False when the record does not fit in its node (the
  // window said so, and the opener deletes it).
  virtual Boolean ShowRecordOf(QXBlockDocument* document, QXDevice* device, UInt32 node, UInt32 index,
                               SInt16 recordTemplate, UInt64 nodeSector) = 0;
  // The view the window's commands it does not take itself go to.
  virtual void SetOwnerView(class QXTemplateView* view) = 0;
};

// What the fork window gives the view that shows its fork (and, for its
// reads, the view's document).
class QXForkWindowLink : public QXBlockDocumentFork {
 public:
  // A new sector editor on the fork's volume at that volume sector.
  virtual void OpenEditorAtBlock(UInt64 sector) = 0;
};

// An 'ASel' rule list: true when every rule holds over `size` bytes of the
// buffer. Positions outside the buffer (or the list running past the
// resource) fail; a size of 0 never matches.
Boolean MatchTemplateRuleList(const UInt8* rules, UInt32 rulesLength, const UInt8* buffer, UInt32 bufferSize,
                              UInt64 size);

class QXTemplateView : public LView,
                       public HQXDataOwner,
                       public LPeriodical,
                       public LBroadcaster,
                       public QXSmartFieldInterpreter,
                       public QXDeviceNavigationHandler,
                       public QXSectorBarClient,
                       public QXBlockDocumentListener {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXtv");

  explicit QXTemplateView(LStream* stream);
  QXTemplateView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  ~QXTemplateView() override;

  void FinishCreateSelf() override;
  // The frame is erased first: a shorter template leaves no rows behind.
  void DrawSelf() override;

  // Set-up by the owning window.
  virtual void ListenToLocationFields();
  // The document's I/O and writer, and the header kind and block count
  // shown for it.
  virtual void SetIO(ZIO* io);
  QXBlockDocument& Document() { return fDocument; }
  const QXBlockDocument& Document() const { return fDocument; }
  void SetWindowCommander(LCommander* commander);
  void SetTextEncoding(TextEncoding encoding) { fTextEncoding = encoding; }
  void SetForkWindow(QXForkWindowLink* window) {
    fForkWindow = window;
    fDocument.SetFork(window);
  }
  // A fork window's location panes (its layout has no editor panes): the
  // fork sector field, the sector count and the two radix buttons.
  void BindForkPanes(QX64SmartField* sectorField, QX64SmartCaption* sectorCount, LControl* decimalButton,
                     LControl* hexButton);
  Boolean IsInEditor() const;

  // The document's block.
  virtual void LoadBlock(Boolean noRead, UInt32 size);
  virtual OSErr WriteBlock();
  virtual void RevertBlock();
  virtual void ClearBuffer();
  virtual void PasteBlock();
  virtual void CopyBlocksToScrap(UInt64 first, UInt64 last);

  // HQXDataOwner: the document's working copy.
  UInt8* GetBuffer() override { return fDocument.GetWorking(); }
  UInt32 GetBufferSize() const override { return fDocument.GetBufferSize(); }
  UInt32 GetDataSize() const override { return fDocument.GetDataSize(); }

  // The document's changes, told to the window as the view's messages.
  void BlockDocumentChanged(QXBlockDocument* document, QXBlockChange change) override;

  // Templates.
  virtual Boolean ChooseTemplate(UInt64 sector, SInt16& outIndex);
  virtual Boolean MatchTemplateRules(const UInt8* rules, UInt32 rulesLength, UInt64 size);
  virtual void GetTemplateName(SInt16 quiet, Str255 name);
  virtual void LoadTemplate(SInt16 index);
  virtual void CommitEdits();
  virtual void RefreshPanes();
  // The records of a node template's node as rows below its descriptor.
  virtual void BuildNodeView();
  virtual void OpenRecordWindow(UInt32 node, UInt32 index, SInt16 recordTemplate);
  // Rewrites the working copy's offset table from its records' sizes.
  virtual void RebuildRecordOffsets();
  // The bytes of the node the node view lays out: the tree's node size (or
  // the fixed size), never more than the buffer; 0 when it is not usable.
  UInt32 GetNodeViewSize() const;
  UInt8 GetNodeState() const { return fNodeState; }
  const std::vector<LView*>& GetNodeRows() const { return fNodeRows; }
  SInt16 GetCurrentTemplate() const { return fCurrentTemplate; }
  SInt16 GetPreviousTemplate() const { return fPreviousTemplate; }
  SInt16 GetTemplateCount() const { return fTemplateCount; }
  LView* GetStructureView() const { return fStructure; }
  HQXSectorPage* GetSectorPage() const { return fPage; }
  static void ToggleAutoTemplate();
  static Boolean IsAutoTemplate();
  static void SetAutoTemplate(Boolean on);
  virtual void ToggleFixedSize();
  Boolean IsFixedSize() const { return fFixedSizeOn; }
  UInt32 GetFixedSize() const { return fFixedSize; }
  // What OK in the fixed-size dialog does with its number: the mode is on,
  // 0 or less reads no fixed size, above 16 reads 16 sectors.
  void SetFixedSizeFromNumber(SInt64 n);
  // Appends the template names to menu 132 (commands 4000 and up).
  static void FillTemplatesMenu(SInt16 templateCount);

  // Fields: one stored into the working copy, then the edit state told.
  using QXSmartFieldInterpreter::StoreNameField;
  using QXSmartFieldInterpreter::StoreSmartField;
  virtual void StoreSmartField(QXSmartField* field);
  virtual void StoreNameField(QXMLTENameField* field);
  UInt8 GetVolumeKind() const;
  Boolean IsHexSelected() const;
  Boolean IsDecimalSelected() const;
  void SelectHex();
  void SelectDecimal();
  virtual void SetDisplayMode(UInt8 mode);
  virtual void SetFieldsHexDisplay(Boolean hex);
  static UInt32 ReadBigEndianValue(UInt8 count, const UInt8* bytes);
  QX64SmartField* GetBlockField() const { return fSectorField; }
  QX64SmartCaption* GetBlockCountCaption() const { return fSectorCount; }
  QX64SmartField* GetAllocationBlockField() const { return fBlockField; }
  QX64SmartField* GetNodeField() const { return fNodeField; }

  void ListenToMessage(MessageT message, void* ioParam) override;

  // Navigation.
  virtual void StepBlock(SInt64 delta, Boolean quiet);
  Boolean GoToBlock(UInt64 sector, Boolean quiet) override;
  virtual Boolean ClampBlock(SInt64 sector, UInt64& out);
  UInt64 GetBlockFieldValue() const;
  UInt64 GetSectorFieldValue() const override { return GetBlockFieldValue(); }
  UInt64 GetLastSector() const override { return fDocument.GetLastSector(); }
  virtual void SetBlockCount(UInt64 count);
  UInt32 GetVolumeBlockCount();
  virtual void SyncLocationFields();
  virtual void UpdateNodeFields(UInt64 sector);
  Boolean IsCatalogBlock(UInt64 sector, UInt32* outNode = nullptr);
  Boolean IsExtentsBlock(UInt64 sector, UInt32* outNode = nullptr);
  Boolean IsAttributesBlock(UInt64 sector, UInt32* outNode = nullptr);
  Boolean IsBTreeBlock(UInt64 sector);
  Boolean IsCurrentBlockInBTree();
  UInt64 NodeToBlock(UInt32 node, UInt64 sector);
  UInt32 CountCatalogNodes();
  UInt32 CountExtentsNodes();
  UInt32 CountAttributesNodes();
  UInt64 GetCatalogHeaderBlock();
  UInt64 GetExtentsHeaderBlock();
  UInt64 GetAttributesHeaderBlock();
  Boolean HasAttributesFile();
  virtual void GoToExtentsHeader();
  virtual void GoToExtentsRoot();
  virtual void GoToCatalogHeader();
  virtual void GoToCatalogRoot();
  virtual void GoToAttributesHeader();
  virtual void GoToAttributesRoot();
  virtual void GoToNextNode();
  virtual void GoToPreviousNode();
  virtual void GoToParentNode();
  virtual void GoToStartupFile();
  virtual void GoToAllocationFile();
  Boolean HasNextNode() const;
  Boolean HasPreviousNode() const;
  Boolean CanGoToParent() const;
  virtual void GoToBlockLater(UInt64 sector);
  void SpendTime(const EventRecord& event) override;

  // Every command the owning window forwards, by number; false for others.
  virtual Boolean ObeyWindowCommand(CommandT command);

 protected:
  // Alerts and questions, replaceable by tests and hosts.
  virtual void ShowMessage(SInt16 item, OSErr error = noErr);
  virtual void ShowWriteError(OSErr error);
  virtual Boolean AskWriteUnreadBlock();
  virtual Boolean ConfirmPaste();
  virtual Boolean IsWritingMountedAllowed();
  virtual Boolean RunFixedSizeDialog(SInt64* number);
  virtual void Beep();
  // The scroller's sector bar, when there is one.
  QXTemplateHScroller* SectorBar() const;
  void SetBar(UInt64 sector);

 private:
  void InitView();
  // The commander of the panes the view creates.
  LCommander* PaneCommander() const;
  void FindPanes();
  void BuildSectorPage(Boolean rebuild);
  void TearDownPage();
  void DeleteStructure();
  void SetStaticText(PaneIDT id, SInt16 listID, SInt16 item);
  void BindNodeRow(LView* row, const struct QXNodeRecord& record, UInt32 index, Boolean hfsPlus);
  void DeleteNodeRows();
  // A tree's node number and count for a sector of it.
  struct TreeHit {
    UInt32 node = 0;
    UInt32 count = 0;
    UInt32 nodeSize = 0;
    SInt16 nameItem = 4;
  };
  Boolean FindTree(UInt64 sector, TreeHit* hit);
  Boolean HFSPlusTreeNode(QXExtentList list, UInt32 nodeSize, UInt64 sector, Boolean countSectors, UInt32* outNode);
  Boolean HFSTreeNode(QXExtentList list, UInt64 sector, UInt32* outNode);
  UInt32 CountNodes(QXExtentList list, Boolean isHFS, UInt32 nodeSize);
  UInt32 VolumeBlockSize();
  void GoToHeader(UInt64 sector);
  void GoToRoot(UInt64 headerSector, int tree);
  void MoveTo(UInt64 sector);
  UInt32 ReadNodeLink(UInt32 offset) const;
  void GoToLinkedNode(UInt32 linkOffset);

  LView* fWindowView = nullptr;
  LCommander* fWindowCommander = nullptr;
  QXForkWindowLink* fForkWindow = nullptr;
  QXBlockDocument fDocument;
  QX64SmartField* fSectorField = nullptr;
  QX64SmartCaption* fSectorCount = nullptr;
  QX64SmartField* fBlockField = nullptr;
  QX64SmartCaption* fBlockCount = nullptr;
  QX64SmartField* fNodeField = nullptr;
  QX64SmartCaption* fNodeCount = nullptr;
  LControl* fDecimalButton = nullptr;
  LControl* fHexButton = nullptr;
  QXTemplateScroller* fScroller = nullptr;
  LView* fPageFrame = nullptr;
  HQXSectorPage* fPage = nullptr;
  LView* fStructure = nullptr;
  Boolean fFixedSizeOn = false;
  UInt32 fFixedSize = 0;
  SInt16 fCurrentTemplate = 0;
  SInt16 fPreviousTemplate = 0;
  SInt16 fTemplateCount = 0;
  TextEncoding fTextEncoding = 0;
  UInt64 fSectorCountValue = 0;
  UInt64 fPendingSector = 0;
  LView* fNodeHeader = nullptr;
  std::vector<LView*> fNodeRows;
  std::vector<UInt32> fNodeLayout;  // the rows' starts and templates when built
  SInt32 fStructureHeight = 0;
  UInt8 fNodeState = 0;
};

// Registers 'QXtv' beside the other template classes and the number fields.
void RegisterTemplateViewClasses();
