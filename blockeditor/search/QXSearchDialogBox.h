// The Find dialog of one editor window: what to look for (bytes as text or
// hex, snapshot files, a structure preset, and the catalog kinds), where
// and in which direction; Find builds the search through the factory and
// runs it with a progress window whose Stop ends it. Find Again repeats the
// window's last search.
#pragma once

#include "blockeditor/search/QXSearchSpec.h"
#include <vector>

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LBroadcaster.h"

class LPane;
class LProgressBar;
class LWindow;
class QXSearch;
class QXSearchable;
class QXSearchResultsDialog;

enum : SInt16 { kQXSearchDialogLayout = 4200, kQXProgressLayout = 4210 };

// Panes of the dialog (layout 4200) and of the progress window (4210).
enum : PaneIDT {
  kQXPaneKind = 4201,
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

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void ListenToMessage(MessageT message, void* ioParam) override;

  void SetSearchable(QXSearchable* searchable) { fSearchable = searchable; }
  void SetCurrentSearch(QXSearch* search) { fSearch = search; }
  LWindow* GetWindow() const { return fWindow; }
  LWindow* GetProgressWindow() const { return fProgress; }
  const QXSearchSpec& GetStoredSpec() const { return fStored; }

 private:
  LPane* Pane(PaneIDT id) const;
  SInt32 ValueOf(PaneIDT id) const;
  void SetValueOf(PaneIDT id, SInt32 value);
  void Run(bool again, const std::vector<UInt8>& pattern);
  bool IsHFSVolume() const;

  LWindow* fWindow = nullptr;
  LWindow* fProgress = nullptr;
  LProgressBar* fBar = nullptr;
  QXSearchResultsDialog* fResults = nullptr;  // made by the catalog search when needed
  QXSearchable* fSearchable;
  QXSearch* fSearch = nullptr;  // the window's, not owned
  QXSearchSpec fStored;
};
