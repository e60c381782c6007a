// The Find dialog of one editor window: what to look for (bytes as text or
// hex, snapshot files, a structure preset, and the catalog kinds), where
// and in which direction; Find builds the search through the factory and
// runs it with a progress window whose Stop ends it. Find Again repeats the
// window's last search.
#pragma once

#include "blockeditor/search/QXSearchSpec.h"
#include <memory>
#include <vector>

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LBroadcaster.h"

class LPane;
class LView;
class QXAbstractIO;
class QXProgressWindow;
class LProgressBar;
class LWindow;
class QXSearch;
class QXSearchable;
class QXSearchResultsDialog;

enum : SInt16 { kQXSearchDialogLayout = 4200, kQXProgressLayout = 4210 };

// Panes of the dialog (layout 4200) and of the progress window (4210).
enum : PaneIDT {
  kQXPaneKind = 4201,
  kQXPaneScope = 4209,
  kQXPaneName = 4217,
  kQXPaneNameIgnoreCase = 4218,
  kQXPaneFirstFlag = 4220,  // the 19 Finder flag boxes: bits 0-15, then extended 15-13
  kQXPaneType = 4240,
  kQXPaneCreator = 4241,
  kQXPaneTypePopup = 4242,
  kQXPaneCreatorPopup = 4243,
  kQXPaneFileID = 4245,
  kQXPaneFolderID = 4247,
  kQXNoteAllocationBlocks = 4250,
  kQXPaneNameKind = 4251,
  kQXPaneNameMode = 4252,
  kQXPaneUnicode = 4253,
  kQXNoteNoCatalog = 4257,
  kQXNoteCatalog = 4258,
  kQXNoteBlocks = 4259,
  kQXPaneSnapshotDirection = 4260,
  kQXPanePresetNameGroup = 4268,
  // Group views: 4300 + the kind's group (4301 catalog scope, 4302 block
  // scope, 4303 bytes, 4304 name, 4305 Finder flags, 4306 type and
  // creator, 4307 file ID, 4308 folder ID, 4309 snapshot files, 4312
  // structure presets).
  kQXGroupCatalogScope = 4301,
  kQXGroupBlockScope = 4302,
  kQXGroupPresets = 4312,
  kQXPaneFind = 4202,
  kQXPaneText = 4211,
  kQXPaneHex = 4212,
  kQXPaneIgnoreCase = 4213,
  kQXPaneAtOffset = 4214,
  kQXPaneOffset = 4215,
  kQXPaneUnit = 4248,
  kQXPaneDirection = 4249,
  kQXPaneUseCatalog = 4255,
  kQXPanePreset = 4262,
  kQXPanePresetName = 4266,
  kQXPaneProgressCaption = 4200,
  kQXPaneStop = 4201,
  kQXPaneProgressBar = 4202
};

enum : MessageT { kQXMsgStop = 4221 };
enum : SInt16 { kQXFinderFlagBoxes = 19, kQXTypeList = 4203, kQXCreatorList = 4204 };

// The code a type or creator popup item stands for: the four characters
// after "(" when a ")" follows, else the first four (blanks when shorter).
OSType QXCodeOfItemText(ConstStr255Param text);

class QXSearchDialogBox : public LCommander, public LListener {
 public:
  // Creates the dialog and progress windows (hidden); throws 'nilP' when a
  // pane the dialog needs is missing.
  QXSearchDialogBox(LCommander* super, QXSearchable* searchable);
  ~QXSearchDialogBox() override;

  void ReadSpec(QXSearchSpec& spec);
  void WriteSpec(const QXSearchSpec& spec);
  // Shows the dialog with the window's I/O in mind.
  void ShowDialog();
  // Find: builds the search, hands it to the window, runs and reports it.
  void DoSearch();
  void FindAgain();
  // Find and Find Again while the dialog or a search is up.
  void FindStatus(CommandT command, Boolean& outEnabled);
  // The edit commands (11-16) while the dialog is up: its field answers.
  // False when the dialog is hidden.
  Boolean EditStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                     StringPtr outName);

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void ListenToMessage(MessageT message, void* ioParam) override;

  void SetSearchable(QXSearchable* searchable) { fSearchable = searchable; }
  void SetCurrentSearch(QXSearch* search) { fSearch = search; }
  LWindow* GetWindow() const { return fWindow; }
  LWindow* GetProgressWindow() const { return fProgress; }
  const QXSearchSpec& GetStoredSpec() const { return fStored; }
  QXSearchResultsDialog* GetResultsDialog() const { return fResults; }

 private:
  LPane* Pane(PaneIDT id) const;
  SInt32 ValueOf(PaneIDT id) const;
  void SetValueOf(PaneIDT id, SInt32 value);
  void Run(bool again, const std::vector<UInt8>& pattern);
  bool IsHFSVolume() const;
  QXAbstractIO* SearchIO() const;
  void Listen(LView* view);
  void FillCodePopup(PaneIDT popup, SInt16 listID, PaneIDT field);
  void AddUsedCode(PaneIDT popup, OSType code, UInt8 separatorFlag);
  void SelectCodeItem(PaneIDT popup, PaneIDT field);
  void AdaptToIO();
  void ShowGroups();
  void FocusKindField();
  void UpdateFind();
  void UpdateCatalogNotes();
  void UpdateUnitNote();
  void EnableMenuItem(PaneIDT popup, SInt16 item, bool enable);

  LWindow* fWindow = nullptr;
  std::unique_ptr<QXProgressWindow> fProgressWindow;
  LWindow* fProgress = nullptr;
  LProgressBar* fBar = nullptr;
  QXSearchResultsDialog* fResults = nullptr;  // made by the catalog search when needed
  QXSearchable* fSearchable;
  QXSearch* fSearch = nullptr;  // the window's, not owned
  QXSearchSpec fStored;
  LCommander* fRememberedTarget = nullptr;
  UInt8 fSeparators = 0;  // kTypeSeparator, kCreatorSeparator: appended once
  bool fAdapting = false;
  bool fAnsweringEdit = false;
};
