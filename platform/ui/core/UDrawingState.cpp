/*
 * Saves and restores parts of a port's drawing state by scope. Each state saver notes the current
 * port along with the values, and its destructor makes that port current again for the restore,
 * then returns to the port that was current just before. Drawing code may therefore switch ports
 * while a saver is alive. The static Normalize calls change the current port and save nothing, so
 * a saver must be made first if the old state matters.
 */
#include "platform/ui/core/UDrawingState.h"

#include "platform/ui/canvas/Regions.h"

namespace {
GrafPtr CurrentPort() {
  GrafPtr p = nullptr;
  GetPort(&p);
  return p;
}
const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
}  // namespace

StGrafPortSaver::StGrafPortSaver() : fSaved(CurrentPort()) {}
StGrafPortSaver::StGrafPortSaver(GrafPtr port) : fSaved(CurrentPort()) {
  if (port) SetPort(port);
}
StGrafPortSaver::~StGrafPortSaver() { SetPort(fSaved); }

StColorState::StColorState() : fPort(CurrentPort()) {
  GetForeColor(&fFore);
  GetBackColor(&fBack);
}
StColorState::~StColorState() {
  StGrafPortSaver save(fPort);
  RGBForeColor(&fFore);
  RGBBackColor(&fBack);
}
void StColorState::Normalize() {
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
}

StColorPenState::StColorPenState() : fPort(CurrentPort()) {
  GetPenState(&fPen);
  GetForeColor(&fFore);
  GetBackColor(&fBack);
  // The background pattern is read straight from the port record, so a null port has to be caught
  // here; it gives an all-zero pattern.
  fBackPat = fPort ? fPort->bkPat : Pattern{};
}
StColorPenState::~StColorPenState() {
  StGrafPortSaver save(fPort);
  SetPenState(&fPen);
  RGBForeColor(&fFore);
  RGBBackColor(&fBack);
  BackPat(&fBackPat);
}
void StColorPenState::Normalize() {
  PenNormal();
  StColorState::Normalize();
  Pattern white;
  BackPat(GetQDGlobalsWhite(&white));
}

StClipRgnState::StClipRgnState() : fPort(CurrentPort()), fSaved(NewRgn()) { GetClip(fSaved); }
// Delegating first saves the old clip before ClipRect replaces it.
StClipRgnState::StClipRgnState(const Rect& clip) : StClipRgnState() { ClipRect(&clip); }
StClipRgnState::StClipRgnState(RgnHandle clip) : StClipRgnState() {
  // A null region leaves the clip as it is; the saver still restores it at the end.
  if (clip) SetClip(clip);
}
StClipRgnState::~StClipRgnState() {
  StGrafPortSaver save(fPort);
  SetClip(fSaved);
  DisposeRgn(fSaved);
}
// Narrows the clip and never widens it: a clip spanning 0 to 100 across, cut with a rectangle from
// 50 to 150, becomes 50 to 100. SetClip copies the region, so both temporaries can be disposed.
// fSaved is untouched, and the destructor still brings back the original clip.
void StClipRgnState::ClipToIntersection(const Rect& r) {
  RgnHandle clip = NewRgn(), rect = NewRgn();
  GetClip(clip);
  RectRgn(rect, &r);
  SectRgn(clip, rect, clip);
  SetClip(clip);
  DisposeRgn(clip);
  DisposeRgn(rect);
}

StTextState::StTextState() : fPort(CurrentPort()) {
  fFont = GetPortTextFont(fPort);
  fSize = GetPortTextSize(fPort);
  fMode = GetPortTextMode(fPort);
  fFace = GetPortTextFace(fPort);
}
StTextState::~StTextState() {
  StGrafPortSaver save(fPort);
  TextFont(fFont);
  TextSize(fSize);
  TextFace(fFace);
  TextMode(fMode);
}
