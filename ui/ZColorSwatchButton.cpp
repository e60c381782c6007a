/*
 * Draws a colour inside a theme button and lets a click replace it. TrackHotSpot starts a press,
 * HotSpotAction follows the pointer in and out, and DoneTracking ends the press and asks a picker
 * for a colour; fSoundState runs through all three to decide which sound is due. A chosen colour
 * goes through SetColor, which stores it, redraws and then broadcasts.
 */
#include "ui/ZColorSwatchButton.h"

#include <algorithm>
#include <cstring>

#include "foundation/ui/ZNavigation.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"

namespace {
constexpr long kSoundsFromAppearance = 0x0110;
constexpr UInt32 kPickerModal = 0x82;
constexpr UInt32 kPickerMovable = 0x01;
constexpr DialogPlacementSpec kPlaceCentered = 1;
}  // namespace

ZColorSwatchButton::ZColorSwatchButton(LStream* stream) : LControl(stream) {
  SInt16 kind;
  *stream >> kind >> fColor;
  fKind = ThemeButtonKind(kind);
  stream->ReadPString(fPrompt);
  InitSwatch();
}

ZColorSwatchButton::ZColorSwatchButton(const SPaneInfo& info, MessageT valueMessage, ThemeButtonKind kind,
                                       const RGBColor& color, ConstStringPtr prompt)
    : LControl(info, valueMessage, 0, 0, 0), fColor(color), fKind(kind) {
  if (prompt) std::memcpy(fPrompt, prompt, size_t(prompt[0]) + 1);
  InitSwatch();
}

void ZColorSwatchButton::InitSwatch() {
  // If Gestalt fails, the sounds stay off, and fSoundState then remains 0 throughout tracking.
  long version = 0;
  fSounds = Gestalt('apvr', &version) == noErr && version >= kSoundsFromAppearance;
}

StringPtr ZColorSwatchButton::GetDescriptor(Str255 outDescriptor) const {
  std::memcpy(outDescriptor, fPrompt, size_t(fPrompt[0]) + 1);
  return outDescriptor;
}

void ZColorSwatchButton::SetDescriptor(ConstStringPtr text) {
  if (!text) return;
  std::memcpy(fPrompt, text, size_t(text[0]) + 1);
}

// Halves each component while pressed, so 0x8000, 0x4000, 0 becomes 0x4000, 0x2000, 0. Black would
// not change when halved, so it turns white to make the press visible.
RGBColor ZColorSwatchButton::SwatchColor(const RGBColor& color, Boolean active, Boolean pressed) {
  if (!(active && pressed)) return color;
  if (color.red == 0 && color.green == 0 && color.blue == 0) return RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  return RGBColor{UInt16(color.red / 2), UInt16(color.green / 2), UInt16(color.blue / 2)};
}

void ZColorSwatchButton::DrawSelf() {
  const Boolean active = IsEnabled() && IsActive();
  Rect frame;
  CalcLocalFrameRect(frame);
  PenNormal();
  ApplyForeAndBackColors();
  EraseRect(&frame);
  ThemeButtonDrawInfo info{};
  info.state = active ? (fPressed ? kThemeStatePressed : kThemeStateActive) : kThemeStateInactive;
  info.value = kThemeButtonOff;
  info.adornment = kThemeAdornmentNone;
  DrawThemeButton(&frame, fKind, &info, nullptr, nullptr, nullptr, 0);
  Rect content = frame;
  GetThemeButtonContentBounds(&frame, fKind, &info, &content);
  // The inset leaves one pixel of the button's content showing around the swatch.
  InsetRect(&content, 1, 1);
  StColorPenState pen;
  const RGBColor swatch = SwatchColor(fColor, active, fPressed);
  RGBForeColor(&swatch);
  PaintRect(&content);
}

// Draws at once instead of waiting for an update event, so a press shows while the mouse is still
// being tracked. An invisible pane or one that cannot be focused is skipped, but its state has
// already changed.
void ZColorSwatchButton::DrawNow() {
  if (IsVisible() && FocusDraw()) Draw(nullptr);
}

// A disabled button is drawn inactive in any window state, so activation changes its look only
// while it is enabled. The enable and disable handlers apply the same rule the other way round.
void ZColorSwatchButton::ActivateSelf() {
  if (IsEnabled()) Refresh();
}
void ZColorSwatchButton::DeactivateSelf() {
  if (IsEnabled()) Refresh();
}
void ZColorSwatchButton::EnableSelf() {
  if (IsActive()) Refresh();
}
void ZColorSwatchButton::DisableSelf() {
  if (IsActive()) Refresh();
}

Boolean ZColorSwatchButton::TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) {
  if (fSounds) {
    // Set before the inherited tracking runs, so that HotSpotAction knows the press sound has just
    // been played.
    fSoundState = 1;
    PlayThemeSound('bevp');
  }
  return LControl::TrackHotSpot(hotSpot, local, modifiers);
}

void ZColorSwatchButton::HotSpotAction(SInt16, Boolean currInside, Boolean prevInside) {
  if (currInside == prevInside) return;
  SetPressed(currInside);
  // State 1 means the first entry, which stays silent because the press sound covered it. After
  // that the state is 2, and coming back inside plays the entry sound.
  if (fSoundState != 0) {
    if (!currInside)
      PlayThemeSound('bevx');
    else if (fSoundState > 1)
      PlayThemeSound('beve');
    fSoundState = 2;
  }
}

void ZColorSwatchButton::DoneTracking(SInt16, Boolean goodTrack) {
  // Released first, so the swatch shows its true colour while the picker is open.
  SetPressed(false);
  if (!goodTrack) {
    fSoundState = 0;
    return;
  }
  if (fSoundState != 0) PlayThemeSound('bevr');
  if (HasPickColor()) {
    ColorPickerInfo picker{};
    // The picker opens on the current colour.
    picker.theColor.color.rgb = CMRGBColor{fColor.red, fColor.green, fColor.blue};
    picker.flags = kPickerModal;
    picker.placeWhere = kPlaceCentered;
    std::memcpy(picker.prompt, fPrompt, size_t(fPrompt[0]) + 1);
    UserEventUPP eventProc = nullptr;
    // Only with a callback to handle update events is the picker made movable, since moving it
    // uncovers windows that need redrawing.
    if (UpdateEventCallback callback = GetUpdateEventCallback()) {
      picker.flags |= kPickerMovable;
      eventProc = NewUserEventUPP(callback);
      picker.eventProc = eventProc;
    }
    const OSErr err = PickColor(&picker);
    // The routine pointer must last until PickColor returns, and is released whether or not the
    // call succeeded.
    if (eventProc) DisposeUserEventUPP(eventProc);
    // Cancelling returns without a new colour, so the old one stays and nothing is broadcast.
    if (err == noErr && picker.newColorChosen) {
      const CMRGBColor& c = picker.theColor.color.rgb;
      SetColor(RGBColor{c.red, c.green, c.blue});
    }
  } else {
    RGBColor chosen;
    // The leading colons select the Toolbox call; without them the class's own GetColor would be
    // found.
    if (::GetColor(Point{0, 0}, fPrompt, &fColor, &chosen)) SetColor(chosen);
  }
  fSoundState = 0;
}

void ZColorSwatchButton::BroadcastValueMessage() {
  // A value message of zero means no broadcast. Listeners get the address of the button's own
  // field, not of a copy.
  if (GetValueMessage() != 0) BroadcastMessage(GetValueMessage(), &fColor);
}

void ZColorSwatchButton::SetColor(const RGBColor& color) {
  // Picking the same colour again neither redraws nor broadcasts.
  if (color.red == fColor.red && color.green == fColor.green && color.blue == fColor.blue) return;
  fColor = color;
  DrawNow();
  BroadcastValueMessage();
}

void ZColorSwatchButton::SetPressed(Boolean pressed) {
  if (pressed == fPressed) return;
  fPressed = pressed;
  DrawNow();
}
