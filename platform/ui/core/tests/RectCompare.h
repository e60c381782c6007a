// Rect equality and printing for the tests' expectations, in the global
// namespace where GoogleTest looks for them.
#pragma once

#include <ostream>

#include "platform/toolbox/ToolboxTypes.h"

inline bool operator==(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.top << "," << r.left << "," << r.bottom << "," << r.right;
}
