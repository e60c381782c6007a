// Icon buttons of the system's icons: ZHelpButton ('HlpB', implementation
// 'ibbt') shows the help icon, ZHelpViewerButton hands its help anchor to
// the help display routine when clicked. Stream data: the bevel button's;
// ZHelpViewerButton's then the anchor (length-prefixed, empty: none).
//
// Help icon: the system's 'help' icon (creator 'macs'); without it the
// 'ics#' -20271 when that resource exists; else the button keeps the icon
// suite 24100 it was made with.
#pragma once

#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LButtons.h"

// Appearance control content: an icon suite by resource ID.
constexpr ControlContentType kControlContentIconSuiteRes = 1;

enum : ResIDT {
  kHelpButtonIconSuite = 24100,
  kHelpIconFallback = -20271,  // 'ics#'
};

// The system's icons by type (creator 'macs'), from the icon registry or
// from the source put in by SetSystemIconRefSource (null: the registry),
// which lets tests take an icon away.
typedef OSErr (*SystemIconRefSource)(OSType iconType, IconRef* outIcon);
void SetSystemIconRefSource(SystemIconRefSource source);
OSErr GetSystemIconRef(OSType iconType, IconRef* outIcon);

// The help display routine: it does nothing until a help viewer is put in.
typedef void (*HelpAnchorViewer)(ConstStringPtr anchor);
void SetHelpAnchorViewer(HelpAnchorViewer viewer);
void ShowHelpAnchor(ConstStringPtr anchor);
// Only kept: nothing reads the location.
void SetHelpBookLocation(SInt16 volume, SInt32 folder, UInt8 kind);
void GetHelpBookLocation(SInt16* volume, SInt32* folder, UInt8* kind);

class ZHelpButton : public LBevelButton {
 public:
  // bevelSize 0 small, 1 normal, 2 large; push-button behaviour.
  ZHelpButton(const SPaneInfo& info, MessageT valueMessage, SInt16 bevelSize, ClassIDT impID = FourCC("ibbt"));
  explicit ZHelpButton(LStream* stream, ClassIDT impID = FourCC("ibbt"));
  ~ZHelpButton() override;

  IconRef GetHelpIconRef() const { return fHelpIcon; }

 private:
  void SetHelpIcon();

  IconRef fHelpIcon = nullptr;
};

class ZHelpViewerButton : public ZHelpButton {
 public:
  ZHelpViewerButton(const SPaneInfo& info, ConstStringPtr anchor, SInt16 bevelSize,
                    ClassIDT impID = FourCC("ibbt"));
  explicit ZHelpViewerButton(LStream* stream, ClassIDT impID = FourCC("ibbt"));

  // Empty without an anchor.
  StringPtr GetHelpAnchor(Str255 outAnchor) const;
  // The anchor to the help display routine, then the button's broadcast.
  void HotSpotResult(SInt16 hotSpot) override;

 private:
  Str255 fAnchor{0};
};
