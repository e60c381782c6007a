// The home of the block editor's byte comparisons; it keeps no state.
#pragma once

class QXByteCompareUtils {
 public:
  virtual ~QXByteCompareUtils() = default;
};
