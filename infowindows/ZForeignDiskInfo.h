// The information window of a mounted volume's root folder ('Zfdi', layout
// 25207): the folder window with the volume's own totals (used bytes
// exactly, total bytes formatted, its file and folder counts), where the
// volume comes from, and a locked indicator. A volume's name is not
// changed here.
#pragma once

#include "infowindows/FileInfoPanes.h"
#include "infowindows/ZFolderInfo.h"


class ZForeignDiskInfo : public ZFolderInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zfdi");

  explicit ZForeignDiskInfo(LStream* stream);
  ~ZForeignDiskInfo() override;

  void LoadItem(const FSSpec& spec) override;
  void FinishCreateSelf() override;
  // From the volume's information: used and total bytes, folders, files.
  void MeasureContents(const FSSpec& folderSpec, UInt64& logicalOut, UInt64& physicalOut, UInt64& foldersOut,
                       UInt64& filesOut) override;

 protected:
  // The where-from text of a volume without mount information (every volume
  // here): string 13, line breaks made spaces.
  void SetWhereFromText();
};
