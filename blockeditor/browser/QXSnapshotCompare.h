// The compare report: a live item against a snapshot file or another live
// item, folders walked side by side in catalog order, written as Mac text
// (carriage returns) from the texts of STR# 280. Works on items and open
// files only, so that it needs no window.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "appframework/FileUtilities.h"
#include "blockeditor/browser/QXSnapshotFile.h"
#include "platform/files/Files.h"

constexpr ResID kQXCompareTexts = 280;

// The compare options: the first flag byte of the preferences as it
// stands, the node-flags switch of the second byte as 0x100.
enum : UInt16 {
  kQXCompareOwners = 0x40,
  kQXComparePermissions = 0x20,
  kQXCompareSizes = 0x10,
  kQXCompareContents = 0x08,
  kQXCompareDates = 0x04,
  kQXCompareNodeIDs = 0x02,
  kQXCompareFinderFlags = 0x01,
  kQXCompareNodeFlags = 0x100,
};

// A date of the report: the long date form, ", " and the time with seconds.
std::string QXReportDateText(UInt32 seconds);

// The options set in the block editor's preferences.
UInt16 QXCompareOptionsFromPreferences();

// Items of STR# 280 the commands show.
enum : SInt16 {
  kQXCompareNoOptions = 1,
  kQXCompareWritten = 6,
  kQXCompareNotWritten = 7,
  kQXCompareSnapshotUnopened = 8,
  kQXCompareStopped = 9,
  kQXCompareNoSelection = 10,
  kQXCompareFileWithFolder = 11,
  kQXCompareDamagedSnapshot = 56,
};

class QXSnapshotCompare {
 public:
  // The report is an open data fork, written from its position; the
  // snapshot (0 for two live items) is read from its position.
  QXSnapshotCompare(FSIORefNum report, UInt16 options, FSIORefNum snapshot);

  // Writes the header and compares first with second (ignored with a
  // snapshot), then closes the report (and deletes it when it could not be
  // written whole) and the snapshot. The alert to show: 6 written, 7 the
  // report could not be written, 9 stopped by an error, 56 the snapshot is
  // damaged (the report so far is kept).
  SInt16 Run(const FSSpec* first, const FSSpec* second);

  // The lines of item 55 (and 52 to 54) for two open forks, read from their
  // start in 4096-byte chunks; true when they are equal.
  bool CompareOpenForks(FSIORefNum fork1, FSIORefNum fork2, std::string* lines);

 private:
  // One item of a folder: live (how the File Manager names it), or of the snapshot
  // (where its record starts).
  struct Child {
    std::u16string name;
    FSSpec spec;
    SInt64 recordAt;
  };
  void WriteHeader(const FSSpec* first, const FSSpec* second);
  void CompareSnapshotItems(const FSSpec* first, const FSSpec* second);
  void CompareItemForks(const FSSpec* first, const FSSpec* second);
  void CompareForkPair(FSIORefNum fork1, FSIORefNum fork2, bool opened, const std::string& firstPath,
                       const std::string& secondPath, SInt16 differItem, SInt16 unopenedItem);
  void WriteOwnershipBlock(const QXSnapshotRecord& a, const QXSnapshotRecord& b, const std::string& firstPath,
                           const std::string& secondPath);
  void WriteAttributeBlock(const QXSnapshotRecord& a, const QXSnapshotRecord& b, const std::string& firstPath,
                           const std::string& secondPath);
  // A folder pair being walked: the items of each side, paired by name,
  // and how far the walk has come.
  struct Level;
  // The first half of CompareSnapshotItems: the pair's own lines; for two
  // folders their level, pushed on *levels (none when the snapshot side's
  // items cannot be read).
  void StartPair(const FSSpec* first, const FSSpec* second, std::vector<std::unique_ptr<Level>>* levels);
  void StartFolder(const FSSpec* first, UInt32 firstFolderID, const FSSpec* second, UInt32 secondFolderID,
                   const std::string& firstPath, std::vector<std::unique_ptr<Level>>* levels);
  // The level's next item: a line, or a pair to start. False when the
  // level is done.
  bool StepFolder(Level* level, std::vector<std::unique_ptr<Level>>* levels);
  // What is left of a level: items of the second side only, and the
  // snapshot read on past the folder's contents.
  void FinishFolder(Level* level);

  std::vector<Child> LiveChildren(FSVolumeRefNum vRefNum, UInt32 folderID);
  // The folder's items in the snapshot, each passed over with everything
  // below it; *after the position past them. False when it is damaged.
  bool SnapshotChildren(UInt32 folderID, std::vector<Child>* children, SInt64* after);
  static std::u16string Units(const HFSUniStr255& name);
  static HFSUniStr255 UniName(const std::u16string& units);

  // The snapshot side: reading and passing over items.
  enum class Peek { kChild, kEnd };
  Peek PeekSnapshotChild(UInt32 parentID, HFSUniStr255* name);
  bool ReadSnapshotRecord(QXSnapshotRecord* record);
  bool ReadSnapshotName(HFSUniStr255* name, bool* atEnd);
  void PassOverSnapshotItem();
  // The folder's contents, its record having been read (from `recordAt`;
  // -1 when not known): where they and every folder's in them end is
  // remembered.
  void PassOverSnapshotContents(const QXSnapshotRecord& record, SInt64 recordAt);
  bool ReadSnapshot(void* bytes, SInt32 count, bool* nothingRead);
  void Damaged();

  void Write(const std::string& text);
  void WriteItem(SInt16 item);
  std::string Text(SInt16 item);
  std::string Path(const FSSpec* spec);
  static std::string NameText(const HFSUniStr255& name);

  FSIORefNum fReport;
  UInt16 fOptions;
  FSIORefNum fSnapshot;
  OSErr fWriteError = noErr;
  bool fDamaged = false;
  FolderPathTexts fPaths;
  // Where a snapshot folder's contents end, by where its record starts:
  // passed over once, a folder is never read through again.
  std::unordered_map<SInt64, SInt64> fContentsEnd;
};
