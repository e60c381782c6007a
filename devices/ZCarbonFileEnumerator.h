// The file enumerator over the File Manager's catalog iterator: items are
// read in batches of 100, folder by folder in the order they were met.
#pragma once

#include <vector>

#include "devices/ZVolFileEnumerator.h"

class ZCarbonFileEnumerator : public ZVolFileEnumerator {
 public:
  static constexpr OSType kKind = 0x43617262;  // 'Carb'
  static constexpr UInt32 kBatchCapacity = 100;
  static constexpr ItemCount kCountBatch = 25;

  // A new enumerator on the volume, with its start folder's iterator open.
  // On any error *out is null. Only the first-in-first-out folder list
  // (kFolderListFIFO) is offered; another mode is paramErr.
  static OSErr Create(ZVolFileEnumerator** out, FSVolumeRefNum vRefNum, ZProgress* progress, UInt32 startFolderID,
                      bool descend, UInt16 folderListMode);
  ~ZCarbonFileEnumerator() override;

  OSErr SetVolume(FSVolumeRefNum vRefNum) override;
  OSErr SetStartFolder(UInt32 folderID) override;
  OSType GetKind() override { return kKind; }
  OSErr Restart() override;
  OSErr NextItem(VolFileItemRec* item) override;
  OSErr NextFile(VolFileItemRec* item) override;
  // Below an HFS or HFS Plus volume's root the volume's own counts answer;
  // otherwise the folders are walked, with progress checks after each batch.
  OSErr CountItems() override;

  // Makes the next item current.
  virtual OSErr FetchNext();

 private:
  ZCarbonFileEnumerator(ZProgress* progress, bool descend);
  void CloseIterator();
  // The FSRef of a folder named by its ID, through its catalog record.
  static OSErr RefOfFolderID(FSVolumeRefNum vRefNum, UInt32 folderID, FSRef* ref);

  FSIterator fIterator;
  FSRef fStartRef;
  UInt32 fBatchPosition;  // from 1
  UInt32 fBatchCount;
  bool fFinished;
  UInt32 fBatchCapacity;
  std::vector<FSCatalogInfo> fInfos;
  std::vector<FSSpec> fSpecs;
};
