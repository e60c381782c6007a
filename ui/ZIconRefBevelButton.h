// A bevel button whose content is the icon of a creator and type on the
// system disk; when there is none it keeps the content of its layout. The
// button holds the icon itself (its content takes a reference).
//
// Class ID 'IrBB'. Stream data after the bevel button's: icon type and
// creator (4 bytes each).
#pragma once

#include "platform/ui/core/LButtons.h"

constexpr ClassIDT kZIconRefBevelButtonClassID = FourCC("IrBB");

class ZIconRefBevelButton : public LBevelButton {
 public:
  explicit ZIconRefBevelButton(LStream* stream, ClassIDT impID = FourCC("ibbt"));
};
