// Disks whose volumes the snapshot tool saved, for the search and the
// restore on real saves: the sample disk (its HFS Plus and HFS volumes),
// an HFS Plus volume inside an HFS wrapper, and a copy of the shared
// mac-hfsplus.raw, each of the last two on the one partition of an Apple
// map, and an HFS Plus volume that fills its disk (the partition it
// presents). Every volume gets a folder of
// files (enough for the catalog to have index nodes) and two files that go
// after the save; the tool runs once, or twice a day apart on the driven
// clock so that both volume files hold a finished save. The readers' view
// of each volume and `mmls -t mac` are recorded when the last save is
// done; then the two files are deleted, others added, and the disk put
// away unmounted.
//
// Needs root and a private platform root held by the caller.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "recovery/engine/tests/support/ScanFixtures.h"

namespace scanfix {

enum class SavedDiskKind { kSampleDisk, kWrapped, kMacOSX, kWholeDisk };
const char* SavedDiskName(SavedDiskKind kind);
// Whether the programs and files the disk needs are here.
bool CanMakeSavedDisk(SavedDiskKind kind, std::string* missing);

struct SavedVolume {
  int mapIndex = 0;
  bool hfsPlus = true;
  // Geometry and the readers' listing when the last save was done.
  FixtureVolume atSave;
  // Geometry after the changes (the catalog may have grown since).
  FixtureVolume now;
  // Listed at the save and deleted after it: their blocks may hold other
  // files' bytes now.
  std::set<UInt32> deletedIDs;
};

struct SavedDisk {
  SavedDiskKind kind = SavedDiskKind::kSampleDisk;
  std::string image;
  std::vector<SavedVolume> volumes;
  std::string mmls;  // `mmls -t mac` when the last save was done
};

// `saves` 1 or 2; the readers' view and mmls are taken when `listed`.
bool MakeSavedDisk(SavedDiskKind kind, const std::string& folder, int saves, bool listed, SavedDisk* out,
                   std::string* problem);

// The volume's geometry over another image (a copy of the disk's).
FixtureVolume OnImage(const FixtureVolume& volume, const std::string& image);

// The readers' listing of a volume of an image (sleuthkit for HFS Plus,
// hfsutils for HFS).
bool ListVolume(const FixtureVolume& volume, std::vector<ListedItem>* items, std::string* problem);

// `mmls -t mac` of an image.
std::string Mmls(const std::string& image);

}  // namespace scanfix
