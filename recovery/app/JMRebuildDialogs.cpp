/*
 * Takes the user from the compare's progress bar, over the list of differences, to the choice of
 * what becomes of the preview. The windows keep panes, counters and texts; mounting, unmounting
 * and discarding are asked of the broker, which is looked up anew for each use and may be absent.
 * The comparison and options windows leave in a fixed order: the broker forgets them, they hide,
 * the next step is started, and DoClose comes last. Quitting from either one ends the preview
 * first, and a failed step stops the quit. The classes have to be registered before a layout can
 * build them.
 */
#include "recovery/app/JMRebuildDialogs.h"

#include <algorithm>
#include <cstring>

#include "appframework/ZUtilityLaunch.h"
#include "foundation/NumberFormatting.h"
#include "platform/files/Files.h"
#include "platform/files/VolumeList.h"
#include "platform/resources/ResourceManager.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LTableSelector.h"
#include "platform/ui/core/URegistrar.h"
#include "recovery/app/JMBrokerLink.h"
#include "recovery/app/JMDiskRegistry.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMPaneText.h"
#include "recovery/engine/JMCompare.h"
#include "recovery/engine/JmScavenge.h"
#include "platform/text/ShownText.h"

namespace {

using jm::EnableIf;
using jm::IndexedText;
using jm::Pascal;
using jm::Substitute;
using jm::ToPascal;

// The longest path asked of FSRefMakePath. AddDifference makes its buffer one byte larger, so that
// the text ends in a zero.
constexpr UInt32 kMaxPath = 8192;
constexpr UInt16 kRowHeight = 16;  // one terminal row: a row never shares a cell with the next
constexpr SInt16 kTextInset = 5;
constexpr ResIDT kRowTraits = 130;
constexpr SInt16 kWholeVolumeTextItem = 14;
constexpr SInt16 kCatalogRangeTextItem = 15;

// One such function is made for each registered class; the registrar calls it with the stream the
// new object reads its layout from.
template <class T>
SReanimated CreateRebuildObject(LStream* stream) {
  return SReanimated::Of(new T(stream));
}

// A path from the disk is shown as text only: control characters and
// bytes that are not UTF-8 become '?'.
bool ValidUTF8(const std::string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The top bits of the first byte tell how many bytes follow: 0xC3 >> 5 is 6, so one; 0xE2 >> 4
    // is 0xE, so two; 0xF0 >> 3 is 0x1E, so three. A byte such as 0x80, which can only continue a
    // sequence, gives 0 and the text is refused.
    const size_t extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
    if (extra == 0) return false;
    // Each following byte has to begin with the bits 10. The test against n comes first, so a
    // sequence cut off by the end of the text is refused without reading past it.
    for (size_t k = 1; k <= extra; ++k)
      if (i + k >= n || (static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += extra + 1;
  }
  return true;
}

// The platform's launch of the viewer by its path on the startup volume;
// nothing when it is not installed there.
void LaunchViewer() {
  VolumeList::Entry system;
  if (!VolumeList::Instance().SystemVolume(&system)) return;
  HFSUniStr255 name{};
  if (FSGetVolumeInfo(FSVolumeRefNum(system.refNum), 0, nullptr, kFSVolInfoNone, nullptr, &name, nullptr) != noErr)
    return;
  std::string path;
  for (UInt16 i = 0; i < name.length; ++i) {
    // The name becomes part of a colon-separated path of single bytes, so a name with a colon or a
    // character beyond ASCII cannot be carried over and nothing is launched.
    if (name.unicode[i] >= 0x80 || name.unicode[i] == ':') return;
    path += char(name.unicode[i]);
  }
  // The constant begins with a slash, so "/Applications/" turns into ":Applications:" and can be
  // joined to the volume's name with no separator added.
  std::string rest = kJMDiskViewerPath;
  std::replace(rest.begin(), rest.end(), '/', ':');
  path += rest;
  // ToPascal would cut a longer path without a word, and the cut path would name something else.
  if (path.size() > 255) return;
  Str255 hfsPath;
  ToPascal(path, hfsPath);
  ProcessSerialNumber psn{};
  (void)ZUtilityLaunch::LaunchApplicationByPath(hfsPath, 0, &psn);
}

// What the options window calls at the end of its creation. SetViewerLauncher swaps it, and a null
// there brings LaunchViewer back.
void (*sViewerLauncher)() = &LaunchViewer;

}  // namespace

// ---- verifying ------------------------------------------------------------------

void JMRebuildVerifyingWindow::FinishCreateSelf() {
  LDialogBox::FinishCreateSelf();
  fBar = dynamic_cast<LProgressBar*>(FindPaneByID(1102));
  fCancel = dynamic_cast<LControl*>(FindPaneByID(1101));
  if (fCancel != nullptr) fCancel->AddListener(this);
}

// Fits a 64-bit total to a bar that counts in SInt32. A total of 0x300000000 is halved twice to
// 0xC0000000, leaving fShift at 2, and the maximum is then capped at 0x7FFFFFFF. The halvings add
// to fShift, so call this once per window and before the first SetValue, which shifts by the same
// amount.
void JMRebuildVerifyingWindow::SetRange(UInt64 total) {
  while ((total >> 32) != 0) {
    total >>= 1;
    ++fShift;
  }
  if (fBar != nullptr) fBar->SetMaxValue(SInt32(std::min<UInt64>(total, 0x7FFFFFFF)));
}

SInt32 JMRebuildVerifyingWindow::GetMaximum() const { return fBar != nullptr ? fBar->GetMaxValue() : 0; }

void JMRebuildVerifyingWindow::SetValue(UInt64 value) {
  const SInt32 shown = SInt32(std::min<UInt64>(value >> fShift, 0x7FFFFFFF));
  // Many values fall on the same shown number, and the bar is touched only when that number
  // changes: with fShift at 2, the values 4 to 7 all show as 1.
  if (fBar != nullptr && fBar->GetValue() != shown) fBar->SetValue(shown);
}

void JMRebuildVerifyingWindow::ListenToMessage(MessageT message, void* ioParam) {
  if (message == msg_Cancel) {
    if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->CancelVerifying();
    return;  // the window is gone
  }
  LDialogBox::ListenToMessage(message, ioParam);
}

// ---- comparison ------------------------------------------------------------------

void JMRebuildComparisonTable::FinishCreateSelf() {
  ZCommanderTable::FinishCreateSelf();
  // One row is selected at a time; HandleNavigationKey asks this selector where to move from.
  SetTableSelector(new LTableSingleSelector(this));
  TableIndexT rows = 0, cols = 0;
  GetTableSize(rows, cols);
  // A column is added only when the layout brought none. The rest of the class counts on column 1
  // being there.
  if (cols == 0) InsertCols(1, 0);
  SetColWidth(UInt16(GetFrameSize().width), 1, 1);
  SetRowHeight(kRowHeight, 1, 0x7FFFFFFF);
}

// Works out the row to go to in `to`, where 0 means that the key is left to the base class. With a
// frame 160 high a page is 160 / 16 = 10 rows: from row 25 of 30, Page Up goes to 15 and Page Down
// to 30, while Page Up from row 8 stops at 1.
void JMRebuildComparisonTable::HandleNavigationKey(const EventRecord& keyEvent) {
  TableIndexT rows = 0, cols = 0;
  GetTableSize(rows, cols);
  LTableSelector* selector = GetTableSelector();
  if (selector == nullptr || rows == 0 || cols == 0) return;
  const UInt8 code = UInt8(keyEvent.message & charCodeMask);
  const STableCell selected = selector->GetFirstSelectedCell();
  // No selection counts as row 0, so Page Up then goes to row 1 and Page Down to the last row of
  // the first page.
  const TableIndexT row = selected.IsNullCell() ? 0 : selected.row;
  // At least one row, so that the page keys still move in a frame lower than a row.
  const TableIndexT page = std::max<TableIndexT>(1, TableIndexT(GetFrameSize().height / kRowHeight));
  TableIndexT to = 0;
  switch (code) {
    case kHomeCharCode: to = 1; break;
    case kEndCharCode: to = rows; break;
    case kPageUpCharCode: to = row > page ? row - page : 1; break;
    case kPageDownCharCode: to = std::min<TableIndexT>(rows, row + page); break;
    // With a row selected `to` stays 0, and the base class moves the selection by one.
    case kDownArrowCharCode: if (row == 0) to = 1; break;  // the first row, not the last
    default: break;
  }
  if (to == 0) {
    ZCommanderTable::HandleNavigationKey(keyEvent);
    return;
  }
  const STableCell cell(to, 1);
  UnselectAllCells();
  SelectCell(cell);
  ScrollCellIntoFrame(cell);
}

// The two vectors grow together, so row r finds its path and its mark at index r - 1. Both are
// filled before InsertRows, so that the texts are there if the new row is drawn at once.
void JMRebuildComparisonTable::AddPath(const std::string& path, const std::string& mark) {
  fPaths.push_back(ShownText(path));
  fMarks.push_back(mark);
  TableIndexT rows = 0, cols = 0;
  GetTableSize(rows, cols);
  InsertRows(1, rows);
  // `rows` was read before the insertion, so the new row is rows + 1.
  SetRowHeight(kRowHeight, rows + 1, rows + 1);
}

// Places the mark first, since the path gets the width that is left. In a cell from 0 to 200 with
// a mark 60 wide, the mark starts at 200 - 5 - 60 = 135, and the path starts at 5 with 135 - 10 =
// 125 to fill.
void JMRebuildComparisonTable::DrawCell(const STableCell& cell, const Rect& localRect) {
  // Table rows count from 1, so row 0 and rows past the last path have no text to draw.
  if (cell.row == 0 || cell.row > fPaths.size()) return;
  // The font has to be set before GetFontInfo and StringWidth, which both measure with the port's
  // current font.
  if (Handle traits = GetResource(FourCC("Txtr"), kRowTraits)) (void)SetPortTextTraits(traits, nullptr);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 baseline = SInt16(localRect.top + info.ascent);
  SInt16 right = localRect.right;
  // The mark at the right end, whole; the path cut in the middle before it.
  if (const std::string& mark = fMarks[cell.row - 1]; !mark.empty()) {
    Str255 text;
    ToPascal(mark, text);
    // A mark wider than the cell starts at the cell's left edge; the width left for the path is
    // then held at 0 below.
    right = SInt16(std::max<SInt32>(localRect.left, right - kTextInset - StringWidth(text)));
    MoveTo(right, baseline);
    DrawString(text);
  }
  Str255 text;
  ToPascal(fPaths[cell.row - 1], text);
  (void)TruncString(SInt16(std::max(0, right - localRect.left - 2 * kTextInset)), text, truncMiddle);
  MoveTo(SInt16(localRect.left + kTextInset), baseline);
  DrawString(text);
}

void JMRebuildComparisonTable::ResizeFrameBy(SInt16 widthDelta, SInt16 heightDelta, Boolean refresh) {
  LTableView::ResizeFrameBy(widthDelta, heightDelta, refresh);
  // The column follows the frame, which keeps the marks at the visible right end. The width is
  // held at 0 or more because a negative one would turn into a large number as UInt16.
  SetColWidth(UInt16(std::max<SInt32>(0, GetColWidth(1) + widthDelta)), 1, 1);
}

bool ComparisonSummary::VolumeAgrees() const {
  if (!volumeRead) return true;  // nothing known says otherwise
  // Equal totals are not enough: if the volume and the preview hold 100 items each but one of the
  // preview's is missing from the volume, onlyInPreview is 1 and they do not agree.
  return listing.headerRead && listing.unreadableNodes == 0 && listing.Items() == previewItems &&
         onlyInPreview == 0 && AllTreesPass(verdicts);
}

// Index 0 is the data fork, index 1 the resource fork. A fork that kept all it should is left out:
// kept {4096, 0} of {9000, 0} names only the data fork, since 0 of 0 is whole. Two short forks are
// joined with a comma.
std::string IncompleteMark(const UInt64 kept[2], const UInt64 expected[2]) {
  std::string forks;
  for (int fork = 0; fork < 2; ++fork) {
    if (kept[fork] >= expected[fork]) continue;
    if (!forks.empty()) forks += ", ";
    forks += Substitute(IndexedText(kJMComparisonTextsID, fork == 0 ? kJMDataForkItem : kJMResourceForkItem),
                        {std::to_string(kept[fork]), std::to_string(expected[fork])});
  }
  return Substitute(IndexedText(kJMComparisonTextsID, kJMIncompleteItem), {forks});
}

void JMRebuildComparisonWindow::FinishCreateSelf() {
  LDialogBox::FinishCreateSelf();
  fTable = dynamic_cast<JMRebuildComparisonTable*>(FindPaneByID(1202));
  fButton = dynamic_cast<LControl*>(FindPaneByID(1201));
  fCountCaption = FindPaneByID(4);
  // The list takes the keys from the start; Return still answers OK.
  if (fTable != nullptr) SetLatentSub(fTable);
  if (fButton != nullptr) fButton->AddListener(this);
}

OSErr JMRebuildComparisonWindow::AddDifference(const CompareDifference& difference) {
  ++fCount;
  // A volume number of 0 means that there is no file to name; the difference still counts and this
  // is no error.
  if (difference.item.vRefNum == 0) return noErr;
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(&difference.item, &ref)) return err;
  std::vector<UInt8> path(kMaxPath + 1, 0);
  if (OSStatus err = FSRefMakePath(&ref, path.data(), kMaxPath)) return OSErr(err);
  const std::string text(reinterpret_cast<const char*>(path.data()));
  // Checked before the table is touched, so a refused path leaves the count raised but adds no
  // row.
  if (!ValidUTF8(text)) return paramErr;
  // The byte counts are read for this kind alone; rows of other kinds get an empty mark.
  const bool incomplete = difference.kind == CompareDifference::kFileIncomplete;
  if (fTable != nullptr) fTable->AddPath(text, incomplete ? IncompleteMark(difference.kept, difference.expected) : "");
  return noErr;
}

void JMRebuildComparisonWindow::ShowSummary(const ComparisonSummary& summary) {
  // An empty text hides its pane. When the volume was not read, panes 6 and 8 therefore go away,
  // while pane 7 still tells what the preview holds.
  auto show = [this](PaneIDT id, const std::string& text) {
    LPane* pane = FindPaneByID(id);
    if (pane == nullptr) return;
    Str255 p;
    ToPascal(text, p);
    pane->SetDescriptor(p);
    jm::ShowIf(pane, !text.empty());
  };
  std::string volume, checker;
  if (summary.volumeRead) {
    const JmCatalogListing& l = summary.listing;
    // An unreadable header comes first, as without it there is no listing to count. Otherwise
    // unreadable nodes decide the text: 120 items with 3 such nodes give both numbers, 120 items
    // with none give just the 120.
    volume = !l.headerRead ? IndexedText(kJMComparisonTextsID, kJMListedNothingItem)
             : l.unreadableNodes != 0
                 ? Substitute(IndexedText(kJMComparisonTextsID, kJMListedItem),
                              {std::to_string(l.Items()), std::to_string(l.unreadableNodes)})
                 : Substitute(IndexedText(kJMComparisonTextsID, kJMListedWholeItem), {std::to_string(l.Items())});
    std::string trees;
    for (const TreeVerdict& v : summary.verdicts) {
      if (!trees.empty()) trees += ", ";
      trees += Substitute(IndexedText(kJMComparisonTextsID, kJMTreeItem), {v.tree, v.Text()});
    }
    checker = Substitute(IndexedText(kJMComparisonTextsID, kJMCheckerItem), {trees});
  }
  show(6, volume);
  show(7, Substitute(IndexedText(kJMComparisonTextsID, kJMPreviewItem),
                     {std::to_string(summary.previewItems), std::to_string(summary.onlyInPreview)}));
  show(8, checker);
}

// AddDifference raises the count without touching the caption, so call this once the differences
// are in.
void JMRebuildComparisonWindow::ShowCount() {
  if (fCountCaption == nullptr) return;
  Str255 text;
  ToPascal(std::to_string(fCount), text);
  fCountCaption->SetDescriptor(text);
}

namespace {

// Ends the preview the way out of the options window does: the scanned
// volume, mounted for reading only meanwhile, is unmounted (the scan's end
// mounts it again as it was), then the preview goes (only its image, or
// the whole scan too). False when a step failed (its alert was shown).
bool EndPreviewSteps(bool discardOnly) {
  JMBrokerLink* broker = JMBrokerLink::Get();
  // Without a broker there is no preview to end, which counts as success and lets the caller go
  // on.
  if (broker == nullptr) return true;
  broker->OpenOptionsBusyWindow();
  OSErr err = broker->UnmountScannedVolume();
  // The preview is touched only after the scanned volume has been unmounted, and `err` keeps the
  // first failure. The busy window is closed either way.
  if (err == noErr) err = discardOnly ? broker->DiscardPreview() : broker->EndPreview(false, true);
  broker->CloseOptionsBusyWindow();
  return err == noErr;
}

// Whether the program may quit: not while its preview stays mounted.
bool PreviewEndedForQuit() {
  JMBrokerLink* broker = JMBrokerLink::Get();
  // The preview is ended in full here, not just its image discarded, because no rebuild will
  // follow.
  return broker == nullptr || !broker->IsPreviewPresent() || EndPreviewSteps(false);
}

}  // namespace

Boolean JMRebuildComparisonWindow::AttemptQuitSelf(SInt32 saveOption) {
  // Quitting here (also on a hang-up) gives back what the preview holds.
  return PreviewEndedForQuit() && LDialogBox::AttemptQuitSelf(saveOption);
}

void JMRebuildComparisonWindow::ListenToMessage(MessageT message, void* ioParam) {
  if (message == msg_OK) {
    JMBrokerLink* broker = JMBrokerLink::Get();
    if (broker != nullptr) broker->ForgetWindow(this);
    const bool whole = fWholeVolume;
    Hide();
    if (broker != nullptr) broker->ShowRebuildOptions(whole);
    // Closing ends this window, so it comes after the last use of the object and is followed by a
    // return.
    DoClose();
    return;
  }
  LDialogBox::ListenToMessage(message, ioParam);
}

// ---- options -------------------------------------------------------------------------

void JMRebuildOptionsWindow::SetViewerLauncher(void (*launcher)()) {
  sViewerLauncher = launcher != nullptr ? launcher : &LaunchViewer;
}

void JMRebuildOptionsWindow::FinishCreateSelf() {
  LDialogBox::FinishCreateSelf();
  fRebuild = dynamic_cast<LControl*>(FindPaneByID(1301));
  fWhole = dynamic_cast<LControl*>(FindPaneByID(1302));
  fDiscard = dynamic_cast<LControl*>(FindPaneByID(1303));
  fWholeText = FindPaneByID(1304);
  fWholeNote = FindPaneByID(5);
  fRebuildNote = FindPaneByID(7);
  fRebuildText = FindPaneByID(4);
  fPreviewLabel = FindPaneByID(8);
  fPreviewName = FindPaneByID(9);
  fIncompleteNote = FindPaneByID(10);
  // Stays hidden until ShowIncompleteCount is given a count other than 0.
  jm::ShowIf(fIncompleteNote, false);
  for (LControl* button : {fRebuild, fWhole, fDiscard})
    if (button != nullptr) button->AddListener(this);
  // The main window has to listen here to receive the restore or whole-volume scan that
  // ListenToMessage broadcasts.
  if (JMBrokerLink* broker = JMBrokerLink::Get())
    if (JMMainWindow* main = broker->GetMainWindow()) AddListener(main);
  sViewerLauncher();
}

void JMRebuildOptionsWindow::SetPreviewVolume(SInt16 vRefNum) {
  // A volume number of 0, or a volume whose name cannot be read, leaves the name pane as it was.
  if (fPreviewName == nullptr || vRefNum == 0) return;
  HFSUniStr255 name{};
  if (FSGetVolumeInfo(FSVolumeRefNum(vRefNum), 0, nullptr, kFSVolInfoNone, nullptr, &name, nullptr) != noErr) return;
  // As the disk list shows it.
  Str255 shown;
  VolumeNameToPString(name, shown);
  fPreviewName->SetDescriptor(shown);
}

void JMRebuildOptionsWindow::ShowWholeVolumeScanned() {
  // The whole volume has been scanned already, so the wider scan is no longer offered and the text
  // beside it says why.
  for (LPane* pane : {static_cast<LPane*>(fWhole), fWholeText, fWholeNote}) EnableIf(pane, false);
  Str255 text;
  GetIndString(text, kJMRebuildTextsID, kWholeVolumeTextItem);
  if (fWholeText != nullptr) fWholeText->SetDescriptor(text);
}

// The counterpart of ShowWholeVolumeScanned: the same three panes are enabled again and the text
// is changed back.
void JMRebuildOptionsWindow::ShowCatalogRangeScan() {
  for (LPane* pane : {static_cast<LPane*>(fWhole), fWholeText, fWholeNote}) EnableIf(pane, true);
  Str255 text;
  GetIndString(text, kJMRebuildTextsID, kCatalogRangeTextItem);
  if (fWholeText != nullptr) fWholeText->SetDescriptor(text);
}

void JMRebuildOptionsWindow::EnableRebuildOnDisk() {
  for (LPane* pane : {static_cast<LPane*>(fRebuild), fRebuildNote, fRebuildText}) EnableIf(pane, true);
}

void JMRebuildOptionsWindow::DisableRebuildOnDisk() {
  for (LPane* pane : {static_cast<LPane*>(fRebuild), fRebuildNote, fRebuildText}) EnableIf(pane, false);
}

void JMRebuildOptionsWindow::ShowNoPreview(bool wholeVolumeMayHelp) {
  for (LPane* pane : {fPreviewLabel, fPreviewName}) jm::ShowIf(pane, false);
  DisableRebuildOnDisk();
  // When a whole-volume scan may help, its panes keep the state they have and are not enabled
  // here, so an earlier ShowWholeVolumeScanned still holds.
  if (!wholeVolumeMayHelp)
    for (LPane* pane : {static_cast<LPane*>(fWhole), fWholeText, fWholeNote}) EnableIf(pane, false);
}

void JMRebuildOptionsWindow::ShowIncompleteCount(size_t count) {
  if (fIncompleteNote == nullptr) return;
  Str255 text;
  ToPascal(Substitute(IndexedText(kJMComparisonTextsID, kJMIncompleteCountItem), {std::to_string(count)}), text);
  fIncompleteNote->SetDescriptor(text);
  jm::ShowIf(fIncompleteNote, count != 0);
}

// Each choice first ends the preview as far as it must, and then `next` holds what the main window
// is to do. Discarding leaves `next` at 0, so nothing is broadcast. If a step fails the window
// stays open, and the user can choose again.
void JMRebuildOptionsWindow::ListenToMessage(MessageT message, void* ioParam) {
  MessageT next = 0;
  switch (message) {
    case msg_JMRebuildOnDisk:
      // Only the preview's image is discarded, because the restore that follows still needs the
      // scan.
      if (!EndPreviewSteps(true)) return;  // the failing step showed its alert
      next = msg_JMRestore;
      break;
    case msg_JMScanWholeVolume:
      if (!EndPreviewSteps(false)) return;
      next = cmd_JMScanWhole;
      break;
    case msg_JMDiscardPreview:
      if (!EndPreviewSteps(false)) return;
      break;
    default:
      LDialogBox::ListenToMessage(message, ioParam);
      return;
  }
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->ForgetWindow(this);
  Hide();
  // The window is itself the broadcaster, so the message has to go out before DoClose.
  if (next != 0) BroadcastMessage(next, nullptr);
  DoClose();
}

Boolean JMRebuildOptionsWindow::ObeyCommand(CommandT command, void* ioParam) {
  // True says that the command was handled, so a quit whose preview could not be ended goes no
  // further.
  if (command == cmd_JMQuit && !PreviewEndedForQuit()) return true;
  return LDialogBox::ObeyCommand(command, ioParam);
}

Boolean JMRebuildOptionsWindow::AttemptQuitSelf(SInt32 saveOption) {
  // The program cannot quit while the preview stays mounted.
  return PreviewEndedForQuit() && LDialogBox::AttemptQuitSelf(saveOption);
}

// ---- rebuild progress ---------------------------------------------------------------

void JMRebuildProgressWindow::FinishCreateSelf() {
  LDialogBox::FinishCreateSelf();
  if (auto* button = dynamic_cast<LControl*>(FindPaneByID(1004))) button->AddListener(this);
}

void JMRebuildProgressWindow::ListenToMessage(MessageT message, void* ioParam) {
  if (message == msg_Cancel) {
    // The broker closes this window, so nothing of it may be used after the call.
    if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->CloseRebuildProgressWindow();
    return;
  }
  LDialogBox::ListenToMessage(message, ioParam);
}

// ---- the scan's summary ---------------------------------------------------------------

void JmScavengeSummaryDialog::FinishCreateSelf() {
  LDialogBox::FinishCreateSelf();
  for (PaneIDT id : {PaneIDT(1), PaneIDT(2)})
    if (auto* button = dynamic_cast<LControl*>(FindPaneByID(id))) button->AddListener(this);
}

// Call this before SetSummary, which picks its closing words by fWholeVolume. The scan is
// borrowed: the dialog never deletes it.
void JmScavengeSummaryDialog::SetScan(JmScavenge* scan) {
  fScan = scan;
  fWholeVolume = scan != nullptr && scan->IsWholeVolume();
}

void JmScavengeSummaryDialog::SetSummary(UInt32 count, UInt64 size, bool enableFirst) {
  Str255 a, b, c, bytes;
  GetIndString(a, kJMRebuildTextsID, 3);
  GetIndString(b, kJMRebuildTextsID, 2);
  GetIndString(c, kJMRebuildTextsID, fWholeVolume ? 5 : 4);
  FormatByteSize(size, bytes);
  Str255 text;
  // The sentence is put together as item 3, the count, item 2, the size, and then item 5 for a
  // whole-volume scan or item 4 for any other.
  ToPascal(Pascal(a) + std::to_string(count) + Pascal(b) + Pascal(bytes) + Pascal(c), text);
  if (LPane* pane = FindPaneByID(3)) pane->SetDescriptor(text);
  EnableIf(FindPaneByID(1), enableFirst);
}

void JmScavengeSummaryDialog::ListenToMessage(MessageT message, void* ioParam) {
  if ((message == 1 || message == 2) && fScan != nullptr) {
    JmScavenge* scan = fScan;
    // Cleared before the scan's work starts, so a second click arriving meanwhile finds no scan
    // and falls through to the base class.
    fScan = nullptr;
    Hide();
    if (message == 1) scan->RebuildOnDisk();
    else scan->RescanWholeVolume();
    DoClose();
    return;
  }
  LDialogBox::ListenToMessage(message, ioParam);
}

// Ties each class ID to the function that builds its object. A new window or table class in these
// dialogs needs its own line here.
void RegisterRebuildDialogClasses() {
  URegistrar::RegisterClass(JMRebuildVerifyingWindow::class_ID, &CreateRebuildObject<JMRebuildVerifyingWindow>);
  URegistrar::RegisterClass(JMRebuildComparisonWindow::class_ID, &CreateRebuildObject<JMRebuildComparisonWindow>);
  URegistrar::RegisterClass(JMRebuildComparisonTable::class_ID, &CreateRebuildObject<JMRebuildComparisonTable>);
  URegistrar::RegisterClass(JMRebuildOptionsWindow::class_ID, &CreateRebuildObject<JMRebuildOptionsWindow>);
  URegistrar::RegisterClass(JMRebuildProgressWindow::class_ID, &CreateRebuildObject<JMRebuildProgressWindow>);
  URegistrar::RegisterClass(JmScavengeSummaryDialog::class_ID, &CreateRebuildObject<JmScavengeSummaryDialog>);
}
