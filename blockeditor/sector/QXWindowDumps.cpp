// The sector window's long commands between the disk and files: Save Key
// Structures, Copy Blocks to File and Paste Fork. They run on the main
// thread in 32 KB chunks with a progress window whose Stop ends them, and
// the first error ends each of them and is what its alert reports.
#include "blockeditor/sector/QXWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/QXItemUtilities.h"
#include "blockeditor/base/QXMiscDialogs.h"
#include "blockeditor/base/QXProgressWindow.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/FileTypesAndCreation.h"
#include "foundation/Forks.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LButtons.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt32 kChunkBytes = 32768;
constexpr UInt32 kYieldTicks = 15;
constexpr UInt32 kLargestHeaderNode = 8192;
constexpr OSType kDumpCreator = FourCC("ttxt");
constexpr OSType kDumpType = FourCC("TEXT");
constexpr OSType kAnyCode = FourCC("????");

// Items of the dialog texts (278), the captions (282) and the messages (2001).
enum : SInt16 {
  kKeyStructuresMessage = 6,
  kKeyStructuresPrefix = 7,
  kCopyMessage = 8,
  kSplitCopyMessage = 9,
  kRangeSuffix = 10,
  kCopyNameWords = 11,
  kForkChooserMessage = 12,
  kCopyCaption = 1,
  kPasteCaption = 2,
  kPasteError = 3,
  kCannotWriteFile = 25,
  kKeyStructuresWritten = 26,
  kSeveralFiles = 32,
  kCopied = 33,
  kCopyStopped = 34,
  kCopyFailed = 35,
  kConfirmPaste = 36,
  kWhichFork = 37,
  kNoUsableFork = 38,
  kDoesNotFit = 39,
  kPasted = 40,
  kPasteStopped = 41,
};

// Navigation option flags of the copy's put dialog: no type pop-up, no
// translation.
constexpr NavDialogOptionFlags kCopyDialogFlags = 7;

UInt64 sCopyFileLimit = kQXCopyFileLimit;

std::string Decimal(UInt64 value) { return std::to_string(value); }

void ToPascal(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Item `item` of `listID` with %1 and %2 replaced; numbers are written in
// full, whatever their size.
void FillItem(SInt16 listID, SInt16 item, ConstStr255Param one, ConstStr255Param two, Str255 out) {
  Str255 text = {0};
  GetIndString(text, listID, item);
  ConstStr255Param values[4] = {nullptr, one, two, nullptr};
  SubstitutePlaceholders(text, values, out);
}

// Closes an open fork at the end of its scope; Close answers its error.
class OpenFork {
 public:
  explicit OpenFork(FSIORefNum refNum = 0) : fRefNum(refNum) {}
  ~OpenFork() { Close(); }
  OpenFork(const OpenFork&) = delete;
  OpenFork& operator=(const OpenFork&) = delete;
  FSIORefNum Get() const { return fRefNum; }
  void Reset(FSIORefNum refNum) {
    Close();
    fRefNum = refNum;
  }
  OSErr Close() {
    if (fRefNum == 0) return noErr;
    const OSErr err = FSClose(fRefNum);
    fRefNum = 0;
    return err;
  }

 private:
  FSIORefNum fRefNum;
};

// A new string: `base` followed by the given texts.
CFMutableStringRef AppendedName(CFStringRef base, std::initializer_list<const UInt8*> texts) {
  CFMutableStringRef name = base != nullptr ? CFStringCreateMutableCopy(nullptr, 255, base) : CFStringCreateMutable(nullptr, 255);
  if (name == nullptr) ThrowOSErr(memFullErr);
  for (const UInt8* added : texts) {
    if (added == nullptr || added[0] == 0) continue;
    if (CFStringRef text = CFStringCreateWithPascalString(nullptr, added, kCFStringEncodingMacRoman)) {
      CFStringAppend(name, text);
      CFRelease(text);
    }
  }
  return name;
}

// Reads `count` bytes at byte `position` of the I/O and appends them to
// the file. The bytes read are written even when the read ends short; the
// first error is the answer (a short read is the end of the disk).
OSErr AppendFromIO(ZIO* io, UInt64 position, UInt32 count, FSIORefNum file, std::vector<UInt8>& buffer) {
  if (count == 0) return noErr;
  UInt32 got = 0;
  OSErr err = io->SetPosition(position);
  if (err == noErr) err = io->Read(buffer.data(), count, &got);
  if (got > 0) {
    SInt32 length = SInt32(got);
    const OSErr written = FSWrite(file, &length, buffer.data());
    if (err == noErr) err = written != noErr ? written : (UInt32(length) != got ? OSErr(dskFulErr) : OSErr(noErr));
  }
  if (err == noErr && got < count) err = eofErr;
  return err;
}

}  // namespace

void QXWindow::SetCopyFileLimit(UInt64 bytes) {
  sCopyFileLimit = bytes == 0 ? kQXCopyFileLimit : std::min<UInt64>(bytes, kQXCopyFileLimit);
}

// ---------------------------------------------------------------- alerts

DialogItemIndex QXWindow::ShowDumpAlert(SInt16, SInt16, ConstStr255Param text, AlertLayout layout, AlertIcon icon) {
  return ShowTextAlert(text, layout, icon);
}

DialogItemIndex QXWindow::ShowNumbersAlert(SInt16 listID, SInt16 item, UInt64 one, UInt64 two, AlertLayout layout,
                                           AlertIcon icon) {
  Str255 first, second, text;
  ToPascal(Decimal(one), first);
  ToPascal(Decimal(two), second);
  FillItem(listID, item, first, second, text);
  return ShowDumpAlert(listID, item, text, layout, icon);
}

Boolean QXWindow::AskPasteDataFork() {
  static const UInt8 kDataFork[] = "\x09" "Data Fork";
  static const UInt8 kResourceFork[] = "\x0D" "Resource Fork";
  SetAlertDefaultButtonText(kDataFork);
  SetAlertCancelButtonText(kResourceFork);
  return ShowNumbersAlert(kQXMessagesListID, kWhichFork, 0, 0, kAlertLayoutDefaultCancel, kAlertIconNote) == 1;
}

OSErr QXWindow::AfterChunk(QXProgressWindow& progress, UInt64 chunks, UInt64& shown, UInt64 step) {
  YieldToEventsEvery(kYieldTicks);
  if (chunks - shown >= std::max<UInt64>(step, 1)) {
    progress.GetBar()->SetValue(SInt32(std::min<UInt64>(chunks, UInt64(INT32_MAX))));
    shown = chunks;
  }
  if (fStop) {
    fStop = false;
    return userCanceledErr;
  }
  return noErr;
}

// ---------------------------------------------------------------- key structures

void QXWindow::SaveKeyStructures() {
  if (fContentView == nullptr || fContentView->Document().GetIO() == nullptr) ThrowOSErr(kErrNilPointer);
  CFStringRef name = CopyDisplayName();
  QXCFReleaser holdName(name);
  OpenFork file(CreateOutputFileWithDialog(name, kKeyStructuresMessage, kKeyStructuresPrefix, kDumpCreator, kDumpType));
  if (file.Get() == 0) return;

  ZIO* io = fContentView->Document().GetIO();
  std::vector<UInt8> buffer(kChunkBytes);
  OSErr result = noErr;
  {
    QXMarkSaver mark(io);
    // Each structure is taken only while everything before it went well: the
    // file then holds the structures up to the first failure.
    auto append = [&](UInt64 position, UInt32 count) {
      if (result == noErr) result = AppendFromIO(io, position, count, file.Get(), buffer);
    };
    if (fPhysical) {
      // The driver descriptor map and the partition map.
      for (UInt64 i = 0; i < 8; ++i) append(i * 4096, 4096);
    } else {
      append(0, 512);     // boot blocks
      append(1024, 512);  // master directory block or volume header
      for (const UInt64 header : {fContentView->GetExtentsHeaderBlock(), fContentView->GetCatalogHeaderBlock()}) {
        if (header == 0 || result != noErr) continue;
        UInt32 got = 0;
        OSErr err = io->SetPosition(header * 512);
        if (err == noErr) err = io->Read(buffer.data(), 512, &got);
        if (err == noErr && got < 512) err = eofErr;
        if (err != noErr) {
          result = err;
          continue;
        }
        // The node size of the tree's header record.
        const UInt32 nodeSize = std::min<UInt32>(GetBE16(buffer.data() + 32), kLargestHeaderNode);
        append(header * 512, nodeSize);
      }
      const UInt64 sectors = fDevice != nullptr ? fDevice->GetSectorCount() : 0;
      if (sectors >= 2) append((sectors - 2) * 512, 512);  // the alternate header
      else if (result == noErr) result = eofErr;
    }
  }
  const OSErr closed = file.Close();
  if (result == noErr) result = closed;
  if (result == noErr)
    ShowNumbersAlert(kQXMessagesListID, kKeyStructuresWritten, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
  else
    ShowNumbersAlert(kQXMessagesListID, kCannotWriteFile, 0, 0, kAlertLayoutOneButton, kAlertIconCaution);
}

// ---------------------------------------------------------------- copy to file

void QXWindow::AskRangeAndCopyToFile() {
  if (fContentView == nullptr || fDevice == nullptr) ThrowOSErr(kErrNilPointer);
  UInt64 first = fContentView->Document().GetLastSector(), last = first;
  const UInt64 count = fDevice->GetSectorCount();
  const UInt64 maximum = count > 0 ? count - 1 : 0;
  if (QXMiscDialogs::AskBlockRange(this, first, last, maximum, false)) CopyRangeToFile(first, last);
}

void QXWindow::CopyRangeToFile(UInt64 first, UInt64 last) {
  if (fContentView == nullptr || fContentView->Document().GetIO() == nullptr) ThrowOSErr(kErrNilPointer);
  if (last < first) return;
  const UInt64 bytes = (last + 1 - first) * 512;
  ZIO* io = fContentView->Document().GetIO();
  QXMarkSaver mark(io);
  std::vector<UInt8> buffer(kChunkBytes);
  const UInt64 fileLimit = sCopyFileLimit;
  const bool split = bytes > fileLimit;

  QXProgressWindow progress(kQXCopyProgressLayoutID, this, this);
  const UInt64 maximum = (last - first) / 64;
  progress.GetBar()->SetMinValue(0);
  progress.GetBar()->SetMaxValue(SInt32(std::min<UInt64>(maximum, UInt64(INT32_MAX))));
  const UInt64 step = maximum / 200;
  {
    Str255 first1, last1, caption;
    ToPascal(Decimal(first), first1);
    ToPascal(Decimal(last), last1);
    FillItem(kQXProgressCaptionsID, kCopyCaption, first1, last1, caption);
    progress.SetCaption(caption);
  }

  // The default name: the disk's name, the copy's words, and for one file the range.
  CFStringRef display = CopyDisplayName();
  QXCFReleaser holdDisplay(display);
  Str255 words = {0}, range = {0};
  GetIndString(words, kQXDialogTextsListID, kCopyNameWords);
  if (!split) {
    Str255 first1, last1;
    ToPascal(Decimal(first), first1);
    ToPascal(Decimal(last), last1);
    FillItem(kQXDialogTextsListID, kRangeSuffix, first1, last1, range);
  }
  CFMutableStringRef defaultName = AppendedName(display, {words, range});
  QXCFReleaser holdDefault(defaultName);

  if (split) ShowNumbersAlert(kQXMessagesListID, kSeveralFiles, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
  ZNavigationPut dialog(0, kAnyCode, kAnyCode);
  dialog.SetOptionFlags(kCopyDialogFlags);
  dialog.SetMessageFromResource(kQXDialogTextsListID, split ? kSplitCopyMessage : kCopyMessage);
  FSRef folder;
  CFStringRef chosen = nullptr;
  Boolean replacing = false;
  if (!dialog.PutFile(&folder, &chosen, &replacing, defaultName)) {
    ShowNumbersAlert(kQXMessagesListID, kCopyStopped, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
    return;
  }
  QXCFReleaser holdChosen(chosen);
  progress.Show();

  OSErr result = noErr;
  UInt64 chunks = 0, shown = 0;
  for (UInt64 offset = 0; offset < bytes && result == noErr;) {
    const UInt64 length = std::min<UInt64>(fileLimit, bytes - offset);
    CFStringRef name = chosen;
    CFMutableStringRef fileName = nullptr;
    if (split) {
      // Blocks counted from the range's start, so the names read in order.
      Str255 from, to, suffix;
      ToPascal(Decimal(offset / 512), from);
      ToPascal(Decimal((offset + length) / 512 - 1), to);
      FillItem(kQXDialogTextsListID, kRangeSuffix, from, to, suffix);
      fileName = AppendedName(chosen, {suffix});
      name = fileName;
    }
    QXCFReleaser holdFileName(fileName);
    // The put dialog only asked about replacing: the old file goes first.
    ThrowIfOSErr(DeleteItemNamed(folder, name));
    FSRef made;
    ThrowIfOSErr(CreateFileWithCFStringName(&folder, name, kDumpCreator, kDumpType, &made, nullptr));
    FSIORefNum refNum = 0;
    ThrowIfOSErr(OpenDataForkOfFSRef(&made, fsRdWrPerm, &refNum));
    OpenFork file(refNum);

    for (UInt64 done = 0; done < length && result == noErr;) {
      const UInt32 want = UInt32(std::min<UInt64>(kChunkBytes, length - done));
      result = AppendFromIO(io, first * 512 + offset + done, want, file.Get(), buffer);
      done += want;
      ++chunks;
      const OSErr after = AfterChunk(progress, chunks, shown, step);
      if (result == noErr) result = after;
    }
    const OSErr closed = file.Close();
    if (result == noErr) result = closed;
    offset += length;
  }
  progress.Hide();

  if (result == noErr)
    ShowNumbersAlert(kQXMessagesListID, kCopied, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
  else if (result == userCanceledErr)
    ShowNumbersAlert(kQXMessagesListID, kCopyStopped, 0, 0, kAlertLayoutOneButton, kAlertIconCaution);
  else
    ShowNumbersAlert(kQXMessagesListID, kCopyFailed, 0, 0, kAlertLayoutOneButton, kAlertIconCaution);
}

// ---------------------------------------------------------------- paste fork

void QXWindow::ChooseAndPasteFork() {
  FSSpec file{};
  if (ChooseItemWithDialog(&file, kForkChooserMessage, kQXDialogTextsListID, false)) PasteFork(file);
}

void QXWindow::PasteFork(const FSSpec& file) {
  if (fContentView == nullptr || fContentView->Document().GetIO() == nullptr || fDevice == nullptr)
    ThrowOSErr(kErrNilPointer);
  FSCatalogInfo info{};
  const bool known = GetFSSpecCatalogInfo(&file, &info, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, nullptr, nullptr,
                                          nullptr) == noErr;
  const bool dataUsable = known && info.dataLogicalSize != 0;
  const bool resourceUsable = known && info.rsrcLogicalSize != 0;
  // Asked before anything else: there is nothing to confirm without a fork.
  if (!dataUsable && !resourceUsable) {
    ShowNumbersAlert(kQXMessagesListID, kNoUsableFork, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
    return;
  }
  bool useData = dataUsable;
  if (dataUsable && resourceUsable) useData = AskPasteDataFork();
  UInt64 length = useData ? info.dataLogicalSize : info.rsrcLogicalSize;

  const UInt64 start = fContentView->Document().GetLastSector();
  const UInt64 sectors = fDevice->GetSectorCount();
  const UInt64 room = sectors > start ? sectors - start : 0;
  const UInt64 blocks = length / 512 + (length % 512 != 0 ? 1 : 0);

  // A mounted volume is not written behind the file system's back, also
  // when this window shows the whole device or a partition holding it.
  ZMacFsVolume* volume = fDevice->GetVolume();
  if (((volume != nullptr && volume->IsMounted()) || TouchesMountedVolume(start, std::min(blocks, room))) &&
      !IsWritingMountedAllowed()) {
    ShowListAlert(kQXMountedVolumeItem);
    return;
  }
  // Another window's changes of this disk, written after the paste, could
  // put old bytes over the fork: they are written or reverted there first.
  const std::vector<QXDiskSharer*> others = QXDiskSharer::OthersOnDisk(this, fDevice);
  for (QXDiskSharer* other : others)
    if (other->HoldsUnwrittenChanges()) {
      ShowListAlert(kQXOtherWindowChangesItem);
      return;
    }
  if (ShowNumbersAlert(kQXMessagesListID, kConfirmPaste, blocks, 0, kAlertLayoutCancelDefault, kAlertIconCaution) == 1)
    return;
  if (blocks > room) {
    if (ShowNumbersAlert(kQXMessagesListID, kDoesNotFit, room, 0, kAlertLayoutDefaultCancel, kAlertIconNote) != 1)
      return;
    length = room * 512;
  }

  if (!SettleWritesBeforePaste(start, length)) return;

  FSIORefNum refNum = 0;
  OSErr result = useData ? FSpOpenDF(&file, fsRdPerm, &refNum) : FSpOpenRF(&file, fsRdPerm, &refNum);
  OpenFork fork(result == noErr ? refNum : 0);

  UInt64 written = 0;
  if (result == noErr) {
    QXProgressWindow progress(kQXCopyProgressLayoutID, this, this);
    const UInt64 maximum = length / kChunkBytes;
    progress.GetBar()->SetMinValue(0);
    progress.GetBar()->SetMaxValue(SInt32(std::min<UInt64>(maximum, UInt64(INT32_MAX))));
    Str255 name, where, caption;
    GetLongItemName(file, name);
    ToPascal(Decimal(start), where);
    FillItem(kQXProgressCaptionsID, kPasteCaption, name, where, caption);
    progress.SetCaption(caption);
    progress.Show();

    std::vector<UInt8> buffer(kChunkBytes);
    ZIO* io = fContentView->Document().GetIO();
    result = io->SetPosition(start * 512);
    UInt64 chunks = 0, shown = 0;
    while (result == noErr && written < length) {
      const UInt32 want = UInt32(std::min<UInt64>(kChunkBytes, length - written));
      SInt32 got = SInt32(want);
      result = FSRead(fork.Get(), &got, buffer.data());
      // The catalog's length is what was confirmed: a fork that ends
      // sooner has changed meanwhile.
      if (result == eofErr || (result == noErr && UInt32(got) < want)) result = eofErr;
      if (got > 0) {
        UInt32 put = 0;
        const OSErr err = io->Write(buffer.data(), UInt32(got), &put);
        written += put;
        if (result == noErr) result = err != noErr ? err : (put < UInt32(got) ? OSErr(eofErr) : OSErr(noErr));
      }
      ++chunks;
      const OSErr after = AfterChunk(progress, chunks, shown, maximum / 100);
      if (result == noErr) result = after;
    }
    progress.Hide();
  }
  const OSErr closed = fork.Close();
  if (result == noErr) result = closed;
  if (written != 0)
    for (QXDiskSharer* other : others) other->ReadBlocksAgain();

  // A move that leaves the view where it was reads the block again: the
  // paste may have changed it, and an edit of the old bytes written later
  // would put them back.
  auto show = [&](UInt64 block) {
    const UInt64 before = fContentView->Document().GetLastSector();
    fContentView->GoToBlock(block, false);
    if (fContentView->Document().GetLastSector() == before) fContentView->LoadBlock(false, 0);
  };
  if (result == userCanceledErr) {
    ShowNumbersAlert(kQXMessagesListID, kPasteStopped, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
    show(start);
    return;
  }
  if (result == noErr) {
    ShowNumbersAlert(kQXMessagesListID, kPasted, 0, 0, kAlertLayoutOneButton, kAlertIconNote);
    show(start + length / 512 + (length % 512 != 0 ? 1 : 0));
    return;
  }
  // The error with its number, and the view where the disk stops holding the fork.
  const UInt64 firstNotWritten = start + written / 512;
  Str255 number, block, text;
  ToPascal(std::to_string(result), number);
  ToPascal(Decimal(firstNotWritten), block);
  Str255 message = {0};
  GetIndString(message, kQXProgressCaptionsID, kPasteError);
  ConstStr255Param values[4] = {number, block, nullptr, nullptr};
  SubstitutePlaceholders(message, values, text);
  ShowDumpAlert(kQXProgressCaptionsID, kPasteError, text, kAlertLayoutOneButton, kAlertIconCaution);
  show(firstNotWritten);
}

// The changed block shown is where the paste starts, and queued writes are
// older than the paste: either reaching the disk after it would put stale
// bytes over the fork. The block is settled as before a move (Stay cancels
// the paste), and a queue that overlaps the paste is written first as
// Write Queue writes it; false when the paste must not go on.
Boolean QXWindow::SettleWritesBeforePaste(UInt64 start, UInt64 length) {
  fContentView->CommitEdits();
  if (fModified) {
    const SInt16 answer = AskSaveModifiedBlock(true);
    if (answer == 2) return false;
    if (answer == 1) fContentView->RevertBlock();
  }
  QXWrite* writer = fContentView->Document().GetWriter();
  if (writer == nullptr || writer->IsDirect() || length == 0) return true;
  const UInt64 unit = writer->GetBlockSize();
  const UInt64 first = start * 512, last = first + length - 1;
  bool overlaps = false;
  for (const QXWrite::PendingRange& range : writer->GetPendingRanges()) {
    if (range.length == 0 || (unit != 0 && range.blockNumber > last / unit)) continue;
    if (first < range.blockNumber * unit + range.length) overlaps = true;
  }
  if (!overlaps) return true;
  if (QueueTouchesMountedVolume() && !IsWritingMountedAllowed()) {
    ShowListAlert(kQXMountedVolumeItem);
    return false;
  }
  const OSErr flushed = writer->Flush();
  UpdateQueueCaption();
  if (flushed != noErr) {
    ShowListAlert(15);
    return false;
  }
  return true;
}
