// The toolkit's hexadecimal field with the number fields' paste filter:
// a paste goes in only when the scrap holds hexadecimal digits.
//
// Stream data ('DZHx'): the 'Zhex' data.
#pragma once

#include "blockeditor/base/QXIntegerScrapFixer.h"
#include "ui/ZHexIntegerField.h"

class QXZHexIntegerField : public ZHexIntegerField, public QXIntegerScrapFixer {
 public:
  static constexpr ClassIDT class_ID = FourCC("DZHx");

  explicit QXZHexIntegerField(LStream* stream);

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  Boolean HostObeyCommand(CommandT command, void* ioParam) override;
};
