// The drawing types the suite's code names: colours, patterns, bit and pixel
// maps, regions, pen state, transfer modes. Pixels are 32-bit 0x00RRGGBB;
// an RGBColor keeps 16 bits a component and is drawn with its high byte.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

// RGBColor is in ToolboxTypes.h: resources hold colours too.

struct Pattern {
  UInt8 pat[8];
};
typedef const Pattern* ConstPatternParam;

typedef UInt8 Style;
typedef SInt16 StyleParameter;
enum : Style {
  normal = 0,
  bold = 1,
  italic = 2,
  underline = 4,
  outline = 8,
  shadow = 16,
  condense = 32,
  extend = 64,
};

// Transfer modes.
enum : SInt16 {
  srcCopy = 0,
  srcOr = 1,
  srcXor = 2,
  srcBic = 3,
  notSrcCopy = 4,
  notSrcOr = 5,
  notSrcXor = 6,
  notSrcBic = 7,
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
  notPatOr = 13,
  notPatXor = 14,
  notPatBic = 15,
  grayishTextOr = 49,
  hilitetransfermode = 50,
  hilite = 50,
};

// A bit map names the pixels of a port (GetPortBitMapForCopyBits); `owner`
// is the port whose buffer it is, so that CopyBits carries glyphs too.
struct GrafPort;
struct BitMap {
  Ptr baseAddr;
  SInt16 rowBytes;
  Rect bounds;  // the buffer's rectangle in its port's local coordinates
  GrafPort* owner;
};
struct PixMap : BitMap {
  SInt16 pixelType;  // 16: direct RGB
  SInt16 pixelSize;  // 32
  SInt16 cmpCount;
  SInt16 cmpSize;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

// A pixel pattern: an 8 x 8 bit pattern drawn in the port's colours (type 0),
// or 8 x 8 pixels of its own (types 1 and 2; MakeRGBPat gives one colour).
enum : SInt16 { kOldPixPat = 0, kFullColorPixPat = 1, kRGBPixPat = 2 };
struct PixPat {
  SInt16 patType;
  Pattern pat1Data;
  UInt32 pixels[64];  // row-major, for types 1 and 2
};
typedef PixPat* PixPatPtr;
typedef PixPatPtr* PixPatHandle;

// A region: its bounding box and, as a platform detail, its banded form (see
// Regions.h). The handle is a master pointer to the region.
struct RgnBand {
  SInt32 top;
  SInt32 bottom;
  std::vector<SInt32> walls;  // x pairs [left, right), sorted, disjoint, not touching
};
struct MacRegion {
  UInt16 rgnSize;  // 10 for an empty or rectangular region, more otherwise
  Rect rgnBBox;
  std::vector<RgnBand> bands;
};
typedef MacRegion* RgnPtr;
typedef RgnPtr* RgnHandle;

struct PenState {
  Point pnLoc;
  Point pnSize;
  SInt16 pnMode;
  Pattern pnPat;
};

struct FontInfo {
  SInt16 ascent;
  SInt16 descent;
  SInt16 widMax;
  SInt16 leading;
};

typedef SInt32 Fixed;
typedef SInt16 QDErr;
