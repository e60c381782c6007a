/*
 * Writes a text report of how a live item differs from a second live item or from one recorded in
 * a snapshot file. Run writes the header, then the folder pairs are walked depth first on a stack
 * of levels: StartPair writes a pair's differences and may push a level, and StepFolder takes the
 * next item of the innermost one. The snapshot is read through one shared fork position, which
 * must stand at a name or just past one when a reader is called, so the order of reads and seeks
 * matters. Damage and write errors are remembered in fields that end the walk.
 */
#include "blockeditor/browser/QXSnapshotCompare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "appframework/FileUtilities.h"
#include "blockeditor/base/QXAppPrefs.h"
#include "devices/ZCarbonFileEnumerator.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/UnicodeNames.h"
#include "platform/resources/TextResources.h"
#include "platform/text/DateTimeStrings.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// A text for people on Linux: its lines end in LF (the texts from the
// resources end theirs in CR, as the resource sources write them).
constexpr char kLineEnd = '\n';
constexpr const char* kIndent = "    ";
constexpr SInt32 kChunkSize = 4096;

// The options in the order of the report's header, with their items.
struct OptionName {
  UInt16 bit;
  SInt16 item;
};
constexpr OptionName kOptionNames[] = {
    {kQXCompareOwners, 21},    {kQXComparePermissions, 22}, {kQXCompareSizes, 23},       {kQXCompareContents, 24},
    {kQXCompareDates, 25},     {kQXCompareNodeIDs, 26},     {kQXCompareFinderFlags, 27}, {kQXCompareNodeFlags, 28},
};

// An exact, case-sensitive match; sizeof counts the terminating zero, so the length wanted is 9.
// Both sides leave such items out of their lists, but the item counts compared under
// kQXCompareSizes come from the records and are not adjusted for them.
bool IsDSStore(const HFSUniStr255& name) {
  static constexpr char kName[] = ".DS_Store";
  if (name.length != sizeof kName - 1) return false;
  for (UInt16 i = 0; i < name.length; ++i)
    if (name.unicode[i] != UniChar(kName[i])) return false;
  return true;
}

// A 32-bit value has at most 11 octal digits, so the buffer also holds the terminator. 493 gives
// "755", with no leading zero.
std::string Octal(UInt32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%o", unsigned(value));
  return text;
}

std::string Hex4(UInt16 value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", unsigned(value));
  return text;
}

std::string Line(const std::string& path) { return kIndent + path + kLineEnd; }

// Closes its fork at the end of the scope, also on an early return or an exception; 0 means
// nothing was opened. It must not be copied, as both copies would close the same fork.
class ForkHolder {
 public:
  ~ForkHolder() {
    if (fRefNum) FSClose(fRefNum);
  }
  FSIORefNum fRefNum = 0;
};

}  // namespace

// Both toolbox calls fill Pascal strings: the length is in byte 0 and the text starts at byte 1.
std::string QXReportDateText(UInt32 seconds) {
  Str255 date, time;
  DateString(seconds, longDate, date, nullptr);
  TimeString(seconds, true, time, nullptr);
  return std::string(reinterpret_cast<const char*>(date + 1), date[0]) + ", " +
         std::string(reinterpret_cast<const char*>(time + 1), time[0]);
}

// With no preference set the result is 0. A comparison run with 0 still reports items found on one
// side only, as those lines do not depend on the options.
UInt16 QXCompareOptionsFromPreferences() {
  static constexpr std::pair<QXPrefBit, UInt16> kBits[] = {
      {kQXPrefCompareOwners, kQXCompareOwners},       {kQXPrefComparePermissions, kQXComparePermissions},
      {kQXPrefCompareSizes, kQXCompareSizes},         {kQXPrefCompareContents, kQXCompareContents},
      {kQXPrefCompareDates, kQXCompareDates},         {kQXPrefCompareNodeIDs, kQXCompareNodeIDs},
      {kQXPrefCompareFinderFlags, kQXCompareFinderFlags}, {kQXPrefCompareNodeFlags, kQXCompareNodeFlags},
  };
  UInt16 options = 0;
  for (const auto& [pref, bit] : kBits)
    if (QXPrefIsSet(pref)) options |= bit;
  return options;
}

// Only stores the references. Run closes both forks and there is no destructor to do it, so Run
// has to be called once, and only once, for each object.
QXSnapshotCompare::QXSnapshotCompare(FSIORefNum report, UInt16 options, FSIORefNum snapshot)
    : fReport(report), fOptions(options), fSnapshot(snapshot) {}

SInt16 QXSnapshotCompare::Run(const FSSpec* first, const FSSpec* second) {
  bool stopped = false;
  try {
    WriteHeader(first, second);
    if (!fDamaged) CompareSnapshotItems(first, fSnapshot ? nullptr : second);
  } catch (...) {
    stopped = true;
  }
  if (fSnapshot) FSClose(fSnapshot);
  // The report is kept if it was written without error, even when the walk stopped early or the
  // snapshot was damaged. A report that could not be written or closed outranks the other results.
  if (CloseOutputFile(fReport, fWriteError == noErr) != noErr) return kQXCompareNotWritten;
  if (stopped) return kQXCompareStopped;
  if (fDamaged) return kQXCompareDamagedSnapshot;
  return kQXCompareWritten;
}

// ---- Report text -----------------------------------------------------------

void QXSnapshotCompare::Write(const std::string& text) {
  // The first error sticks: later calls write nothing, so the report never continues after a gap,
  // and the loop in CompareSnapshotItems ends on it.
  if (fWriteError || text.empty()) return;
  std::string lines = text;
  std::replace(lines.begin(), lines.end(), '\r', kLineEnd);
  SInt32 count = SInt32(lines.size());
  fWriteError = FSWrite(fReport, &count, lines.data());
  // A short write without an error code counts as a failure too, or a truncated report would pass
  // for a whole one.
  if (!fWriteError && size_t(count) != lines.size()) fWriteError = ioErr;
}

std::string QXSnapshotCompare::Text(SInt16 item) {
  Str255 text;
  GetIndString(text, kQXCompareTexts, item);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void QXSnapshotCompare::WriteItem(SInt16 item) { Write(Text(item)); }

std::string QXSnapshotCompare::Path(const FSSpec* spec) {
  Str255 text = {0};
  // When no path can be built the bare name stands in, so the line still says which item is meant.
  if (fPaths.Get(spec, true, text) != noErr) return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string QXSnapshotCompare::NameText(const HFSUniStr255& name) {
  Str255 text = {0};
  UnicodeToPascalName(&name, text, 0, true, 0);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// With a snapshot this also reads the name of its first item, which leaves the fork at that item's
// record, where StartPair goes on reading. It must therefore run before the comparison. A snapshot
// with no first name, an empty file included, counts as damaged.
void QXSnapshotCompare::WriteHeader(const FSSpec* first, const FSSpec* second) {
  WriteItem(18);
  Write(Line(Path(first)));
  if (fSnapshot) {
    HFSUniStr255 name{};
    bool atEnd = false;
    if (!ReadSnapshotName(&name, &atEnd)) {
      Damaged();
      return;
    }
    Write(Text(19) + NameText(name) + ":" + kLineEnd);
  } else {
    Write(Line(Path(second)));
  }
  WriteItem(20);
  std::string names;
  for (const OptionName& option : kOptionNames)
    if (fOptions & option.bit) names += Text(option.item);
  Write(names + kLineEnd);
}

// ---- Pairs -----------------------------------------------------------------

struct QXSnapshotCompare::Level {
  std::vector<Child> left, right;
  // Indices into right for each name, highest first, so that back() is the lowest one not yet
  // paired.
  std::map<std::u16string, std::vector<size_t>> byName;
  std::vector<bool> used;
  // nextLeft is the next first-side item to handle; the second-side items before nextRight have
  // been paired or reported already.
  size_t nextLeft = 0, nextRight = 0;
  SInt64 after = 0;
  std::string firstPath;
};

void QXSnapshotCompare::CompareSnapshotItems(const FSSpec* first, const FSSpec* second) {
  // Folders nest deeper than a call per level could go: the folder pairs
  // being walked are a stack of their own, the innermost last.
  std::vector<std::unique_ptr<Level>> levels;
  StartPair(first, second, &levels);
  // After damage or a write error the open levels are simply dropped, without the lines
  // FinishFolder would add.
  while (!levels.empty() && !fDamaged && !fWriteError) {
    // StepFolder may push a level, which makes the vector move its pointers. The Level objects
    // stay where they are on the heap, so the pointer passed here remains valid. The new level is
    // then the innermost and is finished before its parent goes on.
    if (StepFolder(levels.back().get(), &levels)) continue;
    FinishFolder(levels.back().get());
    levels.pop_back();
  }
}

// With a snapshot, second is null and the fork must stand just past the item's name: the record is
// read from there, and a folder's contents follow directly after it.
void QXSnapshotCompare::StartPair(const FSSpec* first, const FSSpec* second,
                                  std::vector<std::unique_ptr<Level>>* levels) {
  if (fDamaged || fWriteError) return;
  // A snapshot holds sizes but no fork contents, so contents are compared only between two live
  // files.
  if (!fSnapshot && (fOptions & kQXCompareContents) && IsFileFSSpec(first) && IsFileFSSpec(second))
    CompareItemForks(first, second);

  FSCatalogInfo info{};
  GetFSSpecCatalogInfo(first, &info, kQXSnapshotCatalogBits, nullptr, nullptr, nullptr);
  const QXSnapshotRecord a = QXSnapshotRecord::FromCatalogInfo(info);
  QXSnapshotRecord b;
  if (fSnapshot) {
    if (!ReadSnapshotRecord(&b)) return;
  } else {
    FSCatalogInfo other{};
    GetFSSpecCatalogInfo(second, &other, kQXSnapshotCatalogBits, nullptr, nullptr, nullptr);
    b = QXSnapshotRecord::FromCatalogInfo(other);
  }
  const std::string firstPath = Path(first);
  const std::string secondPath = fSnapshot ? std::string() : Path(second);
  WriteOwnershipBlock(a, b, firstPath, secondPath);
  WriteAttributeBlock(a, b, firstPath, secondPath);

  if (a.IsFolder()) {
    // Without a snapshot a second item that is a file has no contents.
    const UInt32 secondFolder = fSnapshot || b.IsFolder() ? b.nodeID : 0;
    // A folder paired with a file still gets a level, so that its items are reported as being on
    // one side only. For a live file the ID 0 gives an empty list. A snapshot file keeps its own
    // ID, which no item of a well-formed snapshot has as its parent, so its list is empty too.
    StartFolder(first, a.nodeID, second, secondFolder, firstPath, levels);
  } else if (fSnapshot && b.IsFolder()) {
    // A snapshot folder whose live namesake is a file: its contents are
    // not compared, but must not be taken for the enclosing folder's.
    PassOverSnapshotContents(b, -1);
  }
}

void QXSnapshotCompare::WriteOwnershipBlock(const QXSnapshotRecord& a, const QXSnapshotRecord& b,
                                            const std::string& firstPath, const std::string& secondPath) {
  // Either difference opens the block, but below only the value that differs gets a line: the same
  // owner with another group gives the group line alone.
  const bool owners = (fOptions & kQXCompareOwners) && (a.owner != b.owner || a.group != b.group);
  const bool permissions = (fOptions & kQXComparePermissions) && a.Permissions() != b.Permissions();
  if (!owners && !permissions) return;
  // An item of a snapshot has no path of its own, so the block then names the live item only.
  std::string block = Text(29) + Line(firstPath);
  if (!fSnapshot) block += Line(secondPath);
  const std::string versus = Text(33);
  if (owners && a.owner != b.owner)
    block += Text(30) + std::to_string(a.owner) + versus + std::to_string(b.owner) + kLineEnd;
  if (owners && a.group != b.group)
    block += Text(31) + std::to_string(a.group) + versus + std::to_string(b.group) + kLineEnd;
  if (permissions)
    block += Text(32) + Octal(a.Permissions()) + versus + Octal(b.Permissions()) + kLineEnd;
  Write(block);
}

void QXSnapshotCompare::WriteAttributeBlock(const QXSnapshotRecord& a, const QXSnapshotRecord& b,
                                            const std::string& firstPath, const std::string& secondPath) {
  const bool dates = fOptions & kQXCompareDates;
  const bool created = dates && a.createDate != b.createDate;
  const bool modified = dates && a.modDate != b.modDate;
  const bool ids = (fOptions & kQXCompareNodeIDs) && a.nodeID != b.nodeID;
  const bool sizes = fOptions & kQXCompareSizes;
  // The kind of the first item decides which sizes are compared. A folder's record keeps its item
  // count in the data size field, so it must not be reported as a number of bytes.
  const bool valence = sizes && a.IsFolder() && a.Valence() != b.Valence();
  const bool dataSize = sizes && !a.IsFolder() && a.dataSize != b.dataSize;
  const bool rsrcSize = sizes && !a.IsFolder() && a.rsrcSize != b.rsrcSize;
  const bool finder = (fOptions & kQXCompareFinderFlags) && a.finderFlags != b.finderFlags;
  const bool nodeFlags = (fOptions & kQXCompareNodeFlags) && a.nodeFlags != b.nodeFlags;
  if (!created && !modified && !ids && !valence && !dataSize && !rsrcSize && !finder && !nodeFlags) return;

  std::string block = Text(34) + Line(firstPath);
  if (!fSnapshot) block += Line(secondPath);
  const std::string versus = Text(33);
  auto pair = [&](SInt16 item, const std::string& one, const std::string& two) {
    block += Text(item) + one + versus + two + kLineEnd;
  };
  if (created) pair(35, QXReportDateText(a.createDate), QXReportDateText(b.createDate));
  if (modified) pair(36, QXReportDateText(a.modDate), QXReportDateText(b.modDate));
  if (ids) pair(37, std::to_string(a.nodeID), std::to_string(b.nodeID));
  if (valence) pair(40, std::to_string(a.Valence()), std::to_string(b.Valence()));
  if (dataSize) pair(38, std::to_string(a.dataSize), std::to_string(b.dataSize));
  if (rsrcSize) pair(39, std::to_string(a.rsrcSize), std::to_string(b.rsrcSize));
  if (finder) pair(41, Hex4(a.finderFlags), Hex4(b.finderFlags));
  // The exclusive or leaves the bits that differ. Flags 0x0001 against 0x0000 differ in the lock
  // bit, so the line gives item 43 for the first and 44 for the second.
  if (nodeFlags && ((a.nodeFlags ^ b.nodeFlags) & kFSNodeLockedMask)) {
    auto lock = [&](const QXSnapshotRecord& r) { return Text(r.nodeFlags & kFSNodeLockedMask ? 43 : 44); };
    block += Text(42) + lock(a) + " vs. " + lock(b) + kLineEnd;
  }
  Write(block);
}

// ---- Folders ---------------------------------------------------------------

std::u16string QXSnapshotCompare::Units(const HFSUniStr255& name) {
  // Names are kept as plain UTF-16 units without folding or normalising, so the map in Level pairs
  // only names that are equal unit by unit.
  return std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length);
}

HFSUniStr255 QXSnapshotCompare::UniName(const std::u16string& units) {
  HFSUniStr255 name{};
  // HFSUniStr255 has room for 255 units; a longer string is cut there instead of running past the
  // array.
  name.length = UInt16(units.size() <= 255 ? units.size() : 255);
  for (UInt16 i = 0; i < name.length; ++i) name.unicode[i] = units[i];
  return name;
}

std::vector<QXSnapshotCompare::Child> QXSnapshotCompare::LiveChildren(FSVolumeRefNum vRefNum, UInt32 folderID) {
  std::vector<Child> children;
  ZVolFileEnumerator* made = nullptr;
  // A folder that cannot be enumerated gives an empty list and no error, just as ID 0 does, so the
  // items of the other side are then reported as unpaired.
  if (folderID == 0 ||
      ZCarbonFileEnumerator::Create(&made, vRefNum, nullptr, folderID, false, ZVolFileEnumerator::kFolderListFIFO))
    return children;
  const std::unique_ptr<ZVolFileEnumerator> enumerator(made);
  VolFileItemRec item{};
  while (enumerator->NextItem(&item) == noErr) {
    HFSUniStr255 name{};
    GetFSSpecUnicodeName(&item.spec, &name);
    if (IsDSStore(name)) continue;
    children.push_back({Units(name), item.spec, 0});
  }
  return children;
}

// Needs the fork at the first item after the folder's record. Each child's record position is kept
// so that StepFolder can return to it in whatever order the names are paired.
bool QXSnapshotCompare::SnapshotChildren(UInt32 folderID, std::vector<Child>* children, SInt64* after) {
  for (;;) {
    HFSUniStr255 name{};
    if (PeekSnapshotChild(folderID, &name) != Peek::kChild) break;
    // The peek has left the fork at the child's record, so the position read here is the one to
    // keep.
    SInt64 record = 0;
    if (FSGetForkPosition(fSnapshot, &record) != noErr) Damaged();
    if (!fDamaged) PassOverSnapshotItem();
    if (fDamaged) return false;
    // Left out only after it has been passed over: its bytes must be consumed, or the next peek
    // would meet the same item again.
    if (!IsDSStore(name)) children->push_back({Units(name), FSSpec{}, record});
  }
  // The loop also ends when a peek finds damage, so the flag is tested before the position is
  // taken as the end of the folder.
  if (fDamaged || FSGetForkPosition(fSnapshot, after) != noErr) {
    Damaged();
    return false;
  }
  return true;
}

void QXSnapshotCompare::StartFolder(const FSSpec* first, UInt32 firstFolderID, const FSSpec* second,
                                    UInt32 secondFolderID, const std::string& firstPath,
                                    std::vector<std::unique_ptr<Level>>* levels) {
  // Each side is read whole and the items are paired by their exact names:
  // the catalog's order folds case, so a merge by code units would take
  // "apple" and "Banana" for items of one side only.
  auto level = std::make_unique<Level>();
  level->left = LiveChildren(first->vRefNum, firstFolderID);
  if (!fSnapshot) level->right = LiveChildren(second->vRefNum, secondFolderID);
  else if (!SnapshotChildren(secondFolderID, &level->right, &level->after)) return;
  // Filled from the end so that equal names are used up in list order. For the right side x, y, x
  // the entry for x is 2, 0, and the first x of the left side takes index 0.
  for (size_t k = level->right.size(); k-- > 0;) level->byName[level->right[k].name].push_back(k);
  level->used.assign(level->right.size(), false);
  level->firstPath = firstPath;
  levels->push_back(std::move(level));
}

bool QXSnapshotCompare::StepFolder(Level* level, std::vector<std::unique_ptr<Level>>* levels) {
  // Second-side items without a partner may still be left here; FinishFolder reports them.
  if (level->nextLeft == level->left.size()) return false;
  const Child& one = level->left[level->nextLeft++];
  auto match = level->byName.find(one.name);
  if (match == level->byName.end() || match->second.empty()) {
    Write(Text(45) + Path(&one.spec) + kLineEnd);
    return true;
  }
  // With a, c on the left and a, b, c on the right, a takes index 0 and nextRight becomes 1. Then
  // c takes index 2, the loop reports b at index 1, and the pair c follows.
  const size_t j = match->second.back();
  match->second.pop_back();
  // Items of the second side only are said where the merge of two lists
  // in the same order says them: before the next pair that follows them.
  for (; level->nextRight < j; ++level->nextRight)
    if (!level->used[level->nextRight]) {
      level->used[level->nextRight] = true;
      const Child& only = level->right[level->nextRight];
      if (fSnapshot) Write(Text(45) + Text(46) + level->firstPath + NameText(UniName(only.name)) + kLineEnd);
      else Write(Text(45) + Path(&only.spec) + kLineEnd);
    }
  level->used[j] = true;
  if (level->nextRight == j) ++level->nextRight;
  // Listing the children left the fork past the whole folder and earlier pairs have moved it
  // since, so every pair must first seek to its own record.
  if (fSnapshot && FSSetForkPosition(fSnapshot, fsFromStart, level->right[j].recordAt) != noErr) {
    Damaged();
    return true;
  }
  StartPair(&one.spec, fSnapshot ? nullptr : &level->right[j].spec, levels);
  return true;
}

void QXSnapshotCompare::FinishFolder(Level* level) {
  for (size_t k = 0; k < level->right.size(); ++k) {
    if (level->used[k]) continue;
    if (fSnapshot) Write(Text(45) + Text(46) + level->firstPath + NameText(UniName(level->right[k].name)) + kLineEnd);
    else Write(Text(45) + Path(&level->right[k].spec) + kLineEnd);
  }
  // On past the folder's contents, whatever the pairs read last.
  if (fSnapshot && !fDamaged && FSSetForkPosition(fSnapshot, fsFromStart, level->after) != noErr) Damaged();
}

// ---- Forks -----------------------------------------------------------------

void QXSnapshotCompare::CompareItemForks(const FSSpec* first, const FSSpec* second) {
  const std::string firstPath = Path(first), secondPath = Path(second);
  {
    // The inner scope closes the data forks before the resource forks are opened. If the first
    // open fails the second is not tried, and its reference stays 0 and is not closed.
    ForkHolder one, two;
    const bool opened = FSpOpenDF(first, fsRdPerm, &one.fRefNum) == noErr &&
                        FSpOpenDF(second, fsRdPerm, &two.fRefNum) == noErr;
    CompareForkPair(one.fRefNum, two.fRefNum, opened, firstPath, secondPath, 47, 50);
  }
  ForkHolder one, two;
  const bool opened = FSpOpenRF(first, fsRdPerm, &one.fRefNum) == noErr &&
                      FSpOpenRF(second, fsRdPerm, &two.fRefNum) == noErr;
  CompareForkPair(one.fRefNum, two.fRefNum, opened, firstPath, secondPath, 48, 51);
}

void QXSnapshotCompare::CompareForkPair(FSIORefNum fork1, FSIORefNum fork2, bool opened, const std::string& firstPath,
                                        const std::string& secondPath, SInt16 differItem, SInt16 unopenedItem) {
  if (!opened) {
    Write(Text(49) + Line(firstPath) + Text(unopenedItem) + kLineEnd);
    return;
  }
  // The lines are collected first because the heading that goes above them is needed only if the
  // forks turn out to differ; equal forks leave no trace in the report.
  std::string lines;
  if (CompareOpenForks(fork1, fork2, &lines)) return;
  Write(Text(differItem) + Line(firstPath) + Line(secondPath) + lines + kLineEnd);
}

bool QXSnapshotCompare::CompareOpenForks(FSIORefNum fork1, FSIORefNum fork2, std::string* lines) {
  SInt64 length1 = 0, length2 = 0;
  // Forks of different length, or whose length cannot be read, are reported as such and their
  // bytes are not compared.
  if (FSGetForkSize(fork1, &length1) != noErr || FSGetForkSize(fork2, &length2) != noErr || length1 != length2) {
    *lines += Text(52) + kLineEnd;
    return false;
  }
  if (FSSetForkPosition(fork1, fsFromStart, 0) || FSSetForkPosition(fork2, fsFromStart, 0)) {
    *lines += Text(54) + "1" + kLineEnd + Text(53) + "0" + kLineEnd;
    return false;
  }
  const std::string runText = Text(55);
  std::vector<UInt8> chunk1(kChunkSize), chunk2(kChunkSize);
  SInt64 noted = 0;
  bool equal = true, cleanEnd = false;
  for (;;) {
    // Keeps the offset at which this chunk starts; the run offsets below are counted from it.
    FSGetForkPosition(fork1, &noted);
    SInt32 count1 = kChunkSize, count2 = kChunkSize;
    // FSRead replaces the count with the bytes actually read and gives eofErr when the fork ends
    // first. In a fork of 5000 bytes the second read returns 904 bytes together with eofErr, and
    // those bytes still have to be compared.
    const OSErr err1 = FSRead(fork1, &count1, chunk1.data());
    const OSErr err2 = FSRead(fork2, &count2, chunk2.data());
    if ((err1 && err1 != eofErr) || (err2 && err2 != eofErr)) {
      *lines += Text(54) + (err1 && err1 != eofErr ? "1" : "2") + kLineEnd;
      equal = false;
      break;
    }
    bool chunkEqual = true;
    if (count1 != count2) {
      *lines += Text(52) + kLineEnd;
      chunkEqual = false;
    } else if (std::memcmp(chunk1.data(), chunk2.data(), size_t(count1)) != 0) {
      chunkEqual = false;
      // Each run of differing bytes gets one line. If bytes 10 to 12 of the chunk at 4096 differ,
      // the line gives length 3 and offset 4106. A run that crosses a chunk boundary is reported
      // as two.
      for (SInt32 i = 0; i < count1;) {
        if (chunk1[size_t(i)] == chunk2[size_t(i)]) {
          ++i;
          continue;
        }
        const SInt32 start = i;
        while (i < count1 && chunk1[size_t(i)] != chunk2[size_t(i)]) ++i;
        std::string line = runText;
        // The placeholders are two characters each, a percent sign and the byte 1 or 2. They are
        // searched for separately, so the text may have them in either order or leave one out.
        const size_t length = line.find("%\x01");
        if (length != std::string::npos) line.replace(length, 2, std::to_string(i - start));
        const size_t offset = line.find("%\x02");
        if (offset != std::string::npos) line.replace(offset, 2, std::to_string(noted + start));
        *lines += line + kLineEnd;
      }
    }
    equal = equal && chunkEqual;
    // A fork of exactly 8192 bytes ends on a third read of 0 bytes, which compares as equal. Two
    // empty forks end the same way on the first read.
    if (err1 == eofErr || err2 == eofErr) {
      cleanEnd = err1 == eofErr && err2 == eofErr && chunkEqual;
      break;
    }
  }
  // Reached after a read error, a lone end of file or a difference in the last chunk. The offset
  // added is where that chunk starts, not the differing byte.
  if (!cleanEnd) {
    *lines += Text(53) + std::to_string(noted) + kLineEnd;
    equal = false;
  }
  return equal;
}

// ---- The snapshot side -----------------------------------------------------

void QXSnapshotCompare::Damaged() { fDamaged = true; }

// Succeeds only if all the bytes arrived; an end of file reported along with the full count is no
// failure. The flag lets a caller tell an end between two items from one in the middle of an item.
bool QXSnapshotCompare::ReadSnapshot(void* bytes, SInt32 count, bool* nothingRead) {
  SInt32 got = count;
  const OSErr err = FSRead(fSnapshot, &got, bytes);
  if (nothingRead) *nothingRead = got == 0;
  return (err == noErr || err == eofErr) && got == count;
}

// A name is a big-endian count of UTF-16 units followed by the units, so "ab" takes 6 bytes. False
// with *atEnd set means that no further item follows and is not damage by itself.
bool QXSnapshotCompare::ReadSnapshotName(HFSUniStr255* name, bool* atEnd) {
  UInt8 bytes[2 * 255];
  bool nothing = false;
  *atEnd = false;
  if (!ReadSnapshot(bytes, 2, &nothing)) {
    if (nothing) *atEnd = true;
    else Damaged();
    return false;
  }
  const UInt16 length = GetBE16(bytes);
  // The length is checked before the units are read, because the buffer holds 255 of them at most.
  if (length > 255 || (length > 0 && !ReadSnapshot(bytes, 2 * SInt32(length), nullptr))) {
    Damaged();
    return false;
  }
  name->length = length;
  for (UInt16 i = 0; i < length; ++i) name->unicode[i] = GetBE16(bytes + 2 * i);
  return true;
}

bool QXSnapshotCompare::ReadSnapshotRecord(QXSnapshotRecord* record) {
  UInt8 bytes[kQXSnapshotRecordSize + 4];
  // The marker behind every record shows that the reader is still in step with the items; after a
  // wrong seek or missing bytes it would not be found here.
  if (!ReadSnapshot(bytes, sizeof bytes, nullptr) || GetBE32(bytes + kQXSnapshotRecordSize) != kQXSnapshotMarker) {
    Damaged();
    return false;
  }
  *record = QXSnapshotRecord::Decode(bytes);
  return true;
}

// Reads the next name and the first 8 bytes of its record, where the parent ID is at offset 4, and
// then seeks back. With an item at 100 and a name of 3 units, a child leaves the fork at its
// record at 108, any other item at 100.
QXSnapshotCompare::Peek QXSnapshotCompare::PeekSnapshotChild(UInt32 parentID, HFSUniStr255* name) {
  SInt64 start = 0;
  if (FSGetForkPosition(fSnapshot, &start) != noErr) {
    Damaged();
    return Peek::kEnd;
  }
  bool atEnd = false;
  if (!ReadSnapshotName(name, &atEnd)) return Peek::kEnd;
  UInt8 bytes[8];
  if (!ReadSnapshot(bytes, sizeof bytes, nullptr)) {
    Damaged();
    return Peek::kEnd;
  }
  const bool child = GetBE32(bytes + 4) == parentID;
  // A child: back to its record; else the folder ended: back to the item.
  const SInt64 back = child ? start + 2 + 2 * SInt64(name->length) : start;
  if (FSSetForkPosition(fSnapshot, fsFromStart, back) != noErr) Damaged();
  return child && !fDamaged ? Peek::kChild : Peek::kEnd;
}

// Needs the fork at a record. For a file, reading the record already passes it over, as nothing
// else belongs to it.
void QXSnapshotCompare::PassOverSnapshotItem() {
  SInt64 recordAt = 0;
  if (FSGetForkPosition(fSnapshot, &recordAt) != noErr) return Damaged();
  QXSnapshotRecord record;
  if (!ReadSnapshotRecord(&record) || !record.IsFolder()) return;
  // A folder passed over before: straight past its contents.
  auto known = fContentsEnd.find(recordAt);
  if (known != fContentsEnd.end()) {
    if (FSSetForkPosition(fSnapshot, fsFromStart, known->second) != noErr) Damaged();
    return;
  }
  PassOverSnapshotContents(record, recordAt);
}

void QXSnapshotCompare::PassOverSnapshotContents(const QXSnapshotRecord& record, SInt64 recordAt) {
  // Pre-order: everything below the folder follows it at once, each item's
  // parent being the folder or a folder met since. Where each folder's
  // contents end is noted on the way, while the items come in that order
  // (the folders open around the one being read, innermost last).
  std::set<UInt32> folders{record.nodeID};
  struct Open {
    UInt32 folderID;
    SInt64 recordAt;
  };
  // The chain of folders from the one passed over down to the current item; openIDs holds the same
  // IDs for quick lookup.
  std::vector<Open> open;
  std::unordered_set<UInt32> openIDs;
  // Without a record position there is no key to store an end under, so the contents are then only
  // passed over.
  bool noting = recordAt >= 0;
  if (noting) {
    open.push_back({record.nodeID, recordAt});
    openIDs.insert(record.nodeID);
  }
  // The folders opened after the item's parent end where the item starts;
  // all of them when the contents end there (parent 0).
  auto closeDownTo = [&](UInt32 parentID, SInt64 at) {
    // A parent met earlier but no longer open: out of order, note no more.
    if (parentID != 0 && !openIDs.count(parentID)) noting = false;
    while (noting && !open.empty() && open.back().folderID != parentID) {
      fContentsEnd[open.back().recordAt] = at;
      openIDs.erase(open.back().folderID);
      open.pop_back();
    }
  };
  while (!fDamaged) {
    SInt64 start = 0;
    if (FSGetForkPosition(fSnapshot, &start) != noErr) return Damaged();
    HFSUniStr255 name;
    bool atEnd = false;
    if (!ReadSnapshotName(&name, &atEnd)) {
      if (atEnd) closeDownTo(0, start);
      return;
    }
    UInt8 bytes[8];
    if (!ReadSnapshot(bytes, sizeof bytes, nullptr)) return Damaged();
    const UInt32 parentID = GetBE32(bytes + 4);
    // The first item with a parent not met here belongs to an enclosing folder. The fork goes back
    // to its start, so that the next reader finds its name.
    if (!folders.count(parentID)) {
      closeDownTo(0, start);
      if (FSSetForkPosition(fSnapshot, fsFromStart, start) != noErr) Damaged();
      return;
    }
    // If folder 10 holds folder 11 and then file 13, reading 13 with parent 10 closes 11, and the
    // end noted for 11 is the start of 13.
    closeDownTo(parentID, start);
    // Back over the 8 bytes looked at, so that the record is read whole and its marker is checked.
    const SInt64 innerAt = start + 2 + 2 * SInt64(name.length);
    if (FSSetForkPosition(fSnapshot, fsFromStart, innerAt) != noErr) return Damaged();
    QXSnapshotRecord inner;
    if (!ReadSnapshotRecord(&inner)) return;
    if (inner.IsFolder()) {
      // An ID stays in this set after its folder is closed: the set decides what still belongs to
      // the contents, while openIDs only guards the noted ends.
      folders.insert(inner.nodeID);
      // A folder ID met twice: the order cannot be trusted to end it.
      if (noting && !openIDs.insert(inner.nodeID).second) noting = false;
      if (noting) open.push_back({inner.nodeID, innerAt});
    }
  }
}
