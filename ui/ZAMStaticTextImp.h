// The look of the toolkit's static texts ('Zist'): the class library's
// Appearance static text with a choice of how the pane redraws when its
// text changes. Setting the text it already shows does nothing at all, so
// texts updated on every tick never flicker.
//
//   mode  after a text change              when drawn
//   0     the pane is invalidated          normal
//   1     the pane is drawn at once        normal
//   2     the pane is drawn at once        the frame is erased first
//   3     nothing                          normal
#pragma once

#include "platform/ui/core/LControlImp.h"

enum : UInt8 {
  kStaticTextRedrawRefresh = 0,
  kStaticTextRedrawNow = 1,
  kStaticTextRedrawErase = 2,
  kStaticTextRedrawNever = 3,
};

class ZAMStaticTextImp : public LAMStaticTextImp {
 public:
  // From a stream: the redraw mode (1 byte); without one, mode 0.
  explicit ZAMStaticTextImp(LStream* stream = nullptr);

  UInt8 GetRedrawMode() const { return fRedrawMode; }
  void SetRedrawMode(UInt8 mode) { fRedrawMode = mode; }

  // The length-prefixed text goes through the 'text' data tag.
  void SetDescriptor(ConstStringPtr title) override;
  void DrawSelf() override;
  // 'text' and 'cfst': an equal text changes nothing; another is stored
  // and the redraw mode decides. Other tags: the base.
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;

  // The pane's activation: drawn at once, when active (on activation) or
  // visible (on deactivation).
  void ActivateImp();
  void DeactivateImp();

 private:
  bool SameText(const UniChar* text, size_t count) const;
  void TextChanged();

  UInt8 fRedrawMode = kStaticTextRedrawRefresh;
};
