/*
 * Makes the window's port current while its background is set and erased, then restores the
 * caller's port, also after an error.
 */
#include "platform/ui/ThemeWindows.h"

#include "platform/ui/canvas/Shapes.h"

OSStatus SetThemeWindowBackground(WindowRef inWindow, ThemeBrush inBrush, Boolean inUpdate) {
  if (!inWindow) return paramErr;
  GrafPtr saved;
  GetPort(&saved);
  SetPort(GetWindowPort(inWindow));
  OSStatus err = SetThemeBackground(inBrush, 32, true);
  if (err == noErr && inUpdate) EraseRect(&GetWindowPort(inWindow)->portRect);
  SetPort(saved);
  return err;
}
