// A bevel-look button that shows a colour and opens the colour picker on a
// click (the older picker when the newer is missing). While pressed the
// swatch darkens (black turns white). Theme sounds follow the press on
// Appearance 1.1 and later. Stream data (after the control's): button kind
// (16), colour (RGB, 6 bytes), prompt (Pascal string).
#pragma once

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/core/LControl.h"

class ZColorSwatchButton : public LControl {
 public:
  explicit ZColorSwatchButton(LStream* stream);
  ZColorSwatchButton(const SPaneInfo& info, MessageT valueMessage, ThemeButtonKind kind, const RGBColor& color,
                     ConstStringPtr prompt);

  const RGBColor& GetColor() const { return fColor; }
  Boolean IsPressed() const { return fPressed; }
  Boolean HasSounds() const { return fSounds; }
  ThemeButtonKind GetButtonKind() const { return fKind; }

  StringPtr GetDescriptor(Str255 outDescriptor) const override;
  void SetDescriptor(ConstStringPtr text) override;
  void DrawSelf() override;
  Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) override;
  void HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean prevInside) override;
  void DoneTracking(SInt16 hotSpot, Boolean goodTrack) override;
  // Broadcasts the value message with a pointer to the colour.
  void BroadcastValueMessage() override;

  virtual void SetColor(const RGBColor& color);
  virtual void SetPressed(Boolean pressed);

  // The colour the swatch is painted in.
  static RGBColor SwatchColor(const RGBColor& color, Boolean active, Boolean pressed);

 protected:
  // Whether the newer picker is there (always, here); without it the older
  // GetColor asks.
  virtual Boolean HasPickColor() const { return true; }
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  void InitSwatch();
  void DrawNow();

  RGBColor fColor{0, 0, 0};
  Str255 fPrompt{};
  ThemeButtonKind fKind = kThemeBevelButton;
  Boolean fPressed = false;
  Boolean fSounds = false;
  UInt8 fSoundState = 0;  // 0 idle, 1 press sound played, 2 tracking with sounds
};
