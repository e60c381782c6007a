// Plain QuickDraw captions: ZIntegerCaption and ZTimeIntervalCaption show
// an integer as ZIntegerStaticText and ZTimeIntervalStaticText do, on the
// class library's caption (no class IDs; their creators build them from a
// stream). ZResizingCaption ('RsCp') sizes itself to its text inside fixed
// bounds and truncates the text when the bounds are too narrow.
#pragma once

#include "platform/ui/core/LTextEditView.h"

// Stream data: the caption's, the value (4 bytes), then a byte whose zero
// means the value is shown.
class ZIntegerCaption : public LCaption {
 public:
  explicit ZIntegerCaption(LStream* stream);
  // The text stays empty until FinishCreate shows the value or placeholder.
  ZIntegerCaption(const SPaneInfo& info, SInt32 value, Boolean valueShown, ResIDT textTraitsID);
  // A new caption from the stream; null when there is no memory for it.
  static ZIntegerCaption* CreateFromStream(LStream* stream);

  SInt32 GetValue() const override { return fValue; }
  void SetValue(SInt32 value) override;
  virtual void ShowValue();
  virtual void ShowPlaceholder();

  Boolean IsValueShown() const { return fValueShown; }
  void DisplayValue();
  void HideValue();

 protected:
  void FinishCreateSelf() override;

  SInt32 fValue = 0;
  Boolean fValueShown = true;
};

class ZTimeIntervalCaption : public ZIntegerCaption {
 public:
  using ZIntegerCaption::ZIntegerCaption;
  static ZTimeIntervalCaption* CreateFromStream(LStream* stream);
  void ShowValue() override;
  void ShowPlaceholder() override;
};

// Stream data: the pane's, the text traits ID (2 bytes), the text, then
// truncate in the middle (1 byte; zero truncates at the end). The space it
// may take is the pane's first left edge to its right edge, in its
// superview's image, so it scrolls with it.
class ZResizingCaption : public LPane {
 public:
  explicit ZResizingCaption(LStream* stream);
  ZResizingCaption(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, Boolean truncateMiddle);

  StringPtr GetDescriptor(Str255 outText) const override;
  // A text equal to the current one but for case changes nothing.
  void SetDescriptor(ConstStringPtr text) override;
  ResIDT GetTextTraits() const { return fTextTraitsID; }
  void SetTextTraits(ResIDT textTraitsID);
  Boolean GetTruncateMiddle() const { return fTruncateMiddle; }
  void SetTruncateMiddle(Boolean truncateMiddle);
  SInt32 GetLeftBound() const { return fLeftBound; }
  SInt32 GetRightBound() const { return fRightBound; }

  void AdaptToSuperFrameSize(SInt32 dWidth, SInt32 dHeight, Boolean refresh) override;
  void DrawSelf() override;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  // Applies the traits to the current port; answers their justification.
  SInt16 ApplyTraits() const;
  void Layout(Boolean refresh);

  SInt32 fLeftBound = 0;
  SInt32 fRightBound = 0;
  SInt16 fTextWidth = 0;
  SInt16 fJustification = 0;
  ResIDT fTextTraitsID = 0;
  Str255 fText{0};
  Boolean fTruncateMiddle = false;
};
