// The name test of the catalog's name searches: a pattern at the start, at
// the end, anywhere in, or equal to a file or folder name.
//
// HFS names are bytes in the volume's encoding and ignoring case folds them
// through the editor's case table. HFS Plus names are UTF-16: they match
// only at unit boundaries, and ignoring case compares units through the
// volume format's case folding (a byte-wise match would let a hit straddle
// two units and fold the bytes of unrelated characters together).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class QXNameSearcher {
 public:
  enum Mode : UInt32 { kBeginsWith = 0, kEndsWith = 1, kContains = 2, kIs = 3 };

  QXNameSearcher(Boolean exact, UInt32 mode) : fExact(exact), fMode(mode) {}
  virtual ~QXNameSearcher() = default;

  // An empty pattern matches nothing, nor does an unknown mode.
  virtual Boolean MatchBytes(const UInt8* pattern, UInt32 patternLength, const UInt8* name, UInt32 nameLength) const;
  // The pattern in host order; the name as stored on disk (big-endian
  // units). Lengths count units.
  virtual Boolean MatchUnicode(const UniChar* pattern, UInt32 patternLength, const UInt8* name,
                               UInt32 nameLength) const;

  Boolean IsExact() const { return fExact; }
  UInt32 GetMode() const { return fMode; }

 private:
  Boolean fExact;
  UInt32 fMode;
};
