// Classic three-dimensional drawing: pen and back patterns, grooved lines and
// frames drawn by the current screen's depth (theme separators when the
// Appearance Manager is on), and bevel-button icons from a file's resources.
// Plain operations without state; panes mix the class in to call them
// unqualified.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

class LPane;

// Greys of the classic drawing (all three components equal).
enum : UInt16 {
  k3DGrayWhite = 0xFFFF,
  k3DGrayLight = 0xEEEE,
  k3DGrayDDDD = 0xDDDD,
  k3DGrayC443 = 0xC443,
  k3DGrayMid = 0xAAAA,
};

class Z3DUtilities {
 public:
  static void PenGray();
  static void PenDarkGray();
  static void PenLightGray();
  static void PenBlack();
  static void PenWhite();
  static void BackGray();
  static void BackDarkGray();
  static void BackLightGray();
  static void BackBlack();
  static void BackWhite();

  // A grooved line from `from` to `to` (local coordinates of the port).
  static void Draw3DLine(Point from, Point to, Boolean dimmed);
  // A grooved frame inside `frame`.
  static void Draw3DFrame(const Rect& frame, Boolean dimmed);
  // Makes the icon of (creator, type) from the file's resource the bevel
  // button's content; -50 when the pane is not a bevel button.
  static OSErr SetBevelButtonIconRef(LPane* pane, OSType creator, OSType type, SInt16 resID, const FSSpec* file);

  // The depth of the current screen, which picks the classic drawing.
  static SInt16 CurrentDeviceDepth();
  // Whether theme drawing applies (Appearance present, not compatibility mode).
  static Boolean UseThemeDrawing();
};
