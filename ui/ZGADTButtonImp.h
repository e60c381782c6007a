// The look of the named disclosure button ('iNDT'): the class library's
// disclosure triangle drawn in a 12 x 12 square at the pane's left edge,
// vertically centred, leaving the rest of the frame to the title.
#pragma once

#include "platform/ui/core/LControlImp.h"

class ZGADTButtonImp : public LGADisclosureTriangleImp {
 public:
  using LGADisclosureTriangleImp::LGADisclosureTriangleImp;
  void DrawSelf() override;
  // The triangle's square, in local coordinates.
  Rect CalcTriangleRect() const;
};
