// The volume chooser (a whole volume's wipe, 138; a free-space wipe, 139):
// the listed HFS and HFS Plus volumes, each with its size and where it
// lies, marked when locked, the startup volume or the program's own; OK only for a volume that may be wiped,
// Eject (its Command key, Alt in the terminal) for one that may be
// ejected. The list follows volume changes while the chooser is open.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LBroadcaster.h"
#include "wipe/app/YBRowList.h"
#include "wipe/app/YBWindows.h"

class YBDisk;

constexpr ResIDT kYBChooseWholeVolumeID = 138;
constexpr ResIDT kYBChooseFreeSpaceID = 139;
constexpr ClassIDT kYBSelectVolumeClassID = FourCC("YBsv");
constexpr ClassIDT kYBSelectVolListClassID = FourCC("YBdb");
enum : PaneIDT { kYBChooserOKPane = 1, kYBChooserListPane = 3, kYBChooserEjectPane = 4 };
constexpr MessageT msg_YBSelectVolume = FourCC("Slct");  // a double click or Return on a row
constexpr MessageT msg_YBEjectVolume = FourCC("Ejct");

// What the chooser knows of a volume, and what its buttons allow.
struct YBVolumeFacts {
  bool startup = false;
  bool programVolume = false;
  bool locked = false;
  bool ejectable = false;
};
struct YBChooserButtons {
  bool ok = false;
  bool eject = false;
};
YBChooserButtons ChooserButtonsFor(const YBVolumeFacts* selected);
// The row's text: its marks, then the name as text only (control
// characters replaced).
std::string VolumeRowText(const YBVolumeFacts& facts, ConstStr255Param name);

// How the chooser and the confirmations tell volumes of one name apart
// (texts of 'STR#' 132, Mac OS Roman, control characters replaced): a
// size; where a volume lies ("disk3s2 on a 640.0 MB Disk Image");
// the volume named with its size and place; what else of its disk is
// listed; why the chooser lists no volume.
constexpr SInt16 kYBVolumeTextsID = 132;
std::string VolumePlaceText(const YBDisk& disk);
std::string VolumeDescription(const YBDisk& disk);
// The other listed volumes of the volume's disk, described; a sentence.
std::string OtherVolumesText(const YBDisk& disk);

// The chooser's window; its layout data ends with the Eject button's
// command-key character.
class YBSelectVolume : public YBDialogBox {
 public:
  explicit YBSelectVolume(LStream* stream);
  UInt8 GetEjectKey() const { return fEjectKey; }

 private:
  UInt8 fEjectKey = 0;
};

class YBSelectVolList : public YBRowList {
 public:
  explicit YBSelectVolList(LStream* stream);
  // The rows again from the program's volume list, the selection kept on
  // the same volume when it is still there.
  void Fill();
  YBDisk* GetSelectedDisk() const;
  const YBVolumeFacts* GetSelectedFacts() const;
  void SelectDisk(const YBDisk* disk);

 protected:
  size_t CountRows() const override { return fRows.size(); }
  void DrawRow(size_t row, const Rect& cellRect) override;
  // With no volume listed, says why.
  void DrawSelf() override;

 private:
  struct Row {
    YBDisk* disk;
    YBVolumeFacts facts;
    std::string text;   // marks and name
    std::string size;
    std::string place;
  };
  std::vector<Row> fRows;
};

// Rebuilds the program's volume list when the program comes back to the
// front (a resume event: the terminal's focus coming back) while the
// volume chooser is the front dialog: disks may have come or gone meanwhile.
class DiskEventAttachment : public LAttachment {
 public:
  DiskEventAttachment();

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
};

// The chosen volume, none when cancelled.
YBDisk* ChooseVolume(ResIDT layout);
// The facts of a listed volume.
YBVolumeFacts FactsOfDisk(YBDisk* disk);
// Ejects the volume's disk (every volume of it), then rebuilds the list.
OSErr EjectDisk(YBDisk* disk);
void RegisterVolumeChooserClasses();
