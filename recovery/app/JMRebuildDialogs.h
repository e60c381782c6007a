// The windows of a rebuilt preview: the compare's progress (verifying),
// the list of what differs between the damaged volume and the preview
// (comparison), the choice of what to do with the preview (options:
// rebuild onto the disk, scan the whole volume, discard), the rebuild's
// standing window, and the scan's summary dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LTableView.h"
#include "recovery/engine/JmCatalogListing.h"
#include "ui/ZCommanderTable.h"
#include "volumes/hfs/VolumeTreeCheck.h"

class JmScavenge;
class LControl;
class LPane;
class LProgressBar;
struct CompareDifference;

enum : MessageT {
  msg_JMRebuildOnDisk = 1301,
  msg_JMScanWholeVolume = 1302,
  msg_JMDiscardPreview = 1303,
};

// The sibling disk viewer, under the platform's root.
constexpr const char* kJMDiskViewerPath = "/Applications/Halvik Solutions/Halvik Utilities/Voluscope.app";

class JMRebuildVerifyingWindow : public LDialogBox {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMve");
  explicit JMRebuildVerifyingWindow(LStream* stream) : LDialogBox(stream) {}
  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  // A total past 32 bits is halved until it fits; values shift the same.
  void SetRange(UInt64 total);
  using LDialogBox::SetValue;
  void SetValue(UInt64 value);
  UInt16 GetShift() const { return fShift; }
  SInt32 GetMaximum() const;

 private:
  LProgressBar* fBar = nullptr;
  LControl* fCancel = nullptr;
  UInt16 fShift = 0;
};

// The texts of the comparison window and of the options window's note.
enum : SInt16 {
  kJMComparisonTextsID = 1007,
  kJMListedItem = 1,        // the volume's catalog lists ^0 items, ^1 nodes unreadable
  kJMListedWholeItem = 2,   // ... every node read
  kJMListedNothingItem = 3, // its catalog's header cannot be read
  kJMPreviewItem = 4,       // the preview holds ^0 items, ^1 of them only there
  kJMCheckerItem = 5,       // the checker's verdicts ^0
  kJMIncompleteItem = 6,    // a row's mark: incomplete, ^0
  kJMDataForkItem = 7,      // data ^0 of ^1 bytes
  kJMResourceForkItem = 8,  // resource ^0 of ^1 bytes
  kJMTreeItem = 9,          // ^0 tree ^1
  kJMIncompleteCountItem = 10,  // the options window: ^0 files incomplete
};

// What the comparison window says beside the differences: what the
// volume's own catalog lists, what the preview holds and the checker's
// verdicts on the volume's trees.
struct ComparisonSummary {
  bool volumeRead = false;  // false: nothing is known of the volume (no scan)
  JmCatalogListing listing;
  std::vector<TreeVerdict> verdicts;
  UInt64 previewItems = 0;
  UInt64 onlyInPreview = 0;
  // Whether the volume shows what the preview holds: its catalog read
  // whole, as many items as the preview's, and its trees passing.
  bool VolumeAgrees() const;
};

// The row of an incomplete file: the fork bytes it kept of those it was to
// hold ("incomplete: data 4096 of 9000 bytes").
std::string IncompleteMark(const UInt64 kept[2], const UInt64 expected[2]);

// The differences, one path a row: the target of its window, whose
// arrows, Home, End and page keys move the selection (a page is the rows
// the frame shows) and scroll it into view.
class JMRebuildComparisonTable : public ZCommanderTable {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMct");
  explicit JMRebuildComparisonTable(LStream* stream) : ZCommanderTable(stream) {}
  void FinishCreateSelf() override;
  void HandleNavigationKey(const EventRecord& keyEvent) override;
  void DrawCell(const STableCell& cell, const Rect& localRect) override;
  void ResizeFrameBy(SInt16 widthDelta, SInt16 heightDelta, Boolean refresh) override;
  // A row: the path, cut in the middle to fit, and a mark kept whole at
  // the row's right end.
  void AddPath(const std::string& path, const std::string& mark = std::string());
  const std::vector<std::string>& GetPaths() const { return fPaths; }
  const std::vector<std::string>& GetMarks() const { return fMarks; }

 private:
  std::vector<std::string> fPaths;
  std::vector<std::string> fMarks;
};

class JMRebuildComparisonWindow : public LDialogBox {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMdc");
  explicit JMRebuildComparisonWindow(LStream* stream) : LDialogBox(stream) {}
  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  Boolean AttemptQuitSelf(SInt32 saveOption) override;
  void SetWholeVolume(bool wholeVolume) { fWholeVolume = wholeVolume; }
  // Counts the difference and lists its path, an incomplete file's with
  // its mark; a path that cannot be made (over 8192 bytes, not UTF-8) is
  // counted only, its error answered.
  OSErr AddDifference(const CompareDifference& difference);
  void ShowCount();
  void ShowSummary(const ComparisonSummary& summary);
  UInt32 GetCount() const { return fCount; }
  JMRebuildComparisonTable* GetTable() const { return fTable; }

 private:
  JMRebuildComparisonTable* fTable = nullptr;
  LControl* fButton = nullptr;
  LPane* fCountCaption = nullptr;
  bool fWholeVolume = false;
  UInt32 fCount = 0;
};

class JMRebuildOptionsWindow : public LDialogBox, public LBroadcaster {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMop");
  explicit JMRebuildOptionsWindow(LStream* stream) : LDialogBox(stream) {}
  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  Boolean AttemptQuitSelf(SInt32 saveOption) override;
  void SetPreviewVolume(SInt16 vRefNum);
  void ShowWholeVolumeScanned();
  void ShowCatalogRangeScan();
  void EnableRebuildOnDisk();
  void DisableRebuildOnDisk();
  // No preview was built: nothing names one, and a whole-volume scan is
  // offered only where it may help.
  void ShowNoPreview(bool wholeVolumeMayHelp);
  // How many files of the preview are incomplete (none: nothing shown).
  void ShowIncompleteCount(size_t count);
  // Tests: the disk viewer launcher (the platform's by default).
  static void SetViewerLauncher(void (*launcher)());

 private:
  LControl* fRebuild = nullptr;
  LControl* fWhole = nullptr;
  LControl* fDiscard = nullptr;
  LPane* fWholeText = nullptr;
  LPane* fWholeNote = nullptr;
  LPane* fRebuildNote = nullptr;
  LPane* fRebuildText = nullptr;
  LPane* fPreviewName = nullptr;
  LPane* fPreviewLabel = nullptr;
  LPane* fIncompleteNote = nullptr;
};

class JMRebuildProgressWindow : public LDialogBox {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMrp");
  explicit JMRebuildProgressWindow(LStream* stream) : LDialogBox(stream) {}
  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
};

// The scan's summary dialog: registered, opened by nothing.
class JmScavengeSummaryDialog : public LDialogBox {
 public:
  static constexpr ClassIDT class_ID = FourCC("JmRS");
  explicit JmScavengeSummaryDialog(LStream* stream) : LDialogBox(stream) {}
  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void SetScan(JmScavenge* scan);
  void SetSummary(UInt32 count, UInt64 size, bool enableFirst);

 private:
  JmScavenge* fScan = nullptr;
  bool fWholeVolume = false;
};

// Registers the classes above.
void RegisterRebuildDialogClasses();
