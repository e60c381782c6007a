// The Appearance calls that take a window: here, above the canvas, where
// windows are known.
#pragma once

#include "platform/ui/WindowHitModel.h"
#include "platform/ui/canvas/Appearance.h"

// The window's port takes the brush as its background (Appearance.h's
// colours); with `update` the content is erased to it.
OSStatus SetThemeWindowBackground(WindowRef inWindow, ThemeBrush inBrush, Boolean inUpdate);
