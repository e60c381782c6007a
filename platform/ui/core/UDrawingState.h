// Scoped savers of the current port's drawing state: each takes the state
// when made and puts it back when it goes, so a pane can draw with its own
// pen, colours, clip or text without disturbing the panes drawn after it.
#pragma once

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

// The current port, and the port set back when the saver goes.
class StGrafPortSaver {
 public:
  StGrafPortSaver();
  explicit StGrafPortSaver(GrafPtr port);  // also makes `port` current
  ~StGrafPortSaver();
  StGrafPortSaver(const StGrafPortSaver&) = delete;
  StGrafPortSaver& operator=(const StGrafPortSaver&) = delete;

 private:
  GrafPtr fSaved;
};

// Fore and back colours.
class StColorState {
 public:
  StColorState();
  ~StColorState();
  StColorState(const StColorState&) = delete;
  StColorState& operator=(const StColorState&) = delete;
  static void Normalize();  // black on white

 private:
  GrafPtr fPort;
  RGBColor fFore, fBack;
};

// Pen (place, size, mode, pattern), colours and background pattern.
class StColorPenState {
 public:
  StColorPenState();
  ~StColorPenState();
  StColorPenState(const StColorPenState&) = delete;
  StColorPenState& operator=(const StColorPenState&) = delete;
  static void Normalize();  // normal pen, black on white, white background

 private:
  GrafPtr fPort;
  PenState fPen;
  RGBColor fFore, fBack;
  Pattern fBackPat;
};

// The clip region; optionally sets a new one (local coordinates).
class StClipRgnState {
 public:
  StClipRgnState();
  explicit StClipRgnState(const Rect& clip);
  explicit StClipRgnState(RgnHandle clip);
  ~StClipRgnState();
  StClipRgnState(const StClipRgnState&) = delete;
  StClipRgnState& operator=(const StClipRgnState&) = delete;
  // Cuts the current clip down to the rectangle (local coordinates).
  void ClipToIntersection(const Rect& r);

 private:
  GrafPtr fPort;
  RgnHandle fSaved;
};

// Font, size, face and mode.
class StTextState {
 public:
  StTextState();
  ~StTextState();
  StTextState(const StTextState&) = delete;
  StTextState& operator=(const StTextState&) = delete;

 private:
  GrafPtr fPort;
  SInt16 fFont, fSize, fMode;
  Style fFace;
};
