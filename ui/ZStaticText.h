// The toolkit's static text ('Zstx'): the class library's static text drawn
// by ZAMStaticTextImp ('Zist'), which decides how a text change redraws.
// Stream data: the static text's, then the redraw mode (1 byte).
#pragma once

#include "platform/ui/core/LButtons.h"
#include "ui/ZAMStaticTextImp.h"

constexpr ClassIDT kZAMStaticTextImpID = FourCC("Zist");

class ZStaticText : public LStaticText {
 public:
  explicit ZStaticText(LStream* stream, ClassIDT impID = kZAMStaticTextImpID);
  ZStaticText(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, UInt8 redrawMode,
              ClassIDT impID = kZAMStaticTextImpID);

  // 'Zstx' and 'Zist'.
  static void RegisterClasses();

  // Through the implementation's 'cfst' (an equal text changes nothing).
  void SetCFDescriptor(CFStringRef text) override;
  void SetDescriptor(ConstStringPtr text) override;
  // Follows the Create rule (the implementation's 'cfst').
  virtual CFStringRef CopyCFText() const;
  // The text and 'cfst' tags redraw as the implementation's mode says;
  // other tags refresh the pane as usual.
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;

  // 0 when the implementation is not the toolkit's.
  UInt8 GetRedrawMode() const;
  void SetRedrawMode(UInt8 mode);

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  ZAMStaticTextImp* GetStaticTextImp() const;
};
