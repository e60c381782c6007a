/*
 * Builds the record of one partition from its map entry and volume header, and ties it to the
 * mounted volume, if one is found. The constructor takes name and creation date from the header
 * first, because the search for a mounted volume may depend on them. That search goes by disk
 * place when one is given and otherwise walks the mounted volumes by date. A volume found is
 * opened through the installed factory, which is shared by the records, and the record holds a
 * reference on it until it is replaced or the record goes.
 */
#include "devices/ZBasicPartition.h"

#include <cstring>

#include "devices/VolumeID.h"
#include "devices/VolumePlace.h"
#include "devices/ZPartitionVolume.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "foundation/PascalStrings.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/toolbox/BigEndian.h"

namespace {

constexpr UInt32 kHourSeconds = 3600;

ZBasicPartition::VolumeFactory gVolumeFactory = nullptr;

// The first mounted volume created at `date`, or an hour off with the name
// too (case ignored); its information in `pb`, whose name buffer is set.
bool FindByCreationDate(UInt32 date, ConstStr255Param name, HParamBlockRec* pb) {
  if (date == 0) return false;
  // Volume indexes start at 1, and the walk ends when the File Manager has no volume for the next
  // index.
  for (SInt16 index = 1;; ++index) {
    pb->volumeParam.ioVRefNum = 0;
    pb->volumeParam.ioVolIndex = index;
    if (PBHGetVInfoSync(pb) != noErr) return false;
    const UInt32 created = pb->volumeParam.ioVCrDate;
    // For a date of 7200, volumes created at 3600 or 10800 match if the name does too; one created
    // at 7200 needs no name.
    if (created == date ||
        ((created + kHourSeconds == date || created - kHourSeconds == date) &&
         EqualPascalStringsNoCase(pb->volumeParam.ioNamePtr, name)))
      return true;
  }
}

}  // namespace

void ZBasicPartition::SetVolumeFactory(VolumeFactory factory) { gVolumeFactory = factory; }

ZBasicPartition::ZBasicPartition(const UInt8* entry, SInt16 mapIndex, const UInt8* header, bool setMember,
                                 UInt32 start, UInt32 size, bool findMounted, const DiskPlace* place)
    : fCreationDate(0),
      fVolume(nullptr),
      fMapIndex(mapIndex),
      fVRefNum(0),
      fStart(start),
      fSize(size),
      fSetLong(0),
      fSetWord(0),
      fHasSetData(false),
      fSetMember(setMember) {
  fName[0] = 0;
  // An HFS Plus header arrives with the map entry's name and its creation
  // date where a master directory block keeps them.
  UInt16 signature = header ? HFSHeaderSignature(header) : 0;
  if (signature == kHFSSigWord || signature == kHFSPlusSigWord) {
    UInt8 limit = signature == kHFSSigWord ? UInt8(kHFSMaxVolumeNameLength) : UInt8(sizeof fName - 1);
    // The length byte comes from the disk and is cut to fit the field: in an HFS Plus record, 200
    // becomes 63.
    fName[0] = std::min(header[kMDBVN], limit);
    std::memcpy(fName + 1, header + kMDBVN + 1, fName[0]);
    fCreationDate = GetBE32(header + kMDBCrDate);
  }
  if (findMounted) fVRefNum = FindMountedVolume(place);
  if (entry && MapEntryHasSetData(entry)) {
    fHasSetData = true;
    fSetWord = MapEntrySetWord(entry);
    fSetLong = MapEntrySetLong(entry);
  }
}

ZBasicPartition::~ZBasicPartition() {
  if (fVolume) fVolume->Release();
}

void ZBasicPartition::SetVolume(ZPartitionVolume* volume) {
  if (volume == fVolume) return;
  // The new volume is retained before the old one is released, in case the old one held its last
  // reference.
  if (volume) volume->Retain();
  if (fVolume) fVolume->Release();
  fVolume = volume;
}

SInt16 ZBasicPartition::FindMountedVolume(const DiskPlace* place) {
  Str255 name;
  HParamBlockRec pb{};
  pb.volumeParam.ioNamePtr = name;
  if (place != nullptr) {
    pb.volumeParam.ioVRefNum = MountedVolumeAtPlace(*place);
    // With a known place there is no falling back to the date, which could pick the volume of a
    // copied disk.
    if (pb.volumeParam.ioVRefNum == 0 || PBHGetVInfoSync(&pb) != noErr) return 0;
  } else if (!FindByCreationDate(fCreationDate, fName, &pb)) {
    return 0;
  }
  SInt16 vRefNum = pb.volumeParam.ioVRefNum;
  DeviceAddress mounted = MakeMountedVolumeID(vRefNum);
  UInt16 signature = pb.volumeParam.ioVSigWord;
  if (mounted.idWord != 0 && gVolumeFactory && (signature == kHFSSigWord || signature == kHFSPlusSigWord)) {
    if (ZPartitionVolume* volume = gVolumeFactory(mounted, signature)) {
      SetVolume(volume);
      volume->Release();  // the record keeps its own reference
    }
  }
  return vRefNum;
}
