// A static text that shows a 64-bit number in decimal or hexadecimal, as
// the number fields do; it has no range and accepts every value.
//
// Stream data ('D64c'): the 'Zstx' data.
#pragma once

#include "blockeditor/base/QX64SmartBase.h"
#include "ui/ZStaticText.h"

class QX64SmartCaption : public ZStaticText, public QX64SmartBase {
 public:
  static constexpr ClassIDT class_ID = FourCC("D64c");

  explicit QX64SmartCaption(LStream* stream);

  Boolean AcceptValue64(UInt64) override { return true; }
  void SetKeyFilter(Boolean) override {}
  void SetText(ConstStr255Param text) override { SetDescriptor(text); }
  void GetText(Str255 text) override { GetDescriptor(text); }
};
