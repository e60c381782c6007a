// A volume of many files for the benchmarks of the recovery road: an HFS
// Plus volume of our formatter whose catalog gets the files in folders of
// 1,000, written straight into the catalog file, and the damage the road
// meets (the catalog's root node zeroed).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCatalog.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"

namespace bench {

constexpr UInt64 kManyVolumeBytes = 20ull << 30;
constexpr UInt32 kFilesPerFolder = 1000;
constexpr UInt32 kFirstID = 16;

// Formats `store` as an HFS Plus volume of `bytes` named "Many" and writes
// `files` files in folders into its catalog (grown first for a volume under
// the default size, whose formatter makes a small catalog).
inline void FormatWithFiles(ZIO* store, UInt64 bytes, UInt32 files) {
  HFSFormatOptions options;
  options.name = "Many";
  HFSFormatter formatter(options);
  if (formatter.Format(store, 0, bytes)) Die(formatter.GetProblem());
  // About 360 bytes of catalog a file, twice over.
  const UInt64 catalogBytes = (UInt64(files) * 720 + (1 << 20) - 1) & ~UInt64((1 << 20) - 1);
  std::string problem;
  if (bytes < kManyVolumeBytes && !hfstest::GrowCatalog(store, catalogBytes, &problem)) Die(problem);
  ZHFSPlusVolume* raw = nullptr;
  if (ZHFSPlusVolume::CreateOnIO(&raw, store)) Die("cannot open the new volume");
  ZHFSPlusVolumeRef volume(raw);
  ZIO* catalogFile = nullptr;
  if (volume->OpenCatalogFile(&catalogFile, true)) Die("no catalog file");
  ZIORef catalogRef;
  catalogRef.Adopt(catalogFile);
  ZIOBTree* treeRaw = nullptr;
  if (OpenLargeCatalogTree(&treeRaw, catalogFile, 3)) Die("no catalog tree");
  std::unique_ptr<ZIOBTree> tree(treeRaw);
  const UInt32 folders = (files + kFilesPerFolder - 1) / kFilesPerFolder;
  UInt32 next = kFirstID + folders;
  char name[32];
  for (UInt32 f = 0; f < folders; ++f) {
    const UInt32 inFolder = std::min(kFilesPerFolder, files - f * kFilesPerFolder);
    std::snprintf(name, sizeof name, "Folder %05u", f);
    AddItem(tree.get(), fsRtDirID, kFirstID + f, name, true, inFolder);
    for (UInt32 i = 0; i < inFolder; ++i) {
      std::snprintf(name, sizeof name, "File %07u", f * kFilesPerFolder + i);
      AddItem(tree.get(), kFirstID + f, next++, name, false, 0);
    }
  }
  SetFolderValence(tree.get(), fsRtParID, "Many", folders);
  if (tree->Flush()) Die("catalog flush failed");
  UInt8 header[512];
  for (bool alternate : {false, true}) {
    if (volume->ReadVolumeHeader(header, alternate)) Die("no volume header");
    PutBE32(header + kVHFileCount, files);
    PutBE32(header + kVHFolderCount, folders);
    PutBE32(header + kVHNextCatalogID, next);
    if (volume->WriteVolumeHeader(header, alternate)) Die("cannot write the volume header");
  }
}

// A volume of `bytes` with `files` files in folders, written into its
// catalog.
inline void MakeVolume(const std::string& image, UInt32 files, UInt64 bytes = kManyVolumeBytes) {
  const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0) Die("cannot make the image");
  ZIORef store(new ZBSDFileIO(fd, true), false);
  FormatWithFiles(store.Get(), bytes, files);
}

// Zeroes the catalog's root node (an index node once the catalog has more
// than one level).
inline void ZeroCatalogRoot(const std::string& image) {
  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Die("cannot open the image");
  ZIORef store(new ZBSDFileIO(fd, true), false);
  ZHFSPlusVolume* raw = nullptr;
  if (ZHFSPlusVolume::CreateOnIO(&raw, store.Get())) Die("cannot open the volume");
  ZHFSPlusVolumeRef volume(raw);
  ZIO* catalogFile = nullptr;
  if (volume->OpenCatalogFile(&catalogFile, true)) Die("no catalog file");
  ZIORef catalogRef;
  catalogRef.Adopt(catalogFile);
  UInt8 head[512];
  UInt32 moved = 0;
  if (catalogFile->ReadAt(head, 0, sizeof head, &moved) || moved != sizeof head) Die("no catalog header");
  BTreeHeaderRecord header;
  ReadHeaderCopy(head + kHeaderRecordOffset, &header);
  if (header.treeDepth < 2) Die("the catalog has no index node");
  const std::vector<UInt8> zeros(header.nodeSize, 0);
  if (catalogFile->WriteAt(zeros.data(), UInt64(header.rootNode) * header.nodeSize, header.nodeSize, &moved) ||
      moved != header.nodeSize || catalogFile->Flush())
    Die("cannot zero the root node");
}

}  // namespace bench
