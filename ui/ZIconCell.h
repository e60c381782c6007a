// The cells of a page icon list: an icon above a page title.
#pragma once

#include "foundation/ZGenericArray.h"
#include "platform/ui/canvas/IconServices.h"

constexpr size_t kIconCellLabelMax = 63;

struct ZIconCellSpec {
  Handle iconSuite = nullptr;  // loaded on first drawing (icon families)
  IconRef iconRef = nullptr;   // registered on first drawing (icon references)
  SInt16 iconResID = 0;        // 0 for an icon given directly
  SInt16 labelWidth = 0;       // drawn label width plus 2, kept by each drawing
  Str63 label = {0};
};

class ZIconCellArray : public ZGenericArray<ZIconCellSpec> {
 public:
  static constexpr UInt32 kGrowthStep = 2;
  ZIconCellArray() : ZGenericArray<ZIconCellSpec>(kGrowthStep, 0) {}
  // The owner releases the icons first; the records go with the array.
  ~ZIconCellArray() override {}
};
