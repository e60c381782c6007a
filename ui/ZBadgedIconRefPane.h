// An icon pane with a second, smaller icon (the badge) drawn over the main
// one: the badge takes `size` percent of the frame's width and height and
// is moved right and down by the offsets, in percent of the frame. A size
// of 0 hides the badge. The constructors limit the percentages to 100; the
// setters keep what they are given.
//
// Stream data after the icon pane's: badge type, badge creator (4 bytes
// each), horizontal offset, vertical offset, size (1 byte each). No class
// ID of its own.
#pragma once

#include "ui/ZNewIconRefPane.h"

class ZBadgedIconRefPane : public ZNewIconRefPane {
 public:
  explicit ZBadgedIconRefPane(LStream* stream);
  ZBadgedIconRefPane(const SPaneInfo& info, OSType type, OSType creator, IconAlignmentType alignment,
                     IconTransformType transform, OSType badgeType, OSType badgeCreator, UInt8 horizontalOffset,
                     UInt8 verticalOffset, UInt8 size);
  // Acquires both icons (either may be null).
  ZBadgedIconRefPane(const SPaneInfo& info, IconRef icon, IconAlignmentType alignment, IconTransformType transform,
                     IconRef badge, UInt8 horizontalOffset, UInt8 verticalOffset, UInt8 size);
  ~ZBadgedIconRefPane() override;

  OSErr SetBadgeIconRef(IconRef badge);
  OSErr SetBadgeTypeCreator(OSType type, OSType creator);
  void SetBadgeOffset(UInt8 horizontal, UInt8 vertical);
  void SetBadgeSize(UInt8 percent);

  IconRef GetBadgeIconRef() const { return fBadge; }
  UInt8 GetBadgeHorizontalOffset() const { return fHorizontalOffset; }
  UInt8 GetBadgeVerticalOffset() const { return fVerticalOffset; }
  UInt8 GetBadgeSize() const { return fSize; }
  // Where the badge goes inside `frame`.
  void CalcBadgeRect(const Rect& frame, Rect& outRect) const;

  void DrawSelf() override;

 private:
  // A redraw for a badge change shows only over a main icon and a badge of
  // some size.
  void RefreshForBadge();

  IconRef fBadge = nullptr;
  OSType fBadgeType = 0;
  OSType fBadgeCreator = 0;
  UInt8 fHorizontalOffset = 0;
  UInt8 fVerticalOffset = 0;
  UInt8 fSize = 0;
};
