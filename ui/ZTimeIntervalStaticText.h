// An integer static text whose value counts seconds, shown as
// hours:minutes:seconds ("1:02:05"); hidden, "-:--:--". A negative count
// shows "-" before the text of its size. Same stream data as 'Istt'; no
// class ID of its own.
#pragma once

#include "ui/ZIntegerStaticText.h"

class ZTimeIntervalStaticText : public ZIntegerStaticText {
 public:
  using ZIntegerStaticText::ZIntegerStaticText;
  void ShowValue() override;
  void ShowPlaceholder() override;
};
