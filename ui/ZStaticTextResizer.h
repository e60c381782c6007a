// A static text that grows a view around it, or its window, so that its
// text wrapped to its width fits: each text change resizes the target by
// the difference between the height the text needs and the pane's height.
// Class ID 'Zstr' only where a program registers it (RegisterClass).
// Stream data: the 'Zstx' data, then the target's pane ID (4 bytes; -1 the
// outermost enclosing view).
#pragma once

#include "ui/ZStaticText.h"

class ZStaticTextResizer : public ZStaticText {
 public:
  explicit ZStaticTextResizer(LStream* stream, ClassIDT impID = kZAMStaticTextImpID);
  // The target is `target` when it encloses the pane, the outermost
  // enclosing view when null, else none. The pane adjusts once.
  ZStaticTextResizer(const SPaneInfo& info, ConstStringPtr text, LView* target, ResIDT textTraitsID,
                     UInt8 redrawMode = kStaticTextRedrawRefresh, ClassIDT impID = kZAMStaticTextImpID);

  static void RegisterClass();

  LView* GetResizeTarget() const { return fTarget; }
  void SetDescriptor(ConstStringPtr text) override;
  void SetCFDescriptor(CFStringRef text) override;

 protected:
  void FinishCreateSelf() override;

 private:
  // Grows or shrinks the target for `text` (null: the current text).
  void Adjust(CFStringRef text);

  PaneIDT fTargetID = 0;
  LView* fTarget = nullptr;
};
