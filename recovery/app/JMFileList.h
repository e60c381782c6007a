// The found snapshot volume files of a search, newest saved state first,
// each with its age, saved date and saved volume name; or a one-line
// message (the scan's summary). Files come from a raw search of a damaged
// disk: one that cannot be opened, read or parsed is listed last as
// unreadable and cannot be restored from. Also the restore's window and
// the date format of the list.
#pragma once

#include <string>

#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/RecoveryHost.h"
#include "ui/ZListBox.h"

struct FoundSnapshotEntry {
  VsResult result;
  UInt32 savedDate = 0;
  Str255 name = {0};
  bool unreadable = false;
};

// The ages are all read at one moment, so that every row and every drawing
// of a row agree; the list moves that moment on, and draws itself whole,
// when some age would read otherwise.
class JMFileList : public ZListBox, public LPeriodical {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMfl");
  explicit JMFileList(LStream* stream);
  ~JMFileList() override;

  void FinishCreateSelf() override;
  void ShowFoundFiles(JmSnapshotSearch* search);
  void ShowMessage(ConstStringPtr text);
  void Clear();
  // The entry of the first selected row; null in message mode or without one.
  FoundSnapshotEntry* GetSelectedEntry() const;
  // Reads the found file's header; null when the same file is listed.
  OSErr AddFoundFile(const VsResult& result);
  void SetBusy(bool busy) { fBusy = busy; }
  bool IsBusy() const { return fBusy; }
  bool IsFoundFilesMode() const { return fFoundFilesMode; }
  // Tests: the entry of a row (0-based), null when there is none.
  FoundSnapshotEntry* EntryAt(SInt16 row) const;
  // The text of a row as drawn (the age at the list's reading of the clock).
  std::string RowText(SInt16 row) const;

  void SpendTime(const EventRecord& event) override;
  UInt32 TicksUntilDue() const override;

 protected:
  void DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) override;
  // The highlight and the header band leave the list's frame alone.
  void HiliteCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) override;
  void DrawHeaderPlacard(const Rect& headerRect) override;
  void ClickCells(const SMouseDownEvent& mouseDown, Cell cell) override;
  void ClickBelowCells(const SMouseDownEvent& mouseDown, Cell cell) override;
  void SelectionChanged() override;

 private:
  void InsertEntry(FoundSnapshotEntry* entry);
  void AddMessageRow(ConstStringPtr text);

  JmSnapshotSearch* fSearch = nullptr;
  bool fBusy = false;
  bool fFoundFilesMode = true;
  UInt32 fAgesAt = 0;  // the clock the ages are read at
};

// The age text of a found file: "N units" by the list's rounding rule
// ('STR#' 1003 items 1-14) for an age in seconds.
std::string SnapshotAgeText(UInt32 age);
// Seconds from `age` until its text reads otherwise.
UInt32 SecondsUntilAgeTextChanges(UInt32 age);
// The saved date as the list shows it: abbreviated date, two spaces, the
// time without seconds.
void FormatDateTime(UInt32 seconds, Str255 outText);

// The window standing while a volume is restored from a snapshot file.
class JMRepairWindow : public LWindow, public RecoveryRepairWindow {
 public:
  static constexpr ClassIDT class_ID = FourCC("RcWn");
  static constexpr ResIDT kLayoutID = 1004;
  explicit JMRepairWindow(LStream* stream) : LWindow(stream) {}
  void FinishCreateSelf() override;
  void Prepare() override {}
  void Show() override { LWindow::Show(); }
  OSErr Idle() override;

 private:
  LPane* fAnimation = nullptr;
};
