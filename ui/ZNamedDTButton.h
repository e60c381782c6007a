// A disclosure triangle with a title to its right ('NDTr', implementation
// 'iNDT'), registered only by the programs that lay it out. Its width
// follows the title: 16 pixels without one, else the title's width in its
// text traits plus 21. Stream data: the disclosure triangle's, then the
// title (length-prefixed) and the text traits ID (2 bytes).
#pragma once

#include "platform/ui/core/LButtons.h"

constexpr ClassIDT kNamedDTButtonImpID = FourCC("iNDT");

class ZNamedDTButton : public LDisclosureTriangle {
 public:
  ZNamedDTButton(const SPaneInfo& info, ConstStringPtr title, ResIDT textTraitsID, MessageT valueMessage,
                 SInt32 value);
  explicit ZNamedDTButton(LStream* stream);

  // 'NDTr' and 'iNDT', and their removal.
  static void RegisterClasses();
  static void UnregisterClasses();

  StringPtr GetDescriptor(Str255 outTitle) const override;
  // Stores the title and sizes the frame's width to it (with refresh).
  void SetDescriptor(ConstStringPtr title) override;
  ResIDT GetTextTraitsID() const { return fTextTraitsID; }
  void SetTextTraitsID(ResIDT textTraitsID);

  void DrawSelf() override;
  virtual void DrawTitle(const Rect& frame);

 private:
  ResIDT fTextTraitsID = 0;
  Str255 fTitle{0};
};
