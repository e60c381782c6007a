// A focus border ('Zfbd') that draws the theme's edit-text frame (kind 1)
// or list-box frame (kind 2) around its inset pane; kind 0, or an
// Appearance Manager before 1.0.1, leaves the drawing to the class library.
// Stream data: the focus border's, then the frame kind (1 byte).
#pragma once

#include "platform/ui/core/LDecorations.h"

enum : UInt8 { kFocusFrameBase = 0, kFocusFrameEditText = 1, kFocusFrameListBox = 2 };

class ZFocusBorder : public LGAFocusBorder {
 public:
  ZFocusBorder();
  explicit ZFocusBorder(LStream* stream);

  UInt8 GetFrameKind() const { return fFrameKind; }
  void SetFrameKind(UInt8 kind) { fFrameKind = kind; }

  void DrawSelf() override;
  void DrawBorder() override;
  // Invalidates the ring only: from one pixel inside the inset pane's frame
  // to one pixel beyond the theme's focus-ring outset.
  void RefreshFocusBorder() override;

  // Gestalt 'apvr' above 0x0100.
  static Boolean AppearanceAfter101();

 private:
  bool InsetLocalFrame(Rect& outLocal) const;

  UInt8 fFrameKind = kFocusFrameBase;
};
