/*
 * Copies the port's background pattern before replacing it, so that the destructor has a handle of
 * its own to restore from.
 */
#include "ui/ZDrawingStateSavers.h"

StBackPixPatSaver::StBackPixPatSaver(PixPatHandle pattern, Boolean ownsPattern)
    : fPattern(pattern), fOwnsPattern(ownsPattern) {
  GrafPtr port = nullptr;
  GetPort(&port);
  fSaved = NewPixPat();
  if (port && fSaved) GetPortBackPixPat(port, fSaved);
  if (pattern) BackPixPat(pattern);
}

StBackPixPatSaver::~StBackPixPatSaver() {
  // Null when NewPixPat failed; nothing is restored then.
  if (fSaved) {
    BackPixPat(fSaved);
    DisposePixPat(fSaved);
  }
  if (fOwnsPattern && fPattern) DisposePixPat(fPattern);
}
