// The information window of an application ('Zain', layout 25201): the
// file window with the memory sizes of 'SIZE' -1, the preferred size in KB
// that the user may edit (saved into 'SIZE' 0 and 1), and what code the
// application carries. Its kind text stays as laid out.
//
// The KB field takes 1 to 2,097,151 only, the most whose size in bytes stays
// a positive 32-bit number; anything else fails the save with its alert.
#pragma once

#include "infowindows/FileInfoPanes.h"
#include "infowindows/ZFileInfo.h"


class ZApplicationInfo : public ZFileInfo {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zain");

  explicit ZApplicationInfo(LStream* stream);
  ~ZApplicationInfo() override;

  void LoadItem(const FSSpec& spec) override;
  Boolean SaveChanges() override;
  void FinishCreateSelf() override;
  void DisableEditing() override;
  // Nothing: the layout's kind text stays.
  void SetKindFromType(OSType fileType) override;

 protected:
  ZEditField* fPreferredKBField = nullptr;
};
